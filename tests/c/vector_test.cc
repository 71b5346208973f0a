/*
 * vector_test.cc --
 *
 *	C-level tests of the vector API: growth, insertion, replacement,
 *	ranges, element access, duplication, type checks and walks.
 */

#include "container_fixture.h"
#include "container/vectorInt.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// Tests the vector C API by looking at the record behind each value as well as at the results:
// length, capacity, free slots and reference counts. Most tests build a value with Vector or
// Morvane_NewVectorObj, change it through the API and then read it back, Record giving the
// internal struct and Contents the elements as list text. Elements start at the record's elements
// pointer, with front free slots before them and capacity slots from there on, and the tests rely
// on this layout. A pointer into that array may go stale with the next change, so it is fetched
// anew from Record.
class VectorApi : public ContainerTest {
protected:
    /* A held vector value of the words. */
    Tcl_Obj *Vector(const char *words) {
	std::vector<Tcl_Obj *> values = Words(words);
	return Hold(Morvane_NewVectorObj(static_cast<int>(values.size()),
		values.data()));
    }
    static Morvane_Vector *Record(Tcl_Obj *v) { return MorvaneVectorOf(v); }
    static std::string Contents(Tcl_Obj *v) {
	// Reads the elements straight from the record, because the string of a vector value is its
	// name and not its contents. The temporary list takes its own references and gives them back
	// when it is freed.
	Tcl_Obj *listPtr = Tcl_NewListObj(Record(v)->length,
		Record(v)->elements);
	Tcl_IncrRefCount(listPtr);
	std::string text = Tcl_GetString(listPtr);
	Tcl_DecrRefCount(listPtr);
	return text;
    }
};

TEST_F(VectorApi, GrowthRules)
{
    Tcl_Obj *v = Vector("a b c");
    // A new vector gets exactly as many slots as it has values.
    EXPECT_EQ(Record(v)->capacity, 3);
    EXPECT_EQ(Record(v)->refCount, 1);
    // The name is made on demand, so a new vector has no string yet.
    EXPECT_EQ(v->bytes, nullptr);
    Tcl_Obj *x = Str("x");
    ASSERT_EQ(Morvane_VectorObjAppend(interp, v, 1, &x), TCL_OK);
    // Appending to three full slots grows the array to five: four are used and the spare one, at
    // index 4, must be null.
    EXPECT_EQ(Record(v)->capacity, 5);
    EXPECT_EQ(Record(v)->elements[4], nullptr);
    Tcl_Obj **elements = Record(v)->elements;
    ASSERT_EQ(Morvane_VectorObjAppend(interp, v, 1, &x), TCL_OK);
    // The second append fills that spare slot, so the array must not have moved.
    EXPECT_EQ(Record(v)->elements, elements);
    EXPECT_EQ(Contents(v), "a b c x x");

    std::vector<Tcl_Obj *> front = Words("p q");
    ASSERT_EQ(Morvane_VectorObjPrepend(interp, v, 2, front.data()), TCL_OK);
    EXPECT_EQ(Contents(v), "p q a b c x x");

    // A count with null values only reserves room: four slots, length zero.
    Tcl_Obj *reserved = Hold(Morvane_NewVectorObj(4, nullptr));
    EXPECT_EQ(Record(reserved)->capacity, 4);
    EXPECT_EQ(Record(reserved)->length, 0);
    // Append follows the same rule: null values make room for ten more and leave the length alone.
    EXPECT_EQ(Morvane_VectorObjAppend(interp, reserved, 10, nullptr), TCL_OK);
    EXPECT_EQ(Record(reserved)->length, 0);
    EXPECT_GE(Record(reserved)->capacity, 10);
}

/* One value at a time reallocates O(log n) times, not O(n). */
TEST_F(VectorApi, AppendIsAmortisedConstant)
{
    Tcl_Obj *v = Hold(Morvane_NewVectorObj(0, nullptr));
    Tcl_Obj *x = Str("x");
    int reallocations = 0;
    for (int i = 0; i < 200000; i++) {
	Tcl_Obj **before = Record(v)->elements;
	ASSERT_EQ(Morvane_VectorObjAppend(interp, v, 1, &x), TCL_OK);
	// Adds one whenever the array's address changed during the append.
	reallocations += Record(v)->elements != before;
    }
    EXPECT_EQ(Record(v)->length, 200000);
    // Growing by half each time would take about 30 steps to reach 200000 elements, so 40 leaves
    // some room while growth by a fixed amount fails.
    EXPECT_LT(reallocations, 40);
    // One reference belongs to the test's own hold and one to each of the 200000 slots.
    EXPECT_EQ(x->refCount, 200001);
}

/*
 * Work at the front costs what it costs at the end: prepending one value
 * at a time reallocates O(log n) times, and a window that takes from the
 * front and adds at the end (a queue) stays within a few times its size.
 */
TEST_F(VectorApi, FrontIsAmortisedConstant)
{
    Tcl_Obj *v = Hold(Morvane_NewVectorObj(0, nullptr));
    int reallocations = 0;
    for (int i = 0; i < 200000; i++) {
	Tcl_Obj *x = Tcl_NewIntObj(i);
	// Prepending moves the elements pointer even when nothing is reallocated, so the start of the
	// allocation is compared, which lies front slots before it.
	Tcl_Obj **before = Record(v)->elements - Record(v)->front;
	ASSERT_EQ(Morvane_VectorObjPrepend(interp, v, 1, &x), TCL_OK);
	reallocations += Record(v)->elements - Record(v)->front != before;
    }
    EXPECT_LT(reallocations, 40);
    // The last value prepended, 199999, is now first, and index -1 counts from the end and finds
    // the first one, 0.
    EXPECT_EQ(Tcl_GetString(Morvane_VectorObjIndex(interp, v, 0)),
	    std::string("199999"));
    EXPECT_EQ(Tcl_GetString(Morvane_VectorObjIndex(interp, v, -1)),
	    std::string("0"));

    Tcl_Obj *queue = Hold(Morvane_NewVectorObj(0, nullptr));
    const int window = 1000;
    Tcl_Size mostSlots = 0;
    for (int i = 0; i < 200000; i++) {
	Tcl_Obj *x = Tcl_NewIntObj(i);
	ASSERT_EQ(Morvane_VectorObjAppend(interp, queue, 1, &x), TCL_OK);
	// From i = 1000 on, each append makes 1001 elements and the removal brings them back to 1000.
	if (i >= window) {
	    ASSERT_EQ(Morvane_VectorObjReplace(interp, queue, 0, 1, 0,
		    nullptr), TCL_OK);
	}
	// Capacity counts from the first element, so front is added to get all slots. If slots vacated
	// at the front were not used again, this would climb towards 200000.
	mostSlots = std::max(mostSlots,
		Record(queue)->front + Record(queue)->capacity);
    }
    EXPECT_EQ(Record(queue)->length, window);
    EXPECT_LE(mostSlots, 4 * window);
    // The last 1000 of the values 0 to 199999 remain, so the oldest is 199000.
    EXPECT_EQ(Tcl_GetString(Morvane_VectorObjIndex(interp, queue, 0)),
	    std::to_string(200000 - window));
}

/*
 * Random changes anywhere, against a model: the elements, their order,
 * their references and the free slots at both ends stay right, also
 * while a list shares the elements (the list keeps what it saw).
 */
TEST_F(VectorApi, ChangesAnywhereMatchAModel)
{
    // With only eight values the vector holds many duplicates, so a wrong reference count on one
    // of them shows at the end.
    std::vector<Tcl_Obj *> pool;
    for (int i = 0; i < 8; i++) {
	pool.push_back(Hold(Tcl_NewIntObj(i)));
    }
    Tcl_Obj *v = Hold(Morvane_NewVectorObj(0, nullptr));
    std::vector<Tcl_Obj *> model;
    unsigned seed = 12345;
    // The fixed seed makes a failure repeatable, and adding or reordering calls changes the whole
    // sequence. The low bits of such a generator repeat quickly and are shifted out; unsigned
    // overflow wraps by definition.
    auto rnd = [&seed](unsigned n) {
	seed = seed * 1103515245u + 12345u;
	return n ? (seed >> 8) % n : 0;
    };
    for (int step = 0; step < 4000; step++) {
	Tcl_Size n = static_cast<Tcl_Size>(model.size());
	// The position may equal n, which is one past the last element.
	Tcl_Size at = rnd(static_cast<unsigned>(n) + 1);
	Tcl_Size count = rnd(4);
	std::vector<Tcl_Obj *> values;
	for (unsigned k = rnd(4); k > 0; k--) {
	    values.push_back(pool[rnd(8)]);
	}
	Tcl_Obj *shared = nullptr;
	std::string sharedText;
	if (rnd(10) == 0) {
	    shared = MorvaneVectorShare(Record(v));
	    Tcl_IncrRefCount(shared);
	    // The text is taken before the change, as the reference for what the list must still hold
	    // afterwards.
	    sharedText = Tcl_GetString(shared);
	}
	switch (rnd(4)) {
	case 0:
	    ASSERT_EQ(Morvane_VectorObjPrepend(interp, v,
		    static_cast<Tcl_Size>(values.size()), values.data()), TCL_OK);
	    model.insert(model.begin(), values.begin(), values.end());
	    break;
	case 1:
	    ASSERT_EQ(Morvane_VectorObjAppend(interp, v,
		    static_cast<Tcl_Size>(values.size()), values.data()), TCL_OK);
	    model.insert(model.end(), values.begin(), values.end());
	    break;
	// Two of the four draws end here, so about half the steps replace.
	default:
	    // The call always asks for at least one removal. At position n there is nothing to remove,
	    // so the model below only inserts.
	    if (at == n || count == 0) {
		count = 1;
	    }
	    ASSERT_EQ(Morvane_VectorObjReplace(interp, v, at, count,
		    static_cast<Tcl_Size>(values.size()), values.data()), TCL_OK);
	    if (at < n) {
		// The model trims the count to what is there: with n = 5, at = 4 and count = 3, one
		// element goes.
		count = std::min(count, n - at);
		model.erase(model.begin() + at, model.begin() + at + count);
	    }
	    model.insert(model.begin() + at, values.begin(), values.end());
	    break;
	}
	Morvane_Vector *r = Record(v);
	ASSERT_EQ(r->length, static_cast<Tcl_Size>(model.size())) << step;
	for (Tcl_Size i = 0; i < r->length; i++) {
	    ASSERT_EQ(r->elements[i], model[i]) << step << " at " << i;
	}
	// Free slots before the elements, elements[-1] down to elements[-front], must be null. The
	// record may have no array at all, hence the test of the pointer.
	for (Tcl_Size i = 1; r->elements && i <= r->front; i++) {
	    ASSERT_EQ(r->elements[-i], nullptr) << step;
	}
	for (Tcl_Size i = r->length; i < r->capacity; i++) {
	    ASSERT_EQ(r->elements[i], nullptr) << step;
	}
	if (shared) {
	    // Dropping the cached string makes the list build its text again from its elements;
	    // otherwise the comparison would only see the old text. This needs a type that can rebuild
	    // it.
	    if (shared->typePtr) {
		Tcl_InvalidateStringRep(shared);
	    }
	    ASSERT_EQ(Tcl_GetString(shared), sharedText) << step;
	    Tcl_DecrRefCount(shared);
	}
    }
    // The shared lists have been released by now, so any surplus is a leaked reference and any
    // shortfall a lost one.
    for (Tcl_Obj *value : pool) {
	/* The pool's hold and one per slot that holds it. */
	EXPECT_EQ(static_cast<size_t>(value->refCount),
		1 + std::count(model.begin(), model.end(), value));
    }
}

/*
 * Values of the library's own types are added without being named: their
 * names would begin with "<", so the option check needs no string. Only
 * a word that may begin with "-" is read as text.
 */
TEST_F(VectorApi, AddingObjectsNamesNone)
{
    Tcl_Obj *target = Hold(Morvane_NewVectorObj(0, nullptr));
    for (const char *sub : {"append", "prepend", "create"}) {
	Tcl_Obj *element = Hold(Morvane_NewVectorObj(0, nullptr));
	std::vector<Tcl_Obj *> words = {Str("morvane::vector"), Str(sub)};
	// The create subcommand makes its own vector and so takes no target word.
	if (std::string(sub) != "create") {
	    words.push_back(target);
	}
	words.push_back(element);
	words.push_back(Str("-x"));
	// The words are passed as objects; building a script from them would need their strings and
	// spoil the check.
	ASSERT_EQ(Tcl_EvalObjv(interp, static_cast<int>(words.size()),
		words.data(), 0), TCL_OK) << sub << ": " << Result();
	EXPECT_EQ(element->bytes, nullptr) << sub;
    }
    Tcl_Size length;
    ASSERT_EQ(Morvane_VectorObjLength(interp, target, &length), TCL_OK);
    // Append and prepend add two values each, the element and "-x", which is taken as a value
    // because it follows one. Create leaves the target alone.
    EXPECT_EQ(length, 4);
}

TEST_F(VectorApi, Insert)
{
    // For three elements, positions -3 to 3 are accepted and anything beyond is an error. Position
    // -1 inserts before the last element, whereas MORVANE_INDEX_END inserts after it.
    struct Case {
	Tcl_Size index;
	const char *result;
    } cases[] = {
	{0, "x a b c"}, {1, "a x b c"}, {MORVANE_INDEX_END, "a b c x"},
	{-1, "a b x c"}, {3, "a b c x"}, {-3, "x a b c"},
	{4, "index \"4\" out of range"}, {-4, "index \"-4\" out of range"},
    };
    for (const Case &c : cases) {
	Tcl_Obj *v = Vector("a b c");
	Tcl_Obj *x = Str("x");
	Tcl_ResetResult(interp);
	int code = Morvane_VectorObjInsert(interp, v, c.index, 1, &x);
	// The result column holds the contents when the insertion succeeds and the error message when
	// it fails.
	EXPECT_EQ(code == TCL_OK ? Contents(v) : Result(), c.result) << c.index;
    }
    Tcl_Obj *v = Vector("a b c");
    // With no values to insert, even position 9 in a vector of three succeeds.
    EXPECT_EQ(Morvane_VectorObjInsert(interp, v, 9, 0, nullptr), TCL_OK);
}

/* Inserting a vector's own elements into it, where no growth happens. */
TEST_F(VectorApi, InsertOwnElements)
{
    Tcl_Obj *v = Vector("a b c d");
    // Reserving room first keeps the array in place, so the values passed below lie in the very
    // slots that the insertion shifts.
    ASSERT_EQ(Morvane_VectorObjAppend(interp, v, 4, nullptr), TCL_OK);
    ASSERT_GE(Record(v)->capacity - Record(v)->length, 2);
    ASSERT_EQ(Morvane_VectorObjInsert(interp, v, 1, 2, Record(v)->elements),
	    TCL_OK);
    // The values are a and b as they were before the shift; reading them after it would give
    // something else.
    EXPECT_EQ(Contents(v), "a a b b c d");
}

/* Replace removes count elements at first, then inserts the values. */
TEST_F(VectorApi, Replace)
{
    // Replace clamps where Insert refuses: first 10 appends, first -10 means 0, a negative count
    // removes nothing, and a count of 5 at the last element removes just that one.
    struct Case {
	Tcl_Size first, count;
	const char *values, *result;
    } cases[] = {
	{0, 2, "x", "x c d"},
	{1, 1, "", "a c d"},
	{MORVANE_INDEX_END, 5, "y z", "a b c y z"},
	{-2, 1, "p q", "a b p q d"},
	{1, 0, "m", "a m b c d"},
	{0, 0, "m", "m a b c d"},
	{10, 3, "e", "a b c d e"},
	{-10, 1, "", "b c d"},
	{2, -1, "n", "a b n c d"},
	{0, 4, "", ""},
	{1, 2, "1 2 3 4 5", "a 1 2 3 4 5 d"},
    };
    for (const Case &c : cases) {
	Tcl_Obj *v = Vector("a b c d");
	std::vector<Tcl_Obj *> values = Words(c.values);
	ASSERT_EQ(Morvane_VectorObjReplace(interp, v, c.first, c.count,
		static_cast<int>(values.size()), values.data()), TCL_OK)
		<< c.first << " " << c.count << ": " << Result();
	EXPECT_EQ(Contents(v), c.result) << c.first << " " << c.count;
	// Slots vacated by a shrinking replacement must be null again.
	for (int i = Record(v)->length; i < Record(v)->capacity; i++) {
	    EXPECT_EQ(Record(v)->elements[i], nullptr);
	}
    }
}

/* Removed elements lose their reference; values may come from the vector. */
TEST_F(VectorApi, ReplaceReferences)
{
    Tcl_Obj *kept = Str("kept");
    Tcl_Obj *v = Hold(Morvane_NewVectorObj(1, &kept));
    std::vector<Tcl_Obj *> more = Words("b c d");
    ASSERT_EQ(Morvane_VectorObjAppend(interp, v, 3, more.data()), TCL_OK);
    // One reference is the test's and one the vector's; the removal below must give back just the
    // latter.
    EXPECT_EQ(kept->refCount, 2);
    ASSERT_EQ(Morvane_VectorObjReplace(interp, v, 0, 1, 0, nullptr), TCL_OK);
    EXPECT_EQ(kept->refCount, 1);
    // The vector is b c d, and the value passed is its own slot for c, which is among the two
    // removed. Its reference has to be taken before the old ones are dropped.
    ASSERT_EQ(Morvane_VectorObjReplace(interp, v, 0, 2, 1,
	    Record(v)->elements + 1), TCL_OK);
    EXPECT_EQ(Contents(v), "c d");
}

TEST_F(VectorApi, Range)
{
    // Both ends are inclusive and clamped: -2 to 10 gives the last two elements and -10 to 0 the
    // first. A last of -5 lies before the start, so the range is empty, while -1 means the last
    // element.
    struct Case {
	Tcl_Size first, last;
	const char *result;
    } cases[] = {
	{1, MORVANE_INDEX_END, "b c d"}, {-2, 10, "c d"}, {3, 1, ""},
	{5, 6, ""}, {-10, 0, "a"}, {MORVANE_INDEX_END, MORVANE_INDEX_END, "d"},
	{0, -5, ""}, {0, -1, "a b c d"},
    };
    Tcl_Obj *v = Vector("a b c d");
    for (const Case &c : cases) {
	Tcl_Obj *r = Hold(Morvane_VectorObjRange(interp, v, c.first, c.last));
	EXPECT_EQ(Contents(r), c.result) << c.first << " " << c.last;
	// A range is a vector of its own with no spare slots.
	EXPECT_EQ(Record(r)->capacity, Record(r)->length);
    }
    Tcl_Obj *empty = Vector("");
    EXPECT_EQ(Contents(Hold(Morvane_VectorObjRange(interp, empty, 0,
	    MORVANE_INDEX_END))), "");
    EXPECT_EQ(Contents(v), "a b c d");
}

TEST_F(VectorApi, IndexAndSetElement)
{
    Tcl_Obj *v = Vector("a b c");
    Tcl_Obj *last = Record(v)->elements[2];
    EXPECT_EQ(Morvane_VectorObjIndex(interp, v, MORVANE_INDEX_END), last);
    EXPECT_EQ(Morvane_VectorObjIndex(interp, v, -3), Record(v)->elements[0]);
    EXPECT_EQ(Morvane_VectorObjIndex(interp, v, 3), nullptr);
    EXPECT_EQ(Morvane_VectorObjIndex(interp, v, -4), nullptr);

    Tcl_Obj *z = Str("z");
    // Here MORVANE_INDEX_END is the last element itself, not the position after it.
    ASSERT_EQ(Morvane_VectorObjSetElement(interp, v, MORVANE_INDEX_END, z),
	    TCL_OK);
    EXPECT_EQ(Contents(v), "a b z");
    // Storing the value that the slot already holds must leave its count as it was: one for the
    // test and one for the slot.
    ASSERT_EQ(Morvane_VectorObjSetElement(interp, v, 2, z), TCL_OK);
    EXPECT_EQ(z->refCount, 2);
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_VectorObjSetElement(interp, v, 3, z), TCL_ERROR);
    // An index out of range is reported by the return code alone, with no message.
    EXPECT_EQ(Result(), "");
    // An empty vector has no last element to set.
    EXPECT_EQ(Morvane_VectorObjSetElement(interp, Vector(""),
	    MORVANE_INDEX_END, z), TCL_ERROR);
    EXPECT_EQ(Morvane_VectorObjIndex(interp, Vector(""), 0), nullptr);

    Tcl_Size objc;
    Tcl_Obj **objv;
    ASSERT_EQ(Morvane_VectorObjGetElements(interp, v, &objc, &objv), TCL_OK);
    EXPECT_EQ(objc, 3);
    // The caller gets the vector's own array and not a copy, so it must not be kept across a
    // change.
    EXPECT_EQ(objv, Record(v)->elements);
}

/* getx hands out the element itself, not a copy. */
TEST_F(VectorApi, GetxIsBorrowed)
{
    Tcl_Obj *v = Vector("a b c");
    Tcl_SetVar2Ex(interp, "v", nullptr, v, 0);
    ASSERT_EQ(Run("getx $v 1"), TCL_OK);
    EXPECT_EQ(Tcl_GetObjResult(interp), Record(v)->elements[1]);
}

TEST_F(VectorApi, DuplicateIsIndependent)
{
    Tcl_Obj *v = Vector("a b");
    // The original is named before it is duplicated, so that a name copied along with it would be
    // noticed below.
    std::string name = Tcl_GetString(v);
    Tcl_Obj *copy = Hold(Tcl_DuplicateObj(v));
    ASSERT_TRUE(MorvaneIsVector(copy));
    EXPECT_NE(Record(copy), Record(v));
    EXPECT_EQ(Record(copy)->refCount, 1);
    // The copy has its own record but shares the element values.
    EXPECT_EQ(Record(copy)->elements[0], Record(v)->elements[0]);
    EXPECT_NE(std::string(Tcl_GetString(copy)), name);
    Tcl_Obj *x = Str("x");
    ASSERT_EQ(Morvane_VectorObjAppend(interp, copy, 1, &x), TCL_OK);
    EXPECT_EQ(Contents(v), "a b");
    EXPECT_EQ(Contents(copy), "a b x");
}

TEST_F(VectorApi, WrongTypeIsRefused)
{
    Tcl_Size length;
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_VectorObjLength(interp, Str("a b"), &length), TCL_ERROR);
    Tcl_Obj *element = Str("e");
    Tcl_Obj *listPtr = Hold(Tcl_NewListObj(1, &element));
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_VectorObjIndex(interp, listPtr, 0), nullptr);
    EXPECT_EQ(Result(), "object is a \"list\" not a \"morvane::vector\"");
    Tcl_ResetResult(interp);
    // The type is checked even when there is nothing to append. A plain string has no type, which
    // the message shows as <null>.
    EXPECT_EQ(Morvane_VectorObjAppend(interp, Str("a"), 0, nullptr),
	    TCL_ERROR);
    EXPECT_EQ(Result(), "object is a \"<null>\" not a \"morvane::vector\"");
    // A null interpreter is allowed: the failure then shows only in the null result.
    EXPECT_EQ(Morvane_VectorObjRange(nullptr, listPtr, 0, 1), nullptr);
    Tcl_ResetResult(interp);
    EXPECT_EQ(Tcl_ConvertToType(interp, Str("x"),
	    &morvaneVectorObjType.objType), TCL_ERROR);
    EXPECT_EQ(Result(),
	    "\"morvane::vector\" objects cannot be created from other types");
}

/* A request past what one record can hold fails cleanly. */
TEST_F(VectorApi, OversizedRequestsFail)
{
    Tcl_Obj *v = Vector("a");
    Tcl_ResetResult(interp);
    // The vector already holds one element, so asking for room for MORVANE_VECTOR_MAX more is past
    // the limit by one.
    EXPECT_EQ(Morvane_VectorObjAppend(interp, v,
	    std::max<Tcl_Size>(INT_MAX, MORVANE_VECTOR_MAX), nullptr), TCL_ERROR);
    EXPECT_EQ(Result(), "max length of a vector (" +
	    std::to_string(MORVANE_VECTOR_MAX) + " elements) exceeded");
    // The refused request must leave the record as it was.
    EXPECT_EQ(Record(v)->capacity, 1);
    EXPECT_EQ(Contents(v), "a");
}

/* Names: registered when first made, gone with the record. */
TEST_F(VectorApi, NameLeadsBackToRecord)
{
    // This value is counted by hand because the test has to destroy it before its end.
    Tcl_Obj *v = Morvane_NewVectorObj(0, nullptr);
    Tcl_IncrRefCount(v);
    Tcl_Obj *name = Tcl_NewStringObj(Tcl_GetString(v), -1);
    Tcl_IncrRefCount(name);
    // A separate string with the same text is converted and then shares the record, which brings
    // the record's count to two.
    ASSERT_EQ(Morvane_ConvertToOpaqueType(interp, name,
	    &morvaneVectorObjType.objType), TCL_OK) << Result();
    EXPECT_EQ(Record(name), Record(v));
    EXPECT_EQ(Record(v)->refCount, 2);
    // The name is saved as text while the record exists. Text holds no reference, so once both
    // values are released the lookup must fail.
    Tcl_Obj *later = Str(Tcl_GetString(v));
    Tcl_DecrRefCount(name);
    Tcl_DecrRefCount(v);
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, later,
	    &morvaneVectorObjType.objType), TCL_ERROR);
    EXPECT_EQ(Result(), "not an opaque object");
}

/* The walk of a vector and its stepping operations. */
TEST_F(VectorApi, IteratorSteps)
{
    Tcl_Obj *v = Vector("a b c");
    Morvane_Iterator *it = morvaneVectorContainer.beginProc(interp, v);
    // The walk holds the record itself, so the count rises from one to two until freeProc.
    EXPECT_EQ(Record(v)->refCount, 2);
    const Morvane_IteratorInterface *ops = it->interfacePtr;
    EXPECT_EQ(ops->flags, 0x11);
    // The walk starts at index 0: forward by 2 reads c, previous reads b, and backward by 1 reads
    // a.
    ops->forwardProc(it, 2);
    EXPECT_EQ(ops->readProc(it), Record(v)->elements[2]);
    ops->previousProc(it);
    EXPECT_EQ(ops->readProc(it), Record(v)->elements[1]);
    ops->backwardProc(it, 1);
    EXPECT_EQ(ops->readProc(it), Record(v)->elements[0]);
    /* Elements removed during a walk end it early instead of reading past. */
    ASSERT_EQ(Morvane_VectorObjReplace(interp, v, 1, 2, 0, nullptr), TCL_OK);
    ops->nextProc(it);
    // Only a is left, so the step from index 0 to 1 reaches the length. Comparing with a null
    // iterator asks whether the walk is at its end.
    EXPECT_TRUE(ops->equalProc(it, nullptr));
    ops->freeProc(it);
    EXPECT_EQ(Record(v)->refCount, 1);
}

/* Every way out of a loop releases its hold on the vector. */
TEST_F(VectorApi, LoopReleasesOnEveryPath)
{
    Tcl_Obj *v = Vector("a b c");
    Tcl_SetVar2Ex(interp, "v", nullptr, v, 0);
    // Each script is measured against this count, so a hold leaked by one of them shows at once.
    int before = Record(v)->refCount;
    // The ways out are a normal end, break, an error, a return from a procedure, two failing
    // assignments and a coroutine deleted in mid-loop. In the sixth script a(1) makes a an array,
    // so setting a itself then fails; in the last the coroutine is suspended at the second element
    // when rename deletes it.
    const char *scripts[] = {
	"loop x $v {}",
	"loop x $v break",
	"catch {loop x $v {error e}}",
	"proc p {v} {loop x $v {return 1}}; p $v",
	"catch {loop x $v {array set x {}}}",
	"catch {loop {a(1) a} $v {}}",
	"coroutine co loop x $v yield; co; rename co {}",
    };
    for (const char *script : scripts) {
	EXPECT_EQ(Run(script), TCL_OK) << script << ": " << Result();
	Tcl_ResetResult(interp);
	EXPECT_EQ(Record(v)->refCount, before) << script;
    }
}

} // namespace
