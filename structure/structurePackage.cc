/*
 * structurePackage.cc --
 *
 *	The Morvane::Structure package: the command morvane::struct (create,
 *	define, contents), the package's stub table and its entry point.
 */

#include "structureInt.h"
#include "core/tclCompat.h"
#include "collections/listOfText.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

namespace {

morvane::Once processOnce;

const Morvane_StructureStubs structureStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_DefineStructure,		/* 0 */
    Morvane_DefineStructureObj,		/* 1 */
    Morvane_NewStructureObj,		/* 2 */
    Morvane_NewLazyStructureObj,	/* 3 */
    Morvane_CheckStructureObj,		/* 4 */
    Morvane_GetLazyStructureData,	/* 5 */
};

/*
 * morvane::struct create <structure name> <list>. A list argument that
 * holds an opaque value or a structure is read from a copy of its text, so
 * that it stays what it is (listOfText.h).
 */
int
CreateCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "<structure name> <list>");
	return TCL_ERROR;
    }
    Tcl_Size valuec;
    Tcl_Obj **valuev;
    morvane::ObjRef text;
    if (morvane::GetListOfText(interp, objv[3], text, &valuec, &valuev)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *structPtr = Morvane_NewStructureObj(interp, objv[2], valuec,
	    valuev);
    if (structPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, structPtr);
    return TCL_OK;
}

/* morvane::struct define <structure name> <definition> */
int
DefineCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "<structure name> <definition>");
	return TCL_ERROR;
    }
    Tcl_Size memberc;
    Tcl_Obj **memberv;
    morvane::ObjRef text;
    if (morvane::GetListOfText(interp, objv[3], text, &memberc, &memberv)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_DefineStructureObj(interp, objv[2], memberc, memberv,
	    nullptr);
}

/*
 * morvane::struct contents <structure>: the member values in definition
 * order. Only a value that already holds a structure qualifies; the
 * members of a lazy one are fetched first.
 */
/* The words of contents and names: one value that holds a structure. */
bool
StructureArgument(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "<structure>");
	return false;
    }
    if (objv[2]->typePtr != morvaneStructureObjType) {
	Tcl_SetResult(interp, const_cast<char *>("object is not a structure"),
		TCL_STATIC);
	return false;
    }
    return true;
}

int
ContentsCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (!StructureArgument(interp, objc, objv)) {
	return TCL_ERROR;
    }
    Tcl_Obj *listPtr = MorvaneStructureContents(interp, objv[2]);
    Tcl_SetObjResult(interp, listPtr);
    return TCL_OK;
}

/*
 * names <structure>: the member names of its type, in definition order.
 */
int
NamesCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (!StructureArgument(interp, objc, objv)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneStructureNames(objv[2]));
    return TCL_OK;
}

const morvane::PackageCommand commands[] = {
    {"struct", Morvane_StructureObjCmd, nullptr},
};

} // namespace

extern "C" {

/*
 * Morvane_StructureObjCmd --
 *
 *	morvane::struct <sub command> ?<arg> ...?
 */
int
Morvane_StructureObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const subCommands[] = {
	"create", "define", "contents", "names", nullptr
    };
    enum SubCommand {
	STRUCT_CREATE, STRUCT_DEFINE, STRUCT_CONTENTS, STRUCT_NAMES
    };

    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?<arg> ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObj(interp, objv[1], subCommands, "<sub command>", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }
    switch (static_cast<SubCommand>(index)) {
    case STRUCT_CREATE:
	return CreateCmd(interp, objc, objv);
    case STRUCT_DEFINE:
	return DefineCmd(interp, objc, objv);
    case STRUCT_CONTENTS:
	return ContentsCmd(interp, objc, objv);
    case STRUCT_NAMES:
	return NamesCmd(interp, objc, objv);
    }
    return TCL_ERROR;
}

/*
 * Morvanestructure_Init --
 *
 *	Entry point of Morvane::Structure: binds to the core and container
 *	tables, sets up the process-wide parts once, gives the interpreter its
 *	type table (kept when the package is initialised again), creates and
 *	imports morvane::struct and provides the package with its table.
 */
int
Morvanestructure_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr
	    || Morvane_InitContainerStubs(interp, MORVANE_VERSION, 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	MorvaneStructureInitProcess();
    });
    Morvane_HashTable *tablePtr = MorvaneStructureTypeTable(interp);
    if (morvane::InstallPackageCommands(interp, commands,
	    morvane::Import::Own, tablePtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Structure", MORVANE_VERSION,
	    &structureStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanestructure_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanestructure_Init);
}

} // extern "C"
