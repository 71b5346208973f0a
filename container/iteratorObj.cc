/*
 * iteratorObj.cc --
 *
 *	The object type "morvane::iterator": a value that owns one iterator
 *	and releases it with the value. Opaque, with no interfaces; no
 *	operation of the library makes such values yet.
 */

#include "containerInt.h"
#include "core/valueRep.h"

namespace {

inline Morvane_Iterator *
IteratorOf(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Iterator *>(
	    objPtr->internalRep.twoPtrValue.ptr1);
}

/* Releases the iterator through its own interface. */
void
FreeIteratorInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Iterator *it = IteratorOf(objPtr);
    it->interfacePtr->freeProc(it);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
}

/* An iterator has a single owner: copying one is an internal error. */
void
DupIteratorInternalRep(Tcl_Obj *, Tcl_Obj *)
{
    MorvanePanic("Duplication of iterator not yet supported");
}

void
UpdateStringOfIterator(Tcl_Obj *objPtr)
{
    morvane::SetOpaqueName(objPtr, morvaneIteratorObjType.objType.name,
	    morvane::NextSerial());
}

int
SetIteratorFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", morvaneIteratorObjType.objType.name,
		"\" objects cannot be created from other types",
		(char *) nullptr);
    }
    return TCL_ERROR;
}

} // namespace

Morvane_ObjType morvaneIteratorObjType = {
    {
	const_cast<char *>("morvane::iterator"),
	FreeIteratorInternalRep,	/* Calls the iterator's freeProc. */
	DupIteratorInternalRep,		/* Panics: iterators are not shared. */
	UpdateStringOfIterator,		/* The generated name. */
	SetIteratorFromAny,		/* Refuses: no value becomes one. */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,
    {0, nullptr}
};
