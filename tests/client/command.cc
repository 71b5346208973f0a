/*
 * command.cc --
 *
 *	Client commands over the Morvane::Command and Morvane::Curry tables,
 *	bound on first use:
 *	    client::invoke <command> ?<arg> ...?
 *		Morvane_InvokeObjv with the words as given
 *	    client::curry <command> ?<arg> ...?
 *		Morvane_NewCurriedObj
 */

#include "client.h"

namespace {

int
InvokeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "command ?arg ...?");
	return TCL_ERROR;
    }
    if (morvaneCommandStubsPtr == nullptr
	    && Morvane_InitCommandStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    return Morvane_InvokeObjv(interp, objc - 1, objv + 1, 0);
}

int
CurryCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "command ?arg ...?");
	return TCL_ERROR;
    }
    if (morvaneCurryStubsPtr == nullptr
	    && Morvane_InitCurryStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Morvane_NewCurriedObj(objv[1], objc - 2, objv + 2));
    return TCL_OK;
}

int
InitCommand(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::invoke", InvokeCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "client::curry", CurryCmd, nullptr, nullptr);
    return TCL_OK;
}

ClientPart part("command", InitCommand);

} // namespace
