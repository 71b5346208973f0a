/*
 * recordPool_test.cc --
 *
 *	The thread's record pool: blocks of every pooled size that never
 *	overlap and are handed out again once freed, and a pool that outlives
 *	its thread's end while blocks are out, until the last comes back.
 *	Sanitizer builds give each record its own malloc, so there is no pool
 *	to test there.
 */

#include "core_fixture.h"
#include "core/recordPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_POOL() GTEST_SKIP() << "no pool in sanitizer builds"
#else
#define SKIP_WITHOUT_POOL() (void) 0
#endif

class RecordPoolTest : public InterpTest {};

/* Blocks of mixed sizes, each filled with its own byte: a block that
 * overlaps another, or a free list that hands a block out twice, shows
 * as a changed byte. Enough blocks to span several chunks. */
TEST_F(RecordPoolTest, BlocksOfMixedSizesStayApart)
{
    SKIP_WITHOUT_POOL();
    struct Block {
	unsigned char *bytes;
	size_t size;
	unsigned char tag;
    };
    std::vector<Block> blocks;
    auto fill = [&](size_t i) {
	size_t size = 8 + (i * 40) % 300;	/* Pooled and not. */
	auto *bytes = static_cast<unsigned char *>(morvane::AllocPooled(size));
	ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0u);
	auto tag = static_cast<unsigned char>(i * 7);
	std::memset(bytes, tag, size);
	blocks.push_back({bytes, size, tag});
    };
    for (size_t i = 0; i < 5000; i++) {
	fill(i);
    }
    /* Every other block back, then as many again: the freed ones serve. */
    for (size_t i = 0; i < blocks.size(); i += 2) {
	morvane::FreePooled(blocks[i].bytes, blocks[i].size);
	blocks[i].bytes = nullptr;
    }
    for (size_t i = 5000; i < 7500; i++) {
	fill(i);
    }
    for (size_t i = 0; i < blocks.size(); i++) {
	if (blocks[i].bytes == nullptr) {
	    continue;
	}
	for (size_t j = 0; j < blocks[i].size; j++) {
	    ASSERT_EQ(blocks[i].bytes[j], blocks[i].tag)
		    << "block " << i << " byte " << j;
	}
	morvane::FreePooled(blocks[i].bytes, blocks[i].size);
    }
}

/* A run takes the freed blocks first, in address order, then fresh ones,
 * and never a block that is still out. */
TEST_F(RecordPoolTest, RunTakesFreedBlocksInAddressOrderThenFresh)
{
    SKIP_WITHOUT_POOL();
    std::vector<void *> out(300);
    for (void *&block : out) {
	block = morvane::AllocPooled(56);
    }
    std::vector<void *> freed;
    for (size_t i = 0; i < out.size(); i += 3) {	/* Scattered frees. */
	freed.push_back(out[(i * 7) % out.size()]);
    }
    for (void *block : freed) {
	morvane::FreePooled(block, 56);
	out.erase(std::find(out.begin(), out.end(), block));
    }
    std::vector<void *> run(freed.size() + 50);
    morvane::AllocPooledRun(56, run.size(), run.data());
    /* Blocks freed before (by other tests too) come first, sorted. */
    size_t last = 0;
    for (void *block : freed) {
	auto at = std::find(run.begin(), run.end(), block);
	ASSERT_NE(at, run.end());
	last = std::max(last, static_cast<size_t>(at - run.begin()));
    }
    EXPECT_TRUE(std::is_sorted(run.begin(), run.begin() + last + 1));
    std::vector<void *> all(run);
    all.insert(all.end(), out.begin(), out.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (void *block : all) {
	morvane::FreePooled(block, 56);
    }
}

TEST_F(RecordPoolTest, FreedBlockServesTheNextRequestOfItsSize)
{
    SKIP_WITHOUT_POOL();
    void *first = morvane::AllocPooled(56);
    void *other = morvane::AllocPooled(64);
    morvane::FreePooled(first, 56);
    EXPECT_EQ(morvane::AllocPooled(64 - 8), first);
    morvane::FreePooled(first, 56);
    morvane::FreePooled(other, 64);
}

/*
 * Tracked records are found by walking the pool: every live one once,
 * none that was freed, the large ones too; a freed block serves again.
 */
TEST_F(RecordPoolTest, WalkFindsEveryLiveTrackedRecordOnce)
{
    SKIP_WITHOUT_POOL();
    static const Tcl_ObjType fakeType = {};
    std::vector<std::pair<void *, size_t>> records;
    size_t before = morvane::TrackedRecordCount();
    for (size_t i = 0; i < 3000; i++) {
	size_t size = 40 + 8 * (i % 40);	/* Up to 352: some are large. */
	auto *opaque = static_cast<Morvane_OpaqueObject *>(
		morvane::AllocTracked(size));
	opaque->typePtr = &fakeType;
	opaque->hPtr = nullptr;
	records.push_back({opaque, size});
    }
    for (size_t i = 0; i < records.size(); i += 3) {
	morvane::FreeTracked(records[i].first, records[i].second);
	records[i].first = nullptr;
    }
    std::vector<void *> live;
    for (const auto &record : records) {
	if (record.first) {
	    live.push_back(record.first);
	}
    }
    std::vector<void *> found;
    morvane::ForEachTrackedRecord([&](Morvane_OpaqueObject *opaque) {
	if (opaque->typePtr == &fakeType) {
	    found.push_back(opaque);
	}
    });
    std::sort(live.begin(), live.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, live);
    EXPECT_EQ(morvane::TrackedRecordCount(), before + live.size());
    for (const auto &record : records) {
	if (record.first) {
	    morvane::FreeTracked(record.first, record.second);
	}
    }
    EXPECT_EQ(morvane::TrackedRecordCount(), before);
}

/*
 * A thread whose blocks outlive the pool's end: an exit handler made
 * before the thread's first block runs after the pool's own handler; it
 * finds the pool ended and still there, frees the blocks (the pool goes
 * with the last), then takes and frees one more block.
 */
struct LateFrees {
    std::vector<void *> blocks;
    bool endedWhileOut = false;
    bool goneAfterLast = false;
    bool goneAfterLate = false;
};

void
FreeLate(ClientData clientData)
{
    auto *late = static_cast<LateFrees *>(clientData);
    late->endedWhileOut = morvane::threadRecordPool != nullptr
	    && morvane::threadRecordPool->ended;
    for (void *blockPtr : late->blocks) {
	morvane::FreePooled(blockPtr, 48);
    }
    late->goneAfterLast = morvane::threadRecordPool == nullptr;
    void *blockPtr = morvane::AllocPooled(48);
    std::memset(blockPtr, 0, 48);
    morvane::FreePooled(blockPtr, 48);
    late->goneAfterLate = morvane::threadRecordPool == nullptr;
}

Tcl_ThreadCreateType
PoolThread(ClientData clientData)
{
    auto *late = static_cast<LateFrees *>(clientData);
    Tcl_CreateThreadExitHandler(FreeLate, late);
    for (int i = 0; i < 3000; i++) {
	late->blocks.push_back(morvane::AllocPooled(48));
    }
    Tcl_ExitThread(0);
    TCL_THREAD_CREATE_RETURN;
}

TEST_F(RecordPoolTest, BlocksFreedAfterTheThreadEndsAreSafe)
{
    SKIP_WITHOUT_POOL();
    LateFrees late;
    Tcl_ThreadId id;
    ASSERT_EQ(Tcl_CreateThread(&id, PoolThread, &late,
	    TCL_THREAD_STACK_DEFAULT, TCL_THREAD_JOINABLE), TCL_OK);
    int result;
    ASSERT_EQ(Tcl_JoinThread(id, &result), TCL_OK);
    EXPECT_TRUE(late.endedWhileOut);
    EXPECT_TRUE(late.goneAfterLast);
    EXPECT_TRUE(late.goneAfterLate);
}

} // namespace
