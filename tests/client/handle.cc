/*
 * handle.cc --
 *
 *	Client commands over the Morvane::Handle table, bound on first use:
 *	    client::handlefind <name>	    the registered value, found by name
 *	    client::handlehold <name>	    Morvane_PreserveHandle, kept here
 *	    client::handlerelease	    Morvane_ReleaseHandle of the last hold
 *	    client::handleregister <prefix> <value>
 *		Morvane_RegisterHandle; returns Morvane_GetHandleName
 */

#include "client.h"

#include <vector>

namespace {

/* Handles held by this extension, most recent last. */
std::vector<Morvane_Handle *> held;

// Commands that call through the handle table run this first, because the table pointer stays null
// until a bind succeeds. Later calls cost one pointer test.
int
BindHandle(Tcl_Interp *interp)
{
    if (morvaneHandleStubsPtr == nullptr
	    && Morvane_InitHandleStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* The registered handle of the name, or NULL with a message. */
Morvane_Handle *
Find(Tcl_Interp *interp, Tcl_Obj *nameObj)
{
    // Needs a bound table, so callers run BindHandle before it.
    Morvane_Handle *handlePtr = Morvane_FindHandle(Tcl_GetString(nameObj));
    if (handlePtr == nullptr) {
	// The message is appended to the interpreter result, which Tcl empties before it invokes a
	// command. The cast gives the end marker of the variable argument list pointer type.
	Tcl_AppendResult(interp, "no handle \"", Tcl_GetString(nameObj), "\"",
		(char *) nullptr);
    }
    return handlePtr;
}

int
HandleFindCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Morvane_Handle *handlePtr;
    // The order of the two tests matters: Find calls through the table that BindHandle sets up,
    // and handlePtr is assigned only if binding succeeded.
    if (BindHandle(interp) != TCL_OK
	    || (handlePtr = Find(interp, objv[1])) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Morvane_GetHandleValue(handlePtr));
    return TCL_OK;
}

// The list of holds is static and so shared by all interpreters that load this library in the
// process.
int
HandleHoldCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Morvane_Handle *handlePtr;
    if (BindHandle(interp) != TCL_OK
	    || (handlePtr = Find(interp, objv[1])) == nullptr) {
	return TCL_ERROR;
    }
    // Each call adds an entry, even for a handle already held, so holding one name twice takes two
    // releases.
    held.push_back(Morvane_PreserveHandle(handlePtr));
    return TCL_OK;
}

int
HandleReleaseCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "");
	return TCL_ERROR;
    }
    // This test also stands in for BindHandle: an entry can exist only after HandleHoldCmd has
    // bound the table.
    if (held.empty()) {
	Tcl_SetResult(interp, const_cast<char *>("no handle is held"),
		TCL_STATIC);
	return TCL_ERROR;
    }
    // Last in, first out: after holding a and then b, the first release drops b. The pointer is
    // read before its entry is removed.
    Morvane_ReleaseHandle(held.back());
    held.pop_back();
    return TCL_OK;
}

int
HandleRegisterCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "prefix value");
	return TCL_ERROR;
    }
    if (BindHandle(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_Handle *handlePtr =
	    Morvane_RegisterHandle(Tcl_GetString(objv[1]), objv[2]);
    // The name is asked of the handle instead of being built from the prefix, so the script gets
    // the one the library actually assigned.
    Tcl_SetObjResult(interp,
	    Tcl_NewStringObj(Morvane_GetHandleName(handlePtr), -1));
    return TCL_OK;
}

int
InitHandle(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::handlefind", HandleFindCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::handlehold", HandleHoldCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::handlerelease", HandleReleaseCmd,
	    nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "client::handleregister", HandleRegisterCmd,
	    nullptr, nullptr);
    return TCL_OK;
}

// The unnamed namespace lets each source file call its object "part" without a clash at link time.
ClientPart part("handle", InitHandle);

} // namespace
