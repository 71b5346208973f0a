/*
 * sharedList.h --
 *
 *	A Tcl list value made on an element block that another holder keeps
 *	too, as Tcl itself shares the block when it duplicates a list: the
 *	block counts its holders, changes nothing while it has more than
 *	one, and Tcl frees it (with its elements) when the last holder that
 *	is a list goes. Loops and vectors use it to hand out elements without
 *	copying them. The block's layout is Tcl's (tclPrivate.h).
 */

#ifndef MORVANE_SHARED_LIST_H
#define MORVANE_SHARED_LIST_H

#include "core/tclPrivate.h"
#include "core/valueRep.h"

namespace morvane {

/* A new list value (reference count 0) on the block, which gains a holder. */
inline Tcl_Obj *
NewListOnBlock(ListBlockRec *blockPtr, const Tcl_ObjType *listTypePtr)
{
    blockPtr->refCount++;
    return NewValueOf(listTypePtr, blockPtr);
}

/*
 * Makes an unshared value a list on the block, which gains a holder; the
 * value's old representations go.
 */
inline void
SetListOnBlock(Tcl_Obj *objPtr, ListBlockRec *blockPtr,
	const Tcl_ObjType *listTypePtr)
{
    blockPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.twoPtrValue.ptr1 = blockPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = listTypePtr;
}

} // namespace morvane

#endif /* MORVANE_SHARED_LIST_H */
