/*
 * mapPackage.cc --
 *
 *	Entry point and stub table of the Morvane::Map package.
 */

#include "collections/mapInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/walkInterface.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

#include <tclTomMath.h>

// Loads the map package into an interpreter. The stub tables are connected first because the later
// calls go through them. Then, once per process, the string type and comparison used by the tree
// are looked up and the interfaces are attached to the map and reverse-view types. Commands and
// the package itself are registered for each interpreter.
const Tcl_ObjType *morvaneMapStringType = nullptr;
Morvane_CompareInterface *morvaneMapStringComparison = nullptr;

namespace {

morvane::Once processOnce;

// Clients reach a function by its slot, so the order of the entries must stay as it is.
const Morvane_MapStubs mapStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_NewMapObj,		/* 0 */
    Morvane_CreateMapObj,	/* 1 */
    Morvane_SetMapObj,		/* 2 */
    Morvane_MapObjSet,		/* 3 */
    Morvane_MapObjGet,		/* 4 */
};

const morvane::PackageCommand commands[] = {
    {"map", Morvane_MapObjCmd, nullptr},
};

} // namespace

extern "C" MORVANE_EXPORT int
Morvanemap_Init(Tcl_Interp *interp)
{
    // The chain stops at the first failure, before any shared state is touched.
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitCompareStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitContainerStubs(interp, "0.1", 0) == nullptr
	    /* Big sums of map incr. */
	    || Tcl_TomMath_InitStubs(interp, MORVANE_TOMMATH_VERSION)
		    == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	morvaneMapStringType = Tcl_GetObjType("string");
	// Fresh objects have no type, so the comparison chosen is the one for untyped values.
	Tcl_Obj *plainA = Tcl_NewObj();
	Tcl_Obj *plainB = Tcl_NewObj();
	morvaneMapStringComparison =
		Morvane_GetCompareInterface(nullptr, plainA, plainB, 0);
	// The count is still 0 here; Tcl_DecrRefCount frees such an object too.
	Tcl_DecrRefCount(plainA);
	Tcl_DecrRefCount(plainB);
	Morvane_ObjTypeSetInterface(&morvaneMapObjType.objType,
		"morvane::opaque",
		const_cast<Morvane_OpaqueInterface *>(
			&morvaneMapOpaqueInterface));
	Morvane_ObjTypeSetInterface(&morvaneMapObjType.objType,
		"morvane::container",
		const_cast<Morvane_ContainerInterface *>(
			&morvaneMapContainerInterface));
	Morvane_ObjTypeSetInterface(&morvaneMapObjType.objType,
		MORVANE_WALK_INTERFACE, &morvaneMapWalk);
	Morvane_ObjTypeSetInterface(&morvaneMapObjType.objType,
		"morvane::collect",
		const_cast<Morvane_CollectInterface *>(&morvaneMapCollect));
	Morvane_ObjTypeSetInterface(&morvaneMapReverseObjType.objType,
		"morvane::container",
		const_cast<Morvane_ContainerInterface *>(
			&morvaneMapReverseContainerInterface));
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    // Comes last, so that a failure above leaves the package unprovided. Tcl keeps the table's
    // address, hence its static storage.
    if (Tcl_PkgProvideEx(interp, "Morvane::Map", MORVANE_VERSION, &mapStubs)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanemap_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanemap_Init);
}
