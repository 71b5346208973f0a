/*
 * genericContainer.cc --
 *
 *	The container interface offered to generic objects: each operation
 *	runs the object's "morvane::container" command with the method name
 *	("get", "set", "unset", "exists", "length") and its arguments.
 *	Generic objects cannot be walked.
 */

#include "containerInt.h"
#include "objRef.h"

namespace {

/*
 * Runs the method with up to two arguments. The first two words are left
 * empty for Morvane_InvokeGenericObjInterface to fill with the command
 * and the object's data. Without an interpreter no script can run.
 */
int
InvokeMethod(Tcl_Interp *interp, Tcl_Obj *genericPtr, const char *method,
	Tcl_Obj *arg1, Tcl_Obj *arg2)
{
    if (interp == nullptr) {
	return TCL_ERROR;
    }
    morvane::ObjRef methodObj(Tcl_NewStringObj(method, -1));
    /* The script may drop the last other reference to the object. */
    morvane::ObjRef hold(genericPtr);
    Tcl_Obj *objv[5] = {nullptr, nullptr, methodObj.Get(), arg1, arg2};
    int objc = 3 + (arg1 != nullptr) + (arg2 != nullptr);
    return Morvane_InvokeGenericObjInterface(interp, genericPtr,
	    morvaneContainerSlot, objc, objv);
}

/* The result of the method, as an integer. */
int
IntegerResult(Tcl_Interp *interp, int code, int *valuePtr)
{
    if (code != TCL_OK) {
	return code;
    }
    return Tcl_GetIntFromObj(interp, Tcl_GetObjResult(interp), valuePtr);
}

/* The element is the interpreter's result object (borrowed). */
Tcl_Obj *
GenericContainerGet(Tcl_Interp *interp, Tcl_Obj *genericPtr, Tcl_Obj *keyPtr)
{
    if (InvokeMethod(interp, genericPtr, "get", keyPtr, nullptr) != TCL_OK) {
	return nullptr;
    }
    return Tcl_GetObjResult(interp);
}

int
GenericContainerSet(Tcl_Interp *interp, Tcl_Obj *genericPtr, Tcl_Obj *keyPtr,
	Tcl_Obj *valuePtr)
{
    return InvokeMethod(interp, genericPtr, "set", keyPtr, valuePtr);
}

int
GenericContainerUnset(Tcl_Interp *interp, Tcl_Obj *genericPtr,
	Tcl_Obj *keyPtr)
{
    return InvokeMethod(interp, genericPtr, "unset", keyPtr, nullptr);
}

int
GenericContainerExists(Tcl_Interp *interp, Tcl_Obj *genericPtr,
	Tcl_Obj *keyPtr, int *existsPtr)
{
    return IntegerResult(interp,
	    InvokeMethod(interp, genericPtr, "exists", keyPtr, nullptr),
	    existsPtr);
}

int
GenericContainerLength(Tcl_Interp *interp, Tcl_Obj *genericPtr,
	Tcl_Size *lengthPtr)
{
    int code = InvokeMethod(interp, genericPtr, "length", nullptr, nullptr);
    if (code != TCL_OK) {
	return code;
    }
    return morvane::GetSizeFromObj(interp, Tcl_GetObjResult(interp),
	    lengthPtr);
}

/* Generic objects cannot be walked; say so. */
Morvane_Iterator *
GenericContainerBegin(Tcl_Interp *interp, Tcl_Obj *genericPtr)
{
    MorvaneMissingMethod(interp, genericPtr, "begin");
    return nullptr;
}

Morvane_Iterator *
GenericContainerEnd(Tcl_Interp *, Tcl_Obj *)
{
    return nullptr;
}

} // namespace

Morvane_ContainerInterface morvaneGenericContainer = {
    GenericContainerGet,
    GenericContainerSet,
    GenericContainerUnset,
    GenericContainerExists,
    GenericContainerLength,
    GenericContainerBegin,
    GenericContainerEnd,
};
