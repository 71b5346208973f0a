/*
 * recordPool.h --
 *
 *	Small records of a fixed size that the library makes by the million
 *	(structures, map nodes) come from a pool of the thread, as Tcl keeps
 *	its Tcl_Obj storage: blocks of exactly the size asked for, cut from
 *	large chunks, with no header per block. Tcl's allocator adds a 16-byte
 *	header to every block and rounds to a power of two (a request of 56
 *	bytes takes 128), so a record a little larger than a list's element
 *	block would cost twice as much.
 *
 *	The caller frees a block with the size it asked for, in the thread
 *	that made it (values never cross threads). A freed block waits in its
 *	size's free list for the next request of that size. The chunks go
 *	back to the system once the thread has ended and its last block has
 *	been freed, so blocks freed by exit handlers that run after the pool's
 *	own, or by destructors at the very end of the thread, are safe.
 *
 *	Sanitizer builds give each record a malloc of its own (recordAlloc.h),
 *	so that AddressSanitizer and the leak check see every one.
 */

#ifndef MORVANE_RECORD_POOL_H
#define MORVANE_RECORD_POOL_H

#include "core/recordAlloc.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct Morvane_OpaqueObject;

namespace morvane {

/* Pooled sizes are multiples of the grain, up to the largest below. */
constexpr size_t kPoolGrain = 8;
constexpr size_t kPoolLargest = 256;

/*
 * The blocks of one size of records that the pool keeps track of for the
 * cycle collector: chunks of that size alone, so that they can be walked;
 * a free block's first word is its free-list link with the low bit set,
 * where a record's is its (aligned) type pointer.
 */
struct TrackedClass {
    uintptr_t freeBlocks;		/* Tagged link, 0 when none. */
    char *next, *end;			/* Not yet used in the newest chunk. */
    void *chunks;			/* Newest first. */
};

/* The pool of one thread (recordPool.cc). */
struct RecordPool {
    void *freeBlocks[kPoolLargest / kPoolGrain + 1]; /* By size / grain;
					 * each links to the next. */
    char *next, *end;			/* Not yet used in the newest chunk. */
    void *chunks;			/* All chunks, newest first. */
    size_t live;			/* Blocks handed out, not yet freed. */
    bool ended;				/* The thread has ended: freed as the
					 * last block comes back. */
    TrackedClass tracked[kPoolLargest / kPoolGrain + 1];
    struct LargeTracked *large;		/* Tracked records above the largest
					 * size, each with a link header. */
    size_t trackedLive;			/* Tracked records handed out. */
};

extern __thread RecordPool *threadRecordPool;

/* A block from a fresh chunk; makes the thread's pool on first use. */
void *PoolAllocSlow(size_t size);
/*
 * count blocks of one size for records that are read in the order of the
 * array, as a tree built from sorted keys is: the free ones, which lie
 * wherever earlier records were freed, in the order of their addresses,
 * then fresh ones, which follow each other.
 */
void AllocPooledRun(size_t size, size_t count, void **blocks);
/* Gives the chunks of an ended pool back, with the pool. */
void PoolRelease(RecordPool *poolPtr);

inline constexpr size_t
PoolSize(size_t size)
{
    return (size + kPoolGrain - 1) & ~(kPoolGrain - 1);
}

/* A block of at least size bytes, aligned for pointers and 64-bit words. */
inline void *
AllocPooled(size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return AllocRecord(size);
#else
    size = PoolSize(size);
    if (size > kPoolLargest) {
	return AllocRecord(size);
    }
    RecordPool *poolPtr = threadRecordPool;
    if (poolPtr != nullptr) {
	void **headPtr = &poolPtr->freeBlocks[size / kPoolGrain];
	void *blockPtr = *headPtr;
	if (blockPtr != nullptr) {
	    *headPtr = *static_cast<void **>(blockPtr);
	    poolPtr->live++;
	    return blockPtr;
	}
	if (static_cast<size_t>(poolPtr->end - poolPtr->next) >= size) {
	    blockPtr = poolPtr->next;
	    poolPtr->next += size;
	    poolPtr->live++;
	    return blockPtr;
	}
    }
    return PoolAllocSlow(size);
#endif
}

/*
 * Tracked records: blocks for records that begin with a
 * Morvane_OpaqueObject, which the cycle collector finds by walking the
 * pool (ForEachTrackedRecord) instead of keeping them in a set of its
 * own. The record's header must be written before the next collection.
 */
void *TrackedAllocSlow(size_t size);
void TrackedFreeLarge(void *blockPtr);

inline void *
AllocTracked(size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return AllocRecord(size);
#else
    size = PoolSize(size);
    RecordPool *poolPtr = threadRecordPool;
    if (poolPtr != nullptr && size <= kPoolLargest) {
	TrackedClass &k = poolPtr->tracked[size / kPoolGrain];
	void *blockPtr = nullptr;
	if (k.freeBlocks != 0) {
	    blockPtr = reinterpret_cast<void *>(k.freeBlocks & ~uintptr_t(1));
	    k.freeBlocks = *static_cast<uintptr_t *>(blockPtr);
	} else if (static_cast<size_t>(k.end - k.next) >= size) {
	    blockPtr = k.next;
	    k.next += size;
	}
	if (blockPtr != nullptr) {
	    poolPtr->live++;
	    poolPtr->trackedLive++;
	    return blockPtr;
	}
    }
    return TrackedAllocSlow(size);
#endif
}

/* Frees a block of AllocTracked, given the same size. */
inline void
FreeTracked(void *blockPtr, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    (void) size;
    FreeRecord(blockPtr);
#else
    size = PoolSize(size);
    RecordPool *poolPtr = threadRecordPool;
    if (size > kPoolLargest) {
	TrackedFreeLarge(blockPtr);
    } else {
	TrackedClass &k = poolPtr->tracked[size / kPoolGrain];
	*static_cast<uintptr_t *>(blockPtr) = k.freeBlocks;
	k.freeBlocks = reinterpret_cast<uintptr_t>(blockPtr) | 1;
    }
    poolPtr->trackedLive--;
    if (--poolPtr->live == 0 && poolPtr->ended) {
	PoolRelease(poolPtr);
    }
#endif
}

/* Whether tracked records are found through the pool (not in sanitizer
 * builds, where each has a malloc of its own). */
constexpr bool kPoolTracksRecords =
#if defined(__SANITIZE_ADDRESS__)
	false;
#else
	true;
#endif

/*
 * The type whose records are tracked (structures), set once at their
 * package's first load; the collector finds them here, not in its set.
 */
inline std::atomic<const void *> &
PoolTrackedType()
{
    static std::atomic<const void *> typePtr{nullptr};
    return typePtr;
}

/* The thread's tracked records, and a call for each. */
size_t TrackedRecordCount();
template <typename Visit>
void ForEachTrackedRecord(Visit visit);

/* Frees a block of AllocPooled, given the same size. */
inline void
FreePooled(void *blockPtr, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    (void) size;
    FreeRecord(blockPtr);
#else
    size = PoolSize(size);
    if (size > kPoolLargest) {
	FreeRecord(blockPtr);
	return;
    }
    RecordPool *poolPtr = threadRecordPool;
    void **headPtr = &poolPtr->freeBlocks[size / kPoolGrain];
    *static_cast<void **>(blockPtr) = *headPtr;
    *headPtr = blockPtr;
    if (--poolPtr->live == 0 && poolPtr->ended) {
	PoolRelease(poolPtr);
    }
#endif
}

/* A tracked record above the largest pooled size: a header, then it. */
struct LargeTracked {
    LargeTracked *prev, *next;
};

/* The first block of a tracked chunk, and where its used part ends. */
struct TrackedChunk {
    void *nextChunk;
    char *limit;			/* Set when a newer chunk takes over. */
};

template <typename Visit>
void
ForEachTrackedRecord(Visit visit)
{
    RecordPool *poolPtr = threadRecordPool;
    if (!kPoolTracksRecords || poolPtr == nullptr) {
	return;
    }
    for (size_t i = 1; i <= kPoolLargest / kPoolGrain; i++) {
	const TrackedClass &k = poolPtr->tracked[i];
	size_t size = i * kPoolGrain;
	for (void *c = k.chunks; c != nullptr;
		c = static_cast<TrackedChunk *>(c)->nextChunk) {
	    TrackedChunk *chunkPtr = static_cast<TrackedChunk *>(c);
	    char *limit = c == k.chunks ? k.next : chunkPtr->limit;
	    for (char *b = reinterpret_cast<char *>(chunkPtr + 1);
		    b + size <= limit; b += size) {
		if ((*reinterpret_cast<uintptr_t *>(b) & 1) == 0) {
		    visit(reinterpret_cast<Morvane_OpaqueObject *>(b));
		}
	    }
	}
    }
    for (LargeTracked *l = poolPtr->large; l != nullptr; l = l->next) {
	visit(reinterpret_cast<Morvane_OpaqueObject *>(l + 1));
    }
}

} // namespace morvane

#endif /* MORVANE_RECORD_POOL_H */
