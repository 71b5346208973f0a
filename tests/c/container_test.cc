/*
 * container_test.cc --
 *
 *	C-level tests of the container functions: index words, the list
 *	container and its iterator, key paths, and the iterator type.
 */

#include "container_fixture.h"
#include "core/indexForm.h"
#include "container/containerInt.h"

#include <climits>

namespace {

using ContainerList = ContainerTest;

// Each row starts from a preset index of 12345, so the table checks both the value stored on
// success and that a failed parse leaves the caller's variable alone.
TEST_F(ContainerList, IndexWords)
{
    /* The least index is "end"; past the ends of any container: max. */
    const Tcl_Size max = morvane::kIndexMax;
    // The same table serves both index widths. Rows that depend on the width choose their expected
    // value through this flag.
    const bool wide = MORVANE_TCL9;	/* 64-bit indexes. */
    struct Case {
	const char *word;
	// An expected index of 12345 also means that the word must be rejected. A literal negative
	// counts from the end, so "end-9" is -(9+1) = -10. A sum that falls below zero is before the
	// first element instead: "0-1" gives -max, not -1.
	Tcl_Size index;
    } cases[] = {
	{"0", 0}, {"7", 7}, {"-1", -1}, {"e", MORVANE_INDEX_END},
	{"en", MORVANE_INDEX_END}, {"end", MORVANE_INDEX_END},
	{"-2147483648", wide ? -2147483648LL : MORVANE_INDEX_END},
	{"-9223372036854775808", wide ? MORVANE_INDEX_END : 12345},
	/* The arithmetic forms, as the index naming the same element. */
	{"end-0", MORVANE_INDEX_END}, {"end-1", -2}, {"end-9", -10},
	{"end+1", max}, {"end--1", max}, {"end+-2", -3},
	{"1+1", 2}, {"5-2", 3}, {"0x10+1", 17}, {"-1+3", 2},
	{"0-1", -max}, {"-5-5", -max},
	{"2147483647+1", wide ? 2147483648LL : max},
	{"end-2147483647", wide ? -2147483648LL : -max},
	{"9223372036854775807+9223372036854775807", max},
    };
    for (const Case &c : cases) {
	// Preset again for every row, so that a value left by the previous word cannot pass for this
	// one's.
	Tcl_Size index = 12345;
	EXPECT_EQ(Morvane_ContainerGetIndexFromObj(interp, Str(c.word), &index),
		c.index == 12345 ? TCL_ERROR : TCL_OK) << c.word;
	EXPECT_EQ(index, c.index) << c.word;
    }

    /* Integer values, read without their strings, within the same range. */
    struct Value {
	// Wide enough to hold UINT_MAX and its negation even where Tcl_Size has 32 bits. There INT_MAX
	// + 1 = 2147483648 must fail and leave 12345 behind.
	Tcl_WideInt value;
	int code;
	Tcl_Size index;
    } values[] = {
	{7, TCL_OK, 7}, {-1, TCL_OK, -1}, {INT_MAX, TCL_OK, INT_MAX},
	{INT_MIN, TCL_OK, wide ? INT_MIN : MORVANE_INDEX_END},
	{Tcl_WideInt(INT_MAX) + 1, wide ? TCL_OK : TCL_ERROR,
		wide ? Tcl_Size(INT_MAX) + 1 : 12345},
	{Tcl_WideInt(UINT_MAX), wide ? TCL_OK : TCL_ERROR,
		wide ? Tcl_Size(UINT_MAX) : 12345},
	{-Tcl_WideInt(UINT_MAX), wide ? TCL_OK : TCL_ERROR,
		wide ? -Tcl_Size(UINT_MAX) : 12345},
    };
    for (const Value &v : values) {
	Tcl_Size index = 12345;
	Tcl_Obj *valuePtr = Hold(Tcl_NewWideIntObj(v.value));
	// With a null interpreter a rejected value is reported through the return code alone.
	EXPECT_EQ(Morvane_ContainerGetIndexFromObj(nullptr, valuePtr, &index),
		v.code) << v.value;
	EXPECT_EQ(index, v.index) << v.value;
    }
    // Shared by all the failing calls below. None may write to it, which the last check of the
    // test confirms for the whole group.
    Tcl_Size index = 12345;
    // Clears messages left by rejected table rows, so the text compared below comes from this
    // call.
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_ContainerGetIndexFromObj(interp, Str("x"), &index),
	    TCL_ERROR);
    EXPECT_EQ(Result(), "bad index \"x\": must be end, or a positive integer");
    EXPECT_EQ(index, 12345);
    EXPECT_EQ(Morvane_ContainerGetIndexFromObj(nullptr, Str("endx"), &index),
	    TCL_ERROR);
    // Unfinished sums, embedded spaces and a number too large to represent. "e" is accepted alone,
    // but the abbreviation cannot start a sum, hence "e-1".
    for (const char *word : {"end-", "end+x", "e-1", "1+", "+", "1 + 1",
	    "end- 1", "1+ 1", "end-99999999999999999999"}) {
	EXPECT_EQ(Morvane_ContainerGetIndexFromObj(nullptr, Str(word), &index),
		TCL_ERROR) << word;
    }
    EXPECT_EQ(index, 12345);
}

/* Elements come back borrowed: the very objects the list holds. */
TEST_F(ContainerList, GetIsBorrowed)
{
    Tcl_Obj *listPtr = Hold(Tcl_NewListObj(0, nullptr));
    // New objects start with a count of zero and the list takes the only reference. A count of 1
    // after the lookup therefore shows that the get added none.
    Tcl_Obj *a = Tcl_NewStringObj("a", 1), *b = Tcl_NewStringObj("b", 1);
    Tcl_ListObjAppendElement(nullptr, listPtr, a);
    Tcl_ListObjAppendElement(nullptr, listPtr, b);
    Tcl_Obj *key = Str("end");
    EXPECT_EQ(Morvane_ContainerObjGet(interp, listPtr, 1, &key), b);
    EXPECT_EQ(b->refCount, 1);
    // -2 names the same element as "end-1", which is the first of two.
    key = Str("-2");
    EXPECT_EQ(Morvane_ContainerObjGet(interp, listPtr, 1, &key), a);
}

TEST_F(ContainerList, KeyPathErrorsAndNullInterp)
{
    // Key 1 selects {c d}, then key 5 is beyond its two elements, so the failure arises at the
    // second level.
    std::vector<Tcl_Obj *> keys = Words("1 5");
    EXPECT_EQ(Morvane_ContainerObjGet(interp, Str("{a b} {c d}"), 2,
	    keys.data()), nullptr);
    EXPECT_EQ(Result(), "index out of range");
    EXPECT_EQ(Morvane_ContainerObjGet(nullptr, Str("{a b} {c d}"), 2,
	    keys.data()), nullptr);
    // Neither 0 nor 1, so the value checked below must have been written by the call.
    int exists = -1;
    // The outer list has one element, "a b". Key 0 selects it and key 1 finds b inside it.
    EXPECT_EQ(Morvane_ContainerObjExists(interp, Str("{a b}"), 2,
	    Words("0 1").data(), &exists), TCL_OK);
    EXPECT_EQ(exists, 1);
    // Here the first key already misses. A path that breaks before its last key is an error, not a
    // plain "does not exist".
    EXPECT_EQ(Morvane_ContainerObjExists(interp, Str("{a b}"), 2,
	    Words("1 1").data(), &exists), TCL_ERROR);
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_ContainerObjSet(interp, Str("a b"), 1,
	    Words("0").data(), Str("x")), TCL_ERROR);
    EXPECT_EQ(Result(), "lists are read-only");
    EXPECT_EQ(Morvane_ContainerObjUnset(interp, Str("a b"), 1,
	    Words("0").data()), TCL_ERROR);
    EXPECT_EQ(Result(), "objects of type \"list\" do not provide a"
	    " \"morvane::container::unset\" method");
    // A path of no keys yields null, not the container itself.
    EXPECT_EQ(Morvane_ContainerObjGet(interp, Str("a"), 0, nullptr), nullptr);
}

/* The iteration protocol on {a b c}, and the stepping operations. */
TEST_F(ContainerList, IteratorWalk)
{
    Tcl_Obj *listPtr = Str("a b c");
    auto *containerPtr = MorvaneContainerOf(interp, listPtr);
    ASSERT_EQ(containerPtr, &morvaneListContainer);
    EXPECT_EQ(containerPtr->endProc, nullptr);
    // Taken after the conversion to a list, as the baseline for checking that both iterators give
    // back what they hold.
    int before = listPtr->refCount;
    Morvane_Iterator *it = containerPtr->beginProc(interp, listPtr);
    ASSERT_NE(it, nullptr);
    const Morvane_IteratorInterface *ops = it->interfacePtr;
    EXPECT_EQ(ops->flags, 0x11);
    EXPECT_EQ(ops->writeProc, nullptr);
    std::string read;
    // The container has no endProc, so a null second iterator stands for the end.
    while (!ops->equalProc(it, nullptr)) {
	read += Tcl_GetString(ops->readProc(it));
	read += Tcl_GetString(Hold(ops->indexProc(it)));
	ops->nextProc(it);
    }
    EXPECT_EQ(read, "a0b1c2");
    // The walk stopped at position 3, so three steps back reach 0. Then two forward and one back
    // land on 1, which is b.
    ops->backwardProc(it, 3);
    EXPECT_EQ(std::string(Tcl_GetString(ops->readProc(it))), "a");
    ops->forwardProc(it, 2);
    ops->previousProc(it);
    EXPECT_EQ(std::string(Tcl_GetString(ops->readProc(it))), "b");
    Morvane_Iterator *other = containerPtr->beginProc(interp, listPtr);
    EXPECT_FALSE(ops->equalProc(it, other));
    ops->nextProc(other);
    EXPECT_TRUE(ops->equalProc(it, other));
    ops->freeProc(other);
    ops->freeProc(it);
    EXPECT_EQ(listPtr->refCount, before);
}

/* The walk keeps its elements when the list value changes type. */
TEST_F(ContainerList, IteratorSurvivesShimmer)
{
    // An even number of words, so that the value can also become a dictionary.
    Tcl_Obj *listPtr = Str("k1 v1 k2 v2");
    auto *containerPtr = MorvaneContainerOf(interp, listPtr);
    Morvane_Iterator *it = containerPtr->beginProc(interp, listPtr);
    Tcl_Size size;
    // Converts the value in place, replacing its list representation while the iterator is still
    // open.
    ASSERT_EQ(Tcl_DictObjSize(nullptr, listPtr, &size), TCL_OK);
    ASSERT_NE(listPtr->typePtr, morvaneListObjType);
    std::string read;
    for (; !it->interfacePtr->equalProc(it, nullptr);
	    it->interfacePtr->nextProc(it)) {
	read += Tcl_GetString(it->interfacePtr->readProc(it));
    }
    EXPECT_EQ(read, "k1v1k2v2");
    it->interfacePtr->freeProc(it);
}

TEST_F(ContainerList, EmptyStringIsAnEmptyList)
{
    Tcl_Obj *emptyPtr = Str("");
    auto *containerPtr = MorvaneContainerOf(interp, emptyPtr);
    ASSERT_NE(containerPtr, nullptr);
    Morvane_Iterator *it = containerPtr->beginProc(interp, emptyPtr);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->interfacePtr->equalProc(it, nullptr));
    it->interfacePtr->freeProc(it);
}

/* A value of the iterator type owns its iterator and frees it with it. */
TEST_F(ContainerList, IteratorType)
{
    Tcl_Obj *listPtr = Str("a b");
    auto *containerPtr = MorvaneContainerOf(interp, listPtr);
    int before = listPtr->refCount;
    Tcl_Obj *objPtr = Tcl_NewObj();
    // A new object has an empty string. Dropping it makes Tcl_GetString ask the type to generate
    // the name.
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.twoPtrValue.ptr1 =
	    containerPtr->beginProc(interp, listPtr);
    objPtr->typePtr = &morvaneIteratorObjType.objType;
    Tcl_IncrRefCount(objPtr);
    std::string name = Tcl_GetString(objPtr);
    EXPECT_EQ(name.rfind("<morvane::iterator 0x", 0), 0u) << name;
    EXPECT_EQ(name.back(), '>');
    EXPECT_EQ(Morvane_IsOpaqueObject(objPtr), nullptr);
    // Drops the last reference. The list's count returns to its baseline only if the type frees
    // the iterator it owns.
    Tcl_DecrRefCount(objPtr);
    EXPECT_EQ(listPtr->refCount, before);

    Tcl_ResetResult(interp);
    EXPECT_EQ(Tcl_ConvertToType(interp, Str("x"),
	    &morvaneIteratorObjType.objType), TCL_ERROR);
    EXPECT_EQ(Result(),
	    "\"morvane::iterator\" objects cannot be created from other types");
}

TEST_F(ContainerList, StubTableSlots)
{
    const char *version = Morvane_InitContainerStubs(interp, "0.1", 0);
    ASSERT_NE(version, nullptr) << Result();
    ASSERT_NE(morvaneContainerStubsPtr, nullptr);
    EXPECT_EQ(morvaneContainerStubsPtr->magic, MORVANE_STUB_MAGIC);
    EXPECT_EQ(morvaneContainerStubsPtr->hooks, nullptr);
    // Callers reach functions by slot, so a misplaced entry would make them call a different
    // function.
    EXPECT_EQ(morvaneContainerStubsPtr->morvane_ContainerGetIndexFromObj,
	    &Morvane_ContainerGetIndexFromObj);
    EXPECT_EQ(morvaneContainerStubsPtr->morvane_ContainerObjLength,
	    &Morvane_ContainerObjLength);
}

} // namespace

namespace {

using ContainerSequence = ContainerTest;

/* Series elements are new integers; repeats hand out their one value. */
TEST_F(ContainerSequence, IteratorReadsAndSteps)
{
    // Start, count and step: the third element, 2147483648, lies just past INT_MAX.
    ASSERT_EQ(Run("morvane::sequence series 2147483646 3 1"), TCL_OK);
    Tcl_Obj *series = Hold(Tcl_GetObjResult(interp));
    auto *containerPtr = MorvaneContainerOf(interp, series);
    ASSERT_NE(containerPtr, nullptr);
    EXPECT_EQ(containerPtr->getProc, nullptr);
    Tcl_Size length;
    ASSERT_EQ(containerPtr->lengthProc(interp, series, &length), TCL_OK);
    EXPECT_EQ(length, 3);
    Morvane_Iterator *it = containerPtr->beginProc(interp, series);
    const Morvane_IteratorInterface *ops = it->interfacePtr;
    Tcl_Obj *first = Hold(ops->readProc(it));
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(std::string(Tcl_GetString(first)), "2147483646");
    ops->forwardProc(it, 2);
    EXPECT_EQ(std::string(Tcl_GetString(Hold(ops->readProc(it)))),
	    "2147483648");
    // From position 2, one step back and then one more reach index 0. Three forward then equal the
    // length, which is the end.
    ops->previousProc(it);
    ops->backwardProc(it, 1);
    EXPECT_EQ(std::string(Tcl_GetString(Hold(ops->indexProc(it)))), "0");
    ops->forwardProc(it, 3);
    EXPECT_TRUE(ops->equalProc(it, nullptr));
    ops->freeProc(it);

    Tcl_Obj *value = Str("v");
    // Passed as objects rather than as script text, so that the repeat receives this very value
    // and the pointer comparison below is meaningful.
    Tcl_Obj *cmd[] = {Str("morvane::sequence"), Str("repeat"), Str("2"), value};
    ASSERT_EQ(Tcl_EvalObjv(interp, 4, cmd, 0), TCL_OK);
    Tcl_Obj *repeat = Hold(Tcl_GetObjResult(interp));
    it = containerPtr->beginProc(interp, repeat);
    // Not held, unlike the series elements: the repeat returns its stored object, not a new one.
    EXPECT_EQ(it->interfacePtr->readProc(it), value);
    it->interfacePtr->freeProc(it);
}

} // namespace
