/*
 * structureObj.cc --
 *
 *	The value type "morvane::structure": a record with one value per
 *	member of its structure type, read, written and measured through the
 *	container interface with member names as keys. A structure of a type
 *	with lazy procedures asks them for a member the first time it is read
 *	and tells them about every write.
 *
 *	Structures print like opaque objects but their names are never
 *	registered: a structure lives only in the Tcl_Obj that holds it.
 */

#include "structureInt.h"
#include "container/objRef.h"
#include "core/opaqueRecord.h"
#include "core/valueRep.h"
#include "core/collectRecord.h"
#include "core/recordPool.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void FreeStructureInternalRep(Tcl_Obj *objPtr);
void DupStructureInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfStructure(Tcl_Obj *objPtr);
int SetStructureFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
int SetStructureFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);

Morvane_OpaqueInterface structureOpaque = {SetStructureFromOpaque};

Morvane_ObjType structureObjType = {
    {
	"morvane::structure",		/* name */
	FreeStructureInternalRep,	/* freeIntRepProc: drops the count */
	DupStructureInternalRep,	/* dupIntRepProc: an independent copy */
	UpdateStringOfStructure,	/* updateStringProc: an unregistered
					 * name made of the address */
	SetStructureFromAny,		/* setFromAnyProc: always refuses */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,					/* Opaque: answers interface lookups
					 * from its own record. */
    {0, nullptr}
};

Tcl_Obj *StructureContainerGet(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr);
int StructureContainerSet(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
int StructureContainerExists(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr, int *existsPtr);
int StructureContainerLength(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Size *lengthPtr);
Morvane_Iterator *StructureContainerBegin(Tcl_Interp *interp,
	Tcl_Obj *containerPtr);

Morvane_ContainerInterface structureContainer = {
    StructureContainerGet,
    StructureContainerSet,
    nullptr,				/* unset: members cannot be removed */
    StructureContainerExists,
    StructureContainerLength,
    StructureContainerBegin,
    nullptr,				/* end */
};

inline Structure *
StructureOf(Tcl_Obj *objPtr)
{
    return static_cast<Structure *>(objPtr->internalRep.twoPtrValue.ptr1);
}

/* The size of the block of a structure: header, values, lazy tail. */
inline size_t
StructureBlockSize(Tcl_Size numMembers, bool lazy)
{
    return sizeof(Structure) + numMembers * sizeof(Tcl_Obj *)
	    + (lazy ? sizeof(LazyStructureTail) : 0);
}

/*
 * A structure record of the type with every value NULL and refCount 0;
 * lazy when lazyTypePtr is not NULL.
 */
Structure *
NewStructure(StructureType *typePtr, Morvane_LazyStructureType *lazyTypePtr,
	ClientData lazyData)
{
    Tcl_Size numMembers = typePtr->numMembers;
    bool lazy = lazyTypePtr != nullptr;
    Structure *structPtr = static_cast<Structure *>(morvane::AllocTracked(
	    StructureBlockSize(numMembers, lazy)));
    Morvane_InitOpaqueObject(&structPtr->opaque, &structureObjType.objType);
    structPtr->refCount = 0;
    structPtr->lazy = lazy;
    structPtr->typePtr = typePtr;
    typePtr->refCount++;
    Tcl_Obj **values = StructureValues(structPtr);
    for (Tcl_Size i = 0; i < numMembers; i++) {
	values[i] = nullptr;
    }
    if (lazy) {
	LazyStructureTail *tailPtr = StructureLazyTail(structPtr);
	tailPtr->lazyTypePtr = lazyTypePtr;
	tailPtr->lazyData = lazyData;
    }
    return structPtr;
}

/* Drops one count; the last frees the values and the record, not lazyData. */
void
ReleaseStructure(Structure *structPtr)
{
    if (--structPtr->refCount > 0) {
	return;
    }
    StructureType *typePtr = structPtr->typePtr;
    Tcl_Size numMembers = typePtr->numMembers;
    Tcl_Obj **values = StructureValues(structPtr);
    for (Tcl_Size i = 0; i < numMembers; i++) {
	if (values[i]) {
	    Tcl_DecrRefCount(values[i]);
	}
    }
    size_t blockSize = StructureBlockSize(numMembers, structPtr->lazy);
    MorvaneReleaseStructureType(typePtr);
    Morvane_FreeOpaqueObject(&structPtr->opaque);
    morvane::FreeTracked(structPtr, blockSize);
}

/*
 * Holds a count on a structure across calls into lazy procedures, which
 * may run code that releases the value holding it.
 */
class StructureHold {
public:
    explicit StructureHold(Structure *structPtr) : structPtr_(structPtr)
    {
	structPtr_->refCount++;
    }
    ~StructureHold() { ReleaseStructure(structPtr_); }
    StructureHold(const StructureHold &) = delete;
    StructureHold &operator=(const StructureHold &) = delete;

    /* True when nothing but this hold keeps the structure. */
    bool IsLast() const { return structPtr_->refCount == 1; }

private:
    Structure *structPtr_;
};

/* Replaces a member's value, taking a reference to the new one first. */
void
StoreMember(Structure *structPtr, int index, Tcl_Obj *valuePtr)
{
    Tcl_Obj *&slot = StructureValues(structPtr)[index];
    Tcl_IncrRefCount(valuePtr);
    if (slot) {
	Tcl_DecrRefCount(slot);
    }
    slot = valuePtr;
}

/* Asks the lazy procedures for a member that has no value; caches it. */
void
FetchMember(Tcl_Interp *interp, Structure *structPtr, int index)
{
    LazyStructureTail *tailPtr = StructureLazyTail(structPtr);
    Tcl_Obj *valuePtr = tailPtr->lazyTypePtr->getProc(interp,
	    tailPtr->lazyData, index);
    if (valuePtr) {
	StoreMember(structPtr, index, valuePtr);
    }
}

/* Fetches every member of a lazy structure that has no value yet. */
void
FetchMissing(Tcl_Interp *interp, Structure *structPtr)
{
    for (int i = 0; i < structPtr->typePtr->numMembers; i++) {
	if (StructureValues(structPtr)[i] == nullptr) {
	    FetchMember(interp, structPtr, i);
	}
    }
}

/*
 * Gives the value the structure, with one more count on it, in place of
 * whatever it held; its string form is made anew from the structure.
 */
void
SetStructureRep(Tcl_Obj *objPtr, Structure *structPtr)
{
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.twoPtrValue.ptr1 = structPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    structPtr->refCount++;
    objPtr->typePtr = &structureObjType.objType;
    Tcl_InvalidateStringRep(objPtr);
}

/* Looks the type up; NULL with the undefined-type message. */
StructureType *
TypeForCreate(Tcl_Interp *interp, Tcl_Obj *typeNameObj)
{
    StructureType *typePtr = MorvaneFindStructureType(interp, typeNameObj);
    if (typePtr == nullptr && interp) {
	Tcl_AppendResult(interp, "undefined structure type \"",
		Tcl_GetString(typeNameObj), "\"", (char *) nullptr);
    }
    return typePtr;
}

/*
 * Makes a lazy structure of the type: its create procedure gives the data
 * word, then its set procedure is offered every initial value. A refused
 * value frees the data word (once) and everything made; NULL is returned
 * with the lazy procedure's message.
 */
Tcl_Obj *
NewLazyStructure(Tcl_Interp *interp, StructureType *typePtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Morvane_LazyStructureType *lazyTypePtr = typePtr->lazyTypePtr;
    Tcl_Size numMembers = typePtr->numMembers;

    /* The lazy procedures may run code that changes where objv points. */
    std::unique_ptr<morvane::ObjRef[]> initial(new morvane::ObjRef[numMembers]);
    for (int i = 0; i < numMembers; i++) {
	initial[i].Reset(objc ? objv[i] : MorvaneStructureEmptyObj());
    }

    /*
     * The new value is an empty one until it receives the structure, and
     * is held, so that a lazy procedure that keeps it keeps it whole.
     */
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_IncrRefCount(objPtr);
    ClientData data = lazyTypePtr->createProc(lazyTypePtr->clientData, objPtr);
    Structure *structPtr = NewStructure(typePtr, lazyTypePtr, data);
    for (int i = 0; i < numMembers; i++) {
	if (lazyTypePtr->setProc(interp, data, i, initial[i].Get()) != 0) {
	    lazyTypePtr->freeProc(data);
	    ReleaseStructure(structPtr);
	    Tcl_DecrRefCount(objPtr);
	    return nullptr;
	}
    }
    SetStructureRep(objPtr, structPtr);
    objPtr->refCount--;
    return objPtr;
}

/*
 * FreeStructureInternalRep --
 *
 *	Drops the value's count on its structure (freeing it with the last).
 */
void
FreeStructureInternalRep(Tcl_Obj *objPtr)
{
    Structure *structPtr = StructureOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    ReleaseStructure(structPtr);
}

/*
 * DupStructureInternalRep --
 *
 *	Gives dupPtr an independent structure of the same type holding the
 *	same member values. The copy is always an ordinary structure: the
 *	data word of a lazy one has a single owner, so the members not yet
 *	fetched are fetched first (without interpreter) and cached in the
 *	source as well. The copy gets a name of its own.
 */
void
DupStructureInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    Structure *srcStructPtr = StructureOf(srcPtr);
    StructureHold hold(srcStructPtr);
    if (srcStructPtr->lazy) {
	FetchMissing(nullptr, srcStructPtr);
    }
    Structure *copyPtr = NewStructure(srcStructPtr->typePtr, nullptr, nullptr);
    for (int i = 0; i < copyPtr->typePtr->numMembers; i++) {
	Tcl_Obj *valuePtr = StructureValues(srcStructPtr)[i];
	StoreMember(copyPtr, i, valuePtr ? valuePtr : MorvaneStructureEmptyObj());
    }
    SetStructureRep(dupPtr, copyPtr);
}

/*
 * UpdateStringOfStructure --
 *
 *	The generated name of the record, as for opaque objects. The name is
 *	registered only once the structure is kept (morvane::keep): from then
 *	on, for as long as the structure lives, it leads back to it.
 */
void
UpdateStringOfStructure(Tcl_Obj *objPtr)
{
    morvane::SetOpaqueName(objPtr, structureObjType.objType.name,
	    morvane::NextSerial());
}

/*
 * SetStructureFromOpaque --
 *
 *	The value, whose string names the structure (a kept one), becomes
 *	that structure, sharing it; its string stays.
 */
int
SetStructureFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    return MorvaneSetRecordFromOpaque(objPtr,
	    reinterpret_cast<Structure *>(opaque), &structureObjType.objType);
}

/*
 * SetStructureFromAny --
 *
 *	Structures are made only by their own functions, never from text.
 */
int
SetStructureFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    return MorvaneRefuseConversion(interp, &structureObjType.objType);
}

/*
 * StructureContainerGet --
 *
 *	The member's value, borrowed. A lazy member without value is asked
 *	for once and cached; a member that has none reads as the shared empty
 *	value, so nothing is made that the caller would have to release.
 */
Tcl_Obj *
StructureContainerGet(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr)
{
    Structure *structPtr = StructureOf(containerPtr);
    int index = MorvaneStructureMemberIndex(interp, structPtr->typePtr, keyPtr);
    if (index < 0) {
	return nullptr;
    }
    Tcl_Obj **values = StructureValues(structPtr);
    if (values[index] == nullptr && structPtr->lazy) {
	StructureHold hold(structPtr);
	FetchMember(interp, structPtr, index);
	if (hold.IsLast()) {
	    /* The lazy procedure released the structure it was asked for. */
	    if (interp) {
		Tcl_AppendResult(interp, "structure released while its member "
			"\"", Tcl_GetString(keyPtr), "\" was read",
			(char *) nullptr);
	    }
	    return nullptr;
	}
    }
    Tcl_Obj *valuePtr = values[index];
    return valuePtr ? valuePtr : MorvaneStructureEmptyObj();
}

/*
 * StructureContainerSet --
 *
 *	Replaces the member's value in place: every value that holds this
 *	structure sees the change. A lazy structure's set procedure is told
 *	first; when it refuses, its code is returned and nothing is stored.
 */
int
StructureContainerSet(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr, Tcl_Obj *valuePtr)
{
    Structure *structPtr = StructureOf(containerPtr);
    int index = MorvaneStructureMemberIndex(interp, structPtr->typePtr, keyPtr);
    if (index < 0) {
	return TCL_ERROR;
    }
    if (structPtr->lazy) {
	StructureHold hold(structPtr);
	LazyStructureTail *tailPtr = StructureLazyTail(structPtr);
	int code = tailPtr->lazyTypePtr->setProc(interp, tailPtr->lazyData,
		index, valuePtr);
	if (code != 0) {
	    return code;
	}
	StoreMember(structPtr, index, valuePtr);
	return TCL_OK;
    }
    StoreMember(structPtr, index, valuePtr);
    return TCL_OK;
}

int
StructureContainerLength(Tcl_Interp *, Tcl_Obj *containerPtr, Tcl_Size *lengthPtr)
{
    *lengthPtr = StructureOf(containerPtr)->typePtr->numMembers;
    return TCL_OK;
}

/* Whether the structure's type has the member; no message either way. */
int
StructureContainerExists(Tcl_Interp *, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr, int *existsPtr)
{
    *existsPtr = MorvaneStructureMemberIndex(nullptr,
	    StructureOf(containerPtr)->typePtr, keyPtr) >= 0;
    return TCL_OK;
}

/*
 * A walk over the members in definition order: the index is the member's
 * name, the value its value. The walk holds the structure; members are
 * fixed by the type, so setting them during the walk is safe.
 */
struct StructureIterator {
    Morvane_Iterator base;
    Structure *structPtr;		/* One count held. */
    int index;
};

inline StructureIterator *
StructureIteratorOf(Morvane_Iterator *it)
{
    return reinterpret_cast<StructureIterator *>(it);
}

void
StructureIteratorNext(Morvane_Iterator *it)
{
    StructureIteratorOf(it)->index++;
}

Tcl_Obj *
StructureIteratorRead(Morvane_Iterator *it)
{
    StructureIterator *structIt = StructureIteratorOf(it);
    Tcl_Obj *valuePtr = StructureValues(structIt->structPtr)[structIt->index];
    return valuePtr ? valuePtr : MorvaneStructureEmptyObj();
}

Tcl_Obj *
StructureIteratorIndex(Morvane_Iterator *it)
{
    StructureIterator *structIt = StructureIteratorOf(it);
    return structIt->structPtr->typePtr->memberEntries[structIt->index]
	    ->key.objPtr;
}

int
StructureIteratorEqual(Morvane_Iterator *it, Morvane_Iterator *otherPtr)
{
    StructureIterator *structIt = StructureIteratorOf(it);
    if (otherPtr) {
	return otherPtr->interfacePtr == it->interfacePtr
		&& StructureIteratorOf(otherPtr)->structPtr
			== structIt->structPtr
		&& StructureIteratorOf(otherPtr)->index == structIt->index;
    }
    return structIt->index >= structIt->structPtr->typePtr->numMembers;
}

void
StructureIteratorFree(Morvane_Iterator *it)
{
    ReleaseStructure(StructureIteratorOf(it)->structPtr);
    morvane::FreeRecord(it);
}

const Morvane_IteratorInterface structureIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    StructureIteratorNext,
    nullptr,				/* previousProc */
    nullptr,				/* forwardProc */
    nullptr,				/* backwardProc */
    StructureIteratorRead,
    nullptr,				/* writeProc */
    StructureIteratorFree,
    StructureIteratorEqual,
    StructureIteratorIndex,
};

/*
 * The members of a lazy structure that have no value yet are fetched
 * first, as for the contents.
 */
Morvane_Iterator *
StructureContainerBegin(Tcl_Interp *interp, Tcl_Obj *containerPtr)
{
    Structure *structPtr = StructureOf(containerPtr);
    StructureIterator *it = static_cast<StructureIterator *>(
	    morvane::AllocRecord(sizeof(StructureIterator)));
    it->base.interfacePtr = &structureIteratorInterface;
    it->structPtr = structPtr;
    it->index = 0;
    structPtr->refCount++;
    if (structPtr->lazy) {
	FetchMissing(interp, structPtr);
    }
    return &it->base;
}

} // namespace

const Tcl_ObjType *const morvaneStructureObjType = &structureObjType.objType;

/*
 * The value of members never set: one empty value per thread, shared by
 * the structures of that thread (values never cross threads), released
 * when the thread ends.
 */
namespace {
thread_local Tcl_Obj *emptyObj = nullptr;

void
ReleaseEmptyObj(ClientData)
{
    if (emptyObj) {
	Tcl_DecrRefCount(emptyObj);
	emptyObj = nullptr;
    }
}
} // namespace

Tcl_Obj *
MorvaneStructureEmptyObj(void)
{
    if (emptyObj == nullptr) {
	emptyObj = Tcl_NewObj();
	Tcl_IncrRefCount(emptyObj);
	Tcl_CreateThreadExitHandler(ReleaseEmptyObj, nullptr);
    }
    return emptyObj;
}

/* --- Cycle collection -------------------------------------------------- */

namespace {

void
StructureHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Structure *structPtr = reinterpret_cast<Structure *>(opaque);
    Tcl_Obj **values = StructureValues(structPtr);
    for (Tcl_Size i = 0; i < structPtr->typePtr->numMembers; i++) {
	if (values[i]) {
	    visitProc(values[i], clientData);
	}
    }
}

/*
 * Lets go of the values: every member of an ordinary structure is then
 * the empty string; a lazy one reads its members anew. The members change
 * before the old values go, as their going may run code.
 */
void
StructureClear(Morvane_OpaqueObject *opaque)
{
    Structure *structPtr = reinterpret_cast<Structure *>(opaque);
    Tcl_Size numMembers = structPtr->typePtr->numMembers;
    Tcl_Obj **values = StructureValues(structPtr);
    std::vector<Tcl_Obj *> old(values, values + numMembers);
    for (Tcl_Size i = 0; i < numMembers; i++) {
	Tcl_Obj *valuePtr = nullptr;
	if (!structPtr->lazy) {
	    valuePtr = MorvaneStructureEmptyObj();
	    Tcl_IncrRefCount(valuePtr);
	}
	values[i] = valuePtr;
    }
    for (Tcl_Obj *valuePtr : old) {
	if (valuePtr) {
	    Tcl_DecrRefCount(valuePtr);
	}
    }
}

const Morvane_CollectInterface structureCollect =
	MorvaneCountedRecord<Structure, ReleaseStructure>::Interface(
		StructureHeld, StructureClear);

} // namespace

void
MorvaneStructureInitProcess()
{
    Morvane_ObjTypeSetInterface(&structureObjType.objType,
	    "morvane::container", &structureContainer);
    Morvane_ObjTypeSetInterface(&structureObjType.objType,
	    "morvane::opaque", &structureOpaque);
    Morvane_ObjTypeSetInterface(&structureObjType.objType,
	    "morvane::collect",
	    const_cast<Morvane_CollectInterface *>(&structureCollect));
    MorvaneStructureInitTypeSlot();
    /* Structures come from the tracked part of the record pool, where
     * the cycle collector finds them. */
    if (morvane::kPoolTracksRecords) {
	morvane::PoolTrackedType().store(&structureObjType.objType,
		std::memory_order_relaxed);
    }
}

void
MorvaneStructureFetchMissing(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Structure *structPtr = StructureOf(objPtr);
    if (structPtr->lazy) {
	StructureHold hold(structPtr);
	FetchMissing(interp, structPtr);
    }
}

Tcl_Obj *
MorvaneStructureContents(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Structure *structPtr = StructureOf(objPtr);
    StructureHold hold(structPtr);
    if (structPtr->lazy) {
	FetchMissing(interp, structPtr);
    }
    Tcl_Size numMembers = structPtr->typePtr->numMembers;
    Tcl_Obj **values = StructureValues(structPtr);
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < numMembers; i++) {
	Tcl_Obj *valuePtr = values[i];
	Tcl_ListObjAppendElement(nullptr, listPtr,
		valuePtr ? valuePtr : MorvaneStructureEmptyObj());
    }
    return listPtr;
}

StructureType *
MorvaneStructureTypeOf(Tcl_Obj *objPtr)
{
    return StructureOf(objPtr)->typePtr;
}

Tcl_Obj *
MorvaneStructureNames(Tcl_Obj *objPtr)
{
    StructureType *typePtr = StructureOf(objPtr)->typePtr;
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < typePtr->numMembers; i++) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		typePtr->memberEntries[i]->key.objPtr);
    }
    return listPtr;
}

extern "C" {

/*
 * Morvane_NewStructureObj --
 *
 *	A new structure of the named type (reference count 0) with objv as
 *	its member values; objc 0 gives every member the empty value. NULL
 *	with a message for an undefined type, a wrong number of values, or a
 *	value that the type's lazy procedures refuse.
 */
Tcl_Obj *
Morvane_NewStructureObj(Tcl_Interp *interp, Tcl_Obj *typeNameObj, Tcl_Size objc,
	Tcl_Obj *const *objv)
{
    StructureType *typePtr = TypeForCreate(interp, typeNameObj);
    if (typePtr == nullptr) {
	return nullptr;
    }
    /* Room for the initial values only where defaults fill in members. */
    std::vector<Tcl_Obj *> initial(
	    typePtr->defaults && objc != typePtr->numMembers
		    ? typePtr->numMembers : 0);
    if (!MorvaneStructureInitialValues(interp, typePtr, typeNameObj, &objc,
	    &objv, initial.data())) {
	return nullptr;
    }
    if (typePtr->lazyTypePtr) {
	return NewLazyStructure(interp, typePtr, objc, objv);
    }
    Structure *structPtr = NewStructure(typePtr, nullptr, nullptr);
    for (int i = 0; i < typePtr->numMembers; i++) {
	StoreMember(structPtr, i, objc ? objv[i] : MorvaneStructureEmptyObj());
    }
    Tcl_Obj *objPtr = Tcl_NewObj();
    SetStructureRep(objPtr, structPtr);
    return objPtr;
}

/*
 * Morvane_NewLazyStructureObj --
 *
 *	A new structure of the named type (reference count 0) that reads its
 *	members through the given lazy procedures and data word; no lazy
 *	procedure is called. Without lazy procedures the structure is an
 *	ordinary one whose members are empty.
 */
Tcl_Obj *
Morvane_NewLazyStructureObj(Tcl_Interp *interp, Tcl_Obj *typeNameObj,
	Morvane_LazyStructureType *lazyTypePtr, ClientData data)
{
    StructureType *typePtr = TypeForCreate(interp, typeNameObj);
    if (typePtr == nullptr) {
	return nullptr;
    }
    Structure *structPtr = NewStructure(typePtr, lazyTypePtr,
	    lazyTypePtr ? data : nullptr);
    if (lazyTypePtr == nullptr) {
	for (int i = 0; i < typePtr->numMembers; i++) {
	    StoreMember(structPtr, i, MorvaneStructureEmptyObj());
	}
    }
    Tcl_Obj *objPtr = Tcl_NewObj();
    SetStructureRep(objPtr, structPtr);
    return objPtr;
}

/*
 * Morvane_CheckStructureObj --
 *
 *	1 when the value holds a structure and, with lazyTypePtr given, a lazy
 *	structure of exactly those lazy procedures; else 0 with a message.
 */
int
Morvane_CheckStructureObj(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_LazyStructureType *lazyTypePtr)
{
    if (objPtr->typePtr != &structureObjType.objType) {
	if (interp) {
	    Tcl_AppendResult(interp, "object is a \"",
		    objPtr->typePtr ? objPtr->typePtr->name : "<null>",
		    "\" not a \"", structureObjType.objType.name, "\"",
		    (char *) nullptr);
	}
	return 0;
    }
    if (lazyTypePtr && lazyTypePtr != StructureLazyType(StructureOf(objPtr))) {
	if (interp) {
	    Tcl_AppendResult(interp, "structure is not of correct lazy type",
		    (char *) nullptr);
	}
	return 0;
    }
    return 1;
}

/*
 * Morvane_GetLazyStructureData --
 *
 *	The data word of a lazy structure. Anything else is a caller's broken
 *	invariant (check with Morvane_CheckStructureObj first): panic.
 */
ClientData
Morvane_GetLazyStructureData(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &structureObjType.objType) {
	MorvanePanic("object is not a structure, it is a %s\n",
		objPtr->typePtr ? objPtr->typePtr->name : "<null>");
    }
    LazyStructureTail *tailPtr = StructureLazyTail(StructureOf(objPtr));
    if (tailPtr == nullptr) {
	MorvanePanic("structure is not a lazy structure");
    }
    return tailPtr->lazyData;
}

} // extern "C"
