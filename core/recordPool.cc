/*
 * recordPool.cc --
 *
 *	The thread's pool of small records (recordPool.h): its chunks, its
 *	making on first use and its end with the thread.
 */

#include "core/recordPool.h"

#include <cstdlib>
#include <new>

namespace morvane {

__thread RecordPool *threadRecordPool = nullptr;

namespace {

/* Set once the thread's pool has ended: a pool made after that (by an
 * exit handler that runs later) is released as soon as it is empty. */
__thread bool threadPoolEnded = false;

/* The size of a chunk as malloc sees it; the first word links the chunks. */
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
    char *chunkPtr = static_cast<char *>(std::malloc(kChunkSize));
    if (chunkPtr == nullptr) {
	MorvanePanic("unable to alloc %lu bytes",
		static_cast<unsigned long>(kChunkSize));
    }
    *reinterpret_cast<void **>(chunkPtr) = poolPtr->chunks;
    poolPtr->chunks = chunkPtr;
    poolPtr->next = chunkPtr + kChunkHeader + size;
    poolPtr->end = chunkPtr + kChunkSize;
    poolPtr->live++;
    return chunkPtr + kChunkHeader;
}

void
PoolRelease(RecordPool *poolPtr)
{
    void *chunkPtr = poolPtr->chunks;
    while (chunkPtr != nullptr) {
	void *nextPtr = *static_cast<void **>(chunkPtr);
	std::free(chunkPtr);
	chunkPtr = nextPtr;
    }
    if (threadRecordPool == poolPtr) {
	threadRecordPool = nullptr;
    }
    std::free(poolPtr);
}

} // namespace morvane
