/*
 * structureType.cc --
 *
 *	Structure types: a name and an ordered list of member names, defined
 *	per interpreter. Each interpreter keeps a type table (name -> current
 *	definition) in a data slot of the core; deleting the interpreter
 *	retires every definition, and a definition lives on while structures
 *	made from it do.
 */

#include "structureInt.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

/* The anonymous per-interpreter data slot that holds the type tables. */
int typeTableSlot = 0;

/* Definitions get serials from one counter, for every thread. */
std::atomic<uint32_t> nextSerial{1};

/*
 * Makes a type record with its member table, refCount 0 and no entry in a
 * type table. Returns NULL, with the duplicate-members message, when a
 * name is repeated.
 */
StructureType *
NewStructureType(Tcl_Interp *interp, Tcl_Obj *nameObj, Tcl_Size numMembers,
	Tcl_Obj *const memberNameObjs[], Morvane_LazyStructureType *lazyTypePtr)
{
    StructureType *typePtr = static_cast<StructureType *>(
	    morvane::AllocRecord(sizeof(StructureType)
		    + numMembers * sizeof(Morvane_HashEntry *)));
    typePtr->refCount = 0;
    Morvane_InitHashTable(&typePtr->memberTable, MORVANE_OBJ_KEYS);
    typePtr->numMembers = numMembers;
    typePtr->hPtr = nullptr;
    typePtr->lazyTypePtr = lazyTypePtr;
    typePtr->memberEntries = reinterpret_cast<Morvane_HashEntry **>(typePtr + 1);
    typePtr->nameObj = nameObj;
    Tcl_IncrRefCount(nameObj);
    typePtr->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    typePtr->defaults = nullptr;

    for (int i = 0; i < numMembers; i++) {
	int isNew;
	Morvane_HashEntry *entryPtr = Morvane_CreateHashEntry(
		&typePtr->memberTable, memberNameObjs[i], &isNew);
	if (!isNew) {
	    if (interp) {
		Tcl_AppendResult(interp, "duplicate members \"",
			Tcl_GetString(memberNameObjs[i]),
			"\" in structure definition", (char *) nullptr);
	    }
	    typePtr->refCount = 1;
	    MorvaneReleaseStructureType(typePtr);
	    return nullptr;
	}
	Morvane_SetHashValue(entryPtr, reinterpret_cast<ClientData>(
		static_cast<intptr_t>(i)));
	typePtr->memberEntries[i] = entryPtr;
    }
    return typePtr;
}

/* Takes a definition out of its table entry and drops the table's count. */
void
RetireStructureType(StructureType *typePtr)
{
    typePtr->hPtr = nullptr;
    MorvaneReleaseStructureType(typePtr);
}

} // namespace

void
MorvaneStructureInitTypeSlot()
{
    typeTableSlot = Morvane_CreateInterpDataSlot(nullptr,
	    Morvane_StructureInterpDeleted);
}

Morvane_HashTable *
MorvaneStructureTypeTable(Tcl_Interp *interp)
{
    if (interp == nullptr) {
	return nullptr;
    }
    Morvane_HashTable *tablePtr = static_cast<Morvane_HashTable *>(
	    Morvane_GetInterpData(interp, typeTableSlot));
    if (tablePtr == nullptr) {
	/* Also serves C callers in interpreters that never loaded us. */
	tablePtr = static_cast<Morvane_HashTable *>(
		morvane::AllocRecord(sizeof(Morvane_HashTable)));
	Morvane_InitHashTable(tablePtr, MORVANE_OBJ_KEYS);
	Morvane_SetInterpData(interp, typeTableSlot, tablePtr);
    }
    return tablePtr;
}

StructureType *
MorvaneFindStructureType(Tcl_Interp *interp, Tcl_Obj *nameObj)
{
    Morvane_HashTable *tablePtr = MorvaneStructureTypeTable(interp);
    if (tablePtr == nullptr) {
	return nullptr;
    }
    Morvane_HashEntry *entryPtr = Morvane_FindHashEntry(tablePtr, nameObj);
    return entryPtr ? static_cast<StructureType *>(
	    Morvane_GetHashValue(entryPtr)) : nullptr;
}

void
MorvaneReleaseStructureType(StructureType *typePtr)
{
    if (--typePtr->refCount > 0) {
	return;
    }
    Morvane_DeleteHashTable(&typePtr->memberTable);
    Tcl_DecrRefCount(typePtr->nameObj);
    if (typePtr->defaults) {
	for (Tcl_Size i = 0; i < typePtr->numMembers; i++) {
	    if (typePtr->defaults[i]) {
		Tcl_DecrRefCount(typePtr->defaults[i]);
	    }
	}
	morvane::FreeRecord(typePtr->defaults);
    }
    morvane::FreeRecord(typePtr);
}

void
MorvaneSetStructureDefaults(StructureType *typePtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	return;
    }
    typePtr->defaults = static_cast<Tcl_Obj **>(morvane::AllocRecord(
	    typePtr->numMembers * sizeof(Tcl_Obj *)));
    std::fill_n(typePtr->defaults, typePtr->numMembers, nullptr);
    for (Tcl_Size i = 0; i + 1 < objc; i += 2) {
	int index = MorvaneStructureMemberIndex(nullptr, typePtr, objv[i]);
	Tcl_Obj *&slot = typePtr->defaults[index];
	Tcl_IncrRefCount(objv[i + 1]);
	if (slot) {
	    Tcl_DecrRefCount(slot);	/* A member named twice: the last. */
	}
	slot = objv[i + 1];
    }
}

bool
MorvaneStructureInitialValues(Tcl_Interp *interp, StructureType *typePtr,
	Tcl_Obj *typeNameObj, Tcl_Size *objcPtr, Tcl_Obj *const **objvPtr,
	Tcl_Obj **buffer)
{
    Tcl_Size objc = *objcPtr, numMembers = typePtr->numMembers;
    if (objc == numMembers || (objc == 0 && typePtr->defaults == nullptr)) {
	return true;
    }
    if (objc < numMembers && typePtr->defaults) {
	for (Tcl_Size i = 0; i < numMembers; i++) {
	    Tcl_Obj *defaultPtr = typePtr->defaults[i];
	    if (i < objc) {
		buffer[i] = (*objvPtr)[i];
	    } else if (defaultPtr) {
		buffer[i] = defaultPtr;
	    } else if (objc == 0) {
		buffer[i] = MorvaneStructureEmptyObj();
	    } else {
		break;
	    }
	    if (i == numMembers - 1) {
		*objcPtr = numMembers;
		*objvPtr = buffer;
		return true;
	    }
	}
    }
    if (interp) {
	char counts[64];
	std::snprintf(counts, sizeof(counts), "%" TCL_SIZE_MODIFIER
		"d members, not %" TCL_SIZE_MODIFIER "d", numMembers, objc);
	Tcl_AppendResult(interp, "structures of type \"",
		Tcl_GetString(typeNameObj), "\" need ", counts,
		(char *) nullptr);
    }
    return false;
}

Tcl_Obj *
MorvaneStructureTypeNames(Tcl_Interp *interp, const char *pattern)
{
    std::vector<Tcl_Obj *> names;
    Morvane_HashTable *tablePtr = MorvaneStructureTypeTable(interp);
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr = Morvane_FirstHashEntry(tablePtr,
	    &search); entryPtr; entryPtr = Morvane_NextHashEntry(&search)) {
	Tcl_Obj *nameObj = entryPtr->key.objPtr;
	if (pattern == nullptr
		|| Tcl_StringMatch(Tcl_GetString(nameObj), pattern)) {
	    names.push_back(nameObj);
	}
    }
    std::sort(names.begin(), names.end(), [](Tcl_Obj *a, Tcl_Obj *b) {
	return std::strcmp(Tcl_GetString(a), Tcl_GetString(b)) < 0;
    });
    return Tcl_NewListObj(static_cast<Tcl_Size>(names.size()), names.data());
}

namespace {

/*
 * A member name that remembers where it was last found: ptr1 the
 * definition, ptr2 its serial (high half) and the member's index (low
 * half). The definition is never read through the word: it only matches
 * the definition asked about, whose serial then proves it is the same one
 * and not a later definition at a freed one's address. The string is the
 * name, always present.
 */
Morvane_ObjType memberName = {
    {
	const_cast<char *>("morvane::memberName"),
	nullptr,		/* Nothing held. */
	nullptr,		/* A copy remembers the same. */
	nullptr,		/* Never without its string. */
	nullptr,
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,	/* The library's types all carry it. */
    0,
    {0, nullptr}
};
const Tcl_ObjType &memberNameType = memberName.objType;

constexpr bool kCacheMembers = sizeof(void *) >= 8;

inline uintptr_t
MemberWord(const StructureType *typePtr, int index)
{
    return (static_cast<uintptr_t>(typePtr->serial) << 32)
	    | static_cast<uint32_t>(index);
}

/* Keeps the index in a word that has no other form worth keeping. */
void
RememberMember(Tcl_Obj *keyPtr, const StructureType *typePtr, int index)
{
    static const Tcl_ObjType *const stringType = Tcl_GetObjType("string");
    const Tcl_ObjType *oldType = keyPtr->typePtr;
    if (!kCacheMembers || keyPtr->bytes == nullptr
	    || (oldType != nullptr && oldType != &memberNameType
		    && oldType != stringType)) {
	return;
    }
    if (oldType != nullptr && oldType->freeIntRepProc) {
	oldType->freeIntRepProc(keyPtr);
    }
    keyPtr->internalRep.twoPtrValue.ptr1 =
	    const_cast<StructureType *>(typePtr);
    keyPtr->internalRep.twoPtrValue.ptr2 =
	    reinterpret_cast<void *>(MemberWord(typePtr, index));
    keyPtr->typePtr = &memberNameType;
}

} // namespace

int
MorvaneStructureMemberIndex(Tcl_Interp *interp, StructureType *typePtr,
	Tcl_Obj *keyPtr)
{
    if (keyPtr->typePtr == &memberNameType
	    && keyPtr->internalRep.twoPtrValue.ptr1 == typePtr) {
	uintptr_t word = reinterpret_cast<uintptr_t>(
		keyPtr->internalRep.twoPtrValue.ptr2);
	if (word >> 32 == typePtr->serial) {
	    return static_cast<int>(static_cast<uint32_t>(word));
	}
    }
    Morvane_HashEntry *entryPtr =
	    Morvane_FindHashEntry(&typePtr->memberTable, keyPtr);
    if (entryPtr != nullptr) {
	int index = static_cast<int>(
		reinterpret_cast<intptr_t>(Morvane_GetHashValue(entryPtr)));
	RememberMember(keyPtr, typePtr, index);
	return index;
    }
    if (interp) {
	Tcl_AppendResult(interp, "structure type \"",
		Tcl_GetString(typePtr->nameObj),
		"\" does not contain element \"", Tcl_GetString(keyPtr), "\"",
		(char *) nullptr);
    }
    return -1;
}

extern "C" {

/*
 * Morvane_DefineStructureObj --
 *
 *	Defines (or redefines) the structure type nameObj in the interpreter.
 *	The members are checked before anything changes: a definition with a
 *	repeated member name fails with "duplicate members ..." and leaves the
 *	earlier definition of the name in place. A replaced definition lives
 *	on in the structures made from it.
 */
int
Morvane_DefineStructureObj(Tcl_Interp *interp, Tcl_Obj *nameObj,
	Tcl_Size numMembers, Tcl_Obj *const *memberNameObjs,
	Morvane_LazyStructureType *lazyTypePtr)
{
    Morvane_HashTable *tablePtr = MorvaneStructureTypeTable(interp);
    if (tablePtr == nullptr) {
	return TCL_ERROR;
    }
    if (numMembers < 0) {
	Tcl_AppendResult(interp, "negative member count in structure "
		"definition", (char *) nullptr);
	return TCL_ERROR;
    }
    StructureType *typePtr = NewStructureType(interp, nameObj, numMembers,
	    memberNameObjs, lazyTypePtr);
    if (typePtr == nullptr) {
	return TCL_ERROR;
    }

    int isNew;
    Morvane_HashEntry *entryPtr =
	    Morvane_CreateHashEntry(tablePtr, nameObj, &isNew);
    if (!isNew) {
	RetireStructureType(
		static_cast<StructureType *>(Morvane_GetHashValue(entryPtr)));
    }
    typePtr->hPtr = entryPtr;
    typePtr->refCount = 1;
    Morvane_SetHashValue(entryPtr, typePtr);
    return TCL_OK;
}

/*
 * Morvane_DefineStructure --
 *
 *	As Morvane_DefineStructureObj, with the member names as C strings.
 */
int
Morvane_DefineStructure(Tcl_Interp *interp, Tcl_Obj *nameObj, Tcl_Size numMembers,
	const char **memberNames, Morvane_LazyStructureType *lazyTypePtr)
{
    if (numMembers < 0) {
	return Morvane_DefineStructureObj(interp, nameObj, numMembers, nullptr,
		lazyTypePtr);
    }
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(listPtr);
    for (int i = 0; i < numMembers; i++) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		Tcl_NewStringObj(memberNames[i], -1));
    }
    Tcl_Size objc;
    Tcl_Obj **objv;
    Tcl_ListObjGetElements(nullptr, listPtr, &objc, &objv);
    int code = Morvane_DefineStructureObj(interp, nameObj, objc, objv,
	    lazyTypePtr);
    Tcl_DecrRefCount(listPtr);
    return code;
}

/*
 * Morvane_StructureInterpDeleted --
 *
 *	Delete procedure of the type-table slot: retires every definition of
 *	the interpreter and frees the table. Definitions still used by
 *	structures live on without their entry. Called with NULL for an
 *	interpreter that keeps other data but never had a type table.
 */
void
Morvane_StructureInterpDeleted(ClientData clientData, Tcl_Interp *)
{
    Morvane_HashTable *tablePtr = static_cast<Morvane_HashTable *>(clientData);
    if (tablePtr == nullptr) {
	return;
    }
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr = Morvane_FirstHashEntry(tablePtr, &search);
	    entryPtr; entryPtr = Morvane_NextHashEntry(&search)) {
	RetireStructureType(
		static_cast<StructureType *>(Morvane_GetHashValue(entryPtr)));
    }
    Morvane_DeleteHashTable(tablePtr);
    morvane::FreeRecord(tablePtr);
}

} // extern "C"
