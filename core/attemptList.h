/*
 * attemptList.h --
 *
 *	A new Tcl list whose length a script chose (the entries of a hash, a
 *	map's keys, a range), made on an element block asked for by
 *	attempt-style allocation: without memory for it the caller gets NULL
 *	and Tcl's message, where Tcl_NewListObj would end the process. The
 *	block is exactly as long as the list, as Tcl_NewListObj makes it.
 */

#ifndef MORVANE_ATTEMPT_LIST_H
#define MORVANE_ATTEMPT_LIST_H

#include "core/recordAlloc.h"
#include "core/sharedList.h"
#include "core/valueLimits.h"

namespace morvane {

/* A new list (reference count 0) of the values, each gaining a reference;
 * NULL with the message when Tcl could not hold it or memory is short. */
inline Tcl_Obj *
AttemptNewList(Tcl_Interp *interp, Tcl_Size count, Tcl_Obj *const objv[])
{
    static const Tcl_ObjType *const listType = Tcl_GetObjType("list");
    if (CheckListLength(interp, static_cast<uint64_t>(count)) != TCL_OK) {
	return nullptr;
    }
    if (count <= 0) {
	return Tcl_NewObj();
    }
    size_t bytes = kListBlockHeader + ArrayBytes(static_cast<uint64_t>(count),
	    sizeof(Tcl_Obj *));
    ListBlockRec *blockPtr = reinterpret_cast<ListBlockRec *>(
	    AttemptBytes(bytes));
    if (blockPtr == nullptr) {
	ReportNoMemory(interp, bytes);
	return nullptr;
    }
    InitBlock(blockPtr, count);
    blockPtr->refCount = 0;		/* The list below is its holder. */
    Tcl_Obj **slots = BlockElements(blockPtr);
    for (Tcl_Size i = 0; i < count; i++) {
	slots[i] = objv[i];
	Tcl_IncrRefCount(objv[i]);
    }
    SetBlockCount(blockPtr, count);
    return NewListOnBlock(blockPtr, listType);
}

} // namespace morvane

#endif /* MORVANE_ATTEMPT_LIST_H */
