/*
 * containerCommands.cc --
 *
 *	The commands that follow a key path into any container (getx, setx,
 *	unsetx, exists) and length, which adds up lengths. morvane::loop is
 *	in loopCommand.cc.
 */

#include "containerInt.h"

namespace {

/* Integer results go into the result object unless it is shared. */
void
SetWideResult(Tcl_Interp *interp, Tcl_WideInt value)
{
    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(resultPtr)) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(value));
    } else {
	Tcl_SetWideIntObj(resultPtr, value);
    }
}

} // namespace

int
Morvane_GetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *elementPtr =
	    Morvane_ContainerObjGet(interp, objv[1], objc - 2, objv + 2);
    if (elementPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, elementPtr);
    return TCL_OK;
}

int
Morvane_SetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...? <value>");
	return TCL_ERROR;
    }
    return Morvane_ContainerObjSet(interp, objv[1], objc - 3, objv + 2,
	    objv[objc - 1]);
}

int
Morvane_UnsetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    return Morvane_ContainerObjUnset(interp, objv[1], objc - 2, objv + 2);
}

int
Morvane_ExistsObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    int exists;
    if (Morvane_ContainerObjExists(interp, objv[1], objc - 2, objv + 2,
	    &exists) != TCL_OK) {
	return TCL_ERROR;
    }
    SetWideResult(interp, exists != 0);
    return TCL_OK;
}

/* The sum is kept wide: many long containers cannot overflow it. */
int
Morvane_LengthObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<container> ?<container>...?");
	return TCL_ERROR;
    }
    Tcl_WideInt total = 0;
    for (int i = 1; i < objc; i++) {
	Tcl_Size length;
	if (Morvane_ContainerObjLength(interp, objv[i], &length) != TCL_OK) {
	    return TCL_ERROR;
	}
	total += length;
    }
    SetWideResult(interp, total);
    return TCL_OK;
}
