/*
 * handleObj.cc --
 *
 *	The "morvane::handle" object type: a value whose string is a handle's
 *	name and which holds one count on the handle. A name typed as plain
 *	text becomes such a value again for as long as the handle is
 *	registered. A value that still holds a deregistered handle keeps the
 *	handle's number reserved, and reports the handle as deregistered when
 *	it is used, letting go of it then.
 */

#include "structure/handleInt.h"

namespace {

void FreeHandleInternalRep(Tcl_Obj *objPtr);
void DupHandleInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfHandle(Tcl_Obj *objPtr);
int SetHandleFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

inline Morvane_Handle *
HandleOf(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Handle *>(objPtr->internalRep.twoPtrValue.ptr1);
}

/*
 * Makes objPtr hold the handle. The count is taken before objPtr's old
 * representation goes, which may have been the handle's last holder.
 */
void
HoldHandle(Tcl_Obj *objPtr, Morvane_Handle *handlePtr)
{
    Morvane_PreserveHandle(handlePtr);
    if (objPtr->typePtr != nullptr
	    && objPtr->typePtr->freeIntRepProc != nullptr) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.twoPtrValue.ptr1 = handlePtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = &morvaneHandleObjType.objType;
}

void
FreeHandleInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Handle *handlePtr = HandleOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    Morvane_ReleaseHandle(handlePtr);
}

void
DupHandleInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    dupPtr->internalRep.twoPtrValue.ptr1 =
	    Morvane_PreserveHandle(HandleOf(srcPtr));
    dupPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    dupPtr->typePtr = &morvaneHandleObjType.objType;
}

void
UpdateStringOfHandle(Tcl_Obj *objPtr)
{
    objPtr->bytes = MorvaneFormatHandleName(HandleOf(objPtr), &objPtr->length);
}

/* Only the name of a registered handle converts. */
int
SetHandleFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    const char *name = Tcl_GetString(objPtr);
    Morvane_Handle *handlePtr;
    if (interp) {
	MorvaneHandleScope scope(interp);
	handlePtr = Morvane_FindHandle(name);
    } else {
	handlePtr = Morvane_FindHandle(name);
    }
    if (handlePtr == nullptr) {
	if (interp != nullptr) {
	    Tcl_AppendResult(interp, "\"", name, "\" is not a valid handle",
		    (char *) nullptr);
	}
	return TCL_ERROR;
    }
    HoldHandle(objPtr, handlePtr);
    return TCL_OK;
}

} // namespace

extern "C" {

Morvane_ObjType morvaneHandleObjType = {
    {
	"morvane::handle",	/* name */
	FreeHandleInternalRep,	/* freeIntRepProc */
	DupHandleInternalRep,	/* dupIntRepProc */
	UpdateStringOfHandle,	/* updateStringProc */
	SetHandleFromAny,	/* setFromAnyProc */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    0,				/* isOpaque */
    {0, nullptr}
};

void
MorvaneHandleObjLetGo(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &morvaneHandleObjType.objType) {
	return;
    }
    Tcl_GetString(objPtr);
    FreeHandleInternalRep(objPtr);
}

/*
 * Morvane_NewHandleObj --
 *
 *	A new value (reference count 0) holding the handle; its string is
 *	made on demand.
 */
Tcl_Obj *
Morvane_NewHandleObj(Morvane_Handle *handlePtr)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    HoldHandle(objPtr, handlePtr);
    return objPtr;
}

Tcl_Obj *
Morvane_CreateHandleObj(Morvane_Handle *handlePtr)
{
    return Morvane_NewHandleObj(handlePtr);
}

/*
 * Morvane_GetHandleFromObj --
 *
 *	The registered handle that the value holds or names. NULL with a
 *	message otherwise; a value that held a deregistered handle lets go of
 *	it and keeps its name as plain text.
 */
Morvane_Handle *
Morvane_GetHandleFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &morvaneHandleObjType.objType
	    && SetHandleFromAny(interp, objPtr) != TCL_OK) {
	return nullptr;
    }
    Morvane_Handle *handlePtr = HandleOf(objPtr);
    if (handlePtr->valuePtr != nullptr) {
	return handlePtr;
    }
    MorvaneHandleObjLetGo(objPtr);
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "\"", Tcl_GetString(objPtr),
		"\" is not a valid handle ", "(it has been deregistered)",
		(char *) nullptr);
    }
    return nullptr;
}

/*
 * Morvane_SetHandleObj --
 *
 *	Makes an unshared value hold the handle, its string made on demand.
 *	Panics when the value is shared.
 */
void
Morvane_SetHandleObj(Tcl_Obj *objPtr, Morvane_Handle *handlePtr)
{
    if (Tcl_IsShared(objPtr)) {
	MorvanePanic("Morvane_SetHandleObj called with shared object");
    }
    HoldHandle(objPtr, handlePtr);
    Tcl_InvalidateStringRep(objPtr);
}

} // extern "C"
