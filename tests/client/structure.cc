/*
 * structure.cc --
 *
 *	Client commands over the Morvane::Structure table (made only where the
 *	package is loaded before the client), with a lazy
 *	structure type defined here: its members live in a backing record (the
 *	data word), and every call of its procedures is written to a log.
 *
 *	    client::lazydefine <name> <members> ?other?
 *		Morvane_DefineStructureObj with the lazy procedures ("other":
 *		a second lazy type with the same procedures).
 *	    client::lazynew <name> ?<values>? ?other?
 *		Morvane_NewLazyStructureObj with a new backing record holding
 *		the values (members fetched from it on first read).
 *	    client::lazyrefuse <index>
 *		The set procedure refuses member <index> from now on (-1: none).
 *	    client::lazylog
 *		The calls since the last lazylog, one list per call:
 *		{create N} {set N i v} {get N i} {free N} (N numbers the
 *		backing records); get calls without interpreter read
 *		{get N i nointerp}.
 *	    client::lazybacking <structure>
 *		The backing record's values as a dictionary index -> value
 *		(Morvane_CheckStructureObj, Morvane_GetLazyStructureData).
 *	    client::lazydata <value>
 *		Morvane_GetLazyStructureData unchecked: the record's number.
 *	    client::structcheck <value> ?lazy|other?
 *		Morvane_CheckStructureObj: 1, or an error with its message.
 *	    client::definechars <name> <members>
 *		Morvane_DefineStructure with C strings.
 *	    client::structdup <value>
 *		Tcl_DuplicateObj of the value.
 *	    client::structnew <name> <values>
 *		Morvane_NewStructureObj; the result's reference count is
 *		appended: {<structure> <refCount>}.
 */

#include "client.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

/* A lazy structure's data word: where its members really live. */
struct Backing {
    int number;
    std::map<int, std::string> values;
    bool freed = false;
};

/* Records live until the process ends, so a stale data word stays safe. */
std::deque<Backing> backings;
Tcl_Obj *logPtr = nullptr;
int refusedIndex = -1;

void
Log(std::initializer_list<Tcl_Obj *> words)
{
    Tcl_Obj *entryPtr = Tcl_NewListObj(0, nullptr);
    for (Tcl_Obj *wordPtr : words) {
	Tcl_ListObjAppendElement(nullptr, entryPtr, wordPtr);
    }
    Tcl_ListObjAppendElement(nullptr, logPtr, entryPtr);
}

Tcl_Obj *
Word(const char *text)
{
    return Tcl_NewStringObj(text, -1);
}

Backing *
NewBacking()
{
    backings.push_back(Backing());
    Backing *backingPtr = &backings.back();
    backingPtr->number = static_cast<int>(backings.size());
    return backingPtr;
}

ClientData
LazyCreate(ClientData, Tcl_Obj *)
{
    Backing *backingPtr = NewBacking();
    Log({Word("create"), Tcl_NewIntObj(backingPtr->number)});
    return backingPtr;
}

void
LazyFree(ClientData data)
{
    Backing *backingPtr = static_cast<Backing *>(data);
    Log({Word(backingPtr->freed ? "double-free" : "free"),
	    Tcl_NewIntObj(backingPtr->number)});
    backingPtr->freed = true;
}

Tcl_Obj *
LazyGet(Tcl_Interp *interp, ClientData data, Tcl_Size index)
{
    Backing *backingPtr = static_cast<Backing *>(data);
    if (interp) {
	Log({Word("get"), Tcl_NewIntObj(backingPtr->number),
		Tcl_NewIntObj(index)});
    } else {
	Log({Word("get"), Tcl_NewIntObj(backingPtr->number),
		Tcl_NewIntObj(index), Word("nointerp")});
    }
    auto found = backingPtr->values.find(index);
    if (found == backingPtr->values.end()) {
	return nullptr;
    }
    return Tcl_NewStringObj(found->second.c_str(), -1);
}

int
LazySet(Tcl_Interp *interp, ClientData data, Tcl_Size index,
	Tcl_Obj *valuePtr)
{
    Backing *backingPtr = static_cast<Backing *>(data);
    Log({Word("set"), Tcl_NewIntObj(backingPtr->number), Tcl_NewIntObj(index),
	    valuePtr});
    if (index == refusedIndex) {
	if (interp) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("member %d refused", static_cast<int>(index)));
	}
	return TCL_ERROR;
    }
    backingPtr->values[index] = Tcl_GetString(valuePtr);
    return TCL_OK;
}

Morvane_LazyStructureType lazyType = {
    LazyCreate, nullptr, nullptr, LazyFree, LazyGet, LazySet
};
Morvane_LazyStructureType otherLazyType = {
    LazyCreate, nullptr, nullptr, LazyFree, LazyGet, LazySet
};

/* "other" selects the second lazy type, anything else the first. */
Morvane_LazyStructureType *
LazyTypeFromWord(Tcl_Obj *wordPtr)
{
    return Tcl_GetString(wordPtr) == std::string("other") ? &otherLazyType
	    : &lazyType;
}

int
LazyDefineCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "name members ?other?");
	return TCL_ERROR;
    }
    Tcl_Size memberc;
    Tcl_Obj **memberv;
    if (Tcl_ListObjGetElements(interp, objv[2], &memberc, &memberv) != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_DefineStructureObj(interp, objv[1], memberc, memberv,
	    objc == 4 ? LazyTypeFromWord(objv[3]) : &lazyType);
}

int
LazyNewCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 2 || objc > 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "name ?values? ?other?");
	return TCL_ERROR;
    }
    Tcl_Size valuec = 0;
    Tcl_Obj **valuev = nullptr;
    if (objc > 2 && Tcl_ListObjGetElements(interp, objv[2], &valuec, &valuev)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Backing *backingPtr = NewBacking();
    for (int i = 0; i < valuec; i++) {
	backingPtr->values[i] = Tcl_GetString(valuev[i]);
    }
    Tcl_Obj *structPtr = Morvane_NewLazyStructureObj(interp, objv[1],
	    objc == 4 ? LazyTypeFromWord(objv[3]) : &lazyType, backingPtr);
    if (structPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, structPtr);
    return TCL_OK;
}

int
LazyRefuseCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "index");
	return TCL_ERROR;
    }
    return Tcl_GetIntFromObj(interp, objv[1], &refusedIndex);
}

int
LazyLogCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, logPtr);
    Tcl_DecrRefCount(logPtr);
    logPtr = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(logPtr);
    return TCL_OK;
}

int
LazyBackingCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "structure");
	return TCL_ERROR;
    }
    if (!Morvane_CheckStructureObj(interp, objv[1], &lazyType)) {
	return TCL_ERROR;
    }
    Backing *backingPtr =
	    static_cast<Backing *>(Morvane_GetLazyStructureData(objv[1]));
    Tcl_Obj *dictPtr = Tcl_NewDictObj();
    for (const auto &value : backingPtr->values) {
	Tcl_DictObjPut(nullptr, dictPtr, Tcl_NewIntObj(value.first),
		Tcl_NewStringObj(value.second.c_str(), -1));
    }
    Tcl_SetObjResult(interp, dictPtr);
    return TCL_OK;
}

int
LazyDataCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    Backing *backingPtr =
	    static_cast<Backing *>(Morvane_GetLazyStructureData(objv[1]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(backingPtr->number));
    return TCL_OK;
}

int
StructCheckCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "value ?lazy|other?");
	return TCL_ERROR;
    }
    Morvane_LazyStructureType *lazyTypePtr =
	    objc == 3 ? LazyTypeFromWord(objv[2]) : nullptr;
    if (!Morvane_CheckStructureObj(interp, objv[1], lazyTypePtr)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
    return TCL_OK;
}

int
DefineCharsCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "name members");
	return TCL_ERROR;
    }
    Tcl_Size memberc;
    Tcl_Obj **memberv;
    if (Tcl_ListObjGetElements(interp, objv[2], &memberc, &memberv) != TCL_OK) {
	return TCL_ERROR;
    }
    std::vector<const char *> names;
    for (int i = 0; i < memberc; i++) {
	names.push_back(Tcl_GetString(memberv[i]));
    }
    return Morvane_DefineStructure(interp, objv[1], memberc, names.data(),
	    nullptr);
}

int
StructNewCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "name values");
	return TCL_ERROR;
    }
    Tcl_Size valuec;
    Tcl_Obj **valuev;
    if (Tcl_ListObjGetElements(interp, objv[2], &valuec, &valuev) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *structPtr = Morvane_NewStructureObj(interp, objv[1], valuec,
	    valuev);
    if (structPtr == nullptr) {
	return TCL_ERROR;
    }
    int refCount = structPtr->refCount;
    Tcl_Obj *pairPtr = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, pairPtr, structPtr);
    Tcl_ListObjAppendElement(nullptr, pairPtr, Tcl_NewIntObj(refCount));
    Tcl_SetObjResult(interp, pairPtr);
    return TCL_OK;
}

int
StructDupCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_DuplicateObj(objv[1]));
    return TCL_OK;
}

int
InitStructure(Tcl_Interp *interp)
{
    /* The commands exist where the package was loaded before the client. */
    if (Tcl_PkgPresent(interp, "Morvane::Structure", "0.1", 0) == nullptr) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    if (Morvane_InitStructureStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    if (logPtr == nullptr) {
	logPtr = Tcl_NewListObj(0, nullptr);
	Tcl_IncrRefCount(logPtr);
    }
    static const struct {
	const char *name;
	Tcl_ObjCmdProc *proc;
    } commands[] = {
	{"client::lazydefine", LazyDefineCmd},
	{"client::lazynew", LazyNewCmd},
	{"client::lazyrefuse", LazyRefuseCmd},
	{"client::lazylog", LazyLogCmd},
	{"client::lazybacking", LazyBackingCmd},
	{"client::lazydata", LazyDataCmd},
	{"client::structcheck", StructCheckCmd},
	{"client::definechars", DefineCharsCmd},
	{"client::structdup", StructDupCmd},
	{"client::structnew", StructNewCmd},
    };
    for (const auto &command : commands) {
	Tcl_CreateObjCommand(interp, command.name, command.proc, nullptr,
		nullptr);
    }
    return TCL_OK;
}

ClientPart part("structure", InitStructure);

} // namespace
