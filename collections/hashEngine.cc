/*
 * hashEngine.cc --
 *
 *	The library's chained hash tables. The layout and growth follow Tcl's
 *	own tables; the addition is object keys, compared by their string
 *	value, with the table holding a reference to each key object. Compiled
 *	into the core package; other packages reach it through the core table.
 */

#include "core/coreInt.h"
#include "core/tclCompat.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

/* Bytes of an entry before its key. */
constexpr size_t kEntryHeader = offsetof(Morvane_HashEntry, key);

/* The hash function of string and object keys: h = 9h + c, bytes signed. */
inline unsigned int
HashBytes(const char *bytes, size_t length)
{
    // An empty key keeps h at 0 and lands in bucket 0. For "ab", h is 97 and then 9 * 97 + 98 =
    // 971, which mask 3 turns into bucket 3.
    unsigned int h = 0;
    for (size_t i = 0; i < length; i++) {
	// The signed cast fixes the hash where plain char is unsigned. Bytes from 0x80 up add a
	// negative number, which wraps in unsigned arithmetic.
	h += (h << 3) + static_cast<unsigned int>(
		static_cast<int>(static_cast<signed char>(bytes[i])));
    }
    return h;
}

inline unsigned int
HashString(const char *string)
{
    return HashBytes(string, std::strlen(string));
}

/* The bucket of a word (one-word keys, and the sum of array keys). */
inline int
WordIndex(const Morvane_HashTable *tablePtr, unsigned int word)
{
    // The unsigned multiplication wraps without undefined behaviour. With shift 28 and mask 3 the
    // bucket is bits 28 and 29 of the product: word 16 gives 0x1C64E6D0, so bucket 1. The mask
    // also drops the sign bits that shifting a negative product brings in.
    int product = static_cast<int>(word * 1103515245u);
    return (product >> tablePtr->downShift) & tablePtr->mask;
}

inline unsigned int
SumWords(const int *words, int count)
{
    // The sum ignores order, so {1, 2} and {2, 1} share a bucket; the memcmp in ArrayFind and
    // ArrayCreate tells them apart.
    unsigned int sum = 0;
    for (int i = 0; i < count; i++) {
	sum += static_cast<unsigned int>(words[i]);
    }
    return sum;
}

Morvane_HashEntry *
AllocEntry(size_t keyBytes)
{
    // The key is stored inline from the key field on, so a long string or word array runs past the
    // declared end of the struct. Short keys still get a whole struct.
    size_t size = kEntryHeader + keyBytes;
    if (size < sizeof(Morvane_HashEntry)) {
	size = sizeof(Morvane_HashEntry);
    }
    return reinterpret_cast<Morvane_HashEntry *>(
	    Tcl_Alloc(static_cast<unsigned int>(size)));
}

/*
 * Puts a new entry at the head of its chain, counts it and grows the table
 * when the count reaches the rebuild size.
 */
void RebuildTable(Morvane_HashTable *tablePtr);

// The caller must have filled in the key and computed index under the current mask: the rebuild at
// the end reads the key again to find the new bucket.
Morvane_HashEntry *
LinkEntry(Morvane_HashTable *tablePtr, Morvane_HashEntry *hPtr, int index)
{
    hPtr->tablePtr = tablePtr;
    // Remembered so that Morvane_DeleteHashEntry can reach the chain without hashing the key.
    // RebuildTable has to refresh it, since it points into the bucket array.
    hPtr->bucketPtr = &tablePtr->buckets[index];
    hPtr->nextPtr = *hPtr->bucketPtr;
    hPtr->clientData = nullptr;
    *hPtr->bucketPtr = hPtr;
    tablePtr->numEntries++;
    // Checked after linking, so the new entry moves with the rest. A rebuild changes links and
    // bucket pointers but not the entry's address, so hPtr is still right to return.
    if (tablePtr->numEntries >= tablePtr->rebuildSize) {
	RebuildTable(tablePtr);
    }
    return hPtr;
}

/* --- String keys ----------------------------------------------------- */

Morvane_HashEntry *
StringFind(Morvane_HashTable *tablePtr, const char *key)
{
    // A negative hash is harmless here: the AND with the non-negative mask yields an index from 0
    // to mask.
    int index = static_cast<int>(HashString(key)) & tablePtr->mask;
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (std::strcmp(key, hPtr->key.string) == 0) {
	    return hPtr;
	}
    }
    return nullptr;
}

// Returns the existing entry with *newPtr 0, its value untouched, or a new one with *newPtr 1 and
// a null value that the caller is to set.
Morvane_HashEntry *
StringCreate(Morvane_HashTable *tablePtr, const char *key, int *newPtr)
{
    int index = static_cast<int>(HashString(key)) & tablePtr->mask;
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (std::strcmp(key, hPtr->key.string) == 0) {
	    *newPtr = 0;
	    return hPtr;
	}
    }
    *newPtr = 1;
    // The count includes the terminating NUL, which later strcmp and strlen calls on the stored
    // copy rely on. The table keeps its own copy of the key.
    size_t length = std::strlen(key) + 1;
    Morvane_HashEntry *hPtr = AllocEntry(length);
    std::memcpy(hPtr->key.string, key, length);
    return LinkEntry(tablePtr, hPtr, index);
}

/* --- One-word keys --------------------------------------------------- */

Morvane_HashEntry *
OneWordFind(Morvane_HashTable *tablePtr, const char *key)
{
    // Only the low 32 bits of the pointer are hashed. The comparison below uses the whole pointer,
    // so keys that differ only in the high half share a bucket yet stay distinct.
    int index = WordIndex(tablePtr,
	    static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key)));
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (hPtr->key.oneWordValue == key) {
	    return hPtr;
	}
    }
    return nullptr;
}

Morvane_HashEntry *
OneWordCreate(Morvane_HashTable *tablePtr, const char *key, int *newPtr)
{
    int index = WordIndex(tablePtr,
	    static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key)));
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (hPtr->key.oneWordValue == key) {
	    *newPtr = 0;
	    return hPtr;
	}
    }
    *newPtr = 1;
    Morvane_HashEntry *hPtr = AllocEntry(sizeof(char *));
    // The pointer value itself is the key; what it may point at is neither read nor copied.
    hPtr->key.oneWordValue = const_cast<char *>(key);
    return LinkEntry(tablePtr, hPtr, index);
}

/* --- Object keys ----------------------------------------------------- */

/*
 * An entry of an object key keeps the key's hash after the key, where the
 * entry's block has room (the allocator's size class is the same): a
 * chain is walked without reading the other keys, and a table grows
 * without hashing its keys again.
 */
constexpr size_t kObjKeyBytes = sizeof(Tcl_Obj *) + sizeof(unsigned int);

inline unsigned int &
ObjKeyHash(Morvane_HashEntry *hPtr)
{
    return *reinterpret_cast<unsigned int *>(
	    reinterpret_cast<char *>(hPtr) + kEntryHeader + sizeof(Tcl_Obj *));
}

inline unsigned int
ObjKeyHash(const Morvane_HashEntry *hPtr)
{
    return ObjKeyHash(const_cast<Morvane_HashEntry *>(hPtr));
}

/* The string of a value, read in place when it has one. */
inline const char *
StringOf(Tcl_Obj *objPtr, Tcl_Size *lengthPtr)
{
    if (objPtr->bytes) {
	*lengthPtr = objPtr->length;
	return objPtr->bytes;
    }
    return Tcl_GetStringFromObj(objPtr, lengthPtr);
}

inline bool
SameObjKey(Tcl_Obj *keyPtr, const char *bytes, Tcl_Size length,
	unsigned int hash, const Morvane_HashEntry *hPtr)
{
    Tcl_Obj *otherPtr = hPtr->key.objPtr;
    if (keyPtr == otherPtr) {
	return true;
    }
    if (hash != ObjKeyHash(hPtr)) {
	return false;
    }
    Tcl_Size otherLength;
    const char *otherBytes = StringOf(otherPtr, &otherLength);
    return length == otherLength
	    && std::memcmp(bytes, otherBytes, static_cast<size_t>(length)) == 0;
}

/* The entry of the key in its chain, or NULL; *hashPtr its hash. */
inline Morvane_HashEntry *
ObjLookUp(Morvane_HashTable *tablePtr, Tcl_Obj *keyPtr, unsigned int *hashPtr)
{
    Tcl_Size length;
    const char *bytes = StringOf(keyPtr, &length);
    unsigned int hash = HashBytes(bytes, static_cast<size_t>(length));
    *hashPtr = hash;
    for (Morvane_HashEntry *hPtr =
	    tablePtr->buckets[static_cast<int>(hash) & tablePtr->mask]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (SameObjKey(keyPtr, bytes, length, hash, hPtr)) {
	    return hPtr;
	}
    }
    return nullptr;
}

Morvane_HashEntry *
ObjFind(Morvane_HashTable *tablePtr, const char *key)
{
    unsigned int hash;
    return ObjLookUp(tablePtr,
	    reinterpret_cast<Tcl_Obj *>(const_cast<char *>(key)), &hash);
}

Morvane_HashEntry *
ObjCreate(Morvane_HashTable *tablePtr, const char *key, int *newPtr)
{
    Tcl_Obj *keyPtr = reinterpret_cast<Tcl_Obj *>(const_cast<char *>(key));
    unsigned int hash;
    if (Morvane_HashEntry *hPtr = ObjLookUp(tablePtr, keyPtr, &hash)) {
	*newPtr = 0;
	return hPtr;
    }
    *newPtr = 1;
    Morvane_HashEntry *hPtr = AllocEntry(kObjKeyBytes);
    hPtr->key.objPtr = keyPtr;
    ObjKeyHash(hPtr) = hash;
    Tcl_IncrRefCount(keyPtr);
    return LinkEntry(tablePtr, hPtr, static_cast<int>(hash) & tablePtr->mask);
}

/* --- Array keys (keyType words) --------------------------------------- */

Morvane_HashEntry *
ArrayFind(Morvane_HashTable *tablePtr, const char *key)
{
    const int *words = reinterpret_cast<const int *>(key);
    // For array keys, keyType is itself the number of ints in a key, so every key of one table has
    // the same length.
    int count = tablePtr->keyType;
    int index = WordIndex(tablePtr, SumWords(words, count));
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (std::memcmp(hPtr->key.words, words,
		static_cast<size_t>(count) * sizeof(int)) == 0) {
	    return hPtr;
	}
    }
    return nullptr;
}

Morvane_HashEntry *
ArrayCreate(Morvane_HashTable *tablePtr, const char *key, int *newPtr)
{
    const int *words = reinterpret_cast<const int *>(key);
    int count = tablePtr->keyType;
    size_t bytes = static_cast<size_t>(count) * sizeof(int);
    int index = WordIndex(tablePtr, SumWords(words, count));
    for (Morvane_HashEntry *hPtr = tablePtr->buckets[index]; hPtr;
	    hPtr = hPtr->nextPtr) {
	if (std::memcmp(hPtr->key.words, words, bytes) == 0) {
	    *newPtr = 0;
	    return hPtr;
	}
    }
    *newPtr = 1;
    Morvane_HashEntry *hPtr = AllocEntry(bytes);
    std::memcpy(hPtr->key.words, words, bytes);
    return LinkEntry(tablePtr, hPtr, index);
}

/* --- Deleted tables ---------------------------------------------------- */

Morvane_HashEntry *
BogusFind(Morvane_HashTable *, const char *)
{
    MorvanePanic("called Morvane_FindHashEntry on deleted table");
    return nullptr;
}

Morvane_HashEntry *
BogusCreate(Morvane_HashTable *, const char *, int *)
{
    MorvanePanic("called Morvane_CreateHashEntry on deleted table");
    return nullptr;
}

/* The bucket of an entry that is already in a table, under its new mask. */
int
EntryIndex(const Morvane_HashTable *tablePtr, const Morvane_HashEntry *hPtr)
{
    switch (tablePtr->keyType) {
    case MORVANE_STRING_KEYS:
	return static_cast<int>(HashString(hPtr->key.string)) & tablePtr->mask;
    case MORVANE_ONE_WORD_KEYS:
	return WordIndex(tablePtr, static_cast<unsigned int>(
		reinterpret_cast<uintptr_t>(hPtr->key.oneWordValue)));
    case MORVANE_OBJ_KEYS:
	return static_cast<int>(ObjKeyHash(hPtr)) & tablePtr->mask;
    default:
	return WordIndex(tablePtr,
		SumWords(hPtr->key.words, tablePtr->keyType));
    }
}

/*
 * Quadruples the buckets and re-links every entry. Without memory for the
 * new buckets the table stays as it is (its chains only grow longer) and
 * the next insertion tries again: a script chooses how many entries there
 * are, so that is no reason to end the process.
 */
void
RebuildTable(Morvane_HashTable *tablePtr)
{
    int oldSize = tablePtr->numBuckets;
    Morvane_HashEntry **oldBuckets = tablePtr->buckets;

    size_t bytes = morvane::ArrayBytes(static_cast<uint64_t>(oldSize) * 4,
	    sizeof(Morvane_HashEntry *));
    Morvane_HashEntry **buckets = reinterpret_cast<Morvane_HashEntry **>(
	    oldSize > INT_MAX / 4 ? nullptr : morvane::AttemptBytes(bytes));
    if (buckets == nullptr) {
	return;
    }
    tablePtr->numBuckets *= 4;
    tablePtr->buckets = buckets;
    std::memset(tablePtr->buckets, 0, bytes);
    tablePtr->rebuildSize *= 4;
    tablePtr->downShift -= 2;
    tablePtr->mask = (tablePtr->mask << 2) + 3;

    for (int i = 0; i < oldSize; i++) {
	while (Morvane_HashEntry *hPtr = oldBuckets[i]) {
	    oldBuckets[i] = hPtr->nextPtr;
	    int index = EntryIndex(tablePtr, hPtr);
	    hPtr->bucketPtr = &tablePtr->buckets[index];
	    hPtr->nextPtr = *hPtr->bucketPtr;
	    *hPtr->bucketPtr = hPtr;
	}
    }
    if (oldBuckets != tablePtr->staticBuckets) {
	Tcl_Free(reinterpret_cast<char *>(oldBuckets));
    }
}

} // namespace

extern "C" {

// Entries are positional: each function must stay in the slot its number gives.
const Morvane_HashAPIStubs morvaneHashAPIStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_DeleteHashEntry,	/* 0 */
    Morvane_DeleteHashTable,	/* 1 */
    Morvane_FirstHashEntry,	/* 2 */
    Morvane_InitHashTable,	/* 3 */
    Morvane_NextHashEntry,	/* 4 */
};

void
Morvane_InitHashTable(Morvane_HashTable *tablePtr, int keyType)
{
    // A small table needs no allocated bucket array. Because buckets points into the struct
    // itself, a table must not be copied or moved bytewise after this.
    tablePtr->buckets = tablePtr->staticBuckets;
    for (int i = 0; i < MORVANE_SMALL_HASH_TABLE; i++) {
	tablePtr->staticBuckets[i] = nullptr;
    }
    tablePtr->numBuckets = MORVANE_SMALL_HASH_TABLE;
    tablePtr->numEntries = 0;
    // Growth starts at an average of three entries per bucket; RebuildTable multiplies both
    // figures by 4, which keeps that ratio.
    tablePtr->rebuildSize = 3 * MORVANE_SMALL_HASH_TABLE;
    tablePtr->downShift = 28;
    tablePtr->mask = 3;
    tablePtr->keyType = keyType;
    switch (keyType) {
    case MORVANE_STRING_KEYS:
	tablePtr->findProc = StringFind;
	tablePtr->createProc = StringCreate;
	break;
    case MORVANE_ONE_WORD_KEYS:
	tablePtr->findProc = OneWordFind;
	tablePtr->createProc = OneWordCreate;
	break;
    case MORVANE_OBJ_KEYS:
	tablePtr->findProc = ObjFind;
	tablePtr->createProc = ObjCreate;
	break;
    default:
	// Values above MORVANE_OBJ_KEYS are taken as the number of ints in an array key; those below
	// it that match no case are rejected.
	if (keyType < MORVANE_OBJ_KEYS) {
	    MorvanePanic("Morvane_InitHashTable: unsupported key type %d",
		    keyType);
	}
	tablePtr->findProc = ArrayFind;
	tablePtr->createProc = ArrayCreate;
	break;
    }
}

// Releases the entry and the table's reference to an object key, but not the value: a caller that
// owns it must fetch it first, as Morvane_HashObjUnset does. The bucket array does not shrink.
void
Morvane_DeleteHashEntry(Morvane_HashEntry *entryPtr)
{
    Morvane_HashTable *tablePtr = entryPtr->tablePtr;
    Morvane_HashEntry **linkPtr = entryPtr->bucketPtr;

    // linkPtr is the address of the link that leads to the entry, so the head and a later entry
    // are unlinked alike. Reaching a null link means the entry is not in its chain.
    while (*linkPtr != entryPtr) {
	if (*linkPtr == nullptr) {
	    MorvanePanic("malformed bucket chain in Morvane_DeleteHashEntry");
	}
	linkPtr = &(*linkPtr)->nextPtr;
    }
    *linkPtr = entryPtr->nextPtr;
    if (tablePtr->keyType == MORVANE_OBJ_KEYS) {
	Tcl_DecrRefCount(entryPtr->key.objPtr);
    }
    tablePtr->numEntries--;
    Tcl_Free(reinterpret_cast<char *>(entryPtr));
}

// Values are not released, so their owner must drop them beforehand, as MorvaneHashRelease does.
// The table struct itself is left to the caller.
void
Morvane_DeleteHashTable(Morvane_HashTable *tablePtr)
{
    for (int i = 0; i < tablePtr->numBuckets; i++) {
	Morvane_HashEntry *hPtr = tablePtr->buckets[i];
	while (hPtr) {
	    // Read before the entry is freed, since its memory cannot be used afterwards.
	    Morvane_HashEntry *nextPtr = hPtr->nextPtr;
	    if (tablePtr->keyType == MORVANE_OBJ_KEYS) {
		Tcl_DecrRefCount(hPtr->key.objPtr);
	    }
	    Tcl_Free(reinterpret_cast<char *>(hPtr));
	    hPtr = nextPtr;
	}
    }
    if (tablePtr->buckets != tablePtr->staticBuckets) {
	Tcl_Free(reinterpret_cast<char *>(tablePtr->buckets));
    }
    // From here on a lookup or insertion through these pointers panics, until
    // Morvane_InitHashTable sets the table up again.
    tablePtr->findProc = BogusFind;
    tablePtr->createProc = BogusCreate;
}

Morvane_HashEntry *
Morvane_FirstHashEntry(Morvane_HashTable *tablePtr,
	Morvane_HashSearch *searchPtr)
{
    searchPtr->tablePtr = tablePtr;
    searchPtr->nextIndex = 0;
    searchPtr->nextEntryPtr = nullptr;
    return Morvane_NextHashEntry(searchPtr);
}

// The successor is saved before an entry is returned, so the caller may delete that entry during
// the walk. Deleting another one may free the saved successor, and an insertion may rebuild the
// buckets under the search.
Morvane_HashEntry *
Morvane_NextHashEntry(Morvane_HashSearch *searchPtr)
{
    // Skips empty buckets; nextIndex is the next bucket to open. At the end both fields stay as
    // they are, so further calls on an unchanged table return NULL again.
    while (searchPtr->nextEntryPtr == nullptr) {
	if (searchPtr->nextIndex >= searchPtr->tablePtr->numBuckets) {
	    return nullptr;
	}
	searchPtr->nextEntryPtr =
		searchPtr->tablePtr->buckets[searchPtr->nextIndex];
	searchPtr->nextIndex++;
    }
    Morvane_HashEntry *hPtr = searchPtr->nextEntryPtr;
    searchPtr->nextEntryPtr = hPtr->nextPtr;
    return hPtr;
}

/*
 * Morvane_HashStats --
 *
 *	Returns a text on the table's chain lengths, allocated with Tcl_Alloc
 *	(the caller frees it). An empty table reports an average of 0.0.
 */
char *
Morvane_HashStats(Morvane_HashTable *tablePtr)
{
    constexpr int kNumCounters = 10;
    int count[kNumCounters] = {0};
    int overflow = 0;
    double average = 0.0;

    for (int i = 0; i < tablePtr->numBuckets; i++) {
	int j = 0;
	for (Morvane_HashEntry *hPtr = tablePtr->buckets[i]; hPtr;
		hPtr = hPtr->nextPtr) {
	    j++;
	}
	// Chains of 0 to 9 entries have a counter each; 10 or more go to overflow.
	if (j < kNumCounters) {
	    count[j]++;
	} else {
	    overflow++;
	}
	if (tablePtr->numEntries > 0) {
	    double tmp = j;
	    // Finding an entry in a chain of j takes (j + 1) / 2 steps on average, weighted by the
	    // chain's share of all entries. Chains of 3 and 1 give 4 * 0.75 / 2 + 2 * 0.25 / 2 = 1.75.
	    average += (tmp + 1.0) * (tmp / tablePtr->numEntries) / 2.0;
	}
    }

    // Must hold the whole text even with the widest numbers: snprintf returns the length it wanted
    // to write, so after a cut line used would pass kSize and kSize - used would wrap. Recheck the
    // size when adding lines or counters.
    constexpr size_t kSize = 900;
    char *result = morvane::AllocBytes(kSize);
    size_t used = static_cast<size_t>(std::snprintf(result, kSize,
	    "%d entries in table, %d buckets\n", tablePtr->numEntries,
	    tablePtr->numBuckets));
    for (int i = 0; i < kNumCounters; i++) {
	used += static_cast<size_t>(std::snprintf(result + used, kSize - used,
		"number of buckets with %d entries: %d\n", i, count[i]));
    }
    used += static_cast<size_t>(std::snprintf(result + used, kSize - used,
	    "number of buckets with %d or more entries: %d\n", kNumCounters,
	    overflow));
    std::snprintf(result + used, kSize - used,
	    "average search distance for entry: %.1f", average);
    return result;
}

/*
 * Morvanehashapi_Init --
 *
 *	Called by the core's initialisation; binds to Tcl and does nothing
 *	else (the engine's table is reached through the core table).
 */
int
Morvanehashapi_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

} // extern "C"
