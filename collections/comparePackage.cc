/*
 * comparePackage.cc --
 *
 *	Entry point and stub table of the Morvane::Compare package. The
 *	command is created in ::morvane and deliberately not imported: its
 *	name would shadow too much in the namespace that loads it.
 */

#include "collections/compareInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

namespace {

morvane::Once processOnce;

const Morvane_CompareStubs compareStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_CompareEqual,		/* 0 */
    Morvane_CompareNotEqual,		/* 1 */
    Morvane_CompareLess,		/* 2 */
    Morvane_CompareGreater,		/* 3 */
    Morvane_CompareGreaterOrEqual,	/* 4 */
    Morvane_CompareLessOrEqual,		/* 5 */
    Morvane_CompareObjs,		/* 6 */
    Morvane_GetCompareInterface,	/* 7 */
};

const morvane::PackageCommand commands[] = {
    {"compare", Morvane_CompareObjCmd, nullptr},
};

} // namespace

extern "C" MORVANE_EXPORT int
Morvanecompare_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	morvaneCompareStringType = Tcl_GetObjType("string");
	morvaneCompareListType = Tcl_GetObjType("list");
	morvaneCompareSlot = Morvane_InterfaceGetSlot("morvane::compare");
    });
    if (morvane::InstallPackageCommands(interp, commands,
	    morvane::Import::None) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Compare", MORVANE_VERSION,
	    &compareStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanecompare_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanecompare_Init);
}
