/*
 * compare_test.cc --
 *
 *	The choice of a comparison and the operations on compare interfaces
 *	that types provide: a test type whose values order in reverse, and
 *	interfaces with only some of their procedures. Also the order of a map
 *	whose keys are of such a type.
 */

#include "core_fixture.h"
#include "collections/mapInt.h"

#include <cstring>
#include <string>

namespace {

/* Reverse string order. */
int
ReversedCompare(Tcl_Obj *a, Tcl_Obj *b)
{
    // Swapping the sign reverses the order: strcmp puts "a" before "b", so the answer here is
    // positive and "a" comes after "b".
    return -std::strcmp(Tcl_GetString(a), Tcl_GetString(b));
}

// Derived from the three-way procedure so that the two cannot disagree on the order.
int
ReversedLess(Tcl_Obj *a, Tcl_Obj *b)
{
    return ReversedCompare(a, b) < 0;
}

/* Reverse order, answering 2 for less: less and greater pass it on. */
int
WideReversedLess(Tcl_Obj *a, Tcl_Obj *b)
{
    return ReversedLess(a, b) * 2;
}

// Deliberately looser than string equality: "ab" and "ax" count as equal. A test can thus tell
// whether the type's rule or a string comparison gave the answer.
int
SameFirstByte(Tcl_Obj *a, Tcl_Obj *b)
{
    return Tcl_GetString(a)[0] == Tcl_GetString(b)[0];
}

/*
 * Opaque test types (so that interface lookup answers from the type), each
 * with one compare record. Values are strings given the type by hand.
 */
struct TestType {
    Morvane_ObjType type;
    // The tables below fill its three slots in the order equality, less, three-way; a null slot
    // means that the type lacks that procedure.
    Morvane_CompareInterface compare;
};

// The four null type procedures mean there is nothing to free or copy, and also no way to rebuild
// a string, so values must keep theirs.
TestType reversed = {
    {{"test::reversed", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0},
	MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}},
    {nullptr, ReversedLess, ReversedCompare}
};
TestType lessOnly = {
    {{"test::lessOnly", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0},
	MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}},
    {nullptr, ReversedLess, nullptr}
};
TestType equalOnly = {
    {{"test::equalOnly", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0},
	MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}},
    {SameFirstByte, nullptr, nullptr}
};
TestType wideLess = {
    {{"test::wideLess", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0},
	MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}},
    {nullptr, WideReversedLess, nullptr}
};
TestType compareOnly = {
    {{"test::compareOnly", nullptr, nullptr, nullptr, nullptr, TCL_OBJTYPE_V0},
	MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}},
    {nullptr, nullptr, ReversedCompare}
};

class CompareTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_EQ(Eval(LoadScript("load {} Morvanecompare")), "");
	// The types are static and start with empty interface arrays, so each one must be given its
	// record before a test uses it. Later tests set the same records again.
	for (TestType *t : {&reversed, &lessOnly, &wideLess, &equalOnly,
		&compareOnly}) {
	    Morvane_ObjTypeSetInterface(&t->type.objType, "morvane::compare",
		    &t->compare);
	}
    }

    /* A value with the string and the test type. */
    static ObjRef Typed(const char *string, TestType &t)
    {
	ObjRef value(string);
	// Makes sure the string exists before the type changes, since the test types cannot produce
	// one.
	Tcl_GetString(value);
	// Overwriting the type is right because a new string value has no internal representation that
	// would have to be freed first.
	value.get()->typePtr = &t.type.objType;
	return value;
    }

    typedef int (CompareProc)(Tcl_Interp *, Tcl_Obj *, Tcl_Obj *, int,
	    int *);

    int Answer(CompareProc *proc, Tcl_Obj *a, Tcl_Obj *b, int flags = 0)
    {
	// A number that no comparison here answers, so a procedure that returns TCL_OK without storing
	// a result is noticed.
	int answer = 12345;
	EXPECT_EQ(proc(interp, a, b, flags, &answer), TCL_OK) << Result();
	return answer;
    }
};

TEST_F(CompareTest, ValuesOfOneTypeUseItsInterfaceOthersCompareAsStrings)
{
    ObjRef a = Typed("a", reversed), b = Typed("b", reversed);
    ObjRef plainB("b");
    // The type's reversed order answers 1 where strings give -1, so the sign shows which
    // comparison was chosen.
    EXPECT_EQ(Answer(Morvane_CompareObjs, a, b), 1);
    EXPECT_EQ(Answer(Morvane_CompareLess, b, a), 1);
    // One plain operand is enough to fall back to string order.
    EXPECT_EQ(Answer(Morvane_CompareObjs, a, plainB), -1);
    // The flag asks for string order even though both values share a type with an interface.
    EXPECT_EQ(Answer(Morvane_CompareObjs, a, b, MORVANE_COMPARE_STRINGS), -1);
    EXPECT_EQ(Morvane_GetCompareInterface(interp, a, b, 0), &reversed.compare);
    EXPECT_NE(Morvane_GetCompareInterface(interp, a, plainB, 0),
	    &reversed.compare);
    // Choosing a comparison must not leave a message in the interpreter, even when no common
    // interface was found.
    EXPECT_EQ(Result(), "");
}

TEST_F(CompareTest, OperationsBuiltOnTheProceduresAnInterfaceHas)
{
    struct Case {
	const char *what;
	// A reference, since Typed stores the address of this type in the value.
	TestType &type;
	CompareProc *proc;
	const char *a, *b;
	int answer;
    } cases[] = {
	{"equal from less", lessOnly, Morvane_CompareEqual, "x", "x", 1},
	{"equal from less", lessOnly, Morvane_CompareEqual, "x", "y", 0},
	{"not equal from less", lessOnly, Morvane_CompareNotEqual, "x", "y", 1},
	{"three-way from less", lessOnly, Morvane_CompareObjs, "y", "x", -1},
	{"three-way from less", lessOnly, Morvane_CompareObjs, "x", "y", 1},
	{"three-way from less", lessOnly, Morvane_CompareObjs, "x", "x", 0},
	{"greater", lessOnly, Morvane_CompareGreater, "x", "y", 1},
	{"greater or equal", lessOnly, Morvane_CompareGreaterOrEqual, "y", "x",
	    0},
	{"less or equal", lessOnly, Morvane_CompareLessOrEqual, "x", "x", 1},
	{"equal by its own rule", equalOnly, Morvane_CompareEqual, "ab", "ax",
	    1},
	{"not equal by its own rule", equalOnly, Morvane_CompareNotEqual, "ab",
	    "xb", 1},
	{"three-way alone", compareOnly, Morvane_CompareObjs, "a", "b", 1},
	{"less as less answers", wideLess, Morvane_CompareLess, "y", "x", 2},
	{"greater as less answers", wideLess, Morvane_CompareGreater, "x", "y",
	    2},
	{"three-way negates less", wideLess, Morvane_CompareObjs, "y", "x", -2},
	{"three-way from less swapped", wideLess, Morvane_CompareObjs, "x", "y",
	    2},
	{"equal stays 1 or 0", wideLess, Morvane_CompareEqual, "x", "x", 1},
	{"less or equal stays 1 or 0", wideLess, Morvane_CompareLessOrEqual,
	    "y", "x", 1},
    };
    // With less alone, equality means that neither value is less than the other. For "x" and "y"
    // in reverse order, less(x, y) is 0 and less(y, x) is 1, so three-way gives 1. The wide type
    // answers 2 instead, which three-way passes on as -2 or 2, while equality and less-or-equal
    // reduce it to 1 or 0.
    for (const Case &c : cases) {
	ObjRef a = Typed(c.a, c.type), b = Typed(c.b, c.type);
	EXPECT_EQ(Answer(c.proc, a, b), c.answer)
		<< c.what << " " << c.a << " " << c.b;
    }
}

TEST_F(CompareTest, MissingProceduresArePanics)
{
    // This style runs the test binary again for the child process instead of carrying on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string message =
	    "Must provide either an equality, or a less than operator";
    struct Case {
	TestType &type;
	CompareProc *proc;
    } cases[] = {
	{equalOnly, Morvane_CompareLess},
	{equalOnly, Morvane_CompareObjs},
	{compareOnly, Morvane_CompareEqual},
	{compareOnly, Morvane_CompareGreaterOrEqual},
    };
    // Equality cannot supply an order, and a three-way procedure by itself is not used to answer
    // equality or greater-or-equal, so all four pairs must panic.
    for (const Case &c : cases) {
	ObjRef a = Typed("a", c.type), b = Typed("b", c.type);
	// Runs in a child process, which must exit with status 9 and print the message; the parent
	// goes on to the next case.
	EXPECT_EXIT({
	    int answer;
	    c.proc(interp, a, b, 0, &answer);
	}, ::testing::ExitedWithCode(9), message) << c.type.type.objType.name;
    }
}

TEST_F(CompareTest, MapKeysOfATypeWithAnInterfaceFollowIt)
{
    ASSERT_EQ(Eval(LoadScript("load {} Morvanecontainer; load {} Morvanemap")), "");
    ObjRef mapObj(Morvane_NewMapObj());
    // Inserted out of order, so the sequence read back comes from the map's comparison and not
    // from insertion.
    for (const char *key : {"b", "d", "a", "c"}) {
	ASSERT_EQ(Morvane_MapObjSet(interp, mapObj, Typed(key, reversed),
		ObjRef(key)), TCL_OK);
    }
    std::string order;
    MapCursor cursor;
    for (Morvane_MapNode *node = MapFirstNode(MorvaneMapRecord(mapObj),
	    &cursor); node; node = MapNextNode(&cursor)) {
	order += Tcl_GetString(node->key);
    }
    // In the reversed order "d" is least and therefore comes first.
    EXPECT_EQ(order, "dcba");
    // The key is a new value, so it is found by comparison and not by being the same object.
    EXPECT_EQ(std::string(Tcl_GetString(
	    Morvane_MapObjGet(interp, mapObj, Typed("c", reversed)))), "c");
}

} // namespace
