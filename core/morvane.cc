/*
 * morvane.cc --
 *
 *	The frame of the library: Morvane_Init, the static packages of the
 *	thirteen sub-packages, the core stub table and the panic procedure.
 */

#include "coreInt.h"
#include "core/packageCommands.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

int initialised = 0;
int keptInitialised = 0;

struct StaticPackage {
    const char *name;
    Tcl_PackageInitProc *initProc;
    Tcl_PackageInitProc *safeInitProc;
};

const StaticPackage staticPackages[] = {
    {"Morvanecommand", Morvanecommand_Init, nullptr},
    {"Morvanecurry", Morvanecurry_Init, nullptr},
    {"Morvanelambda", Morvanelambda_Init, nullptr},
    {"Morvaneoverride", Morvaneoverride_Init, nullptr},
    {"Morvanecontainer", Morvanecontainer_Init, nullptr},
    {"Morvanesequence", Morvanesequence_Init, nullptr},
    {"Morvanevector", Morvanevector_Init, nullptr},
    {"Morvanehash", Morvanehash_Init, nullptr},
    {"Morvanestructure", Morvanestructure_Init, nullptr},
    {"Morvanecompare", Morvanecompare_Init, nullptr},
    {"Morvanemap", Morvanemap_Init, nullptr},
    {"Morvanehandle", Morvanehandle_Init, nullptr},
    {"Morvanegeneric", Morvanegeneric_Init, nullptr},
    {nullptr, nullptr, nullptr},
};

/*
 * The core's own commands; morvane::keep and morvane::release are reached by
 * their full names only (packageCommands.cc).
 */
const morvane::PackageCommand coreCommands[] = {
    {"typeof", Morvane_TypeofObjCmd, nullptr},
    {"keep", MorvaneKeepObjCmd, nullptr},
    {"release", MorvaneReleaseObjCmd, nullptr},
};

/*
 * The library's panic procedure, for the whole process: the message goes to
 * standard error as formatted (no newline is added) and the process ends
 * with exit status 9.
 */
TCL_NORETURN void
MorvanePanicProc(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
    std::exit(9);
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
	Tcl_Panic("could not get dummy from dummy");
    }
    morvaneIndexObjType = objPtr->typePtr;
    Tcl_DecrRefCount(objPtr);
}

} // namespace

extern "C" {

const Tcl_ObjType *morvaneIndexObjType = nullptr;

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
};

/*
 * Morvane_Init --
 *
 *	Entry point of the core package: once per process installs the panic
 *	procedure, registers the sub-packages as static packages, captures
 *	Tcl's index type and makes the type-extension table; in every
 *	interpreter sets up the core's tables, provides "Morvane" with the core
 *	stub table and makes ::morvane with the commands morvane::typeof,
 *	morvane::keep and morvane::release, exporting its commands and
 *	importing them there (keep and release are never imported).
 */
int
Morvane_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8", 0) == nullptr) {
	return TCL_ERROR;
    }
    if (!initialised) {
	initialised = 1;
	Tcl_SetPanicProc(MorvanePanicProc);
	for (const StaticPackage *p = staticPackages; p->name; p++) {
	    Tcl_StaticPackage(nullptr, p->name, p->initProc, p->safeInitProc);
	}
	CaptureIndexObjType();
	MorvaneInitTypeExtensions();
    }
    if (MorvaneInitInterpDataSlots(interp) != TCL_OK
	    || MorvaneInitInterfaceSlots(interp) != TCL_OK
	    || Morvanehashapi_Init(interp) != TCL_OK
	    || Morvaneobject_Init(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!keptInitialised) {
	/* After the interpreter-data slots exist. */
	keptInitialised = 1;
	MorvaneInitKeptObjects();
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

} // extern "C"
