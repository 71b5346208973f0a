/*
 * overridePackage.cc --
 *
 *	Morvane::Override: the command morvane::override, which replaces the
 *	implementation of existing commands (command, get, original, restore,
 *	set), and the package's entry point.
 */

#include "overrideInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

namespace {

const Morvane_OverrideStubs overrideStubs = {MORVANE_STUB_MAGIC, nullptr};

/* Opaque values are not commands: "cannot override opaque objects". */
bool
IsOpaqueWord(Tcl_Obj *objPtr)
{
    return Morvane_ConvertToOpaqueType(nullptr, objPtr, nullptr) == TCL_OK;
}

/* A command being deleted (seen from its delete traces) is gone already:
 * its deletion could not tell its overrides any more. */
Command *
FindCommand(Tcl_Interp *interp, Tcl_Obj *namePtr)
{
    if (Morvane_NameLeadsNowhere(interp, namePtr)) {
	return nullptr;
    }
    Tcl_Command command = Tcl_GetCommandFromObj(interp, namePtr);
    if (command == nullptr
	    || (reinterpret_cast<Command *>(command)->flags & CMD_DYING)) {
	command = nullptr;
	Tcl_AppendResult(interp, "invalid command name \"",
		Tcl_GetString(namePtr), "\"", nullptr);
    }
    return reinterpret_cast<Command *>(command);
}

/*
 * FindAddressedOverride --
 *
 *	The override a word addresses: an override value's own, or the newest
 *	of the command the word names. NULL with a message otherwise.
 */
Override *
FindAddressedOverride(Tcl_Interp *interp, Tcl_Obj *wordPtr)
{
    if (IsOpaqueWord(wordPtr)) {
	Override *overridePtr = MorvaneGetOverrideFromObj(wordPtr);
	if (overridePtr == nullptr) {
	    Tcl_AppendResult(interp, "cannot override opaque objects",
		    nullptr);
	}
	return overridePtr;
    }
    Command *cmdPtr = FindCommand(interp, wordPtr);
    if (cmdPtr == nullptr) {
	return nullptr;
    }
    Original *originalPtr = MorvaneFindOriginal(cmdPtr);
    if (originalPtr == nullptr) {
	Tcl_AppendResult(interp, "command \"", Tcl_GetString(wordPtr),
		"\" has not been overridden", nullptr);
	return nullptr;
    }
    return originalPtr->newestPtr;
}

enum SubCommand { OV_COMMAND, OV_GET, OV_ORIGINAL, OV_RESTORE, OV_SET };

const char *const subCommandNames[] = {
    "command", "get", "original", "restore", "set", nullptr
};

/* The usage text and word count of each sub-command, in the same order. */
struct Usage {
    const char *text;
    int minWords;
    int maxWords;
};

const Usage usages[] = {
    {"<command> ?<overriding command>?", 3, 4},
    {"<command>", 3, 3},
    {"<command>", 3, 3},
    {"<command>", 3, 3},
    {"<command> <overriding command>", 4, 4},
};

} // namespace

/*
 * Morvane_OverrideObjCmd --
 *
 *	morvane::override command|get|original|restore|set ...
 */
int
Morvane_OverrideObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int index;
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[1], subCommandNames,
	    "<sub command>", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc < usages[index].minWords || objc > usages[index].maxWords) {
	Tcl_WrongNumArgs(interp, 2, objv, usages[index].text);
	return TCL_ERROR;
    }

    if (index == OV_COMMAND) {
	if (IsOpaqueWord(objv[2])) {
	    Tcl_AppendResult(interp, "cannot override opaque objects",
		    nullptr);
	    return TCL_ERROR;
	}
	Command *cmdPtr = FindCommand(interp, objv[2]);
	if (cmdPtr == nullptr) {
	    return TCL_ERROR;
	}
	Override *overridePtr = MorvanePushOverride(interp, cmdPtr,
		objc == 4 ? objv[3] : nullptr);
	Tcl_SetObjResult(interp, MorvaneNewOverrideObj(overridePtr));
	return TCL_OK;
    }

    Override *overridePtr = FindAddressedOverride(interp, objv[2]);
    if (overridePtr == nullptr) {
	return TCL_ERROR;
    }
    switch (index) {
    case OV_GET:
	if (overridePtr->overridingPtr) {
	    Tcl_SetObjResult(interp, overridePtr->overridingPtr);
	}
	break;
    case OV_ORIGINAL:
	Tcl_SetObjResult(interp, MorvaneNewOverrideObj(overridePtr));
	break;
    case OV_RESTORE:
	/* A removed override belongs to no command: nothing to restore. */
	if (overridePtr->originalPtr == nullptr) {
	    Tcl_AppendResult(interp, "object \"", Tcl_GetString(objv[2]),
		    "\" is no longer valid", nullptr);
	    return TCL_ERROR;
	}
	MorvaneRemoveOverride(overridePtr);
	break;
    case OV_SET: {
	Tcl_Obj *oldPtr = overridePtr->overridingPtr;
	Tcl_IncrRefCount(objv[3]);
	overridePtr->overridingPtr = objv[3];
	if (oldPtr) {
	    Tcl_DecrRefCount(oldPtr);
	}
	break;
    }
    }
    return TCL_OK;
}

namespace {
const morvane::PackageCommand commands[] = {
    {"override", Morvane_OverrideObjCmd, nullptr},
};
} // namespace

/*
 * Morvaneoverride_Init --
 *
 *	Entry point of Morvane::Override.
 */
extern "C" int
Morvaneoverride_Init(Tcl_Interp *interp)
{
    static morvane::Once processOnce;

    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitCommandStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	MorvaneInitOverrideObjType();
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Override", MORVANE_VERSION,
	    &overrideStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Morvaneoverride_SafeInit --
 *
 *	Overrides are not for safe interpreters: they rewrite Tcl's own
 *	command records in place and can write trace lines to the process's
 *	standard error.
 */
extern "C" int
Morvaneoverride_SafeInit(Tcl_Interp *interp)
{
    Tcl_SetResult(interp, const_cast<char *>(
	    "Morvane::Override is not available in a safe interpreter"),
	    TCL_STATIC);
    return TCL_ERROR;
}
