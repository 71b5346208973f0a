/*
 * vectorObj.cc --
 *
 *	The vector: a growable array of Tcl values with reference semantics.
 *	Every value of the type "morvane::vector" points at a shared storage
 *	record; its string form is the record's generated name, which leads
 *	back to the record while it lives. This file holds the type and the
 *	functions of the Morvane::Vector table.
 */

#include "vectorInt.h"
#include "indexRule.h"
#include "core/valueRep.h"
#include "core/recordAlloc.h"
#include "core/collectRecord.h"

#include "core/sharedList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr size_t kSlot = sizeof(Tcl_Obj *);

void FreeVectorInternalRep(Tcl_Obj *objPtr);
void DupVectorInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);
void UpdateStringOfVector(Tcl_Obj *objPtr);
int SetVectorFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

inline const char *
VectorTypeName()
{
    return morvaneVectorObjType.objType.name;
}

/*
 * The slot array lies in a block laid out as Tcl's list record, its
 * elements after the header, so that a loop can walk the elements as a
 * Tcl list that shares the block instead of copying it (MorvaneVectorShare).
 * Copies of a vector value share it too. While the block is shared no
 * holder changes anything in it: a change first gives the vector a block
 * of its own (MorvaneUnshareVector). The block comes from Tcl's
 * allocator, since Tcl frees it when a list that shares it is the last to
 * go; the last holder releases the elements.
 */
constexpr size_t kListHeader = morvane::kListBlockHeader;

const Tcl_ObjType *
ListType()
{
    static const Tcl_ObjType *const listType = Tcl_GetObjType("list");
    return listType;
}

inline morvane::ListBlockRec *
BlockOf(Tcl_Obj **slots)
{
    return reinterpret_cast<morvane::ListBlockRec *>(
	    reinterpret_cast<char *>(slots) - kListHeader);
}

/* The bytes of a block of count slots (at most MORVANE_VECTOR_MAX). */
inline size_t
SlotBytes(Tcl_Size count)
{
    return kListHeader + static_cast<size_t>(count) * kSlot;
}

/*
 * A block of count slots, or NULL (with Tcl's message, when an interpreter
 * is given) when there is no memory for it: a script chooses how many
 * elements a vector gets, so running out is its error, not the end of
 * the process.
 */
Tcl_Obj **
AttemptSlots(Tcl_Interp *interp, Tcl_Size count)
{
    morvane::ListBlockRec *blockPtr =
	    reinterpret_cast<morvane::ListBlockRec *>(
	    morvane::AttemptBytes(SlotBytes(count)));
    if (blockPtr == nullptr) {
	morvane::ReportNoMemory(interp, SlotBytes(count));
	return nullptr;
    }
    morvane::InitBlock(blockPtr, count);
    return morvane::BlockElements(blockPtr);
}

/* The same where the caller has no way to fail: as Tcl_Alloc, it panics. */
Tcl_Obj **
AllocSlots(Tcl_Size count)
{
    Tcl_Obj **slots = AttemptSlots(nullptr, count);
    if (slots == nullptr) {
	MorvanePanic("unable to alloc %lu bytes",
		static_cast<unsigned long>(SlotBytes(count)));
    }
    return slots;
}

/* The first slot of the vector's array, `front` slots before its first
 * element; NULL while the vector has no array. */
inline Tcl_Obj **
FirstSlot(const Morvane_Vector *vectorPtr)
{
    return vectorPtr->elements ? vectorPtr->elements - vectorPtr->front
	    : nullptr;
}

/* Whether a list or a copy shares the vector's block. */
inline bool
Shared(const Morvane_Vector *vectorPtr)
{
    return vectorPtr->elements && BlockOf(FirstSlot(vectorPtr))->refCount > 1;
}

/*
 * A record on the slot array given (room for capacity elements, none in
 * use; NULL for none), no holder.
 */
Morvane_Vector *
NewVectorOn(Tcl_Obj **slots, Tcl_Size capacity)
{
    Morvane_Vector *vectorPtr = static_cast<Morvane_Vector *>(
	    morvane::AllocRecord(sizeof(Morvane_Vector)));
    Morvane_InitOpaqueObject(&vectorPtr->opaque,
	    &morvaneVectorObjType.objType);
    vectorPtr->refCount = 0;
    vectorPtr->capacity = slots ? capacity : 0;
    vectorPtr->length = 0;
    vectorPtr->elements = slots;
    vectorPtr->front = 0;
    if (slots) {
	std::memset(slots, 0, capacity * kSlot);
    }
    return vectorPtr;
}

/* A record with room for capacity elements, none in use, no holder. */
Morvane_Vector *
NewVector(Tcl_Size capacity)
{
    if (capacity < 0) {
	capacity = 0;
    }
    if (capacity > MORVANE_VECTOR_MAX) {
	MorvanePanic("max length of a vector (%" TCL_SIZE_MODIFIER "d elements) exceeded",
		MORVANE_VECTOR_MAX);
    }
    return NewVectorOn(capacity > 0 ? AllocSlots(capacity) : nullptr,
	    capacity);
}

/* Stores the values in consecutive slots; each gains a reference. */
void
StoreValues(Tcl_Obj **slots, Tcl_Size objc, Tcl_Obj *const objv[])
{
    for (Tcl_Size i = 0; i < objc; i++) {
	slots[i] = objv[i];
	Tcl_IncrRefCount(objv[i]);
    }
}

/*
 * A new value (reference count 0, no string yet) holding the new record,
 * which receives the values when there are any (it has room for them).
 */
Tcl_Obj *
NewVectorValue(Morvane_Vector *vectorPtr, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objv && objc > 0) {
	StoreValues(vectorPtr->elements, objc, objv);
	vectorPtr->length = objc;
    }
    vectorPtr->refCount++;
    return morvane::NewValueOf(&morvaneVectorObjType.objType, vectorPtr);
}

/* The record of a vector value; NULL (message appended) for other values. */
Morvane_Vector *
CheckVector(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (MorvaneIsVector(objPtr)) {
	return MorvaneVectorOf(objPtr);
    }
    if (interp) {
	const char *typeName = (objPtr->typePtr && objPtr->typePtr->name)
		? objPtr->typePtr->name : "<null>";
	Tcl_AppendResult(interp, "object is a \"", typeName, "\" not a \"",
		VectorTypeName(), "\"", (char *) nullptr);
    }
    return nullptr;
}

/* Whether n more elements fit in one record; a message when not. */
bool
CheckRoom(Tcl_Interp *interp, Tcl_Size n, Tcl_Size used)
{
    if (n <= MORVANE_VECTOR_MAX - used) {
	return true;
    }
    if (interp) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"max length of a vector (%" TCL_SIZE_MODIFIER "d elements) exceeded",
		MORVANE_VECTOR_MAX));
    }
    return false;
}

/*
 * Gives the elements the new array `first` (of front + capacity slots),
 * with `front` free slots before them and `capacity` slots from the first
 * element on. With `hold` the elements gain a reference in the new array
 * (the old one keeps its own: a list shares it); without, they move.
 * Hands back the old array's first slot: the caller frees it or lets go of
 * its share once it has copied the incoming values, which may live in
 * that array.
 */
Tcl_Obj **
MoveToSlots(Morvane_Vector *vectorPtr, Tcl_Obj **first, Tcl_Size front,
	Tcl_Size capacity, bool hold)
{
    Tcl_Size length = vectorPtr->length;
    if (front < 0 || capacity < length) {
	MorvanePanic("left %" TCL_SIZE_MODIFIER "d, right %" TCL_SIZE_MODIFIER "d",
		front, capacity - length);
    }
    Tcl_Obj **elements = first + front;
    std::memset(first, 0, front * kSlot);
    if (hold) {
	StoreValues(elements, length, vectorPtr->elements);
    } else if (length > 0) {
	std::memcpy(elements, vectorPtr->elements, length * kSlot);
    }
    std::memset(elements + length, 0, (capacity - length) * kSlot);
    Tcl_Obj **oldPtr = FirstSlot(vectorPtr);
    vectorPtr->elements = elements;
    vectorPtr->front = front;
    vectorPtr->capacity = capacity;
    return oldPtr;
}

/* Moves the elements, within their array, to its first slot. */
void
SlideToFirstSlot(Morvane_Vector *vectorPtr)
{
    Tcl_Size front = vectorPtr->front;
    if (front == 0) {
	return;
    }
    Tcl_Obj **first = FirstSlot(vectorPtr);
    std::memmove(first, vectorPtr->elements, vectorPtr->length * kSlot);
    std::memset(first + vectorPtr->length, 0, front * kSlot);
    vectorPtr->elements = first;
    vectorPtr->capacity += front;
    vectorPtr->front = 0;
}

/*
 * The room to add for n more elements: twice the request (2 n) or half
 * the elements there are, whichever is more, so that adding one element
 * at a time costs amortised constant time; no more than one record holds.
 */
Tcl_Size
Room(const Morvane_Vector *vectorPtr, Tcl_Size n)
{
    int64_t room = std::max<int64_t>(2 * int64_t(n), vectorPtr->length / 2);
    return static_cast<Tcl_Size>(std::min<int64_t>(room,
	    int64_t(MORVANE_VECTOR_MAX) - vectorPtr->length));
}

/*
 * A new array for the elements with `room` free slots before them and
 * `right` after them, or, when memory is short, with just the `need` free
 * slots before (left) or after them that the change asks for. NULL, with
 * Tcl's message, when even that block cannot be had; *frontPtr and
 * *capacityPtr tell the layout of the array made.
 */
Tcl_Obj **
AttemptGrownSlots(Tcl_Interp *interp, const Morvane_Vector *vectorPtr,
	bool left, Tcl_Size room, Tcl_Size right, Tcl_Size need,
	Tcl_Size *frontPtr, Tcl_Size *capacityPtr)
{
    Tcl_Size length = vectorPtr->length;
    Tcl_Obj **first = AttemptSlots(nullptr, length + room + right);
    if (first == nullptr && room + right > need) {
	room = left ? need : 0;
	right = left ? 0 : need;
	first = AttemptSlots(interp, length + need);
    } else if (first == nullptr) {
	morvane::ReportNoMemory(interp, SlotBytes(length + need));
    }
    *frontPtr = left ? room : 0;
    *capacityPtr = length + (left ? right : room + right);
    return first;
}

/*
 * Makes room for n more elements at the right when fewer are free. When
 * the front holds at least as many free slots as there are elements, the
 * elements slide down to the first slot (a cost paid for by the removals
 * that freed those slots). Otherwise the elements move to a new array
 * with Room() free slots after them; the front's free slots go with the
 * old array. *oldPtrPtr is then the old array (see MoveToSlots), else
 * NULL. The caller has copied incoming values that live in the vector's
 * own array. False, with the message and the vector unchanged, when there
 * is no memory for the new array.
 */
bool
ReserveRight(Tcl_Interp *interp, Morvane_Vector *vectorPtr, Tcl_Size n,
	Tcl_Obj ***oldPtrPtr)
{
    *oldPtrPtr = nullptr;
    if (vectorPtr->capacity - vectorPtr->length >= n) {
	return true;
    }
    if (vectorPtr->front >= n && vectorPtr->front >= vectorPtr->length) {
	SlideToFirstSlot(vectorPtr);
	return true;
    }
    Tcl_Size front, capacity;
    Tcl_Obj **first = AttemptGrownSlots(interp, vectorPtr, false,
	    Room(vectorPtr, n), 0, n, &front, &capacity);
    if (first == nullptr) {
	return false;
    }
    *oldPtrPtr = MoveToSlots(vectorPtr, first, front, capacity, false);
    return true;
}

/*
 * Makes room for n more elements before the first when fewer are free:
 * the elements move to a new array with Room() free slots before them,
 * keeping at most as many free slots after them. *oldPtrPtr and the
 * result as for ReserveRight.
 */
bool
ReserveLeft(Tcl_Interp *interp, Morvane_Vector *vectorPtr, Tcl_Size n,
	Tcl_Obj ***oldPtrPtr)
{
    *oldPtrPtr = nullptr;
    if (vectorPtr->front >= n) {
	return true;
    }
    Tcl_Size room = Room(vectorPtr, n);
    Tcl_Size right = std::min(vectorPtr->capacity - vectorPtr->length,
	    std::min(room, MORVANE_VECTOR_MAX - vectorPtr->length - room));
    Tcl_Size front, capacity;
    Tcl_Obj **first = AttemptGrownSlots(interp, vectorPtr, true, room,
	    right, n, &front, &capacity);
    if (first == nullptr) {
	return false;
    }
    *oldPtrPtr = MoveToSlots(vectorPtr, first, front, capacity, false);
    return true;
}

/* Frees a block that nothing else shares (its slots hold no references). */
inline void
FreeSlots(Tcl_Obj **slots)
{
    if (slots) {
	Tcl_Free(reinterpret_cast<char *>(BlockOf(slots)));
    }
}

/*
 * Gives the vector a slot array of its own when another holder shares it (see
 * MorvaneUnshareVector); false, with the message and nothing changed,
 * when there is no memory for it.
 */
bool
TryUnshare(Tcl_Interp *interp, Morvane_Vector *vectorPtr)
{
    if (!Shared(vectorPtr)) {
	return true;
    }
    Tcl_Obj **first = AttemptSlots(interp,
	    vectorPtr->front + vectorPtr->capacity);
    if (first == nullptr) {
	return false;
    }
    BlockOf(MoveToSlots(vectorPtr, first, vectorPtr->front,
	    vectorPtr->capacity, true))->refCount--;
    return true;
}

/* Whether the values are slots of the vector's own array. */
bool
AliasesSlots(const Morvane_Vector *vectorPtr, Tcl_Obj *const objv[])
{
    std::less<const void *> before;
    return vectorPtr->elements != nullptr
	    && !before(objv, FirstSlot(vectorPtr))
	    && before(objv, vectorPtr->elements + vectorPtr->capacity);
}

/*
 * Replaces removeCount elements at the position with the values. Of the
 * elements before and after the change, the fewer move: those before it
 * into the front's free slots (or freeing some there), those after it to
 * the right. The incoming values gain their references before anything
 * is released, and the removed elements are released last, once the
 * vector is whole again: freeing a value may run other code. False, with
 * the message and the vector unchanged, when there is no memory for it.
 */
bool
Splice(Tcl_Interp *interp, Morvane_Vector *vectorPtr, Tcl_Size at,
	Tcl_Size removeCount, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (!TryUnshare(interp, vectorPtr)) {
	return false;
    }
    std::vector<Tcl_Obj *> copy;
    if (objc > 0 && AliasesSlots(vectorPtr, objv)) {
	copy.assign(objv, objv + objc);
	objv = copy.data();
    }
    /* Kept on the stack unless many go at once (no allocation per call). */
    Tcl_Obj *fewRemoved[16];
    std::vector<Tcl_Obj *> manyRemoved;
    Tcl_Obj **removed = fewRemoved;
    if (removeCount > static_cast<Tcl_Size>(sizeof(fewRemoved)
	    / sizeof(fewRemoved[0]))) {
	manyRemoved.resize(static_cast<size_t>(removeCount));
	removed = manyRemoved.data();
    }
    std::memcpy(removed, vectorPtr->elements + at, removeCount * kSlot);
    Tcl_Size delta = objc - removeCount;
    Tcl_Size after = vectorPtr->length - at - removeCount;
    Tcl_Obj **oldPtr = nullptr;
    if (at < after && (delta <= 0 || vectorPtr->front >= delta)) {
	/* The elements before the change move by -delta. */
	Tcl_Obj **slots = vectorPtr->elements;
	std::memmove(slots - delta, slots, at * kSlot);
	if (delta < 0) {
	    std::memset(slots, 0, -delta * kSlot);
	}
	vectorPtr->elements -= delta;
	vectorPtr->front -= delta;
	vectorPtr->capacity += delta;
    } else {
	if (delta > 0 && !ReserveRight(interp, vectorPtr, delta, &oldPtr)) {
	    return false;
	}
	Tcl_Obj **slots = vectorPtr->elements;
	std::memmove(slots + at + objc, slots + at + removeCount,
		after * kSlot);
	if (delta < 0) {
	    std::memset(slots + vectorPtr->length + delta, 0, -delta * kSlot);
	}
    }
    StoreValues(vectorPtr->elements + at, objc, objv);
    vectorPtr->length += delta;
    if (vectorPtr->length == 0) {
	SlideToFirstSlot(vectorPtr);
    }
    FreeSlots(oldPtr);
    for (Tcl_Size i = 0; i < removeCount; i++) {
	Tcl_DecrRefCount(removed[i]);
    }
    return true;
}

/*
 * Frees the record: its name goes first, then its elements, unless a list
 * or a copy shares them: that holder has them now.
 */
void
FreeVector(Morvane_Vector *vectorPtr)
{
    Morvane_FreeOpaqueObject(&vectorPtr->opaque);
    if (Shared(vectorPtr)) {
	BlockOf(FirstSlot(vectorPtr))->refCount--;
    } else {
	for (Tcl_Size i = 0; i < vectorPtr->length; i++) {
	    Tcl_DecrRefCount(vectorPtr->elements[i]);
	}
	FreeSlots(FirstSlot(vectorPtr));
    }
    morvane::FreeRecord(vectorPtr);
}

/* --- Type procedures --------------------------------------------------- */

void
FreeVectorInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    MorvaneReleaseVector(vectorPtr);
}

/*
 * A copy is an independent vector with the same elements. It shares the
 * slot array, which neither changes while both hold it (the first change
 * gives the one changed an array of its own), so that a copy costs what a
 * list's copy costs: Tcl copies a value it reads as a list while a script
 * may run, and goes on reading the copy's elements.
 */
void
DupVectorInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr)
{
    Morvane_Vector *srcVectorPtr = MorvaneVectorOf(srcPtr);
    Morvane_Vector *vectorPtr = NewVectorOn(nullptr, 0);
    if (srcVectorPtr->length > 0) {
	BlockOf(FirstSlot(srcVectorPtr))->refCount++;
	vectorPtr->elements = srcVectorPtr->elements;
	vectorPtr->front = srcVectorPtr->front;
	vectorPtr->capacity = srcVectorPtr->capacity;
	vectorPtr->length = srcVectorPtr->length;
    }
    Tcl_InvalidateStringRep(copyPtr);
    copyPtr->internalRep.twoPtrValue.ptr1 = vectorPtr;
    copyPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    copyPtr->typePtr = &morvaneVectorObjType.objType;
    vectorPtr->refCount = 1;
}

/* The name, registered so that it leads back to the record. */
void
UpdateStringOfVector(Tcl_Obj *objPtr)
{
    Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &vectorPtr->opaque);
}

int
SetVectorFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", VectorTypeName(),
		"\" objects cannot be created from other types",
		(char *) nullptr);
    }
    return TCL_ERROR;
}

/*
 * Turns any value into a reference to the named record. The record is
 * held before the value's old representation goes, in case that held it.
 */
int
SetVectorFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    Morvane_Vector *vectorPtr = reinterpret_cast<Morvane_Vector *>(opaque);
    vectorPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.twoPtrValue.ptr1 = vectorPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = &morvaneVectorObjType.objType;
    return TCL_OK;
}

/*
 * Appends objc > 0 values (only reserves room with objv NULL): the general
 * case, kept out of line so that the common one needs no stack frame.
 */
[[gnu::noinline]] int
AppendValues(Tcl_Interp *interp, Morvane_Vector *vectorPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!CheckRoom(interp, objc, vectorPtr->length)
	    || !TryUnshare(interp, vectorPtr)) {
	return TCL_ERROR;
    }
    /* The elements may slide within their array to make room. */
    std::vector<Tcl_Obj *> copy;
    if (objv && AliasesSlots(vectorPtr, objv)) {
	copy.assign(objv, objv + objc);
	objv = copy.data();
    }
    Tcl_Obj **oldPtr;
    if (!ReserveRight(interp, vectorPtr, objc, &oldPtr)) {
	return TCL_ERROR;
    }
    if (objv) {
	StoreValues(vectorPtr->elements + vectorPtr->length, objc, objv);
	vectorPtr->length += objc;
    }
    FreeSlots(oldPtr);
    return TCL_OK;
}

} // namespace

Morvane_ObjType morvaneVectorObjType = {
    {
	const_cast<char *>("morvane::vector"),
	FreeVectorInternalRep,	/* Drops the value's hold on the record. */
	DupVectorInternalRep,	/* A new record with the same elements. */
	UpdateStringOfVector,	/* The registered name. */
	SetVectorFromAny,	/* Refuses: names convert through the registry. */
	TCL_OBJTYPE_V2(MorvaneVectorListLength, MorvaneVectorListIndex,
		MorvaneVectorListSlice, MorvaneVectorListReverse,
		MorvaneVectorListElements, nullptr, nullptr,
		MorvaneVectorListIn)
    },
    MORVANE_OBJTYPE_MAGIC,
    1,
    {0, nullptr}
};

Morvane_OpaqueInterface morvaneVectorOpaque = {SetVectorFromOpaque};

void
MorvaneUnshareVector(Morvane_Vector *vectorPtr)
{
    if (Shared(vectorPtr) && !TryUnshare(nullptr, vectorPtr)) {
	MorvanePanic("unable to alloc %lu bytes", static_cast<unsigned long>(
		SlotBytes(vectorPtr->front + vectorPtr->capacity)));
    }
}

Tcl_Obj *
MorvaneVectorShare(Morvane_Vector *vectorPtr, Tcl_Obj *listPtr)
{
    if (vectorPtr->length == 0) {
	if (listPtr == nullptr) {
	    return Tcl_NewObj();
	}
	Tcl_SetListObj(listPtr, 0, nullptr);
	return listPtr;
    }
    /* A list's elements start at its block's first slot. Once shared the
     * block changes no more, so it has no front room while a list holds it;
     * a block that a copy of the vector holds with front room is copied. */
    if (vectorPtr->front > 0) {
	MorvaneUnshareVector(vectorPtr);
    }
    SlideToFirstSlot(vectorPtr);
    morvane::ListBlockRec *blockPtr = BlockOf(vectorPtr->elements);
    morvane::SetBlockCount(blockPtr, vectorPtr->length);
    morvane::ClearCanonical(blockPtr);
    if (listPtr == nullptr) {
	return morvane::NewListOnBlock(blockPtr, ListType());
    }
    morvane::SetListOnBlock(listPtr, blockPtr, ListType());
    return listPtr;
}

bool
MorvaneVectorTakeList(Morvane_Vector *vectorPtr, Tcl_Obj *listPtr)
{
    if (listPtr->refCount > 1 || listPtr->typePtr != ListType()
	    || !morvane::WholeBlock(listPtr) || Shared(vectorPtr)) {
	return false;
    }
    morvane::ListBlockRec *blockPtr = morvane::ListBlock(listPtr);
    Tcl_Size count = morvane::BlockCount(blockPtr);
    Tcl_Size capacity = morvane::BlockCapacity(blockPtr);
    if (blockPtr->refCount > 1 || count == 0 || capacity > MORVANE_VECTOR_MAX) {
	return false;
    }
    /* The list lets go of the block without freeing it, and is empty. */
    listPtr->typePtr = nullptr;
    Tcl_SetListObj(listPtr, 0, nullptr);
    Tcl_Obj **oldFirst = FirstSlot(vectorPtr);
    Tcl_Obj **oldElements = vectorPtr->elements;
    Tcl_Size oldLength = vectorPtr->length;
    vectorPtr->elements = morvane::BlockElements(blockPtr);
    vectorPtr->front = 0;
    vectorPtr->capacity = capacity;
    vectorPtr->length = count;
    std::memset(vectorPtr->elements + count, 0, (capacity - count) * kSlot);
    /* The old elements go last: their going may run code. */
    for (Tcl_Size i = 0; i < oldLength; i++) {
	Tcl_DecrRefCount(oldElements[i]);
    }
    FreeSlots(oldFirst);
    return true;
}

Tcl_Obj *
MorvaneVectorTake(Tcl_Interp *interp, Morvane_Vector *vectorPtr, bool last)
{
    if (vectorPtr->length == 0 || !TryUnshare(interp, vectorPtr)) {
	return nullptr;
    }
    Tcl_Obj *elementPtr;
    if (last) {
	elementPtr = vectorPtr->elements[--vectorPtr->length];
	vectorPtr->elements[vectorPtr->length] = nullptr;
    } else {
	/* The first slot joins the free ones before the elements. */
	elementPtr = vectorPtr->elements[0];
	vectorPtr->elements[0] = nullptr;
	vectorPtr->elements++;
	vectorPtr->front++;
	vectorPtr->capacity--;
	vectorPtr->length--;
    }
    if (vectorPtr->length == 0) {
	SlideToFirstSlot(vectorPtr);
    }
    return elementPtr;
}

void
MorvaneReleaseVector(Morvane_Vector *vectorPtr)
{
    if (--vectorPtr->refCount <= 0) {
	FreeVector(vectorPtr);
    }
}

/* --- Cycle collection -------------------------------------------------- */

namespace {

/* The elements, while the vector alone holds them (a list that shares
 * them holds them too, from outside). */
void
VectorHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Morvane_Vector *vectorPtr = reinterpret_cast<Morvane_Vector *>(opaque);
    if (Shared(vectorPtr)) {
	return;
    }
    for (Tcl_Size i = 0; i < vectorPtr->length; i++) {
	visitProc(vectorPtr->elements[i], clientData);
    }
}

/* Empties the vector before its elements go, as their going may run code. */
void
VectorClear(Morvane_OpaqueObject *opaque)
{
    Morvane_Vector *vectorPtr = reinterpret_cast<Morvane_Vector *>(opaque);
    if (vectorPtr->elements == nullptr) {
	return;
    }
    Tcl_Obj **elements = vectorPtr->elements;
    Tcl_Obj **first = FirstSlot(vectorPtr);
    Tcl_Size length = vectorPtr->length;
    bool shared = Shared(vectorPtr);
    vectorPtr->elements = nullptr;
    vectorPtr->capacity = 0;
    vectorPtr->length = 0;
    vectorPtr->front = 0;
    if (shared) {
	BlockOf(first)->refCount--;
	return;
    }
    for (Tcl_Size i = 0; i < length; i++) {
	Tcl_DecrRefCount(elements[i]);
    }
    FreeSlots(first);
}

} // namespace

const Morvane_CollectInterface morvaneVectorCollect =
	MorvaneCountedRecord<Morvane_Vector, MorvaneReleaseVector>::Interface(
		VectorHeld, VectorClear);

extern "C" {

/*
 * Morvane_NewVectorObj --
 *
 *	A new vector value (reference count 0) holding the values, or, with
 *	objv NULL, an empty one with room reserved for objc elements.
 */
Tcl_Obj *
Morvane_NewVectorObj(Tcl_Size objc, Tcl_Obj *const objv[])
{
    return NewVectorValue(NewVector(objc), objc, objv);
}

Tcl_Obj *
Morvane_CreateVectorObj(Tcl_Size objc, Tcl_Obj *const objv[])
{
    return Morvane_NewVectorObj(objc, objv);
}

} // extern "C"

Tcl_Obj *
MorvaneAttemptVectorObj(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_Obj **slots = nullptr;
    if (objc > 0 && (!CheckRoom(interp, objc, 0)
	    || (slots = AttemptSlots(interp, objc)) == nullptr)) {
	return nullptr;
    }
    return NewVectorValue(NewVectorOn(slots, objc), objc, objv);
}

extern "C" {

/*
 * Morvane_VectorObjRange --
 *
 *	A new vector with the elements first to last, clamped to the vector;
 *	empty when nothing is left between them.
 */
Tcl_Obj *
Morvane_VectorObjRange(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size first,
	Tcl_Size last)
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return nullptr;
    }
    Tcl_Size n = vectorPtr->length;
    bool empty = (n == 0);
    if (first == MORVANE_INDEX_END) {
	first = n - 1;
    } else if (first >= n) {
	empty = true;
    } else if (first < -n) {
	first = 0;
    } else if (first < 0) {
	first += n;
    }
    if (last == MORVANE_INDEX_END || last >= n) {
	last = n - 1;
    } else if (last < -n) {
	empty = true;
    } else if (last < 0) {
	last += n;
    }
    if (empty || first > last) {
	return Morvane_NewVectorObj(0, nullptr);
    }
    return Morvane_NewVectorObj(last - first + 1, vectorPtr->elements + first);
}

/*
 * Morvane_VectorObjAppend --
 *
 *	Appends the values; with objv NULL only reserves room for objc more.
 */
int
Morvane_VectorObjAppend(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    if (objc <= 0) {
	return TCL_OK;
    }
    if (objc == 1 && objv && vectorPtr->length < vectorPtr->capacity
	    && !Shared(vectorPtr)) {
	/* The common case: a free slot at the end, nothing moves. */
	StoreValues(vectorPtr->elements + vectorPtr->length, 1, objv);
	vectorPtr->length++;
	return TCL_OK;
    }
    return AppendValues(interp, vectorPtr, objc, objv);
}

/* The element at the index, borrowed; NULL (no message) when invalid. */
Tcl_Obj *
Morvane_VectorObjIndex(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size index)
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr
	    || !morvane::ResolveIndex(index, vectorPtr->length, &index)) {
	return nullptr;
    }
    return vectorPtr->elements[index];
}

/* The element array, borrowed: valid until the vector next changes. */
int
Morvane_VectorObjGetElements(Tcl_Interp *interp, Tcl_Obj *vectorObj,
	Tcl_Size *objcPtr, Tcl_Obj ***objvPtr)
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    /* The caller may write in the array: no list may see that. */
    MorvaneUnshareVector(vectorPtr);
    *objcPtr = vectorPtr->length;
    *objvPtr = vectorPtr->elements;
    return TCL_OK;
}

/*
 * Morvane_VectorObjInsert --
 *
 *	Inserts the values before the index ("end" appends, negative indexes
 *	count from the end).
 */
int
Morvane_VectorObjInsert(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size index,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    if (objc <= 0 || objv == nullptr) {
	return TCL_OK;
    }
    Tcl_Size n = vectorPtr->length;
    Tcl_Size at = index;
    if (index == MORVANE_INDEX_END) {
	at = n;
    } else if (index < -n || index > n) {
	if (interp) {
	    Tcl_SetObjResult(interp,
		    Tcl_ObjPrintf("index \"%" TCL_SIZE_MODIFIER "d\" out of range", index));
	}
	return TCL_ERROR;
    } else if (index < 0) {
	at = index + n;
    }
    if (at == n) {
	return Morvane_VectorObjAppend(interp, vectorObj, objc, objv);
    }
    if (at == 0) {
	return Morvane_VectorObjPrepend(interp, vectorObj, objc, objv);
    }
    if (!CheckRoom(interp, objc, n)
	    || !Splice(interp, vectorPtr, at, 0, objc, objv)) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int
Morvane_VectorObjLength(Tcl_Interp *interp, Tcl_Obj *vectorObj,
	Tcl_Size *lengthPtr)
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    *lengthPtr = vectorPtr->length;
    return TCL_OK;
}

/*
 * Morvane_VectorObjPrepend --
 *
 *	Puts the values, in their order, before the first element, in the
 *	free slots kept there when there are enough (see ReserveLeft).
 */
int
Morvane_VectorObjPrepend(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    if (objc <= 0 || objv == nullptr) {
	return TCL_OK;
    }
    Tcl_Obj **oldPtr;
    if (!CheckRoom(interp, objc, vectorPtr->length)
	    || !TryUnshare(interp, vectorPtr)
	    || !ReserveLeft(interp, vectorPtr, objc, &oldPtr)) {
	return TCL_ERROR;
    }
    vectorPtr->elements -= objc;
    vectorPtr->front -= objc;
    vectorPtr->capacity += objc;
    StoreValues(vectorPtr->elements, objc, objv);
    vectorPtr->length += objc;
    FreeSlots(oldPtr);
    return TCL_OK;
}

/*
 * Morvane_VectorObjReplace --
 *
 *	Removes count elements from first (both clamped to the vector) and
 *	inserts the values in their place. With nothing to remove this is an
 *	insertion at first (a prepend at 0, an append at the end).
 */
int
Morvane_VectorObjReplace(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Size first,
	Tcl_Size count, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size n = vectorPtr->length;
    if (first == MORVANE_INDEX_END) {
	first = n > 0 ? n - 1 : 0;
    } else if (first >= n) {
	first = n;
    } else if (first < -n) {
	first = 0;
    } else if (first < 0) {
	first += n;
    }
    if (count < 0 || first == n) {
	count = 0;
    }
    count = std::min(count, n - first);
    if (objv == nullptr) {
	objc = 0;
    }
    if (count == 0) {
	if (first == 0) {
	    return Morvane_VectorObjPrepend(interp, vectorObj, objc, objv);
	}
	if (first == n) {
	    return Morvane_VectorObjAppend(interp, vectorObj, objc, objv);
	}
	return Morvane_VectorObjInsert(interp, vectorObj, first, objc, objv);
    }
    if ((objc > count && !CheckRoom(interp, objc - count, n))
	    || !Splice(interp, vectorPtr, first, count,
		    std::max<Tcl_Size>(objc, 0), objv)) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Morvane_VectorObjSetElement --
 *
 *	Stores the value at the index; TCL_ERROR without a message when the
 *	index is invalid. Storing the element already there is safe.
 */
int
Morvane_VectorObjSetElement(Tcl_Interp *interp, Tcl_Obj *vectorObj,
	Tcl_Size index, Tcl_Obj *valuePtr)
{
    Morvane_Vector *vectorPtr = CheckVector(interp, vectorObj);
    if (vectorPtr == nullptr
	    || !morvane::ResolveIndex(index, vectorPtr->length, &index)) {
	return TCL_ERROR;
    }
    MorvaneReplaceElement(vectorPtr, index, valuePtr);
    return TCL_OK;
}

} // extern "C"
