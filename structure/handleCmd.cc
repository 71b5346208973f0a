/*
 * handleCmd.cc --
 *
 *	The "morvane::handle" command: register values under generated names,
 *	read and replace them by name, forget them, quote a name as a script,
 *	and lock values (an extra reference) for C code that needs them kept.
 */

#include "structure/handleInt.h"

#include <cstring>

namespace {

/* "register ?<prefix>? <value>": the result is a value holding the handle. */
int
RegisterCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?<prefix>? <value>");
	return TCL_ERROR;
    }
    const char *prefix = nullptr;
    if (objc == 4) {
	int length;
	prefix = Tcl_GetStringFromObj(objv[2], &length);
	if (std::strlen(prefix) != static_cast<size_t>(length)) {
	    Tcl_SetResult(interp,
		    const_cast<char *>("handle prefixes may not contain NUL bytes"),
		    TCL_STATIC);
	    return TCL_ERROR;
	}
    }

    Morvane_Handle *handlePtr = Morvane_RegisterHandle(prefix, objv[objc - 1]);
    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
    if (!Tcl_IsShared(resultPtr)) {
	Morvane_SetHandleObj(resultPtr, handlePtr);
    } else {
	Tcl_SetObjResult(interp, Morvane_NewHandleObj(handlePtr));
    }
    return TCL_OK;
}

} // namespace

/*
 * Morvane_HandleObjCmd --
 *
 *	morvane::handle deregister <handle>
 *	morvane::handle get <handle>
 *	morvane::handle lock <object>
 *	morvane::handle quote <handle>
 *	morvane::handle register ?<prefix>? <value>
 *	morvane::handle set <handle> <value>
 *	morvane::handle unlock <object>
 */
extern "C" int
Morvane_HandleObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const subCommands[] = {
	"deregister", "get", "lock", "quote", "register", "set", "unlock",
	nullptr
    };
    enum SubCommand {
	HANDLE_DEREGISTER, HANDLE_GET, HANDLE_LOCK, HANDLE_QUOTE,
	HANDLE_REGISTER, HANDLE_SET, HANDLE_UNLOCK
    };
    /* Usage of each sub-command that takes a fixed number of words. */
    static const struct {
	int objc;
	const char *usage;
    } fixedUsage[] = {
	{3, "<handle>"}, {3, "<handle>"}, {3, "<object>"}, {3, "<handle>"},
	{0, nullptr}, {4, "<handle> <value>"}, {3, "<object>"},
    };

    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?<arg> ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObj(interp, objv[1], subCommands, "<sub command>", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index == HANDLE_REGISTER) {
	return RegisterCmd(interp, objc, objv);
    }
    if (objc != fixedUsage[index].objc) {
	Tcl_WrongNumArgs(interp, 2, objv, fixedUsage[index].usage);
	return TCL_ERROR;
    }

    if (index == HANDLE_LOCK) {
	MorvaneLockValue(objv[2]);
	return TCL_OK;
    }
    if (index == HANDLE_UNLOCK) {
	return MorvaneUnlockValue(interp, objv[2]);
    }

    /* The other sub-commands name a registered handle. */
    Morvane_Handle *handlePtr = Morvane_GetHandleFromObj(interp, objv[2]);
    if (handlePtr == nullptr) {
	return TCL_ERROR;
    }
    switch (static_cast<SubCommand>(index)) {
    case HANDLE_DEREGISTER:
	/* The argument keeps the name as text, so the number can be reused. */
	MorvaneHandleObjLetGo(objv[2]);
	Morvane_DeregisterHandle(handlePtr);
	break;
    case HANDLE_GET:
	Tcl_SetObjResult(interp, Morvane_GetHandleValue(handlePtr));
	break;
    case HANDLE_QUOTE:
	Tcl_SetObjResult(interp, Morvane_QuoteHandle(handlePtr));
	break;
    case HANDLE_SET:
	Morvane_SetHandleValue(handlePtr, objv[3]);
	break;
    default:
	break;
    }
    return TCL_OK;
}
