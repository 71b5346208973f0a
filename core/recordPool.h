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

#include <cstddef>

namespace morvane {

/* Pooled sizes are multiples of the grain, up to the largest below. */
constexpr size_t kPoolGrain = 8;
constexpr size_t kPoolLargest = 256;

/* The pool of one thread (recordPool.cc). */
struct RecordPool {
    void *freeBlocks[kPoolLargest / kPoolGrain + 1]; /* By size / grain;
					 * each links to the next. */
    char *next, *end;			/* Not yet used in the newest chunk. */
    void *chunks;			/* All chunks, newest first. */
    size_t live;			/* Blocks handed out, not yet freed. */
    bool ended;				/* The thread has ended: freed as the
					 * last block comes back. */
};

extern __thread RecordPool *threadRecordPool;

/* A block from a fresh chunk; makes the thread's pool on first use. */
void *PoolAllocSlow(size_t size);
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

} // namespace morvane

#endif /* MORVANE_RECORD_POOL_H */
