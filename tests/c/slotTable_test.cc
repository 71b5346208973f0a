/*
 * slotTable_test.cc --
 *
 *	Slot tables, slot arrays and per-interpreter data slots.
 */

#include "core_fixture.h"

#include <string>
#include <vector>

namespace {

// The table hands out pointers to the header, and the tests cast them to the whole record. That
// works only while info is the first member.
struct UserSlot {
    Morvane_TableSlotInfo info;
    long payload;
};

// Packs generation and index into one number. The first slot, index 0, gives 0x10000, and the same
// slot after one deletion gives 0x20000, so an old number never equals the new one.
int
Number(Morvane_TableSlotInfo *infoPtr)
{
    return MORVANE_SLOT_NUMBER(infoPtr->generation, infoPtr->index);
}

Morvane_SlotRef
Ref(int number)
{
    return {MORVANE_SLOT_GENERATION(number), MORVANE_SLOT_INDEX(number)};
}

class SlotTableTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	// The table allocates records of the size given here, so it must be that of the whole UserSlot
	// and not only of its header.
	Morvane_InitSlotTable(&table, sizeof(UserSlot), 0x10000,
		MORVANE_STRING_KEYS);
	Morvane_InitSlotArray(&array);
    }

    void TearDown() override
    {
	Morvane_FreeSlotArray(&array);
	Morvane_DeleteSlotTable(&table);
	InterpTest::TearDown();
    }

    Morvane_SlotTable table;
    Morvane_SlotArray array;
};

TEST_F(SlotTableTest, DeletedSlotsGoStaleAndAreReusedNewestFirst)
{
    Morvane_TableSlotInfo *first = Morvane_CreateSlot(&table, nullptr, nullptr);
    EXPECT_EQ(Number(first), 0x10000);
    Morvane_SlotRef ref = Ref(0x10000);
    // The stored value is only a marker: the address of the table serves as a pointer that is not
    // null and easy to recognise.
    Morvane_SlotArraySet(&table, &array, &ref, &table);
    reinterpret_cast<UserSlot *>(first)->payload = 42;

    Morvane_DeleteSlot(&table, &ref);
    EXPECT_EQ(Morvane_GetSlot(&table, &ref), nullptr);
    // Deleting clears the caller's part of the record. The record itself stays allocated in the
    // table, waiting for reuse, which is why it can still be read here.
    EXPECT_EQ(reinterpret_cast<UserSlot *>(first)->payload, 0);

    Morvane_TableSlotInfo *again = Morvane_CreateSlot(&table, nullptr, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Number(again), 0x20000);
    EXPECT_EQ(Morvane_GetSlot(&table, &ref), nullptr);
    EXPECT_EQ(Morvane_SlotArrayGet(&table, &array, &ref), nullptr);
    Morvane_SlotRef newRef = Ref(0x20000);
    // Deleting a slot does not touch slot arrays. The entry stored for the first user of index 0
    // is hidden from the old reference, yet the new holder of that index sees it. Code that reuses
    // slots has to set its array entries itself and not expect null.
    EXPECT_EQ(Morvane_SlotArrayGet(&table, &array, &newRef), &table);

    /* Two deletions: the most recently deleted index comes back first. */
    Morvane_TableSlotInfo *b = Morvane_CreateSlot(&table, nullptr, nullptr);
    Morvane_TableSlotInfo *c = Morvane_CreateSlot(&table, nullptr, nullptr);
    Morvane_SlotRef bRef = Ref(Number(b)), cRef = Ref(Number(c));
    Morvane_DeleteSlot(&table, &bRef);
    Morvane_DeleteSlot(&table, &cRef);
    // b and c had the indexes 1 and 2 and were deleted in that order, so 2 is handed out first and
    // then 1.
    EXPECT_EQ(Morvane_CreateSlot(&table, nullptr, nullptr)->index, 2);
    EXPECT_EQ(Morvane_CreateSlot(&table, nullptr, nullptr)->index, 1);

    /* A stale or out-of-range reference deletes nothing. */
    Morvane_DeleteSlot(&table, &ref);
    Morvane_SlotRef far = {1, 500};
    Morvane_DeleteSlot(&table, &far);
    EXPECT_EQ(Morvane_GetSlot(&table, &newRef), again);
}

TEST_F(SlotTableTest, KeyedSlots)
{
    int isNew;
    Morvane_TableSlotInfo *a = Morvane_CreateSlot(&table, "alpha", &isNew);
    EXPECT_EQ(isNew, 1);
    // Creating a slot under a key in use returns the existing record and reports through isNew
    // that nothing was made.
    EXPECT_EQ(Morvane_CreateSlot(&table, "alpha", &isNew), a);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(Morvane_FindSlot(&table, "alpha"), a);
    Morvane_SlotRef ref = Ref(Number(a));
    EXPECT_STREQ(static_cast<char *>(Morvane_GetSlotKey(&table, &ref)), "alpha");

    /* The record is reused under another key, and answers to that key only. */
    Morvane_DeleteSlot(&table, &ref);
    EXPECT_EQ(Morvane_FindSlot(&table, "alpha"), nullptr);
    Morvane_TableSlotInfo *b = Morvane_CreateSlot(&table, "beta", &isNew);
    EXPECT_EQ(b, a);
    Morvane_SlotRef bRef = Ref(Number(b));
    EXPECT_EQ(Morvane_FindSlot(&table, "beta"), b);
    EXPECT_STREQ(static_cast<char *>(Morvane_GetSlotKey(&table, &bRef)), "beta");
    // The old reference names the same record, now keyed "beta". Its generation no longer fits, so
    // it gets no key at all instead of the wrong one.
    EXPECT_EQ(Morvane_GetSlotKey(&table, &ref), nullptr);
    Morvane_DeleteSlot(&table, &bRef);
    EXPECT_EQ(Morvane_FindSlot(&table, "beta"), nullptr);
}

TEST_F(SlotTableTest, ArraysGrowByEightBeyondTheIndex)
{
    Morvane_TableSlotInfo *infoPtr = nullptr;
    for (int i = 0; i < 6; i++) {
	infoPtr = Morvane_CreateSlot(&table, nullptr, nullptr);
    }
    // Six slots were made with the indexes 0 to 5, so this refers to index 5.
    Morvane_SlotRef ref = Ref(Number(infoPtr));
    // Reading past the end gives null and does not make the array grow; only storing does.
    EXPECT_EQ(Morvane_SlotArrayGet(&table, &array, &ref), nullptr);
    EXPECT_EQ(array.count, 0);
    Morvane_SlotArraySet(&table, &array, &ref, &array);
    // Storing at index 5 makes room for 5 + 8 = 13 entries, with the unused ones set to null.
    EXPECT_EQ(array.count, 13);
    for (int i = 0; i < 13; i++) {
	EXPECT_EQ(array.entries[i], i == 5 ? &array : nullptr);
    }
    Morvane_SlotArrayResize(&array, 3);
    EXPECT_EQ(array.count, 3);
    // Index 5 now lies past the three remaining entries, so its value is lost and reading it gives
    // null again.
    EXPECT_EQ(Morvane_SlotArrayGet(&table, &array, &ref), nullptr);
}

TEST_F(SlotTableTest, EntrySizeMustHoldTheHeader)
{
    Morvane_SlotTable small;
    EXPECT_EXIT(Morvane_InitSlotTable(&small, 4, 0x10000, MORVANE_STRING_KEYS),
	    ::testing::ExitedWithCode(9),
	    "table slot info structure must contain Morvane_TableSlotInfo");
}

/* --- Interpreter data ------------------------------------------------- */

std::vector<std::string> deleted;

void
RecordDeletion(ClientData value, Tcl_Interp *)
{
    deleted.push_back(value ? static_cast<const char *>(value) : "NULL");
}

TEST_F(InterpTest, InterpDataSlotsAndTheirDeleteProcedures)
{
    // The slot numbers are shared by all interpreters, while each interpreter has its own value
    // for a slot. Zero is no valid slot: it reports a name already taken or not found. A slot may
    // also have no name.
    int a = Morvane_CreateInterpDataSlot("test::a", RecordDeletion);
    int b = Morvane_CreateInterpDataSlot(nullptr, RecordDeletion);
    int c = Morvane_CreateInterpDataSlot("test::c", RecordDeletion);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(Morvane_CreateInterpDataSlot("test::a", nullptr), 0);
    EXPECT_EQ(Morvane_FindInterpDataSlot("test::a"), a);
    EXPECT_EQ(Morvane_FindInterpDataSlot("test::none"), 0);

    Tcl_Interp *other = Tcl_CreateInterp();
    EXPECT_EQ(Morvane_GetInterpData(other, a), nullptr);
    // Reading a value must not create the interpreter's table as a side effect.
    EXPECT_EQ(Tcl_GetAssocData(other, "morvane::interpTable", nullptr), nullptr);
    // c is set before a on purpose, so that the order of the delete calls below cannot come from
    // the order of setting.
    Morvane_SetInterpData(other, c, const_cast<char *>("c-value"));
    Morvane_SetInterpData(other, a, const_cast<char *>("a-value"));
    Morvane_SetInterpData(interp, a, const_cast<char *>("main"));
    EXPECT_STREQ(static_cast<char *>(Morvane_GetInterpData(other, a)), "a-value");
    EXPECT_STREQ(static_cast<char *>(Morvane_GetInterpData(interp, a)), "main");

    deleted.clear();
    Tcl_DeleteInterp(other);
    // The procedures run in slot order. The one for b is called with null although b was never set
    // in this interpreter, so a delete procedure must accept null.
    EXPECT_EQ(deleted, (std::vector<std::string>{"a-value", "NULL", "c-value"}));

    /* A deleted slot keeps its values where they are, but answers no more. */
    Morvane_DeleteInterpDataSlot(a);
    EXPECT_EQ(Morvane_GetInterpData(interp, a), nullptr);
    Morvane_DeleteInterpDataSlot(b);
    Morvane_DeleteInterpDataSlot(c);
}

} // namespace
