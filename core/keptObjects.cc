/*
 * keptObjects.cc --
 *
 *	morvane::keep and morvane::release. An opaque object lives while a
 *	value holds it; a program that passes its name through text (a script
 *	built for after, trace or bind, a callback a library inspects as a
 *	list) can lose every value. A kept object is held by a value of the
 *	interpreter's own, which no script sees and nothing shimmers, until as
 *	many releases as keeps or until the interpreter is deleted; its name
 *	leads back to it meanwhile (objects whose names are not registered
 *	otherwise, generic objects and structures, get theirs registered).
 */

#include "coreInt.h"

#include <unordered_map>
#include <vector>

namespace {

struct Kept {
    Tcl_Obj *holderPtr;	/* The interpreter's own value of the object. */
    int count;		/* Keeps not yet released. */
};

/* The objects one interpreter keeps, by record. */
using KeptTable = std::unordered_map<const Morvane_OpaqueObject *, Kept>;

int keptSlot = 0;

KeptTable *
TableOf(Tcl_Interp *interp, bool make)
{
    KeptTable *tablePtr = static_cast<KeptTable *>(
	    Morvane_GetInterpData(interp, keptSlot));
    if (tablePtr == nullptr && make) {
	tablePtr = new KeptTable;
	Morvane_SetInterpData(interp, keptSlot, tablePtr);
    }
    return tablePtr;
}

/* The interpreter is deleted: its holds go. */
void
KeptInterpDeleted(ClientData clientData, Tcl_Interp *)
{
    KeptTable *tablePtr = static_cast<KeptTable *>(clientData);
    if (tablePtr == nullptr) {
	return;
    }
    for (auto &entry : *tablePtr) {
	Tcl_DecrRefCount(entry.second.holderPtr);
    }
    delete tablePtr;
}

/*
 * The record of the object the word is or names, with its opaque
 * interface; NULL when there is none (with a message when asked).
 */
Morvane_OpaqueObject *
RecordOf(Tcl_Interp *interp, Tcl_Obj *wordPtr, Morvane_OpaqueInterface
	**interfacePtrPtr, const char *failure)
{
    Morvane_OpaqueInterface *interfacePtr = nullptr;
    Morvane_OpaqueObject *recordPtr = nullptr;
    if (Morvane_ConvertToOpaqueType(nullptr, wordPtr, nullptr) == TCL_OK) {
	interfacePtr = static_cast<Morvane_OpaqueInterface *>(
		Morvane_InterfaceGetFromObjType(nullptr, wordPtr->typePtr,
			morvaneOpaqueInterfaceSlot));
	recordPtr = static_cast<Morvane_OpaqueObject *>(
		wordPtr->internalRep.twoPtrValue.ptr1);
    }
    if (interfacePtr == nullptr || recordPtr == nullptr
	    || recordPtr->typePtr != wordPtr->typePtr) {
	if (Morvane_NameLeadsNowhere(interp, wordPtr)) {
	    return nullptr;
	}
	if (interp) {
	    const char *name = Tcl_GetString(wordPtr);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(failure, name));
	    Tcl_SetErrorCode(interp, "MORVANE", "KEEP", name, (char *) nullptr);
	}
	return nullptr;
    }
    if (interfacePtrPtr) {
	*interfacePtrPtr = interfacePtr;
    }
    return recordPtr;
}

} // namespace

void
MorvaneInitKeptObjects(void)
{
    keptSlot = Morvane_CreateInterpDataSlot(nullptr, KeptInterpDeleted);
}

/*
 * MorvaneKeepObjCmd --
 *
 *	morvane::keep <object> ?<object> ...?: every object, given as a value
 *	or by its name, is kept once more. Nothing is kept when one of them
 *	is not an object that can be kept.
 */
int
MorvaneKeepObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> ?<object> ...?");
	return TCL_ERROR;
    }
    std::vector<Morvane_OpaqueObject *> records(objc);
    std::vector<Morvane_OpaqueInterface *> interfaces(objc);
    for (int i = 1; i < objc; i++) {
	records[i] = RecordOf(interp, objv[i], &interfaces[i],
		"cannot keep \"%s\": not an object of the library that has a name");
	if (records[i] == nullptr) {
	    return TCL_ERROR;
	}
    }
    KeptTable &table = *TableOf(interp, true);
    for (int i = 1; i < objc; i++) {
	auto found = table.find(records[i]);
	if (found != table.end()) {
	    found->second.count++;
	    continue;
	}
	/* A value of our own, named as the object, holding its record. */
	Tcl_Size length;
	const char *name = Tcl_GetStringFromObj(objv[i], &length);
	Tcl_Obj *holderPtr = Tcl_NewStringObj(name, length);
	Tcl_IncrRefCount(holderPtr);
	interfaces[i]->setObjFromOpaqueProc(interp, holderPtr, records[i]);
	if (records[i]->hPtr == nullptr) {
	    Morvane_RegisterOpaqueObject(holderPtr, records[i]);
	}
	table.emplace(records[i], Kept{holderPtr, 1});
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/*
 * MorvaneReleaseObjCmd --
 *
 *	morvane::release <object> ?<object> ...?: drops one keep of every
 *	object; the last one lets the object go when nothing else holds it.
 *	Nothing is released when one of them is not kept.
 */
int
MorvaneReleaseObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> ?<object> ...?");
	return TCL_ERROR;
    }
    static const char kNotKept[] = "object \"%s\" is not kept";
    KeptTable *tablePtr = TableOf(interp, false);
    std::vector<Morvane_OpaqueObject *> records(objc);
    for (int i = 1; i < objc; i++) {
	records[i] = RecordOf(interp, objv[i], nullptr, kNotKept);
	if (records[i] == nullptr) {
	    return TCL_ERROR;
	}
	int wanted = 1;
	for (int j = 1; j < i; j++) {
	    wanted += records[j] == records[i];
	}
	auto found = tablePtr ? tablePtr->find(records[i]) : KeptTable::iterator();
	if (tablePtr == nullptr || found == tablePtr->end()
		|| found->second.count < wanted) {
	    const char *name = Tcl_GetString(objv[i]);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(kNotKept, name));
	    Tcl_SetErrorCode(interp, "MORVANE", "KEEP", name, (char *) nullptr);
	    return TCL_ERROR;
	}
    }
    for (int i = 1; i < objc; i++) {
	auto found = tablePtr->find(records[i]);
	if (--found->second.count == 0) {
	    Tcl_Obj *holderPtr = found->second.holderPtr;
	    tablePtr->erase(found);
	    Tcl_DecrRefCount(holderPtr);
	}
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}
