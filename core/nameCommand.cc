/*
 * nameCommand.cc --
 *
 *	morvane::name: an object's name as plain text. The string of a value
 *	is the value itself (Tcl may hand back the very value for `format %s`
 *	or an `append` to an empty variable), and reading it as text later
 *	drops its object; the name returned here is a new string that holds
 *	nothing, whatever becomes of it.
 */

#include "coreInt.h"

namespace {

/*
 * Whether the value is an object of the library or stands for one: a
 * value of one of its types whose string is a generated name (the
 * object itself), or a value whose string names a live object the caller
 * may reach (a command object, a name as text). A sequence is a value,
 * not an object; its string is not made to be asked.
 */
bool
StandsForObject(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (Morvane_IsOpaqueObjType(nullptr, objPtr->typePtr)) {
	return Morvane_InterfaceGetFromObjType(nullptr, objPtr->typePtr,
		morvaneOpaqueInterfaceSlot) && MorvaneHasNameForm(objPtr);
    }
    return MorvaneFindNamedRecord(objPtr, MorvaneRequesterDomain(interp))
	    != nullptr;
}

} // namespace

/*
 * MorvaneNameObjCmd --
 *
 *	morvane::name <value>: the name of the object the value is or names,
 *	as a new plain string.
 */
int
MorvaneNameObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<value>");
	return TCL_ERROR;
    }
    Tcl_Obj *valuePtr = objv[1];
    if (!StandsForObject(interp, valuePtr)) {
	if (Morvane_NameLeadsNowhere(interp, valuePtr)) {
	    return TCL_ERROR;
	}
	const char *word = Tcl_GetString(valuePtr);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"\"%s\" is not an object of the library", word));
	Tcl_SetErrorCode(interp, "MORVANE", "NAME", word, (char *) nullptr);
	return TCL_ERROR;
    }
    Tcl_Size length;
    const char *name = Tcl_GetStringFromObj(valuePtr, &length);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name, length));
    return TCL_OK;
}
