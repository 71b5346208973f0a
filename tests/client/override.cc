/*
 * override.cc --
 *
 *	Client commands that make commands of the kinds an override has to
 *	keep intact:
 *	    client::stringcmd <name>		a string-based command
 *		(Tcl_CreateCommand) that returns its client data and arguments
 *	    client::deletable <name> <var>	a command whose delete procedure
 *		sets the global variable <var> to "deleted"
 */

#include "client.h"

#include <cstring>
#include <string>

namespace {

const char stringCmdData[] = "own client data";

int
StringProc(ClientData clientData, Tcl_Interp *interp, int argc,
	const char *argv[])
{
    Tcl_AppendResult(interp, static_cast<const char *>(clientData), nullptr);
    for (int i = 1; i < argc; i++) {
	Tcl_AppendResult(interp, " ", argv[i], nullptr);
    }
    return TCL_OK;
}

int
StringCmdCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Tcl_CreateCommand(interp, Tcl_GetString(objv[1]), StringProc,
	    const_cast<char *>(stringCmdData), nullptr);
    return TCL_OK;
}

struct Deletable {
    Tcl_Interp *interp;
    std::string varName;
};

int
DeletableProc(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_SetResult(interp, const_cast<char *>("deletable"), TCL_STATIC);
    return TCL_OK;
}

void
DeletableDeleted(ClientData clientData)
{
    Deletable *dataPtr = static_cast<Deletable *>(clientData);
    if (!Tcl_InterpDeleted(dataPtr->interp)) {
	Tcl_SetVar2(dataPtr->interp, dataPtr->varName.c_str(), nullptr,
		"deleted", TCL_GLOBAL_ONLY);
    }
    delete dataPtr;
}

int
DeletableCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "name var");
	return TCL_ERROR;
    }
    Deletable *dataPtr = new Deletable{interp, Tcl_GetString(objv[2])};
    Tcl_CreateObjCommand(interp, Tcl_GetString(objv[1]), DeletableProc,
	    dataPtr, DeletableDeleted);
    return TCL_OK;
}

int
InitOverride(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::stringcmd", StringCmdCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::deletable", DeletableCmd, nullptr,
	    nullptr);
    return TCL_OK;
}

ClientPart part("override", InitOverride);

} // namespace
