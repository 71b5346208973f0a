/*
 * containerPackage.cc --
 *
 *	The Morvane::Container package: registers the list container as the
 *	"morvane::container" interface (and default type) of Tcl's lists and
 *	the generic-object adaptor, creates the six container commands and
 *	provides the package's stub table.
 */

#include "containerInt.h"
#include "core/tclCompat.h"
#include "loopCompile.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"
#include "core/walkInterface.h"

// Loading runs in two stages: process-wide state first, then the set-up each interpreter needs.
// The first load fills these four variables and registers the list and generic container records;
// every load then installs the commands, hooks up the compiled loop and provides the package with
// its stub table.
int morvaneContainerSlot = 0;
int morvaneWalkSlot = 0;
const Tcl_ObjType *morvaneListObjType = nullptr;
const Tcl_ObjType *morvaneIntObjType = nullptr;

namespace {
// Clients reach these functions by position, so the order must stay as numbered.
const Morvane_ContainerStubs containerStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_ContainerGetIndexFromObj,	/* 0 */
    Morvane_ContainerObjGet,		/* 1 */
    Morvane_ContainerObjSet,		/* 2 */
    Morvane_ContainerObjUnset,		/* 3 */
    Morvane_ContainerObjExists,		/* 4 */
    Morvane_ContainerObjLength,		/* 5 */
};

morvane::Once processOnce;

const morvane::PackageCommand commands[] = {
    {"loop", Morvane_LoopObjCmd, &morvaneLoopNRObjCmd},
    {"getx", Morvane_GetxObjCmd, nullptr},
    {"setx", Morvane_SetxObjCmd, nullptr},
    {"unsetx", Morvane_UnsetxObjCmd, nullptr},
    {"exists", Morvane_ExistsObjCmd, nullptr},
    {"length", Morvane_LengthObjCmd, nullptr},
    {"plain", Morvane_PlainObjCmd, nullptr},
    {"copy", Morvane_CopyObjCmd, nullptr},
    {"equal", Morvane_EqualObjCmd, nullptr},
    {"lmap", Morvane_LmapObjCmd, &morvaneLmapNRObjCmd},
};

} // namespace

extern "C" int
Morvanecontainer_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	morvaneListObjType = Tcl_GetObjType("list");
	morvaneIntObjType = morvane::IntObjType();
	morvaneContainerSlot = Morvane_ObjTypeSetInterface(morvaneListObjType,
		"morvane::container", &morvaneListContainer);
	Morvane_InterfaceSetDefaultType(morvaneContainerSlot,
		morvaneListObjType);
	Morvane_InterfaceArraySet(Morvane_GenericInterfaces(),
		"morvane::container", &morvaneGenericContainer);
	morvaneWalkSlot = Morvane_InterfaceGetSlot(MORVANE_WALK_INTERFACE);
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    morvane::EnableCompiledLoop(interp, Tcl_FindCommand(interp,
	    "::morvane::loop", nullptr, TCL_GLOBAL_ONLY));
    morvane::EnableCompiledLmap(interp, Tcl_FindCommand(interp,
	    "::morvane::lmap", nullptr, TCL_GLOBAL_ONLY));
    if (Tcl_PkgProvideEx(interp, "Morvane::Container", MORVANE_VERSION,
	    const_cast<Morvane_ContainerStubs *>(&containerStubs))
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanecontainer_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanecontainer_Init);
}
