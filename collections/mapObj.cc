/*
 * mapObj.cc --
 *
 *	Map objects: the "morvane::map" object type, the shared record it
 *	points to and the functions of the Morvane::Map stub table. A map is
 *	an ordered collection of keys and values, both Tcl values, kept in a
 *	red-black tree (mapTree.cc); it is an opaque object, so its string is
 *	a generated name that leads back to the record while the record lives.
 */

#include "collections/mapInt.h"
#include "core/valueRep.h"
#include "core/collectRecord.h"

#include <cstring>
#include <vector>

namespace {

void FreeMapInternalRep(Tcl_Obj *objPtr);
void DupMapInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfMap(Tcl_Obj *objPtr);
int SetMapFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
int SetMapFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);

/* An empty record with no holder yet. */
Morvane_Map *
NewMapRecord()
{
    Morvane_Map *mapPtr =
	    reinterpret_cast<Morvane_Map *>(Tcl_Alloc(sizeof(Morvane_Map)));
    Morvane_InitOpaqueObject(&mapPtr->opaque, &morvaneMapObjType.objType);
    mapPtr->refCount = 0;
    mapPtr->iterCount = 0;
    mapPtr->root = nullptr;
    mapPtr->count = 0;
    mapPtr->iterators = nullptr;
    mapPtr->order = MAP_ORDER_STRING;
    return mapPtr;
}

/* Makes objPtr, whose old representation is gone, hold the record. */
inline void
HoldRecord(Tcl_Obj *objPtr, Morvane_Map *mapPtr)
{
    mapPtr->refCount++;
    objPtr->internalRep.otherValuePtr = mapPtr;
    objPtr->typePtr = &morvaneMapObjType.objType;
}

/* Releases objPtr's internal representation through its type, if any. */
inline void
FreeOldInternalRep(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != nullptr
	    && objPtr->typePtr->freeIntRepProc != nullptr) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->typePtr = nullptr;
}

/*
 *----------------------------------------------------------------------
 * Object-type procedures.
 *----------------------------------------------------------------------
 */

void
FreeMapInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.otherValuePtr = nullptr;
    MorvaneMapRelease(mapPtr);
}

/*
 * Tcl copies a value of the type: the copy is an independent map with the
 * same shape, colours, keys and values. Tcl has already copied the
 * source's string, which names the source's record; the copy drops it so
 * that its own name leads back to the copy.
 */
void
DupMapInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    Morvane_Map *srcMapPtr = MorvaneMapRecord(srcPtr);
    Morvane_Map *mapPtr = NewMapRecord();
    mapPtr->root = MapCopyTree(srcMapPtr->root, nullptr);
    mapPtr->count = srcMapPtr->count;
    mapPtr->order = srcMapPtr->order;
    HoldRecord(dupPtr, mapPtr);
    Tcl_InvalidateStringRep(dupPtr);
}

/*
 * The string of a map is its generated name (the record's full address, so
 * that no two live records share one); making it registers the name.
 */
void
UpdateStringOfMap(Tcl_Obj *objPtr)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &mapPtr->opaque);
}

/* A map cannot be made from a string: only its name leads back to it. */
int
SetMapFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "\"", morvaneMapObjType.objType.name,
		"\" objects cannot be created from other types",
		(char *) nullptr);
    }
    return TCL_ERROR;
}

/*
 * The "morvane::opaque" interface: makes objPtr (whose string names the
 * record) a value of the map type holding the record.
 */
int
SetMapFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr, Morvane_OpaqueObject *opaque)
{
    Morvane_Map *mapPtr = reinterpret_cast<Morvane_Map *>(opaque);

    /* Count first: the old representation may be what keeps it alive. */
    mapPtr->refCount++;
    FreeOldInternalRep(objPtr);
    objPtr->internalRep.otherValuePtr = mapPtr;
    objPtr->typePtr = &morvaneMapObjType.objType;
    return TCL_OK;
}

} // namespace

extern "C" {

/*
 * The type record: Tcl's five fields, then the extension that marks the
 * values opaque. The interfaces are set when the package is first loaded.
 */
Morvane_ObjType morvaneMapObjType = {
    {
	"morvane::map",		/* name */
	FreeMapInternalRep,	/* freeIntRepProc */
	DupMapInternalRep,	/* dupIntRepProc */
	UpdateStringOfMap,	/* updateStringProc */
	SetMapFromAny,		/* setFromAnyProc */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,				/* isOpaque */
    {0, nullptr}
};

} // extern "C"

const Morvane_OpaqueInterface morvaneMapOpaqueInterface = {
    SetMapFromOpaque,
};

/* Frees the record once its last holder has gone: its name, then its tree. */
void
MorvaneMapRelease(Morvane_Map *mapPtr)
{
    if (--mapPtr->refCount > 0) {
	return;
    }
    Morvane_FreeOpaqueObject(&mapPtr->opaque);
    MapFreeTree(mapPtr->root);
    Tcl_Free(reinterpret_cast<char *>(mapPtr));
}

/* --- Cycle collection -------------------------------------------------- */

namespace {

/* Every key and value, walked without recursion. */
void
MapHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Morvane_MapNode *node = reinterpret_cast<Morvane_Map *>(opaque)->root;
    std::vector<Morvane_MapNode *> pending;
    while (node || !pending.empty()) {
	if (node == nullptr) {
	    node = pending.back();
	    pending.pop_back();
	}
	visitProc(node->key, clientData);
	if (node->value) {
	    visitProc(node->value, clientData);
	}
	if (node->right) {
	    pending.push_back(node->right);
	}
	node = node->left;
    }
}

/* Empties the map before its entries go; never while it is walked. */
void
MapClear(Morvane_OpaqueObject *opaque)
{
    Morvane_Map *mapPtr = reinterpret_cast<Morvane_Map *>(opaque);
    if (mapPtr->iterCount > 0) {
	return;
    }
    Morvane_MapNode *root = mapPtr->root;
    mapPtr->root = nullptr;
    mapPtr->count = 0;
    MapFreeTree(root);
}

} // namespace

const Morvane_CollectInterface morvaneMapCollect =
	MorvaneCountedRecord<Morvane_Map, MorvaneMapRelease>::Interface(
		MapHeld, MapClear);

Tcl_Obj *
MorvaneNewMapObjOrdered(int order)
{
    Tcl_Obj *objPtr = Morvane_NewMapObj();
    MorvaneMapRecord(objPtr)->order = order;
    return objPtr;
}

namespace {

/* Appends ""<key>" was not found in map" (when interp is not null). */
void
KeyNotFound(Tcl_Interp *interp, Tcl_Obj *keyPtr)
{
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "\"", Tcl_GetString(keyPtr),
		"\" was not found in map", (char *) nullptr);
    }
}

} // namespace

int
MorvaneMapRemove(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr)
{
    Morvane_MapNode *node = nullptr;
    if (MapFindNodeChecked(interp, mapPtr, keyPtr, &node) != TCL_OK) {
	return TCL_ERROR;
    }
    if (node == nullptr) {
	KeyNotFound(interp, keyPtr);
	return TCL_ERROR;
    }
    MapRemoveNode(interp, mapPtr, node);
    return TCL_OK;
}

Tcl_Obj *
MorvaneMapGet(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr)
{
    Morvane_MapNode *node;
    if (MapFindNodeChecked(interp, mapPtr, keyPtr, &node) != TCL_OK) {
	return nullptr;
    }
    if (node == nullptr) {
	KeyNotFound(interp, keyPtr);
	return nullptr;
    }
    return node->value;
}

bool
MorvaneMapWritable(Tcl_Interp *interp, const Morvane_Map *mapPtr)
{
    if (mapPtr->iterCount == 0) {
	return true;
    }
    if (interp != nullptr) {
	Tcl_SetResult(interp, const_cast<char *>(
		"cannot modify a map while iterating over it"), TCL_STATIC);
    }
    return false;
}

int
MorvaneGetMapArgument(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == &morvaneMapObjType.objType) {
	return TCL_OK;
    }
    return Morvane_ConvertToOpaqueType(interp, objPtr,
	    &morvaneMapObjType.objType);
}

bool
MorvaneIsMapObj(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == &morvaneMapObjType.objType) {
	return true;
    }
    if (interp != nullptr) {
	const char *typeName = objPtr->typePtr ? objPtr->typePtr->name
		: "<null>";
	Tcl_AppendResult(interp, "object is a \"", typeName, "\" not a \"",
		morvaneMapObjType.objType.name, "\"", (char *) nullptr);
    }
    return false;
}

extern "C" {

/*
 * Morvane_NewMapObj --
 *
 *	A new empty map object (reference count 0; its record has one count,
 *	held by the object).
 */
Tcl_Obj *
Morvane_NewMapObj(void)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    HoldRecord(objPtr, NewMapRecord());
    return objPtr;
}

/* The same as Morvane_NewMapObj: a map has nothing to create it from. */
Tcl_Obj *
Morvane_CreateMapObj(void)
{
    return Morvane_NewMapObj();
}

/*
 * Morvane_SetMapObj --
 *
 *	Makes an unshared value a new empty map.
 */
void
Morvane_SetMapObj(Tcl_Obj *objPtr)
{
    if (Tcl_IsShared(objPtr)) {
	MorvanePanic("Morvane_SetMapObj called with shared object");
    }
    FreeOldInternalRep(objPtr);
    Tcl_InvalidateStringRep(objPtr);
    HoldRecord(objPtr, NewMapRecord());
}

/*
 * Morvane_MapObjSet --
 *
 *	Stores valuePtr under keyPtr in the map (the map value itself, never
 *	converted). An existing key keeps its node and key object; only the
 *	value is replaced.
 *
 * Results:
 *	TCL_OK, or TCL_ERROR for a value of another type, while an iterator
 *	walks the map, or when a comparison fails; nothing is changed then.
 *
 * Side effects:
 *	The map and every value that shares its record see the change. The
 *	map holds a reference to keyPtr (new keys) and valuePtr.
 */
int
Morvane_MapObjSet(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr,
	Tcl_Obj *valuePtr)
{
    if (!MorvaneIsMapObj(interp, mapObjPtr)) {
	return TCL_ERROR;
    }
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    if (!MorvaneMapWritable(interp, mapPtr)) {
	return TCL_ERROR;
    }
    int isNew;
    Morvane_MapNode *node = MapFindOrInsertNode(interp, mapPtr, keyPtr,
	    &isNew);
    if (node == nullptr) {
	return TCL_ERROR;
    }
    Tcl_IncrRefCount(valuePtr);
    if (node->value) {
	Tcl_DecrRefCount(node->value);
    }
    node->value = valuePtr;
    return TCL_OK;
}

/*
 * Morvane_MapObjGet --
 *
 *	The value stored under keyPtr (borrowed), or null with a message for a
 *	value of another type or an absent key.
 */
Tcl_Obj *
Morvane_MapObjGet(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr)
{
    if (!MorvaneIsMapObj(interp, mapObjPtr)) {
	return nullptr;
    }
    return MorvaneMapGet(interp, MorvaneMapRecord(mapObjPtr), keyPtr);
}

} // extern "C"
