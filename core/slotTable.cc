/*
 * slotTable.cc --
 *
 *	Slot tables hand out small numbered slots, each with a record that
 *	begins with Morvane_TableSlotInfo and may be found by a key. A slot is
 *	named by its index and generation, so a reference to a deleted slot
 *	whose index was reused is recognised as stale. Slot arrays hold one
 *	value per slot index for one owner.
 */

#include "coreInt.h"
#include "core/once.h"

#include <cstring>

namespace {

/* Zeroes the part of a record that belongs to the table's user. */
inline void
ClearUserPart(Morvane_SlotTable *tablePtr, Morvane_TableSlotInfo *infoPtr)
{
    // The header is left alone because its generation and index must outlive a deletion; a record
    // that is nothing but the header has no user part to zero.
    size_t header = sizeof(Morvane_TableSlotInfo);
    if (static_cast<size_t>(tablePtr->entrySize) > header) {
	std::memset(reinterpret_cast<char *>(infoPtr) + header, 0,
		static_cast<size_t>(tablePtr->entrySize) - header);
    }
}

/*
 * Arrays that a shared table has outgrown: a reader may still be in one,
 * so they are kept until the process ends, listed here (small, and only
 * the few growths of the process-wide tables).
 */
struct RetiredArray {
    // The outgrown pointer array itself; the records it points at stay in use through the array
    // that replaced it.
    ClientData *entries;
    RetiredArray *nextPtr;
};
RetiredArray *retiredArrays = nullptr;

/*
 * Grows an array that other threads read without a lock (the caller holds
 * morvaneTablesMutex): the new entries are filled, then published, then
 * the count; the old entries are retired, not freed.
 */
} // namespace

// The count must not be smaller than the current one. A reader that still sees the old count stays
// in range of either array, which is why the count is stored last.
void
MorvaneGrowSharedArray(Morvane_SlotArray *arrayPtr, int count)
{
    ClientData *entries = reinterpret_cast<ClientData *>(Tcl_Alloc(
	    static_cast<unsigned int>(count * sizeof(ClientData))));
    int kept = arrayPtr->count;
    for (int i = 0; i < count; i++) {
	entries[i] = i < kept ? arrayPtr->entries[i] : nullptr;
    }
    ClientData *oldPtr = arrayPtr->entries;
    morvane::StoreShared(&arrayPtr->entries, entries);
    morvane::StoreShared(&arrayPtr->count, count);
    // The first growth starts from no array, so there is nothing to retire.
    if (oldPtr) {
	RetiredArray *retiredPtr = reinterpret_cast<RetiredArray *>(
		Tcl_Alloc(sizeof(RetiredArray)));
	retiredPtr->entries = oldPtr;
	retiredPtr->nextPtr = retiredArrays;
	retiredArrays = retiredPtr;
    }
}

namespace {

inline void
GrowArray(Morvane_SlotArray *arrayPtr, int count, bool shared)
{
    if (shared) {
	MorvaneGrowSharedArray(arrayPtr, count);
    } else {
	Morvane_SlotArrayResize(arrayPtr, count);
    }
}

// Returns the existing record when the key is already known; otherwise takes a deleted slot if
// there is one, else the next unused index. Growing moves only the array of pointers, so record
// addresses handed out earlier stay valid.
Morvane_TableSlotInfo *
CreateSlot(Morvane_SlotTable *tablePtr, const void *key, int *newPtr,
	bool shared)
{
    Morvane_HashEntry *hPtr = nullptr;

    // A null key makes a slot that no key lookup can find; its hPtr stays null.
    if (key) {
	int isNew;
	hPtr = Morvane_CreateHashEntry(&tablePtr->keyIndex, key, &isNew);
	if (!isNew) {
	    if (newPtr) {
		*newPtr = 0;
	    }
	    return static_cast<Morvane_TableSlotInfo *>(hPtr->clientData);
	}
    }
    if (newPtr) {
	*newPtr = 1;
    }

    int index;
    Morvane_TableSlotInfo *infoPtr = nullptr;
    // Deleted slots form a list threaded through their own index fields. After deleting slots 2
    // and then 5 from a table with no free slots, freeIndex is 5, record 5 holds 2 and record 2
    // holds -1; the next creation takes 5, moves freeIndex to 2 and writes 5 back into the record.
    if (tablePtr->freeIndex >= 0) {
	index = tablePtr->freeIndex;
	infoPtr = static_cast<Morvane_TableSlotInfo *>(
		tablePtr->records.entries[index]);
	tablePtr->freeIndex = infoPtr->index;
	morvane::StoreShared(&infoPtr->index, index);
    } else {
	// The count is one past the highest index handed out and does not fall on deletion, so it
	// names the next fresh index.
	index = tablePtr->count;
	if (index < tablePtr->records.count) {
	    infoPtr = static_cast<Morvane_TableSlotInfo *>(
		    tablePtr->records.entries[index]);
	} else {
	    // Growth leaves spare entries: index 0 gives 8 entries, index 8 gives 16.
	    GrowArray(&tablePtr->records, index + 8, shared);
	}
    }

    // A fresh record is filled completely before its pointer goes into the array, so whoever finds
    // it there sees a valid header.
    if (infoPtr == nullptr) {
	infoPtr = reinterpret_cast<Morvane_TableSlotInfo *>(
		Tcl_Alloc(static_cast<unsigned int>(tablePtr->entrySize)));
	infoPtr->generation = 1;
	infoPtr->index = index;
	ClearUserPart(tablePtr, infoPtr);
	infoPtr->hPtr = hPtr;
	morvane::StoreShared(&tablePtr->records.entries[index],
		static_cast<ClientData>(infoPtr));
    } else {
	// A reused record needs only its key link: deletion already advanced its generation and zeroed
	// its user part.
	morvane::StoreShared(&infoPtr->hPtr, hPtr);
    }
    if (hPtr) {
	hPtr->clientData = infoPtr;
    }
    // Only a fresh index raises the count, and only once its record is in place.
    if (index == tablePtr->count) {
	morvane::StoreShared(&tablePtr->count, index + 1);
    }
    return infoPtr;
}

void
DeleteSlot(Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr)
{
    Morvane_TableSlotInfo *infoPtr = MorvaneLiveSlot(tablePtr, refPtr);
    if (infoPtr == nullptr) {
	return;
    }
    // Dropping the key entry lets the same key create a new slot later.
    if (infoPtr->hPtr) {
	Morvane_DeleteHashEntry(infoPtr->hPtr);
	morvane::StoreShared(&infoPtr->hPtr,
		static_cast<Morvane_HashEntry *>(nullptr));
    }
    // With a limit of 4 the generations run 1, 2, 3, 1; 0 is not given to a slot.
    int generation = infoPtr->generation + 1;
    if (generation >= tablePtr->generationLimit) {
	generation = 1;
    }
    morvane::StoreShared(&infoPtr->generation, generation);
    // The index is saved first, since the next store overwrites it with the free-list link.
    int index = infoPtr->index;
    morvane::StoreShared(&infoPtr->index, tablePtr->freeIndex);
    tablePtr->freeIndex = index;
    ClearUserPart(tablePtr, infoPtr);
}

void
SlotArraySet(Morvane_SlotTable *tablePtr, Morvane_SlotArray *arrayPtr,
	Morvane_SlotRef *refPtr, ClientData value, bool shared)
{
    // A value for a slot that is no longer live is silently dropped, and the array does not grow
    // for it.
    if (MorvaneLiveSlot(tablePtr, refPtr) == nullptr) {
	return;
    }
    if (refPtr->index >= arrayPtr->count) {
	GrowArray(arrayPtr, refPtr->index + 8, shared);
    }
    morvane::StoreShared(&arrayPtr->entries[refPtr->index], value);
}

} // namespace

extern "C" {

// Null is the state Tcl expects of an unused mutex; the first lock creates it.
Tcl_Mutex morvaneTablesMutex = nullptr;

Morvane_TableSlotInfo *
MorvaneCreateSharedSlot(Morvane_SlotTable *tablePtr, const void *key,
	int *newPtr)
{
    return CreateSlot(tablePtr, key, newPtr, true);
}

void
MorvaneSharedSlotArraySet(Morvane_SlotTable *tablePtr,
	Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr, ClientData value)
{
    SlotArraySet(tablePtr, arrayPtr, refPtr, value, true);
}

// Needs no shared variant of the work, as deletion neither grows an array nor frees a record.
void
MorvaneDeleteSharedSlot(Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr)
{
    DeleteSlot(tablePtr, refPtr);
}

void
Morvane_InitSlotArray(Morvane_SlotArray *arrayPtr)
{
    arrayPtr->count = 0;
    arrayPtr->entries = nullptr;
}

// Frees the array but not what its values point at, and leaves it empty and ready for use.
void
Morvane_FreeSlotArray(Morvane_SlotArray *arrayPtr)
{
    if (arrayPtr->entries) {
	Tcl_Free(reinterpret_cast<char *>(arrayPtr->entries));
    }
    arrayPtr->count = 0;
    arrayPtr->entries = nullptr;
}

// The old array is freed at once, so no other thread may be reading it. Shrinking drops the values
// past the new count without freeing them.
void
Morvane_SlotArrayResize(Morvane_SlotArray *arrayPtr, int count)
{
    size_t bytes = static_cast<size_t>(count) * sizeof(ClientData);
    ClientData *entries = reinterpret_cast<ClientData *>(
	    Tcl_Alloc(static_cast<unsigned int>(bytes ? bytes : 1)));
    int kept = arrayPtr->count < count ? arrayPtr->count : count;
    if (kept > 0) {
	std::memcpy(entries, arrayPtr->entries,
		static_cast<size_t>(kept) * sizeof(ClientData));
    }
    for (int i = kept; i < count; i++) {
	entries[i] = nullptr;
    }
    if (arrayPtr->entries) {
	Tcl_Free(reinterpret_cast<char *>(arrayPtr->entries));
    }
    arrayPtr->entries = entries;
    arrayPtr->count = count;
}

void
Morvane_InitSlotTable(Morvane_SlotTable *tablePtr, int entrySize,
	int generationLimit, int keyType)
{
    if (entrySize < static_cast<int>(sizeof(Morvane_TableSlotInfo))) {
	MorvanePanic("table slot info structure must contain "
		"Morvane_TableSlotInfo");
    }
    Morvane_InitHashTable(&tablePtr->keyIndex, keyType);
    tablePtr->entrySize = entrySize;
    tablePtr->generationLimit = generationLimit;
    tablePtr->count = 0;
    // 0 is a valid index, so -1 marks the empty free list.
    tablePtr->freeIndex = -1;
    Morvane_InitSlotArray(&tablePtr->records);
}

/* Releases the records, the key index and the record array. */
void
Morvane_DeleteSlotTable(Morvane_SlotTable *tablePtr)
{
    // Walks the whole array, so the records of deleted slots are freed too; spare entries are
    // null. Anything the user part points at is the caller's to release beforehand.
    for (int i = 0; i < tablePtr->records.count; i++) {
	if (tablePtr->records.entries[i]) {
	    Tcl_Free(static_cast<char *>(tablePtr->records.entries[i]));
	}
    }
    Morvane_FreeSlotArray(&tablePtr->records);
    Morvane_DeleteHashTable(&tablePtr->keyIndex);
    tablePtr->count = 0;
    tablePtr->freeIndex = -1;
}

Morvane_TableSlotInfo *
Morvane_CreateSlot(Morvane_SlotTable *tablePtr, const void *key, int *newPtr)
{
    return CreateSlot(tablePtr, key, newPtr, false);
}

Morvane_TableSlotInfo *
Morvane_GetSlot(Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr)
{
    return MorvaneLiveSlot(tablePtr, refPtr);
}

void
Morvane_DeleteSlot(Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr)
{
    DeleteSlot(tablePtr, refPtr);
}

Morvane_TableSlotInfo *
Morvane_FindSlot(Morvane_SlotTable *tablePtr, const void *key)
{
    Morvane_HashEntry *hPtr = Morvane_FindHashEntry(&tablePtr->keyIndex, key);
    return hPtr ? static_cast<Morvane_TableSlotInfo *>(hPtr->clientData)
	    : nullptr;
}

void *
Morvane_GetSlotKey(Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr)
{
    Morvane_TableSlotInfo *infoPtr = Morvane_GetSlot(tablePtr, refPtr);
    Morvane_HashEntry *hPtr =
	    infoPtr ? morvane::LoadShared(&infoPtr->hPtr) : nullptr;
    // Null covers both a reference with no live slot and a live slot made without a key.
    if (hPtr == nullptr) {
	return nullptr;
    }
    return Morvane_GetHashKey(&tablePtr->keyIndex, hPtr);
}

ClientData
Morvane_SlotArrayGet(Morvane_SlotTable *tablePtr, Morvane_SlotArray *arrayPtr,
	Morvane_SlotRef *refPtr)
{
    return MorvaneSlotArrayEntry(tablePtr, arrayPtr, refPtr);
}

void
Morvane_SlotArraySet(Morvane_SlotTable *tablePtr, Morvane_SlotArray *arrayPtr,
	Morvane_SlotRef *refPtr, ClientData value)
{
    SlotArraySet(tablePtr, arrayPtr, refPtr, value, false);
}

} // extern "C"
