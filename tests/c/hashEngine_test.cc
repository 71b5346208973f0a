/*
 * hashEngine_test.cc --
 *
 *	The library's hash tables: growth, the four key kinds, walking,
 *	deletion and the panics on misuse.
 */

#include "core_fixture.h"

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

// Returns allocated text that the caller must release with Tcl_Free.
extern "C" char *Morvane_HashStats(Morvane_HashTable *tablePtr);

namespace {

// One table lives inside the fixture and is set up by each test with the key kind it needs. The
// flag tells TearDown whether there is anything to delete.
class HashEngineTest : public InterpTest {
protected:
    void TearDown() override
    {
	// A table that was never initialised holds no usable pointers, so it must not be deleted.
	// Deletion comes before the base class tears down its part.
	if (live) {
	    Morvane_DeleteHashTable(&table);
	}
	InterpTest::TearDown();
    }

    void Init(int keyType)
    {
	Morvane_InitHashTable(&table, keyType);
	live = true;
    }

    int BucketOf(Morvane_HashEntry *hPtr)
    {
	// The distance from the start of the bucket array is the index. It depends on the current
	// number of buckets, so ask after the last growth.
	return static_cast<int>(hPtr->bucketPtr - table.buckets);
    }

    Morvane_HashTable table;
    // Init sets this. A test that deletes the table and leaves it deleted must clear it, or
    // TearDown would delete it twice.
    bool live = false;
};

TEST_F(HashEngineTest, GrowsByFourAtThreeEntriesPerBucket)
{
    Init(MORVANE_STRING_KEYS);
    EXPECT_EQ(table.numBuckets, 4);
    // The first four buckets are part of the table structure itself.
    EXPECT_EQ(table.buckets, table.staticBuckets);

    struct Step {
	// Growth happens on reaching three entries per bucket: the 12th entry turns 4 buckets into 16,
	// whose limit is 48. Each growth multiplies the buckets by 4, lowers downShift by 2 and leaves
	// the mask at buckets minus 1.
	int entries, buckets, rebuildSize, downShift, mask;
    } steps[] = {
	{11, 4, 12, 28, 3},
	{12, 16, 48, 26, 15},
	{47, 16, 48, 26, 15},
	{48, 64, 192, 24, 63},
	{192, 256, 768, 22, 255},
    };
    int added = 0;
    for (const Step &step : steps) {
	// The keys pile up from step to step, so each row adds only the difference, for example 36
	// keys between 12 and 48.
	while (added < step.entries) {
	    int isNew;
	    std::string key = "key" + std::to_string(added++);
	    Morvane_CreateHashEntry(&table, key.c_str(), &isNew);
	    ASSERT_EQ(isNew, 1);
	}
	EXPECT_EQ(table.numEntries, step.entries);
	EXPECT_EQ(table.numBuckets, step.buckets) << step.entries;
	EXPECT_EQ(table.rebuildSize, step.rebuildSize);
	EXPECT_EQ(table.downShift, step.downShift);
	EXPECT_EQ(table.mask, step.mask);
    }
    /* Every entry is still found after the re-linking. */
    for (int i = 0; i < added; i++) {
	std::string key = "key" + std::to_string(i);
	Morvane_HashEntry *hPtr = Morvane_FindHashEntry(&table, key.c_str());
	ASSERT_NE(hPtr, nullptr);
	EXPECT_STREQ(hPtr->key.string, key.c_str());
    }
}

TEST_F(HashEngineTest, CreatingAnExistingKeyKeepsItsValue)
{
    Init(MORVANE_STRING_KEYS);
    int isNew;
    Morvane_HashEntry *hPtr = Morvane_CreateHashEntry(&table, "a", &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(hPtr->clientData, nullptr);
    // The table's address serves as a recognisable value. The second create must return the same
    // entry with this value in place and must not count it twice.
    Morvane_SetHashValue(hPtr, &table);
    EXPECT_EQ(Morvane_CreateHashEntry(&table, "a", &isNew), hPtr);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(Morvane_GetHashValue(hPtr), &table);
    EXPECT_EQ(table.numEntries, 1);
}

TEST_F(HashEngineTest, StringBytesAreSigned)
{
    /* Signedness moves a hash by multiples of 256: visible once the table
     * has 1024 buckets. */
    Init(MORVANE_STRING_KEYS);
    int isNew;
    // Growth runs 4, 16, 64, 256, 1024, the last at 768 entries.
    for (int i = 0; table.numBuckets < 1024; i++) {
	Morvane_CreateHashEntry(&table, ("k" + std::to_string(i)).c_str(), &isNew);
    }
    Morvane_HashEntry *hPtr = Morvane_CreateHashEntry(&table, "\x80", &isNew);
    // A signed byte 0x80 is -128, which lands in bucket 896; unsigned it would be 128. With 256
    // buckets both give 128, so a smaller table could not tell them apart.
    EXPECT_EQ(BucketOf(hPtr), -128 & 1023);
}

TEST_F(HashEngineTest, ObjectKeysCompareByString)
{
    Init(MORVANE_OBJ_KEYS);
    ObjRef first("apple");
    ObjRef second("apple");
    int isNew;
    Morvane_HashEntry *hPtr = Morvane_CreateHashEntry(&table, first.get(), &isNew);
    EXPECT_EQ(isNew, 1);
    // The table takes its own reference to the key object it stores.
    EXPECT_EQ(first.get()->refCount, 2);
    EXPECT_EQ(Morvane_FindHashEntry(&table, second.get()), hPtr);
    EXPECT_EQ(Morvane_CreateHashEntry(&table, second.get(), &isNew), hPtr);
    EXPECT_EQ(isNew, 0);
    // The entry keeps the first object as its key. The second, though equal, gains no reference
    // and may go away.
    EXPECT_EQ(hPtr->key.objPtr, first.get());
    EXPECT_EQ(second.get()->refCount, 1);
    Morvane_DeleteHashEntry(hPtr);
    EXPECT_EQ(first.get()->refCount, 1);
    EXPECT_EQ(Morvane_FindHashEntry(&table, first.get()), nullptr);
}

TEST_F(HashEngineTest, EmptyObjectKeyHashesToZero)
{
    Init(MORVANE_OBJ_KEYS);
    ObjRef empty("");
    int isNew;
    Morvane_HashEntry *hPtr = Morvane_CreateHashEntry(&table, empty.get(), &isNew);
    EXPECT_EQ(BucketOf(hPtr), 0);
    ObjRef other(Tcl_NewObj());
    EXPECT_EQ(Morvane_FindHashEntry(&table, other.get()), hPtr);
    Morvane_DeleteHashEntry(hPtr);
    EXPECT_EQ(table.numEntries, 0);
}

TEST_F(HashEngineTest, OneWordAndArrayKeys)
{
    Init(MORVANE_ONE_WORD_KEYS);
    int isNew;
    // Multiples of 8 look like aligned pointers. The first key is 0, so a null word must work as a
    // key too.
    for (long i = 0; i < 100; i++) {
	Morvane_CreateHashEntry(&table, reinterpret_cast<char *>(i * 8), &isNew);
	ASSERT_EQ(isNew, 1);
    }
    for (long i = 0; i < 100; i++) {
	Morvane_HashEntry *hPtr =
		Morvane_FindHashEntry(&table, reinterpret_cast<char *>(i * 8));
	ASSERT_NE(hPtr, nullptr);
	// For one-word keys the key returned is the word itself, not a pointer to it.
	EXPECT_EQ(Morvane_GetHashKey(&table, hPtr), reinterpret_cast<void *>(i * 8));
    }
    Morvane_DeleteHashTable(&table);

    // A key type of 3 means that each key is an array of three ints. The old table was deleted
    // just above, since initialising over it would lose its entries.
    Init(3);
    // The second key has the numbers of the first in another order and the third differs only in
    // the last int, so every position must take part in the comparison.
    int keys[][3] = {{1, 2, 3}, {3, 2, 1}, {1, 2, 4}};
    for (auto &key : keys) {
	Morvane_CreateHashEntry(&table, key, &isNew);
	EXPECT_EQ(isNew, 1);
    }
    int probe[3] = {3, 2, 1};
    Morvane_HashEntry *hPtr = Morvane_FindHashEntry(&table, probe);
    ASSERT_NE(hPtr, nullptr);
    EXPECT_EQ(std::memcmp(Morvane_GetHashKey(&table, hPtr), probe, sizeof probe), 0);
}

TEST_F(HashEngineTest, WalkVisitsEveryEntryAndSurvivesDeletingTheCurrentOne)
{
    Init(MORVANE_STRING_KEYS);
    Morvane_HashSearch search;
    EXPECT_EQ(Morvane_FirstHashEntry(&table, &search), nullptr);

    std::set<std::string> keys;
    int isNew;
    // Forty entries stay below the limit of 48 and share 16 buckets, so some chains must hold
    // several entries.
    for (int i = 0; i < 40; i++) {
	keys.insert("k" + std::to_string(i));
	Morvane_CreateHashEntry(&table, ("k" + std::to_string(i)).c_str(), &isNew);
    }
    std::set<std::string> seen;
    // The search has to know the next entry before the current one is handed out, since the body
    // may free it. The key is copied into the set before that.
    for (Morvane_HashEntry *hPtr = Morvane_FirstHashEntry(&table, &search);
	    hPtr; hPtr = Morvane_NextHashEntry(&search)) {
	seen.insert(hPtr->key.string);
	// The set's size is odd on the 1st, 3rd, 5th visit and so on, so 20 of the 40 entries are
	// deleted.
	if (seen.size() % 2) {
	    Morvane_DeleteHashEntry(hPtr);
	}
    }
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(table.numEntries, 20);
}

TEST_F(HashEngineTest, DeletedTableCanBeInitialisedAgain)
{
    Init(MORVANE_OBJ_KEYS);
    ObjRef key("x");
    int isNew;
    Morvane_CreateHashEntry(&table, key.get(), &isNew);
    // Deleting the table gives back the reference to the key, taking it from 2 to 1.
    Morvane_DeleteHashTable(&table);
    EXPECT_EQ(key.get()->refCount, 1);
    live = false;
    EXPECT_EXIT(Morvane_FindHashEntry(&table, key.get()),
	    ::testing::ExitedWithCode(9),
	    "called Morvane_FindHashEntry on deleted table");
    EXPECT_EXIT(Morvane_CreateHashEntry(&table, key.get(), &isNew),
	    ::testing::ExitedWithCode(9),
	    "called Morvane_CreateHashEntry on deleted table");
    Init(MORVANE_OBJ_KEYS);
    Morvane_CreateHashEntry(&table, key.get(), &isNew);
    EXPECT_EQ(isNew, 1);
}

TEST_F(HashEngineTest, MatchesAReferenceUnderRandomChanges)
{
    Init(MORVANE_OBJ_KEYS);
    std::map<std::string, long> model;
    // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; step++) {
	std::string key = std::to_string(random() % 300);
	// This object is gone at the end of the round, so the table has to hold its own reference to
	// any key it keeps.
	ObjRef keyObj(key.c_str());
	// Two of three steps create and one deletes. With 300 keys the table settles around 200
	// entries, past the growth at 192.
	if (random() % 3) {
	    int isNew;
	    Morvane_HashEntry *hPtr =
		    Morvane_CreateHashEntry(&table, keyObj.get(), &isNew);
	    ASSERT_EQ(isNew, model.count(key) == 0);
	    // The step number is stored in place of a pointer, so a stale value from an earlier write
	    // would show.
	    Morvane_SetHashValue(hPtr, static_cast<long>(step));
	    model[key] = step;
	} else {
	    Morvane_HashEntry *hPtr = Morvane_FindHashEntry(&table, keyObj.get());
	    ASSERT_EQ(hPtr != nullptr, model.count(key) == 1);
	    if (hPtr) {
		ASSERT_EQ(reinterpret_cast<long>(Morvane_GetHashValue(hPtr)),
			model[key]);
		Morvane_DeleteHashEntry(hPtr);
		model.erase(key);
	    }
	}
	ASSERT_EQ(table.numEntries, static_cast<int>(model.size()));
    }
}

TEST_F(HashEngineTest, StatsDescribeTheChains)
{
    Init(MORVANE_STRING_KEYS);
    char *text = Morvane_HashStats(&table);
    // The first line and its newline take 30 characters; "nu" begins the next line.
    EXPECT_EQ(std::string(text).substr(0, 32), "0 entries in table, 4 buckets\nnu");
    EXPECT_NE(std::strstr(text, "number of buckets with 0 entries: 4\n"), nullptr);
    // With no entries the average must come out as 0.0 and not as a division of zero by zero.
    EXPECT_NE(std::strstr(text, "average search distance for entry: 0.0"), nullptr);
    Tcl_Free(text);
}

TEST_F(HashEngineTest, CoreTableOffersTheEngine)
{
    /* Slots 44 to 48 of the core table, and the HashAPI table. */
    ASSERT_NE(Morvane_InitStubs(interp, "0.1", 0), nullptr);
    EXPECT_EQ(morvaneStubsPtr->morvane_InitHashTable, &Morvane_InitHashTable);
    EXPECT_EQ(morvaneStubsPtr->morvane_NextHashEntry, &Morvane_NextHashEntry);
    EXPECT_EQ(morvaneStubsPtr->magic, MORVANE_STUB_MAGIC);
    // The package is not provided in this interpreter, so the call returns null and leaves the
    // reason in the result.
    EXPECT_EQ(Morvane_InitHashAPIStubs(interp, "0.1", 0), nullptr);
    EXPECT_EQ(Result(), "can't find package Morvane::HashAPI 0.1");
}

} // namespace
