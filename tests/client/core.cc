/*
 * core.cc --
 *
 *	Client commands over the core table:
 *	    client::slot <interface>	    Morvane_InterfaceGetSlot
 *	    client::wrongtype <value>	    Morvane_WrongTypeError against "list"
 *	    client::isopaque <value>	    Morvane_IsOpaqueObject (1 or 0)
 *	    client::panic <message>	    Tcl_Panic, to see the library's
 *					    panic procedure at work (8.6)
 *	    client::badhash <key type>	    Morvane_InitHashTable with that
 *					    key type, to see the library's
 *					    own panic
 */

#include "client.h"

namespace {

// The slot number is handed back exactly as the library gives it, so a script sees whatever an
// unregistered name yields.
int
SlotCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "interface");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(
	    Morvane_InterfaceGetSlot(Tcl_GetString(objv[1]))));
    return TCL_OK;
}

int
WrongTypeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    // The type pointer is read as it stands, without converting the value first. It is null for a
    // value that is still a pure string, so the same text can be reported differently once a
    // command has used it as, say, a list.
    Morvane_WrongTypeError(interp, objv[1]->typePtr, Tcl_GetObjType("list"));
    // The command ends in an error by design, since the message is what the script wants to read.
    return TCL_ERROR;
}

int
IsOpaqueCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    // Only whether a pointer came back matters here; the pointer itself is not passed to the
    // script.
    Tcl_SetObjResult(interp,
	    Tcl_NewBooleanObj(Morvane_IsOpaqueObject(objv[1]) != nullptr));
    return TCL_OK;
}

int
PanicCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "message");
	return TCL_ERROR;
    }
    // The fixed format keeps percent signs in the message literal: "50%d" is printed as it is
    // rather than read as a conversion that lacks an argument.
    Tcl_Panic("%s", Tcl_GetString(objv[1]));
    return TCL_ERROR;
}

int
BadHashCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int keyType;
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "keyType");
	return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[1], &keyType) != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_HashTable table;
    // The key type is not range checked here, so that refusing it is left to the library. The
    // delete below is reached only when the library accepts it.
    Morvane_InitHashTable(&table, keyType);
    Morvane_DeleteHashTable(&table);
    return TCL_OK;
}

// These commands need no binding step, because Morvaneclient_Init binds the core table before it
// calls this procedure.
int
InitCore(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::panic", PanicCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "client::badhash", BadHashCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::slot", SlotCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "client::wrongtype", WrongTypeCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::isopaque", IsOpaqueCmd, nullptr,
	    nullptr);
    return TCL_OK;
}

// Its constructor links the part into the list while the library is being loaded, before
// Morvaneclient_Init walks that list.
ClientPart part("core", InitCore);

} // namespace
