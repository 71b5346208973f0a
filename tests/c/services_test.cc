/*
 * services_test.cc --
 *
 *	Record-table lookup with its cache, option parsing and the wrong-type
 *	error.
 */

#include "core_fixture.h"

#include <vector>

namespace {

// The name comes first because the lookup reads a string pointer at the start of each entry and
// steps to the next one by the offset it is given, here sizeof(Record).
struct Record {
    const char *name;
    int value;
};

// The entry with a null name ends the table. "get" is both a full name and a prefix of "getx",
// which sets an exact match against an ambiguous abbreviation.
const Record records[] = {{"get", 1}, {"getx", 2}, {"set", 3}, {nullptr, 0}};
const char *const one[] = {"only", nullptr};
const char *const two[] = {"alpha", "beta", nullptr};

int
Lookup(Tcl_Interp *interp, Tcl_Obj *objPtr, const void *table, int offset,
	int flags, int *indexPtr)
{
    return Morvane_GetIndexFromObjStruct(interp, objPtr, table, offset,
	    "option", flags, indexPtr);
}

TEST_F(InterpTest, LookupMatchesExactlyOrByUniqueAbbreviation)
{
    // An exact match wins over longer names, so "get" gives 0 although "getx" also begins with it,
    // while "g" fits both and is ambiguous. TCL_EXACT turns the abbreviation "se" into a bad
    // option. The empty key abbreviates everything: it is accepted in a table of one name and
    // ambiguous in a table of two.
    struct Case {
	const void *table;
	int offset;
	const char *key;
	int flags;
	int index;		/* -1: fails */
	const char *message;
    } cases[] = {
	{records, sizeof(Record), "get", 0, 0, ""},
	{records, sizeof(Record), "getx", 0, 1, ""},
	{records, sizeof(Record), "s", 0, 2, ""},
	{records, sizeof(Record), "g", 0, -1,
		"ambiguous option \"g\": must be get, getx, or set"},
	{records, sizeof(Record), "x", 0, -1,
		"bad option \"x\": must be get, getx, or set"},
	{records, sizeof(Record), "se", TCL_EXACT, -1,
		"bad option \"se\": must be get, getx, or set"},
	{one, sizeof(char *), "", 0, 0, ""},
	{two, sizeof(char *), "", 0, -1,
		"ambiguous option \"\": must be alpha or beta"},
	{one, sizeof(char *), "nope", 0, -1, "bad option \"nope\": must be only"},
    };
    for (const Case &c : cases) {
	ObjRef key(c.key);
	// An arbitrary start value that no lookup returns. It must survive a failed lookup, which
	// shows that the index is written only on success.
	int index = -7;
	// Lookup messages are appended, so text left by the previous case would end up in front of
	// this one's.
	Tcl_SetResult(interp, const_cast<char *>(""), TCL_STATIC);
	int code = Lookup(interp, key, c.table, c.offset, c.flags, &index);
	EXPECT_EQ(code, c.index < 0 ? TCL_ERROR : TCL_OK) << c.key;
	EXPECT_EQ(index, c.index < 0 ? -7 : c.index) << c.key;
	EXPECT_EQ(Result(), c.message) << c.key;
    }
}

TEST_F(InterpTest, LookupMessagesAreAppendedToTheResult)
{
    ObjRef key("zz");
    int index;
    Tcl_SetResult(interp, const_cast<char *>("first; "), TCL_STATIC);
    EXPECT_EQ(Lookup(interp, key, two, sizeof(char *), 0, &index), TCL_ERROR);
    EXPECT_EQ(Result(), "first; bad option \"zz\": must be alpha or beta");
    // Without an interpreter the lookup still reports failure through its return code.
    EXPECT_EQ(Lookup(nullptr, key, two, sizeof(char *), 0, &index), TCL_ERROR);
}

TEST_F(InterpTest, LookupCachesItsAnswerTheWayTclDoes)
{
    ObjRef key("be");
    int index;
    ASSERT_EQ(Lookup(interp, key, two, sizeof(char *), 0, &index), TCL_OK);
    EXPECT_EQ(index, 1);
    // The lookup leaves its answer in the key's internal representation, under the type Tcl itself
    // registers as "index", so both implementations can read each other's cache.
    const Tcl_ObjType *indexType = key.get()->typePtr;
    ASSERT_NE(indexType, nullptr);
    EXPECT_STREQ(indexType->name, "index");
    EXPECT_STREQ(Tcl_GetString(key), "be");

    /* Answered from the cache: Tcl's own lookup agrees without a walk. */
    ASSERT_EQ(Tcl_GetIndexFromObj(interp, key, two, "option", 0, &index), TCL_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(key.get()->typePtr, indexType);

    /* Cached by Tcl, read by us. */
    ObjRef other("al");
    ASSERT_EQ(Tcl_GetIndexFromObj(interp, other, two, "option", 0, &index), TCL_OK);
    ASSERT_EQ(Lookup(interp, other, two, sizeof(char *), 0, &index), TCL_OK);
    EXPECT_EQ(index, 0);

    /* Another table: looked up again and the cache replaced. */
    ObjRef word("g");
    ASSERT_EQ(Lookup(interp, word, one, sizeof(char *), 0, &index), TCL_ERROR);
    ObjRef getx("getx");
    ASSERT_EQ(Lookup(interp, getx, two, sizeof(char *), 0, &index), TCL_ERROR);
    ASSERT_EQ(Lookup(interp, getx, records, sizeof(Record), 0, &index), TCL_OK);
    EXPECT_EQ(index, 1);
    // The key still caches index 1 from the table two, where it stood for "beta". Used without
    // comparing tables, that index would name "getx" here. The string "be" matches no record, so
    // the lookup has to fail.
    ASSERT_EQ(Lookup(interp, key, records, sizeof(Record), 0, &index), TCL_ERROR);
}

TEST_F(InterpTest, ParseOptionsReadsLeadingOptions)
{
    const Morvane_Option options[] = {{"-contents", 1, 1}, {nullptr, 0, 0}};
    // Reading stops at the first word that is no option, so "value" leaves argIndex at 0 even with
    // an option behind it. A "--" ends the options and is itself skipped, which gives 2 in the
    // first case. Options may be abbreviated, as "-c" is. On an error both outputs keep the -1
    // they were given.
    struct Case {
	std::vector<const char *> words;
	int code, argIndex, flags;
	const char *message;
    } cases[] = {
	{{"-contents", "--", "-x"}, TCL_OK, 2, 1, ""},
	{{"value", "-contents"}, TCL_OK, 0, 0, ""},
	{{"-c"}, TCL_OK, 1, 1, ""},
	{{}, TCL_OK, 0, 0, ""},
	{{"-x", "y"}, TCL_ERROR, -1, -1,
		"bad option \"-x\": must be -contents"},
    };
    for (const Case &c : cases) {
	// The ObjRef elements hold the values while objv carries bare pointers. Those point to the Tcl
	// values and not into this vector, so they stay good when it grows.
	std::vector<ObjRef> words;
	std::vector<Tcl_Obj *> objv;
	for (const char *w : c.words) {
	    words.emplace_back(w);
	    objv.push_back(words.back().get());
	}
	Tcl_Size argIndex = -1;
	int flags = -1;
	Tcl_ResetResult(interp);
	EXPECT_EQ(Morvane_ParseOptions(interp, static_cast<int>(objv.size()),
		objv.data(), options, "option", 0, &argIndex, &flags), c.code);
	EXPECT_EQ(argIndex, c.argIndex);
	EXPECT_EQ(flags, c.flags);
	EXPECT_EQ(Result(), c.message);
    }
}

/*
 * Words that have no string yet are read as their strings would be read.
 * Those that turn out to be no option keep no string, unless only their
 * string can tell (a list whose first element begins with "-").
 */
TEST_F(InterpTest, ParseOptionsReadsValuesWithoutStrings)
{
    const Morvane_Option options[] = {{"-contents", 1, 1}, {nullptr, 0, 0}};
    auto str = [](const char *s) { return Tcl_NewStringObj(s, -1); };
    // A list built from elements has no string until somebody asks for one, which is the state
    // these cases need.
    auto list = [](std::vector<Tcl_Obj *> elements) {
	return Tcl_NewListObj(static_cast<int>(elements.size()),
		elements.data());
    };
    // A list is judged by how its string would begin. The list of 1 and -2 starts with "1" and
    // ends the options, and the nested list holding "-c" reads as plain "-c" and is accepted as an
    // abbreviation. The element "-a b" would be written in braces, so that list is no option, but
    // finding this out may create its string.
    struct Case {
	const char *what;
	std::vector<Tcl_Obj *> words;
	int code, argIndex, flags;
	const char *message;
	bool keepsNoString;	/* The words from argIndex on. */
    } cases[] = {
	{"numbers", {list({Tcl_NewIntObj(1), Tcl_NewIntObj(-2)})},
		TCL_OK, 0, 0, "", true},
	{"after an option", {str("-contents"), list({Tcl_NewIntObj(1)})},
		TCL_OK, 1, 1, "", true},
	{"empty", {list({})}, TCL_OK, 0, 0, "", true},
	{"a number", {Tcl_NewIntObj(5), str("-x")}, TCL_OK, 0, 0, "", true},
	{"nested lists", {list({list({str("a")}), str("-b")})},
		TCL_OK, 0, 0, "", true},
	{"a braced first element", {list({str("-a b")})},
		TCL_OK, 0, 0, "", false},
	{"a nested option", {list({list({str("-c")})})},
		TCL_OK, 1, 1, "", true},
	{"a list that reads --", {list({str("--")}), str("-x")},
		TCL_OK, 1, 0, "", true},
	{"a negative number", {Tcl_NewIntObj(-5)}, TCL_ERROR, -1, -1,
		"bad option \"-5\": must be -contents", true},
	{"a list read as a word", {list({str("-x"), str("y")})}, TCL_ERROR,
		-1, -1, "bad option \"-x y\": must be -contents", true},
    };
    for (const Case &c : cases) {
	// The values in the table start without a reference. Each is held here for one pass and let go
	// at its end, so a row's words can be used only once.
	std::vector<ObjRef> held;
	std::vector<bool> hadString;
	for (Tcl_Obj *w : c.words) {
	    held.emplace_back(w);
	    // Words made by str have a string from the start, so the check below compares with this
	    // state instead of demanding that there be none.
	    hadString.push_back(w->bytes != nullptr);
	}
	Tcl_Size argIndex = -1;
	int flags = -1;
	Tcl_ResetResult(interp);
	EXPECT_EQ(Morvane_ParseOptions(interp, static_cast<int>(c.words.size()),
		c.words.data(), options, "option", 0, &argIndex, &flags),
		c.code) << c.what;
	EXPECT_EQ(argIndex, c.argIndex) << c.what;
	EXPECT_EQ(flags, c.flags) << c.what;
	EXPECT_EQ(Result(), c.message) << c.what;
	// After an error argIndex is -1 and the loop starts at its end, so strings are compared only
	// in the cases that succeed.
	for (size_t i = argIndex < 0 ? c.words.size() : argIndex;
		c.keepsNoString && i < c.words.size(); i++) {
	    EXPECT_EQ(c.words[i]->bytes != nullptr, hadString[i]) << c.what;
	}
    }
}

TEST_F(InterpTest, WrongTypeErrorNamesBothTypes)
{
    // The old result must be gone afterwards: this error replaces the result, unlike the lookup
    // messages, which are appended.
    Tcl_SetResult(interp, const_cast<char *>("old"), TCL_STATIC);
    Morvane_WrongTypeError(interp, nullptr, Tcl_GetObjType("list"));
    EXPECT_EQ(Result(), "object is a \"<null>\" not a \"list\"");
    EXPECT_EQ(ErrorCode(), "MORVANE {WRONG TYPE} <null> list");
    Morvane_WrongTypeError(interp, morvane::IntObjType(), Tcl_GetObjType("list"));
    EXPECT_EQ(Result(), "object is a \"int\" not a \"list\"");
    /* Without an interpreter there is nothing to report to. */
    Morvane_WrongTypeError(nullptr, nullptr, Tcl_GetObjType("list"));
    EXPECT_EQ(Result(), "object is a \"int\" not a \"list\"");
}

} // namespace
