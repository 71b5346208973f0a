/*
 * vectorPackage.cc --
 *
 *	The Morvane::Vector package: sets the opaque and container interfaces
 *	on the vector type, creates morvane::vector and provides the package's
 *	stub table.
 */

#include "vectorInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"
#include "core/walkInterface.h"

namespace {

// Shared by every interpreter in the process: the interfaces are set on one static type, while
// commands and the package entry are set up per interpreter.
morvane::Once processOnce;

// Clients call through this table by position, so reordering entries would make them reach the
// wrong function.
const Morvane_VectorStubs vectorStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_NewVectorObj,		/* 0 */
    Morvane_VectorObjRange,		/* 1 */
    Morvane_CreateVectorObj,		/* 2 */
    Morvane_VectorObjAppend,		/* 3 */
    Morvane_VectorObjIndex,		/* 4 */
    Morvane_VectorObjGetElements,	/* 5 */
    Morvane_VectorObjInsert,		/* 6 */
    Morvane_VectorObjLength,		/* 7 */
    Morvane_VectorObjPrepend,		/* 8 */
    Morvane_VectorObjReplace,		/* 9 */
    Morvane_VectorObjSetElement,	/* 10 */
};

const morvane::PackageCommand commands[] = {
    {"vector", Morvane_VectorObjCmd, nullptr},
};

} // namespace

extern "C" int
Morvanevector_Init(Tcl_Interp *interp)
{
    // The chain stops at the first NULL, before anything is registered. Tcl's stubs come first
    // because the later steps call Tcl through them.
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr
	    || Morvane_InitContainerStubs(interp, MORVANE_VERSION, 0)
		    == nullptr) {
	return TCL_ERROR;
    }
    // This precedes the commands, since a vector made before its type carries "morvane::collect"
    // would not be tracked by the collector.
    processOnce.Run([] {
	morvane::OfferListProceduresWhereSound(&morvaneVectorObjType.objType);
	Morvane_ObjTypeSetInterface(&morvaneVectorObjType.objType,
		"morvane::opaque", &morvaneVectorOpaque);
	Morvane_ObjTypeSetInterface(&morvaneVectorObjType.objType,
		"morvane::container", &morvaneVectorContainer);
	Morvane_ObjTypeSetInterface(&morvaneVectorObjType.objType,
		MORVANE_WALK_INTERFACE, &morvaneVectorWalk);
	// Lets the collector walk and clear vectors; without it, one that holds itself would never be
	// freed.
	Morvane_ObjTypeSetInterface(&morvaneVectorObjType.objType,
		"morvane::collect",
		const_cast<Morvane_CollectInterface *>(&morvaneVectorCollect));
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    // Comes last, so a failed command installation leaves the package unprovided. Tcl keeps the
    // table's address, hence its static storage.
    if (Tcl_PkgProvideEx(interp, "Morvane::Vector", MORVANE_VERSION,
	    const_cast<Morvane_VectorStubs *>(&vectorStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanevector_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanevector_Init);
}
