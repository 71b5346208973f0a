/*
 * handlePackage.cc --
 *
 *	Entry point of the Morvane::Handle package and its stub table.
 */

#include "structure/handleInt.h"
#include "core/tclCompat.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

namespace {


const Morvane_HandleStubs handleStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_ReleaseHandle,	/* 0 */
    Morvane_DeregisterHandle,	/* 1 */
    Morvane_FindHandle,		/* 2 */
    Morvane_GetHandleValue,	/* 3 */
    Morvane_GetHandleName,	/* 4 */
    Morvane_PreserveHandle,	/* 5 */
    Morvane_QuoteHandle,	/* 6 */
    Morvane_RegisterHandle,	/* 7 */
    Morvane_SetHandleValue,	/* 8 */
    Morvane_NewHandleObj,	/* 9 */
    Morvane_CreateHandleObj,	/* 10 */
    Morvane_GetHandleFromObj,	/* 11 */
    Morvane_SetHandleObj,	/* 12 */
};

const morvane::PackageCommand commands[] = {
    {"handle", Morvane_HandleObjCmd, nullptr},
};

} // namespace

/*
 * Morvanehandle_Init --
 *
 *	Binds to the core table, creates "morvane::handle", provides
 *	Morvane::Handle and imports the command. The registries are made per
 *	thread on first use.
 */
extern "C" int
Morvanehandle_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr) {
	return TCL_ERROR;
    }
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Handle", MORVANE_VERSION,
	    &handleStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanehandle_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanehandle_Init);
}
