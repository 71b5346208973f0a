/*
 * structurePackage.cc --
 *
 *	The Morvane::Structure package: the command morvane::struct (create,
 *	define, contents, names, copy, type, types), the package's stub table
 *	and its entry point.
 */

#include "structureInt.h"
#include "core/tclCompat.h"
#include "collections/listOfText.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

#include <cstring>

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

/* Whether the name is one of the members (compared by string). */
bool
IsMember(Tcl_Obj *nameObj, Tcl_Size memberc, Tcl_Obj *const memberv[])
{
    Tcl_Size length;
    const char *name = Tcl_GetStringFromObj(nameObj, &length);
    for (Tcl_Size i = 0; i < memberc; i++) {
	Tcl_Size memberLength;
	const char *member = Tcl_GetStringFromObj(memberv[i], &memberLength);
	if (memberLength == length && std::memcmp(member, name, length) == 0) {
	    return true;
	}
    }
    return false;
}

/*
 * morvane::struct define <structure name> <definition> ?<default values>?
 * The default values are (member, value) pairs; they are checked before
 * the name is defined anew, so a refused definition changes nothing.
 */
int
DefineCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv,
		"<structure name> <definition> ?<default values>?");
	return TCL_ERROR;
    }
    Tcl_Size memberc, defaultc = 0;
    Tcl_Obj **memberv, **defaultv = nullptr;
    morvane::ObjRef text, defaultText;
    if (morvane::GetListOfText(interp, objv[3], text, &memberc, &memberv)
	    != TCL_OK || (objc == 5 && morvane::GetPairListOfText(interp,
		    objv[4], defaultText, &defaultc, &defaultv) != TCL_OK)) {
	return TCL_ERROR;
    }
    for (Tcl_Size i = 0; i < defaultc; i += 2) {
	if (!IsMember(defaultv[i], memberc, memberv)) {
	    Tcl_AppendResult(interp, "default value for \"",
		    Tcl_GetString(defaultv[i]), "\", which is no member of \"",
		    Tcl_GetString(objv[2]), "\"", (char *) nullptr);
	    return TCL_ERROR;
	}
    }
    if (Morvane_DefineStructureObj(interp, objv[2], memberc, memberv,
	    nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    MorvaneSetStructureDefaults(MorvaneFindStructureType(interp, objv[2]),
	    defaultc, defaultv);
    return TCL_OK;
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

/* copy <structure>: a new, independent structure with the same values. */
int
CopyCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (!StructureArgument(interp, objc, objv)) {
	return TCL_ERROR;
    }
    /* The members of a lazy one are fetched here, with the interpreter. */
    MorvaneStructureFetchMissing(interp, objv[2]);
    Tcl_SetObjResult(interp, Tcl_DuplicateObj(objv[2]));
    return TCL_OK;
}

/* type <structure>: the name of its type, as it was defined. */
int
TypeCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (!StructureArgument(interp, objc, objv)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneStructureTypeOf(objv[2])->nameObj);
    return TCL_OK;
}

/* types ?<pattern>?: the names of the interpreter's types, sorted. */
int
TypesCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?<pattern>?");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneStructureTypeNames(interp,
	    objc == 3 ? Tcl_GetString(objv[2]) : nullptr));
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
	"create", "define", "contents", "names", "copy", "type", "types",
	nullptr
    };
    enum SubCommand {
	STRUCT_CREATE, STRUCT_DEFINE, STRUCT_CONTENTS, STRUCT_NAMES,
	STRUCT_COPY, STRUCT_TYPE, STRUCT_TYPES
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
    case STRUCT_COPY:
	return CopyCmd(interp, objc, objv);
    case STRUCT_TYPE:
	return TypeCmd(interp, objc, objv);
    case STRUCT_TYPES:
	return TypesCmd(interp, objc, objv);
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
