/*
 * hashPackage.cc --
 *
 *	Entry point of the Morvane::Hash package and its stub table.
 */

#include "collections/hashInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"
#include "core/walkInterface.h"

#include <tclTomMath.h>

namespace {

/* Set (first) when the hash type has been given its interfaces. */
morvane::Once processOnce;

const Morvane_HashStubs hashStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_NewHashObj,		/* 0 */
    Morvane_CreateHashObj,	/* 1 */
    Morvane_SetHashObj,		/* 2 */
    Morvane_HashObjGet,		/* 3 */
    Morvane_HashObjSet,		/* 4 */
    Morvane_HashObjUnset,	/* 5 */
    Morvane_HashObjExists,	/* 6 */
};

} // namespace

namespace {
const morvane::PackageCommand commands[] = {
    {"hash", Morvane_HashObjCmd, nullptr},
};
} // namespace

/*
 * Morvanehash_Init --
 *
 *	Binds to the core and container tables, gives the hash type its
 *	interfaces once per process, and in every interpreter creates
 *	"morvane::hash", provides Morvane::Hash and imports the command.
 */
extern "C" int
Morvanehash_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr
	    || Morvane_InitContainerStubs(interp, MORVANE_VERSION, 0)
		    == nullptr
	    || Tcl_TomMath_InitStubs(interp, MORVANE_TOMMATH_VERSION) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	Morvane_ObjTypeSetInterface(&morvaneHashObjType.objType,
		"morvane::opaque",
		const_cast<Morvane_OpaqueInterface *>(
			&morvaneHashOpaqueInterface));
	Morvane_ObjTypeSetInterface(&morvaneHashObjType.objType,
		"morvane::container",
		const_cast<Morvane_ContainerInterface *>(
			&morvaneHashContainerInterface));
	Morvane_ObjTypeSetInterface(&morvaneHashObjType.objType,
		MORVANE_WALK_INTERFACE, &morvaneHashWalk);
	Morvane_ObjTypeSetInterface(&morvaneHashObjType.objType,
		"morvane::collect",
		const_cast<Morvane_CollectInterface *>(&morvaneHashCollect));
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Hash", MORVANE_VERSION,
	    &hashStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanehash_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanehash_Init);
}
