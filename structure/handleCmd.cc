/*
 * handleCmd.cc --
 *
 *	The "morvane::handle" command: register values under generated names,
 *	read and replace them by name, forget them, quote a name as a script,
 *	and lock values (an extra reference) for C code that needs them kept.
 */

#include "structure/handleInt.h"
#include "core/subCommand.h"
#include "core/valueRep.h"

#include <cstring>

namespace {

using morvane::Call;

/*
 * The registered handle named by the one argument of a sub-command, or
 * NULL with a message (wrong number of words, or no such handle).
 */
Morvane_Handle *
HandleArgument(const Call &call, int objc, const char *usage)
{
    if (call.objc != objc) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, usage);
	return nullptr;
    }
    return Morvane_GetHandleFromObj(call.interp, call.objv[2]);
}

/* deregister <handle>: the argument keeps the name as plain text. */
int
DeregisterCmd(const Call &call)
{
    Morvane_Handle *handlePtr = HandleArgument(call, 3, "<handle>");
    if (handlePtr == nullptr) {
	return TCL_ERROR;
    }
    /* Letting go first leaves the number free once nothing else holds it. */
    MorvaneHandleObjLetGo(call.objv[2]);
    Morvane_DeregisterHandle(handlePtr);
    return TCL_OK;
}

int
GetCmd(const Call &call)
{
    Morvane_Handle *handlePtr = HandleArgument(call, 3, "<handle>");
    if (handlePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, Morvane_GetHandleValue(handlePtr));
    return TCL_OK;
}

int
LockCmd(const Call &call)
{
    if (call.objc != 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "<object>");
	return TCL_ERROR;
    }
    MorvaneLockValue(call.objv[2]);
    return TCL_OK;
}

int
QuoteCmd(const Call &call)
{
    Morvane_Handle *handlePtr = HandleArgument(call, 3, "<handle>");
    if (handlePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, Morvane_QuoteHandle(handlePtr));
    return TCL_OK;
}

/* register ?<prefix>? <value>: the result is a value holding the handle. */
int
RegisterCmd(const Call &call)
{
    if (call.objc != 3 && call.objc != 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "?<prefix>? <value>");
	return TCL_ERROR;
    }
    const char *prefix = nullptr;
    if (call.objc == 4) {
	prefix = Tcl_GetString(call.objv[2]);
	if (morvane::HoldsNul(call.objv[2])) {
	    Tcl_SetResult(call.interp,
		    const_cast<char *>("handle prefixes may not contain NUL bytes"),
		    TCL_STATIC);
	    return TCL_ERROR;
	}
    }

    Morvane_Handle *handlePtr =
	    Morvane_RegisterHandle(prefix, call.objv[call.objc - 1]);
    Tcl_Obj *resultPtr = Tcl_GetObjResult(call.interp);
    if (!Tcl_IsShared(resultPtr)) {
	Morvane_SetHandleObj(resultPtr, handlePtr);
    } else {
	Tcl_SetObjResult(call.interp, Morvane_NewHandleObj(handlePtr));
    }
    return TCL_OK;
}

int
SetCmd(const Call &call)
{
    Morvane_Handle *handlePtr = HandleArgument(call, 4, "<handle> <value>");
    if (handlePtr == nullptr) {
	return TCL_ERROR;
    }
    Morvane_SetHandleValue(handlePtr, call.objv[3]);
    return TCL_OK;
}

int
UnlockCmd(const Call &call)
{
    if (call.objc != 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "<object>");
	return TCL_ERROR;
    }
    return MorvaneUnlockValue(call.interp, call.objv[2]);
}

/* In the order of the choices in Tcl's bad-choice message. */
const morvane::SubCommand subCommands[] = {
    {"deregister", DeregisterCmd},
    {"get", GetCmd},
    {"lock", LockCmd},
    {"quote", QuoteCmd},
    {"register", RegisterCmd},
    {"set", SetCmd},
    {"unlock", UnlockCmd},
    {nullptr, nullptr},
};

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
    MorvaneHandleScope scope(interp);
    return morvane::DispatchSubCommand(subCommands, interp, objc, objv);
}
