/*
 * recordPool.cc --
 *
 *	The thread's pool of small records (recordPool.h): its chunks, its
 *	making on first use and its end with the thread.
 */

#include "core/recordPool.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

namespace morvane {

__thread RecordPool *threadRecordPool = nullptr;

namespace {

/* Set once the thread's pool has ended: a pool made after that (by an
 * exit handler that runs later) is released as soon as it is empty. */
__thread bool threadPoolEnded = false;

/* The size of a chunk as malloc sees it; the first word links the chunks
 * (of the shared sizes, or of one tracked size). */
constexpr size_t kChunkSize = 32 * 1024 - 16;
constexpr size_t kChunkHeader = 16;

/*
 * The thread ends (a thread exit handler): the pool goes now if no block
 * is out, else with the last block freed. Later frees still find it.
 */
void
EndThreadPool(ClientData clientData)
{
    RecordPool *poolPtr = static_cast<RecordPool *>(clientData);
    threadPoolEnded = true;
    poolPtr->ended = true;
    if (poolPtr->live == 0) {
	PoolRelease(poolPtr);
    }
}

RecordPool *
NewThreadPool()
{
    RecordPool *poolPtr = static_cast<RecordPool *>(
	    std::calloc(1, sizeof(RecordPool)));
    if (poolPtr == nullptr) {
	MorvanePanic("unable to alloc %lu bytes",
		static_cast<unsigned long>(sizeof(RecordPool)));
    }
    if (threadPoolEnded) {
	poolPtr->ended = true;
    } else {
	Tcl_CreateThreadExitHandler(EndThreadPool, poolPtr);
    }
    threadRecordPool = poolPtr;
    return poolPtr;
}

RecordPool *
ThreadPool()
{
    return threadRecordPool ? threadRecordPool : NewThreadPool();
}

void
FreeChunks(void *chunkPtr)
{
    while (chunkPtr != nullptr) {
	void *nextPtr = *static_cast<void **>(chunkPtr);
	std::free(chunkPtr);
	chunkPtr = nextPtr;
    }
}

void *
MallocOrPanic(size_t size)
{
    void *blockPtr = std::malloc(size);
    if (blockPtr == nullptr) {
	MorvanePanic("unable to alloc %lu bytes",
		static_cast<unsigned long>(size));
    }
    return blockPtr;
}

} // namespace

void *
PoolAllocSlow(size_t size)
{
    RecordPool *poolPtr = threadRecordPool;
    if (poolPtr == nullptr) {
	poolPtr = NewThreadPool();
    } else {
	/* What is left of the chunk serves a later request of its size. */
	size_t rest = static_cast<size_t>(poolPtr->end - poolPtr->next);
	if (rest >= kPoolGrain) {
	    void **headPtr = &poolPtr->freeBlocks[rest / kPoolGrain];
	    *reinterpret_cast<void **>(poolPtr->next) = *headPtr;
	    *headPtr = poolPtr->next;
	}
    }
    char *chunkPtr = static_cast<char *>(MallocOrPanic(kChunkSize));
    *reinterpret_cast<void **>(chunkPtr) = poolPtr->chunks;
    poolPtr->chunks = chunkPtr;
    poolPtr->next = chunkPtr + kChunkHeader + size;
    poolPtr->end = chunkPtr + kChunkSize;
    poolPtr->live++;
    return chunkPtr + kChunkHeader;
}

void *
TrackedAllocSlow(size_t size)
{
    RecordPool *poolPtr = ThreadPool();
    poolPtr->live++;
    poolPtr->trackedLive++;
    if (size > kPoolLargest) {
	LargeTracked *l = static_cast<LargeTracked *>(
		MallocOrPanic(sizeof(LargeTracked) + size));
	l->prev = nullptr;
	l->next = poolPtr->large;
	if (l->next) {
	    l->next->prev = l;
	}
	poolPtr->large = l;
	return l + 1;
    }
    /* A chunk of this size alone; the one before keeps where it ends. */
    TrackedClass &k = poolPtr->tracked[size / kPoolGrain];
    TrackedChunk *chunkPtr = static_cast<TrackedChunk *>(
	    MallocOrPanic(kChunkSize));
    if (k.chunks != nullptr) {
	static_cast<TrackedChunk *>(k.chunks)->limit = k.next;
    }
    chunkPtr->nextChunk = k.chunks;
    chunkPtr->limit = nullptr;
    k.chunks = chunkPtr;
    char *blockPtr = reinterpret_cast<char *>(chunkPtr + 1);
    k.next = blockPtr + size;
    k.end = reinterpret_cast<char *>(chunkPtr) + kChunkSize;
    return blockPtr;
}

void
TrackedFreeLarge(void *blockPtr)
{
    LargeTracked *l = static_cast<LargeTracked *>(blockPtr) - 1;
    if (l->prev) {
	l->prev->next = l->next;
    } else {
	threadRecordPool->large = l->next;
    }
    if (l->next) {
	l->next->prev = l->prev;
    }
    std::free(l);
}

size_t
TrackedRecordCount()
{
    return threadRecordPool ? threadRecordPool->trackedLive : 0;
}

void
PoolRelease(RecordPool *poolPtr)
{
    FreeChunks(poolPtr->chunks);
    for (TrackedClass &k : poolPtr->tracked) {
	FreeChunks(k.chunks);
    }
    if (threadRecordPool == poolPtr) {
	threadRecordPool = nullptr;
    }
    std::free(poolPtr);
}

void
AllocPooledRun(size_t size, size_t count, void **blocks)
{
    size_t taken = 0;
#if !defined(__SANITIZE_ADDRESS__)
    size = PoolSize(size);
    RecordPool *poolPtr = threadRecordPool;
    if (size <= kPoolLargest && poolPtr != nullptr) {
	void **headPtr = &poolPtr->freeBlocks[size / kPoolGrain];
	while (taken < count && *headPtr != nullptr) {
	    blocks[taken++] = *headPtr;
	    *headPtr = *static_cast<void **>(*headPtr);
	}
	poolPtr->live += taken;
	std::sort(blocks, blocks + taken, std::less<void *>());
    }
#endif
    for (; taken < count; taken++) {
	blocks[taken] = AllocPooled(size);
    }
}

} // namespace morvane
