/*
 * hashObj.cc --
 *
 *	Hash objects: the "morvane::hash" object type, the shared record it
 *	points to and the functions of the Morvane::Hash stub table. A hash
 *	maps keys to values, both Tcl values, with keys compared by their
 *	string form; it is an opaque object, so its string is a generated
 *	name that leads back to the record for as long as the record lives.
 */

#include "collections/hashInt.h"
#include "core/valueRep.h"
#include "core/collectRecord.h"

#include <vector>

namespace {

void FreeHashInternalRep(Tcl_Obj *objPtr);
void DupHashInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfHash(Tcl_Obj *objPtr);
int SetHashFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
int SetHashFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);

/*
 * Allocates an empty record with no holder yet.
 */
Morvane_Hash *
NewHashRecord()
{
    Morvane_Hash *hashPtr =
	    reinterpret_cast<Morvane_Hash *>(Tcl_Alloc(sizeof(Morvane_Hash)));
    Morvane_InitOpaqueObject(&hashPtr->opaque, &morvaneHashObjType.objType);
    hashPtr->refCount = 0;
    hashPtr->iterCount = 0;
    Morvane_InitHashTable(&hashPtr->table, MORVANE_OBJ_KEYS);
    return hashPtr;
}

/*
 * Makes objPtr hold the record (one more count on it). The count is taken
 * before objPtr's old representation is released through its type: that
 * representation may be what keeps the record alive.
 */
void
HoldRecord(Tcl_Obj *objPtr, Morvane_Hash *hashPtr)
{
    hashPtr->refCount++;
    if (objPtr->typePtr != nullptr
	    && objPtr->typePtr->freeIntRepProc != nullptr) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.otherValuePtr = hashPtr;
    objPtr->typePtr = &morvaneHashObjType.objType;
}

/*
 * The check every stub function makes: hashPtr must already be of the hash
 * type (no conversion). Otherwise appends the wrong-type message.
 */
bool
IsHashObj(Tcl_Interp *interp, Tcl_Obj *hashPtr)
{
    if (hashPtr->typePtr == &morvaneHashObjType.objType) {
	return true;
    }
    if (interp != nullptr) {
	const char *typeName = hashPtr->typePtr ? hashPtr->typePtr->name
		: "<null>";
	Tcl_AppendResult(interp, "object is a \"", typeName, "\" not a \"",
		morvaneHashObjType.objType.name, "\"", (char *) nullptr);
    }
    return false;
}

} // namespace

/* The guard of every write: no change while an iterator walks the hash. */
int
MorvaneHashWritable(Tcl_Interp *interp, const Morvane_Hash *hashPtr)
{
    if (hashPtr->iterCount == 0) {
	return true;
    }
    if (interp != nullptr) {
	Tcl_SetResult(interp,
		const_cast<char *>("cannot modify a hash while iterating over it"),
		TCL_STATIC);
    }
    return false;
}

namespace {

void
KeyNotFound(Tcl_Interp *interp, Tcl_Obj *keyPtr)
{
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "\"", Tcl_GetString(keyPtr),
		"\" was not found in hash", (char *) nullptr);
    }
}

/*
 *----------------------------------------------------------------------
 * Object-type procedures.
 *----------------------------------------------------------------------
 */

/*
 * Drops the value's count on its record, freeing the record when it was the
 * last holder.
 */
void
FreeHashInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Hash *hashPtr = MorvaneHashRecord(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.otherValuePtr = nullptr;
    MorvaneHashRelease(hashPtr);
}

/*
 * Tcl copies a value of the type: the copy is an independent hash with the
 * same key and value objects (one new reference to each). Tcl has already
 * copied the source's string, which names the source's record; the copy
 * drops it so that its own name is made on demand and leads back to the
 * copy, never to the record it was copied from.
 */
void
DupHashInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    Morvane_Hash *srcHashPtr = MorvaneHashRecord(srcPtr);
    Morvane_Hash *hashPtr = NewHashRecord();
    Morvane_HashSearch search;

    for (Morvane_HashEntry *srcEntryPtr =
		Morvane_FirstHashEntry(&srcHashPtr->table, &search);
	    srcEntryPtr != nullptr;
	    srcEntryPtr = Morvane_NextHashEntry(&search)) {
	int isNew;
	Morvane_HashEntry *entryPtr = Morvane_CreateHashEntry(&hashPtr->table,
		srcEntryPtr->key.objPtr, &isNew);
	if (!isNew) {
	    MorvanePanic("Duplicate symbols when copying");
	}
	Tcl_Obj *valuePtr =
		static_cast<Tcl_Obj *>(Morvane_GetHashValue(srcEntryPtr));
	Tcl_IncrRefCount(valuePtr);
	Morvane_SetHashValue(entryPtr, valuePtr);
    }
    HoldRecord(dupPtr, hashPtr);
    Tcl_InvalidateStringRep(dupPtr);
}

/*
 * The string of a hash is its generated name; making it registers the name,
 * so that the string alone leads back to the record.
 */
void
UpdateStringOfHash(Tcl_Obj *objPtr)
{
    Morvane_Hash *hashPtr = MorvaneHashRecord(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &hashPtr->opaque);
}

/* A hash cannot be made from a string: only its name leads back to it. */
int
SetHashFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp != nullptr) {
	Tcl_AppendResult(interp, "\"", morvaneHashObjType.objType.name,
		"\" objects cannot be created from other types",
		(char *) nullptr);
    }
    return TCL_ERROR;
}

/*
 * The "morvane::opaque" interface: makes objPtr (whose string names the
 * record) a value of the hash type holding the record.
 */
int
SetHashFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr, Morvane_OpaqueObject *opaque)
{
    HoldRecord(objPtr, reinterpret_cast<Morvane_Hash *>(opaque));
    return TCL_OK;
}

} // namespace

extern "C" {

/*
 * The type record: Tcl's five fields, then the extension that marks the
 * values opaque. The interfaces are set when the package is first loaded.
 */
Morvane_ObjType morvaneHashObjType = {
    {
	"morvane::hash",	/* name */
	FreeHashInternalRep,	/* freeIntRepProc */
	DupHashInternalRep,	/* dupIntRepProc */
	UpdateStringOfHash,	/* updateStringProc */
	SetHashFromAny,		/* setFromAnyProc */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,				/* isOpaque */
    {0, nullptr}
};

const Morvane_OpaqueInterface morvaneHashOpaqueInterface = {
    SetHashFromOpaque,
};

/*
 * Frees the record once its last holder has gone: its name first, then the
 * values (which the engine leaves alone), then the keys and entries.
 */
void
MorvaneHashRelease(Morvane_Hash *hashPtr)
{
    if (--hashPtr->refCount > 0) {
	return;
    }
    Morvane_FreeOpaqueObject(&hashPtr->opaque);
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr =
		Morvane_FirstHashEntry(&hashPtr->table, &search);
	    entryPtr != nullptr; entryPtr = Morvane_NextHashEntry(&search)) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr)));
	Morvane_SetHashValue(entryPtr, nullptr);
    }
    Morvane_DeleteHashTable(&hashPtr->table);
    Tcl_Free(reinterpret_cast<char *>(hashPtr));
}

/* --- Cycle collection -------------------------------------------------- */

namespace {

/* The values (keys are text in all but rare programs: they count as held
 * from outside). */
void
HashHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Morvane_Hash *hashPtr = reinterpret_cast<Morvane_Hash *>(opaque);
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr =
		Morvane_FirstHashEntry(&hashPtr->table, &search);
	    entryPtr != nullptr; entryPtr = Morvane_NextHashEntry(&search)) {
	Tcl_Obj *valuePtr = static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr));
	if (valuePtr) {
	    visitProc(valuePtr, clientData);
	}
    }
}

/* Empties the hash before its values go; never while it is walked. */
void
HashClear(Morvane_OpaqueObject *opaque)
{
    Morvane_Hash *hashPtr = reinterpret_cast<Morvane_Hash *>(opaque);
    if (hashPtr->iterCount > 0) {
	return;
    }
    std::vector<Tcl_Obj *> values;
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr =
		Morvane_FirstHashEntry(&hashPtr->table, &search);
	    entryPtr != nullptr; entryPtr = Morvane_NextHashEntry(&search)) {
	values.push_back(static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr)));
	Morvane_SetHashValue(entryPtr, nullptr);
    }
    int keyType = hashPtr->table.keyType;
    Morvane_DeleteHashTable(&hashPtr->table);
    Morvane_InitHashTable(&hashPtr->table, keyType);
    for (Tcl_Obj *valuePtr : values) {
	if (valuePtr) {
	    Tcl_DecrRefCount(valuePtr);
	}
    }
}

} // namespace

const Morvane_CollectInterface morvaneHashCollect =
	MorvaneCountedRecord<Morvane_Hash, MorvaneHashRelease>::Interface(
		HashHeld, HashClear);

/*
 *----------------------------------------------------------------------
 * Functions of the stub table.
 *----------------------------------------------------------------------
 */

/*
 * Morvane_NewHashObj --
 *
 *	Returns a new, empty hash object (reference count 0) whose string is
 *	made on demand.
 */
Tcl_Obj *
Morvane_NewHashObj(void)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    HoldRecord(objPtr, NewHashRecord());
    return objPtr;
}

/*
 * Morvane_CreateHashObj --
 *
 *	The same as Morvane_NewHashObj: both make an empty hash object.
 */
Tcl_Obj *
Morvane_CreateHashObj(void)
{
    return Morvane_NewHashObj();
}

/*
 * Morvane_SetHashObj --
 *
 *	Turns an unshared value into a new, empty hash object. Panics when
 *	the value is shared.
 */
void
Morvane_SetHashObj(Tcl_Obj *objPtr)
{
    if (Tcl_IsShared(objPtr)) {
	MorvanePanic("Morvane_SetHashObj called with shared object");
    }
    HoldRecord(objPtr, NewHashRecord());
    Tcl_InvalidateStringRep(objPtr);
}

/*
 * Morvane_HashObjGet --
 *
 *	Returns the value stored under the key (borrowed), or NULL with a
 *	message appended when the key is absent or hashPtr is not a hash.
 */
Tcl_Obj *
Morvane_HashObjGet(Tcl_Interp *interp, Tcl_Obj *hashPtr, Tcl_Obj *keyPtr)
{
    if (!IsHashObj(interp, hashPtr)) {
	return nullptr;
    }
    Morvane_HashEntry *entryPtr =
	    Morvane_FindHashEntry(&MorvaneHashRecord(hashPtr)->table, keyPtr);
    if (entryPtr == nullptr) {
	KeyNotFound(interp, keyPtr);
	return nullptr;
    }
    return static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr));
}

/*
 * Morvane_HashObjSet --
 *
 *	Stores the value under the key, replacing an earlier value (whose
 *	reference is dropped). A new key is kept as given (one reference).
 *	Refused while an iterator walks the hash.
 */
int
Morvane_HashObjSet(Tcl_Interp *interp, Tcl_Obj *hashPtr, Tcl_Obj *keyPtr,
	Tcl_Obj *valuePtr)
{
    if (!IsHashObj(interp, hashPtr)) {
	return TCL_ERROR;
    }
    Morvane_Hash *recordPtr = MorvaneHashRecord(hashPtr);
    if (!MorvaneHashWritable(interp, recordPtr)) {
	return TCL_ERROR;
    }
    int isNew;
    Tcl_IncrRefCount(valuePtr);
    Morvane_HashEntry *entryPtr =
	    Morvane_CreateHashEntry(&recordPtr->table, keyPtr, &isNew);
    if (!isNew) {
	Tcl_DecrRefCount(static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr)));
    }
    Morvane_SetHashValue(entryPtr, valuePtr);
    return TCL_OK;
}

/*
 * Morvane_HashObjUnset --
 *
 *	Removes the key and its value. An absent key is an error; refused
 *	while an iterator walks the hash.
 */
int
Morvane_HashObjUnset(Tcl_Interp *interp, Tcl_Obj *hashPtr, Tcl_Obj *keyPtr)
{
    if (!IsHashObj(interp, hashPtr)) {
	return TCL_ERROR;
    }
    Morvane_Hash *recordPtr = MorvaneHashRecord(hashPtr);
    if (!MorvaneHashWritable(interp, recordPtr)) {
	return TCL_ERROR;
    }
    Morvane_HashEntry *entryPtr =
	    Morvane_FindHashEntry(&recordPtr->table, keyPtr);
    if (entryPtr == nullptr) {
	KeyNotFound(interp, keyPtr);
	return TCL_ERROR;
    }
    Tcl_Obj *valuePtr = static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr));
    Morvane_DeleteHashEntry(entryPtr);
    Tcl_DecrRefCount(valuePtr);
    return TCL_OK;
}

/*
 * Morvane_HashObjExists --
 *
 *	Stores 1 through existsPtr when the key is present, else 0.
 */
int
Morvane_HashObjExists(Tcl_Interp *interp, Tcl_Obj *hashPtr, Tcl_Obj *keyPtr,
	int *existsPtr)
{
    if (!IsHashObj(interp, hashPtr)) {
	return TCL_ERROR;
    }
    *existsPtr = Morvane_FindHashEntry(&MorvaneHashRecord(hashPtr)->table,
	    keyPtr) != nullptr;
    return TCL_OK;
}

} // extern "C"
