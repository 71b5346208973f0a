/*
 * morvane.cc --
 *
 *	The frame of the library: Morvane_Init, the static packages of the
 *	thirteen sub-packages, the core stub table and the panic procedure.
 */

#include "coreInt.h"
#include "core/tclCompat.h"
#include "core/once.h"
#include "core/packageCommands.h"
#include "core/tclRelease.h"

#include <cstdarg>

namespace {

morvane::Once processOnce;
morvane::Once keptOnce;	/* After the interpreter-data slots exist. */

/*
 * The core's own commands; morvane::keep and morvane::release are reached by
 * their full names only (packageCommands.cc).
 */
const morvane::PackageCommand coreCommands[] = {
    {"typeof", Morvane_TypeofObjCmd, nullptr},
    {"keep", MorvaneKeepObjCmd, nullptr},
    {"release", MorvaneReleaseObjCmd, nullptr},
    {"name", MorvaneNameObjCmd, nullptr},
    {"collect", MorvaneCollectObjCmd, nullptr},
};

/*
 * The library's panic procedure, for the whole process where Tcl allows it
 * (tclCompat.h): the message goes to standard error as formatted (no
 * newline is added) and the process ends with exit status 9.
 */
TCL_NORETURN void
MorvanePanicProc(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    morvane::PanicVA(format, args);
}

/*
 * Tcl offers no call that returns its "index" type: resolve a word once and
 * keep the type it was given.
 */
void
CaptureIndexObjType()
{
    static const char *const table[] = {"dummy", nullptr};
    Tcl_Obj *objPtr = Tcl_NewStringObj("dummy", 5);
    int index;

    Tcl_IncrRefCount(objPtr);
    if (Tcl_GetIndexFromObj(nullptr, objPtr, table, "dummy", 0, &index)
	    != TCL_OK) {
	MorvanePanic("could not get dummy from dummy");
    }
    morvaneIndexObjType = objPtr->typePtr;
    Tcl_DecrRefCount(objPtr);
}

} // namespace

extern "C" {

const Tcl_ObjType *morvaneIndexObjType = nullptr;

const MorvaneStaticPackage morvaneStaticPackages[] = {
    {"Morvanecommand", "Morvane::Command", Morvanecommand_Init,
	    Morvanecommand_SafeInit},
    {"Morvanecurry", "Morvane::Curry", Morvanecurry_Init,
	    Morvanecurry_SafeInit},
    {"Morvanelambda", "Morvane::Lambda", Morvanelambda_Init,
	    Morvanelambda_SafeInit},
    {"Morvaneoverride", "Morvane::Override", Morvaneoverride_Init,
	    Morvaneoverride_SafeInit},
    {"Morvanecontainer", "Morvane::Container", Morvanecontainer_Init,
	    Morvanecontainer_SafeInit},
    {"Morvanesequence", "Morvane::Sequence", Morvanesequence_Init,
	    Morvanesequence_SafeInit},
    {"Morvanevector", "Morvane::Vector", Morvanevector_Init,
	    Morvanevector_SafeInit},
    {"Morvanehash", "Morvane::Hash", Morvanehash_Init, Morvanehash_SafeInit},
    {"Morvanestructure", "Morvane::Structure", Morvanestructure_Init,
	    Morvanestructure_SafeInit},
    {"Morvanecompare", "Morvane::Compare", Morvanecompare_Init,
	    Morvanecompare_SafeInit},
    {"Morvanemap", "Morvane::Map", Morvanemap_Init, Morvanemap_SafeInit},
    {"Morvanehandle", "Morvane::Handle", Morvanehandle_Init,
	    Morvanehandle_SafeInit},
    {"Morvanegeneric", "Morvane::Generic", Morvanegeneric_Init,
	    Morvanegeneric_SafeInit},
    {nullptr, nullptr, nullptr, nullptr},
};

Morvane_CoreStubs morvaneCoreStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_WrongTypeError,		/* 0 */
    Morvane_GetIndexFromObjStruct,	/* 1 */
    Morvane_ParseOptions,		/* 2 */
    Morvane_IsOpaqueObjType,		/* 3 */
    Morvane_ExtendObjType,		/* 4 */
    Morvane_GetExtendedObjType,		/* 5 */
    Morvane_InitOpaqueObject,		/* 6 */
    Morvane_FreeOpaqueObject,		/* 7 */
    Morvane_RegisterOpaqueObject,	/* 8 */
    Morvane_DeregisterOpaqueObject,	/* 9 */
    Morvane_IsOpaqueObject,		/* 10 */
    Morvane_ConvertToOpaqueType,	/* 11 */
    Morvane_ObjTypeSetInterface,	/* 12 */
    Morvane_InterfaceArraySet,		/* 13 */
    Morvane_InterfaceGetFromObj,	/* 14 */
    Morvane_InterfaceGetFromObjType,	/* 15 */
    Morvane_InterfaceArrayGet,		/* 16 */
    Morvane_InterfaceArrayRemove,	/* 17 */
    Morvane_InterfaceGetName,		/* 18 */
    Morvane_InterfaceGetSlot,		/* 19 */
    Morvane_InterfaceFindSlot,		/* 20 */
    Morvane_InterfaceSetDefaultType,	/* 21 */
    Morvane_InterfaceGetDefaultType,	/* 22 */
    Morvane_InterfaceSetAlternateType,	/* 23 */
    Morvane_InterfaceGetAlternateType,	/* 24 */
    Morvane_GenericInterfaces,		/* 25 */
    MorvaneGenericObjectsNotSupported,	/* 26 */
    Morvane_CreateInterpDataSlot,	/* 27 */
    Morvane_DeleteInterpDataSlot,	/* 28 */
    Morvane_FindInterpDataSlot,		/* 29 */
    Morvane_GetInterpData,		/* 30 */
    Morvane_SetInterpData,		/* 31 */
    Morvane_InitSlotTable,		/* 32 */
    Morvane_DeleteSlotTable,		/* 33 */
    Morvane_CreateSlot,			/* 34 */
    Morvane_DeleteSlot,			/* 35 */
    Morvane_FindSlot,			/* 36 */
    Morvane_GetSlotKey,			/* 37 */
    Morvane_GetSlot,			/* 38 */
    Morvane_InitSlotArray,		/* 39 */
    Morvane_FreeSlotArray,		/* 40 */
    Morvane_SlotArrayGet,		/* 41 */
    Morvane_SlotArraySet,		/* 42 */
    Morvane_SlotArrayResize,		/* 43 */
    Morvane_DeleteHashEntry,		/* 44 */
    Morvane_DeleteHashTable,		/* 45 */
    Morvane_FirstHashEntry,		/* 46 */
    Morvane_InitHashTable,		/* 47 */
    Morvane_NextHashEntry,		/* 48 */
    Morvane_ConfineCommands,		/* 49 */
    Morvane_EnterInterpDomain,		/* 50 */
    Morvane_LeaveInterpDomain,		/* 51 */
    Morvane_NameLeadsNowhere,		/* 52 */
};

/*
 * Morvane_Init --
 *
 *	Entry point of the core package: refuses a Tcl whose private records
 *	it would misread (tclRelease.h); once per process installs the panic
 *	procedure and registers the sub-packages as static packages (where
 *	Tcl allows an extension both, tclCompat.h), captures
 *	Tcl's index type and makes the type-extension table; in every
 *	interpreter sets up the core's tables, provides "Morvane" with the core
 *	stub table and makes ::morvane with the commands morvane::typeof,
 *	morvane::keep and morvane::release, exporting its commands and
 *	importing them there (keep and release are never imported).
 */
int
Morvane_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || morvane::CheckTclRelease(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	if (morvane::kStaticPackages) {
	    Tcl_SetPanicProc(MorvanePanicProc);
	    for (const MorvaneStaticPackage *p = morvaneStaticPackages;
		    p->name; p++) {
		Tcl_StaticPackage(nullptr, p->name, p->initProc,
			p->safeInitProc);
	    }
	}
	CaptureIndexObjType();
	MorvaneInitTypeExtensions();
    });
    if (MorvaneInitInterpDataSlots(interp) != TCL_OK
	    || MorvaneInitInterfaceSlots(interp) != TCL_OK
	    || Morvanehashapi_Init(interp) != TCL_OK
	    || Morvaneobject_Init(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    keptOnce.Run(MorvaneInitKeptObjects);
    MorvaneInitCollector(interp);
    if (!morvane::kStaticPackages && !Tcl_IsSafe(interp)) {
	MorvaneCreateHiddenLoader(interp);	/* For the package index. */
    }
    if (Tcl_PkgProvideEx(interp, "Morvane", MORVANE_VERSION,
	    &morvaneCoreStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Namespace *nsPtr = morvane::LibraryNamespace(interp);
    if (nsPtr == nullptr || Tcl_Export(interp, nsPtr, "*", 1) != TCL_OK) {
	return TCL_ERROR;
    }
    return morvane::InstallPackageCommands(interp, coreCommands,
	    morvane::Import::All);
}

/*
 * Morvane_SafeInit --
 *
 *	Entry point of the core package in a safe interpreter: the core as in
 *	any interpreter, and the interpreter gets a name domain of its own
 *	(its objects and handles are its own) and the means to require the
 *	sub-packages (see safeInterp.cc).
 */
int
Morvane_SafeInit(Tcl_Interp *interp)
{
    if (Morvane_Init(interp) != TCL_OK
	    || MorvaneInitSafeInterp(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_ConfineCommands(interp);
}

} // extern "C"
