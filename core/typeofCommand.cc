/*
 * typeofCommand.cc --
 *
 *	The command morvane::typeof: the library type of a value, found
 *	without converting the value.
 */

#include "coreInt.h"

namespace {

/*
 * The name of the library type the value has or, for text that names a
 * live opaque object (a command word among them), the type of that
 * object; NULL for any other value. The string of a value that has none
 * is made only when its type cannot tell that it is no name.
 */
const char *
LibraryTypeName(Tcl_Obj *objPtr)
{
    const Tcl_ObjType *typePtr = objPtr->typePtr;
    if (typePtr && MorvaneIsExtendedRecord(typePtr)) {
	return typePtr->name;
    }
    if (!MorvaneStringBeginsWith(objPtr, '<')) {
	return nullptr;
    }
    Morvane_OpaqueObject *opaque = Morvane_IsOpaqueObject(objPtr);
    return opaque ? opaque->typePtr->name : nullptr;
}

} // namespace

extern "C" int
Morvane_TypeofObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<value>");
	return TCL_ERROR;
    }
    const char *name = LibraryTypeName(objv[1]);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name ? name : "", -1));
    return TCL_OK;
}
