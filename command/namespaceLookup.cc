/*
 * namespaceLookup.cc --
 *
 *	`namespace which` and `namespace origin` for callable values. Tcl looks
 *	the word up with Tcl_GetCommandFromObj, which for a value that offers
 *	"morvane::command" (or any other value of the library) answers the
 *	dispatcher: these two commands would report the dispatcher as if it
 *	were the word's command. In every interpreter that loads the package
 *	they get a front that answers for such a word exactly as Tcl answers
 *	for a word that names no command (an empty name; "invalid command
 *	name"), and otherwise calls Tcl's own procedure. Their inline
 *	compilation is given up, since the compiled form looks the word up in
 *	the middle of byte code and reports what it finds.
 */

#include "commandInt.h"

#include <cstring>

namespace {

/* Tcl's own procedures of one interpreter's two commands. */
struct SavedLookups {
    MorvaneRecordProc *whichProc;
    MorvaneRecordProc *originProc;
};

int savedSlot = 0;

SavedLookups *
Saved(Tcl_Interp *interp)
{
    return static_cast<SavedLookups *>(Morvane_GetInterpData(interp,
	    savedSlot));
}

void
SavedLookupsDeleted(ClientData clientData, Tcl_Interp *)
{
    delete static_cast<SavedLookups *>(clientData);
}

/* Whether the word resolves to the interpreter's dispatcher. */
bool
ResolvesToDispatcher(Tcl_Interp *interp, Tcl_Obj *wordPtr)
{
    Tcl_Command command = Tcl_GetCommandFromObj(interp, wordPtr);
    return command && MorvaneIsDispatcher(interp, command);
}

/* namespace which ?-command? ?-variable? name */
int
WhichFront(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
    bool commandLookup = objc == 2;
    if (objc == 3) {
	Tcl_Size length;
	const char *option = Tcl_GetStringFromObj(objv[1], &length);
	commandLookup = length >= 2
		&& std::strncmp(option, "-command", length) == 0;
    }
    if (commandLookup && ResolvesToDispatcher(interp, objv[objc - 1])) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    return Saved(interp)->whichProc(clientData, interp, objc, objv);
}

/* namespace origin name */
int
OriginFront(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
    if (objc == 2 && ResolvesToDispatcher(interp, objv[1])) {
	const char *name = Tcl_GetString(objv[1]);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("invalid command name \"%s\"",
		name));
	Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "COMMAND", name,
		(char *) nullptr);
	return TCL_ERROR;
    }
    return Saved(interp)->originProc(clientData, interp, objc, objv);
}

/*
 * Puts the front before one command's procedure; returns Tcl's procedure,
 * or NULL when the command is missing or has a non-recursive procedure of
 * its own (then it is left as it is).
 */
MorvaneRecordProc *
Front(Tcl_Interp *interp, const char *name, MorvaneRecordProc *frontProc)
{
    Command *cmdPtr = reinterpret_cast<Command *>(Tcl_FindCommand(interp,
	    name, nullptr, TCL_GLOBAL_ONLY));
    if (cmdPtr == nullptr || morvane::RecordNreProc(cmdPtr) != nullptr
	    || morvane::RecordObjProc(cmdPtr) == nullptr) {
	return nullptr;
    }
    MorvaneRecordProc *savedProc = morvane::RecordObjProc(cmdPtr);
    morvane::RecordObjProc(cmdPtr) = frontProc;
    cmdPtr->compileProc = nullptr;
    return savedProc;
}

} // namespace

void
MorvaneInitNamespaceLookups(void)
{
    savedSlot = Morvane_CreateInterpDataSlot(nullptr, SavedLookupsDeleted);
}

void
MorvaneFrontNamespaceLookups(Tcl_Interp *interp)
{
    if (Saved(interp) != nullptr) {
	return;
    }
    /* Saved before the fronts are put in place: they read it. */
    SavedLookups *savedPtr = new SavedLookups{nullptr, nullptr};
    Morvane_SetInterpData(interp, savedSlot, savedPtr);
    savedPtr->whichProc = Front(interp, "::tcl::namespace::which",
	    WhichFront);
    savedPtr->originProc = Front(interp, "::tcl::namespace::origin",
	    OriginFront);
    /* Byte code compiled with the inline forms is compiled again. */
    MorvaneInvalidateCompiledCode(interp);
}
