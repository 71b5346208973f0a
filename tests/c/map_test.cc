/*
 * map_test.cc --
 *
 *	The ordered map at the C level: a model test of long random sequences
 *	of inserts, replacements and removals against std::map with the same
 *	ordering, checking the red-black invariants on the whole tree after
 *	every step; the dumps of small trees; copying; the container walk and
 *	its modification guard; the panics of the split's consistency checks.
 */

#include "core_fixture.h"
#include "collections/mapInt.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

/* The map's order: bytes as signed 8-bit values, a prefix first. */
struct SignedBytesLess {
    // The bytes of "\xc3\xa9" are negative as signed values (0xc3 is -61), so such keys come
    // before "a", which is 97. std::string's own comparison is unsigned and would put them last,
    // and the model would then disagree with the map.
    bool operator()(const std::string &a, const std::string &b) const
    {
	size_t common = std::min(a.size(), b.size());
	for (size_t i = 0; i < common; i++) {
	    signed char x = static_cast<signed char>(a[i]);
	    signed char y = static_cast<signed char>(b[i]);
	    if (x != y) {
		return x < y;
	    }
	}
	// Reached when one string is a prefix of the other or both are equal. "a" comes before "ab";
	// equal strings give false, as std::map requires of its ordering.
	return a.size() < b.size();
    }
};

// Copies by length, so keys and values with null bytes inside are kept whole.
std::string
StringOf(Tcl_Obj *objPtr)
{
    Tcl_Size length;
    const char *bytes = Tcl_GetStringFromObj(objPtr, &length);
    return std::string(bytes, static_cast<size_t>(length));
}

class MapTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	/* The map package needs the container package. */
	std::string loaded = Eval(LoadScript("load {} Morvanecontainer;"
		" load {} Morvanecompare; load {} Morvanemap"));
	// An empty result means that all three packages loaded. Anything else is the error text, and
	// the test is skipped rather than failed.
	if (loaded != "") {
	    GTEST_SKIP() << "the map package does not load: " << loaded;
	}
    }

    Morvane_Map *Record(Tcl_Obj *mapObjPtr) { return MorvaneMapRecord(mapObjPtr); }

    // The two temporary references end with this call, so what remains of key and value is held by
    // the map. A failed assertion leaves only this helper; the calling test goes on.
    void Set(Tcl_Obj *mapObjPtr, const std::string &key,
	    const std::string &value)
    {
	ObjRef k(Tcl_NewStringObj(key.data(), static_cast<int>(key.size())));
	ObjRef v(Tcl_NewStringObj(value.data(),
		static_cast<int>(value.size())));
	ASSERT_EQ(Morvane_MapObjSet(interp, mapObjPtr, k, v), TCL_OK)
		<< Result();
    }

    std::string Dump(Tcl_Obj *mapObjPtr)
    {
	ObjRef dump(MapDumpTree(Record(mapObjPtr)->root));
	return Tcl_GetString(dump);
    }

    // Gives null when the value offers no container interface, so tests check it before they use
    // it.
    Morvane_ContainerInterface *Container(Tcl_Obj *objPtr)
    {
	return static_cast<Morvane_ContainerInterface *>(
		Morvane_InterfaceGetFromObj(interp, objPtr,
			Morvane_InterfaceGetSlot("morvane::container")));
    }
};

/*
 * Checks invariants 2 to 5 below node and that the keys of the subtree
 * increase strictly in order; returns the black height, or -1 after
 * recording a failure.
 */
int
CheckSubtree(const Morvane_MapNode *node, const Morvane_MapNode *parent,
	const std::string **previousPtr, std::string &keyStore,
	std::vector<std::string> &errors)
{
    // An empty child counts as one black level. A black node with two red leaves thus sees 1 on
    // both sides and returns 2.
    if (node == nullptr) {
	return 1;
    }
    if (node->parent != parent) {
	errors.push_back("parent link of " + StringOf(node->key));
    }
    if (node->red && parent && parent->red) {
	errors.push_back("red node under red parent: " + StringOf(node->key));
    }
    if (node->value == nullptr) {
	errors.push_back("node without value: " + StringOf(node->key));
    }
    // The left side goes first so that keys are met in order: when this node's key is compared,
    // previousPtr refers to the largest key of the left subtree or, if that is empty, to the last
    // key met before it.
    int left = CheckSubtree(node->left, node, previousPtr, keyStore, errors);
    std::string key = StringOf(node->key);
    // No previous key exists at the smallest node. Equal keys also count as an error, because the
    // comparison is strict.
    if (*previousPtr && !SignedBytesLess()(**previousPtr, key)) {
	errors.push_back("order: " + **previousPtr + " before " + key);
    }
    // The local key dies with this call, so it is copied to the caller's buffer for the next
    // comparison. This must wait until after the check above, as the previous key lives in that
    // same buffer.
    keyStore = key;
    *previousPtr = &keyStore;
    int right = CheckSubtree(node->right, node, previousPtr, keyStore,
	    errors);
    if (left != right) {
	errors.push_back("black heights differ under " + key);
    }
    // After a mismatch the left height is passed up and the check goes on, so one run can gather
    // several failures. Whether the tree is sound is known only from errors.
    return left + (node->red ? 0 : 1);
}

/* All five invariants and the count; the failures, or none. */
std::vector<std::string>
CheckTree(const Morvane_Map *mapPtr)
{
    std::vector<std::string> errors;
    if (mapPtr->root && mapPtr->root->red) {
	errors.push_back("red root");
    }
    const std::string *previous = nullptr;
    std::string keyStore;
    CheckSubtree(mapPtr->root, nullptr, &previous, keyStore, errors);
    // Walks a second time with the map's own cursor, so that MapFirstNode and MapNextNode are
    // checked against the stored count, independently of the recursion above.
    MapCursor cursor;
    int walked = 0;
    for (Morvane_MapNode *node = MapFirstNode(const_cast<Morvane_Map *>(mapPtr),
	    &cursor); node; node = MapNextNode(&cursor)) {
	walked++;
    }
    if (walked != mapPtr->count) {
	errors.push_back("count " + std::to_string(mapPtr->count)
		+ " but walked " + std::to_string(walked));
    }
    return errors;
}

std::string
Joined(const std::vector<std::string> &errors)
{
    std::string text;
    for (const std::string &e : errors) {
	text += e + "; ";
    }
    return text;
}

/*
 * Random inserts, replacements and removals over a small key set, checked
 * after every step against std::map: the whole tree's invariants, the
 * walk's keys and values, and that a replaced key keeps its first object.
 */
void
RunModel(Tcl_Interp *interp, int keyCount, int steps,
	unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> keys;
    /* Prefixes, bytes above 0x7F and numbers make the order interesting. */
    const char *stems[] = {"", "a", "ab", "\xc3\xa9", "1", "10", "9", "Z"};
    for (int i = 0; static_cast<int>(keys.size()) < keyCount; i++) {
	keys.push_back(std::string(stems[i % 8]) + std::to_string(i / 8));
    }

    struct Entry {
	std::string value;
	Tcl_Obj *keyObj;	/* The object that first stored the key. */
    };
    std::map<std::string, Entry, SignedBytesLess> model;
    ObjRef mapObj(Morvane_NewMapObj());
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObj);

    for (int step = 0; step < steps; step++) {
	const std::string &key = keys[random() % keys.size()];
	ObjRef keyObj(Tcl_NewStringObj(key.data(),
		static_cast<int>(key.size())));
	bool remove = random() % 3 == 0;
	if (remove) {
	    Morvane_MapNode *node = MapFindNode(interp, mapPtr, keyObj);
	    auto it = model.find(key);
	    ASSERT_EQ(node != nullptr, it != model.end()) << "step " << step;
	    if (node) {
		MapRemoveNode(interp, mapPtr, node);
		model.erase(it);
	    }
	} else {
	    std::string value = std::to_string(step);
	    ObjRef valueObj(Tcl_NewStringObj(value.c_str(), -1));
	    ASSERT_EQ(Morvane_MapObjSet(interp, mapObj, keyObj, valueObj),
		    TCL_OK);
	    auto it = model.find(key);
	    if (it == model.end()) {
		model[key] = Entry{value, keyObj.get()};
	    } else {
		it->second.value = value;
	    }
	}

	std::vector<std::string> errors = CheckTree(mapPtr);
	ASSERT_TRUE(errors.empty()) << "step " << step << ": " << Joined(errors);
	ASSERT_EQ(mapPtr->count, static_cast<int>(model.size()));
	MapCursor cursor;
	Morvane_MapNode *node = MapFirstNode(mapPtr, &cursor);
	for (const auto &[modelKey, entry] : model) {
	    ASSERT_NE(node, nullptr);
	    ASSERT_EQ(StringOf(node->key), modelKey) << "step " << step;
	    ASSERT_EQ(StringOf(node->value), entry.value);
	    ASSERT_EQ(node->key, entry.keyObj) << "key object replaced";
	    node = MapNextNode(&cursor);
	}
	ASSERT_EQ(node, nullptr);

	/* The walk back, and the step's key's neighbours on either side. */
	node = MapLastNode(mapPtr);
	for (auto it = model.rbegin(); it != model.rend(); ++it) {
	    ASSERT_NE(node, nullptr);
	    ASSERT_EQ(StringOf(node->key), it->first) << "step " << step;
	    node = MapPredecessor(node);
	}
	ASSERT_EQ(node, nullptr);
	Morvane_MapNode *after, *before;
	ASSERT_EQ(MapNeighbourNode(interp, mapPtr, keyObj, true, &after),
		TCL_OK);
	ASSERT_EQ(MapNeighbourNode(interp, mapPtr, keyObj, false, &before),
		TCL_OK);
	auto upper = model.upper_bound(key);
	auto lower = model.lower_bound(key);
	ASSERT_EQ(after ? StringOf(after->key) : "<none>",
		upper == model.end() ? "<none>" : upper->first) << "step "
		<< step;
	ASSERT_EQ(before ? StringOf(before->key) : "<none>",
		lower == model.begin() ? "<none>" : std::prev(lower)->first)
		<< "step " << step;
    }
}

TEST_F(MapTest, RandomStepsKeepTheTreeAndMatchTheModel)
{
    /* Few keys: mostly replacements and removals of present keys. */
    RunModel(interp, 12, 120000, 1);
    /* More keys: deeper trees, every rebalancing case. */
    RunModel(interp, 300, 100000, 2);
}

/*
 * Many pairs into an empty map build the tree at once: for every size up
 * to a few levels (full and partly full deepest levels) and each kind of
 * order, with repeated keys, the tree keeps its invariants and holds what
 * storing the pairs one by one holds: the same nodes in the same order,
 * the first key object of each key (integer keys spelt two ways) and
 * the last value.
 */
TEST_F(MapTest, ManyPairsBuildTheSameMapAtOnce)
{
    std::mt19937 random(7);
    struct Order {
	const char *option;
	int code;
    } orders[] = {{"", MAP_ORDER_STRING}, {"-order integer", MAP_ORDER_INTEGER},
	    {"-order dictionary", MAP_ORDER_DICTIONARY}};
    for (const Order &order : orders) {
	for (int size : {8, 9, 15, 16, 17, 31, 33, 64, 100, 1000}) {
	    ObjRef list(Tcl_NewListObj(0, nullptr));
	    for (int i = 0; i < size; i++) {
		int key = static_cast<int>(random() % (size / 2 + 1));
		Tcl_ListObjAppendElement(nullptr, list,
			Tcl_NewStringObj(("+" + std::to_string(key)).c_str()
				+ (order.code == MAP_ORDER_INTEGER ? i % 2 : 1), -1));
		Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(i));
	    }
	    Tcl_SetVar2Ex(interp, "pairs", nullptr, list, 0);
	    ASSERT_EQ(Eval(std::string("set m [morvane::map create ")
		    + order.option + " $pairs]; return"), "");
	    Tcl_Obj *bulk = Tcl_GetVar2Ex(interp, "m", nullptr, 0);
	    ObjRef one(MorvaneNewMapObjOrdered(order.code));
	    Tcl_Size objc;
	    Tcl_Obj **objv;
	    ASSERT_EQ(Tcl_ListObjGetElements(nullptr, list, &objc, &objv), TCL_OK);
	    for (Tcl_Size i = 0; i < objc; i += 2) {
		ASSERT_EQ(Morvane_MapObjSet(interp, one, objv[i], objv[i + 1]),
			TCL_OK);
	    }
	    std::vector<std::string> errors = CheckTree(Record(bulk));
	    if (order.code != MAP_ORDER_STRING) {
		/* The checker reads keys as strings; the walk below orders. */
		errors.erase(std::remove_if(errors.begin(), errors.end(),
			[](const std::string &e) { return e.rfind("order", 0) == 0; }),
			errors.end());
	    }
	    ASSERT_TRUE(errors.empty()) << order.option << " " << size << ": "
		    << Joined(errors);
	    ASSERT_EQ(Record(bulk)->count, Record(one)->count);
	    MapCursor a, b;
	    Morvane_MapNode *x = MapFirstNode(Record(bulk), &a);
	    Morvane_MapNode *y = MapFirstNode(Record(one), &b);
	    for (; x && y; x = MapNextNode(&a), y = MapNextNode(&b)) {
		ASSERT_EQ(x->key, y->key) << order.option << " " << size;
		ASSERT_EQ(x->value, y->value) << order.option << " " << size;
		ASSERT_EQ(x->keyPrefix, y->keyPrefix);
	    }
	    ASSERT_EQ(x, y);
	}
    }
    /* A key that does not fit the order changes nothing. */
    EXPECT_EQ(Eval("morvane::map create -order integer {1 a 2 b 3 c 4 d 5 e 6 f 7 g x h}"),
	    "ERROR: expected integer but got \"x\"");
}

TEST_F(MapTest, DumpsShowTheTwoThreeFourTree)
{
    // In the dumps a black node and its red children form one group, and a black child appears as
    // a braced group of its own. The number beside a key is its place in the insertion order, so
    // {c 1} means that c went in first.
    struct Case {
	std::vector<const char *> keys;
	const char *dump;
    } cases[] = {
	{{}, ""},
	{{"a"}, "{} {a 1} {}"},
	{{"a", "b", "c"}, "{} {a 1} {} {b 2} {} {c 3} {}"},
	{{"c", "b", "a"}, "{} {a 3} {} {b 2} {} {c 1} {}"},
	{{"a", "c", "b"}, "{} {a 1} {} {b 3} {} {c 2} {}"},
	/* The fourth key splits the root: a 2-node over a 3-node. */
	{{"a", "b", "c", "d"}, "{{} {a 1} {}} {b 2} {{} {c 3} {} {d 4} {}}"},
    };
    for (const Case &c : cases) {
	ObjRef mapObj(Morvane_NewMapObj());
	// Restarts for every case, so the numbers in the expected dumps count from 1.
	int value = 1;
	for (const char *key : c.keys) {
	    Set(mapObj, key, std::to_string(value++));
	}
	EXPECT_EQ(Dump(mapObj), c.dump) << c.keys.size() << " keys";
	EXPECT_TRUE(CheckTree(Record(mapObj)).empty());
    }
}

TEST_F(MapTest, ThreeKeysMakeABlackRootWithRedChildren)
{
    ObjRef mapObj(Morvane_NewMapObj());
    Set(mapObj, "a", "1");
    Set(mapObj, "b", "2");
    Set(mapObj, "c", "3");
    // a starts as the black root and b goes red to its right. c then lands under the red b, so a
    // rotation lifts b to the top, black, with a and c red below.
    Morvane_MapNode *root = Record(mapObj)->root;
    EXPECT_EQ(StringOf(root->key), "b");
    EXPECT_EQ(root->red, 0);
    EXPECT_EQ(StringOf(root->left->key), "a");
    EXPECT_EQ(root->left->red, 1);
    EXPECT_EQ(StringOf(root->right->key), "c");
    EXPECT_EQ(root->right->red, 1);
}

TEST_F(MapTest, IncreasingKeysStayBalancedAndInOrder)
{
    ObjRef mapObj(Morvane_NewMapObj());
    std::string names;
    // Increasing order would turn a tree without rebalancing into a chain. The keys stop at one
    // digit because they are ordered as text: "10" would come right after "1".
    for (int i = 1; i <= 7; i++) {
	Set(mapObj, std::to_string(i), "v");
	std::vector<std::string> errors = CheckTree(Record(mapObj));
	EXPECT_TRUE(errors.empty()) << i << ": " << Joined(errors);
    }
    MapCursor cursor;
    for (Morvane_MapNode *node = MapFirstNode(Record(mapObj), &cursor); node;
	    node = MapNextNode(&cursor)) {
	names += StringOf(node->key);
    }
    EXPECT_EQ(names, "1234567");
}

TEST_F(MapTest, ReplacingKeepsNodeKeyObjectAndShape)
{
    ObjRef mapObj(Morvane_NewMapObj());
    // This order puts d at the root with b and f below and the other four at the bottom, so c has
    // neighbours whose position would show a change of shape.
    for (const char *key : {"d", "b", "f", "a", "c", "e", "g"}) {
	Set(mapObj, key, "old");
    }
    std::string before = Dump(mapObj);
    Morvane_MapNode *node = MapFindNode(interp, Record(mapObj), ObjRef("c"));
    // Kept to compare identity: the replacement passes a new key object with equal text, and the
    // node must go on holding the first one.
    Tcl_Obj *keyObj = node->key;
    Set(mapObj, "c", "new");
    EXPECT_EQ(MapFindNode(interp, Record(mapObj), ObjRef("c")), node);
    EXPECT_EQ(node->key, keyObj);
    EXPECT_EQ(StringOf(node->value), "new");
    EXPECT_EQ(Record(mapObj)->count, 7);
    std::string expected = before;
    // Both texts are seven characters long and only this entry is exchanged, so the comparison
    // proves that the rest of the dump, and with it the shape, stayed the same.
    expected.replace(expected.find("{c old}"), 7, "{c new}");
    EXPECT_EQ(Dump(mapObj), expected);
}

TEST_F(MapTest, CopiesAreIndependentWithTheirOwnName)
{
    ObjRef source(Morvane_NewMapObj());
    for (const char *key : {"a", "b", "c", "d", "e"}) {
	Set(source, key, key);
    }
    // Makes the source's name before copying, so that the test can tell whether the copy took it
    // over.
    std::string sourceName = Tcl_GetString(source);
    ObjRef copy(Tcl_DuplicateObj(source));
    ASSERT_EQ(copy.get()->typePtr, &morvaneMapObjType.objType);
    // Unlike a value sharing one record, the duplicate gets a record with a tree of its own, and
    // so also a different name.
    EXPECT_NE(Record(copy), Record(source));
    EXPECT_EQ(Dump(copy), Dump(source));
    EXPECT_TRUE(CheckTree(Record(copy)).empty());
    EXPECT_EQ(Record(copy)->count, 5);
    EXPECT_NE(Tcl_GetString(copy), sourceName);

    // One replacement and one new key, since a shared node and a shared tree would show up in
    // different ways in the source.
    Set(copy, "c", "changed");
    Set(copy, "z", "added");
    EXPECT_EQ(StringOf(Morvane_MapObjGet(interp, source, ObjRef("c"))), "c");
    EXPECT_EQ(Morvane_MapObjGet(nullptr, source, ObjRef("z")), nullptr);
    EXPECT_EQ(Record(source)->count, 5);
}

TEST_F(MapTest, StubFunctionsRefuseOtherTypesAndReportAbsentKeys)
{
    ObjRef plain("a b");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_MapObjGet(interp, plain, ObjRef("a")), nullptr);
    // A value that was never converted has no type, and the message shows "<null>" in its place.
    EXPECT_EQ(Result(), "object is a \"<null>\" not a \"morvane::map\"");
    Tcl_Size length;
    Tcl_ListObjLength(nullptr, plain, &length);	/* Now of the list type. */
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_MapObjSet(interp, plain, plain, plain), TCL_ERROR);
    EXPECT_EQ(Result(), "object is a \"list\" not a \"morvane::map\"");

    ObjRef mapObj(Morvane_NewMapObj());
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_MapObjGet(interp, mapObj, ObjRef("k")), nullptr);
    EXPECT_EQ(Result(), "\"k\" was not found in map");
    // With a null interpreter an absent key is reported by the null result alone.
    EXPECT_EQ(Morvane_MapObjGet(nullptr, mapObj, ObjRef("k")), nullptr);
}

TEST_F(MapTest, SetMapObjTurnsAnUnsharedValueIntoAnEmptyMap)
{
    ObjRef value("x y z");
    Tcl_Size length;
    // Gives the value a list representation first, so that the call below has to replace an
    // existing one and not just fill an untyped object.
    Tcl_ListObjLength(nullptr, value, &length);
    Morvane_SetMapObj(value);
    ASSERT_EQ(value.get()->typePtr, &morvaneMapObjType.objType);
    EXPECT_EQ(Record(value)->count, 0);
    // The value itself is the record's only holder; each open iterator would add one.
    EXPECT_EQ(Record(value)->refCount, 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // without depending on the address that follows.
    EXPECT_EQ(std::string(Tcl_GetString(value)).rfind("<morvane::map 0x", 0),
	    0u);

    // In this style the child process starts the test program anew and runs this test up to the
    // statement that should exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({
	Tcl_Obj *shared = Tcl_NewObj();
	Tcl_IncrRefCount(shared);
	Tcl_IncrRefCount(shared);
	Morvane_SetMapObj(shared);
    }, ::testing::ExitedWithCode(9),
	    std::string("Morvane_SetMapObj called with shared object"));
}

/* Walks the map through its container interface; keys and values. */
std::string
Walk(Morvane_ContainerInterface *container, Tcl_Interp *interp,
	Tcl_Obj *mapObj)
{
    std::string seen;
    // A begun iterator counts as a user of the map until it is freed, so it is released at the end
    // also when the map is empty.
    Morvane_Iterator *it = container->beginProc(interp, mapObj);
    // Null stands for the end position, the same value that endProc returns.
    while (!it->interfacePtr->equalProc(it, nullptr)) {
	seen += StringOf(it->interfacePtr->indexProc(it)) + "="
		+ StringOf(it->interfacePtr->readProc(it)) + " ";
	it->interfacePtr->nextProc(it);
    }
    it->interfacePtr->freeProc(it);
    return seen;
}

TEST_F(MapTest, ContainerWalksInKeyOrderAndGuardsSetting)
{
    ObjRef mapObj(Morvane_NewMapObj());
    for (const char *key : {"10", "9", "1"}) {
	Set(mapObj, key, std::string("v") + key);
    }
    Morvane_ContainerInterface *container = Container(mapObj);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->unsetProc, nullptr);
    ASSERT_NE(container->existsProc, nullptr);
    EXPECT_EQ(container->endProc(interp, mapObj), nullptr);
    Tcl_Size length = -1;
    EXPECT_EQ(container->lengthProc(interp, mapObj, &length), TCL_OK);
    EXPECT_EQ(length, 3);
    // The keys are ordered as text and not as numbers: "1" is a prefix of "10", and both come
    // before "9".
    EXPECT_EQ(Walk(container, interp, mapObj), "1=v1 10=v10 9=v9 ");

    Morvane_Iterator *it = container->beginProc(interp, mapObj);
    EXPECT_EQ(it->interfacePtr->flags, 0x11);
    EXPECT_EQ(it->interfacePtr->previousProc, nullptr);
    EXPECT_EQ(Record(mapObj)->iterCount, 1);
    // One reference belongs to the value and one to the open iterator.
    EXPECT_EQ(Record(mapObj)->refCount, 2u);
    // Left there to show that the refusal replaces an earlier result and is not appended to it.
    Tcl_SetResult(interp, const_cast<char *>("stale"), TCL_STATIC);
    // Refused as long as an iterator is open. The same call succeeds further down, once iterCount
    // is back at 0.
    EXPECT_EQ(container->setProc(interp, mapObj, ObjRef("2"), ObjRef("x")),
	    TCL_ERROR);
    EXPECT_EQ(Result(), "cannot modify a map while iterating over it");
    EXPECT_EQ(Record(mapObj)->count, 3);
    /* The key object itself is the index. */
    EXPECT_EQ(it->interfacePtr->indexProc(it),
	    MapFindNode(interp, Record(mapObj), ObjRef("1"))->key);
    it->interfacePtr->freeProc(it);
    EXPECT_EQ(Record(mapObj)->iterCount, 0);
    EXPECT_EQ(Record(mapObj)->refCount, 1u);
    EXPECT_EQ(container->setProc(interp, mapObj, ObjRef("2"), ObjRef("x")),
	    TCL_OK);

    // An iterator on an empty map is at its end from the start, so the loop in Walk does not run.
    ObjRef empty(Morvane_NewMapObj());
    EXPECT_EQ(Walk(container, interp, empty), "");
}

TEST_F(MapTest, RemovalDuringAWalkMovesTheIteratorOn)
{
    ObjRef mapObj(Morvane_NewMapObj());
    for (const char *key : {"a", "b", "c", "d", "e", "f", "g"}) {
	Set(mapObj, key, key);
    }
    Morvane_ContainerInterface *container = Container(mapObj);
    // Both iterators start on a, and only the first is moved on, so the removals below catch them
    // on different nodes.
    Morvane_Iterator *first = container->beginProc(interp, mapObj);
    Morvane_Iterator *second = container->beginProc(interp, mapObj);
    first->interfacePtr->nextProc(first);	/* On b. */
    Morvane_Map *mapPtr = Record(mapObj);
    std::string seen;
    /* Remove the node each iterator stands on, and one ahead of them. */
    MapRemoveNode(interp, mapPtr, MapFindNode(interp, mapPtr, ObjRef("b")));
    // b is already gone, so the second iterator moves from a directly to c, where the first one
    // stands since the removal of b.
    MapRemoveNode(interp, mapPtr, MapFindNode(interp, mapPtr, ObjRef("a")));
    // No iterator stands on d, so none moves; the node must only be missing from the rest of the
    // walk.
    MapRemoveNode(interp, mapPtr, MapFindNode(interp, mapPtr, ObjRef("d")));
    EXPECT_TRUE(CheckTree(mapPtr).empty());
    /* As a walk does after its body: step on, then read. Both iterators
     * lost their node and stand on c, where the step stays. */
    for (Morvane_Iterator *it : {first, second}) {
	// This first step uses up the move made by the removal and stays on c. If it really advanced,
	// c would be skipped and the text would begin with e.
	it->interfacePtr->nextProc(it);
	while (!it->interfacePtr->equalProc(it, nullptr)) {
	    seen += StringOf(it->interfacePtr->indexProc(it));
	    it->interfacePtr->nextProc(it);
	}
	seen += "|";
    }
    EXPECT_EQ(seen, "cefg|cefg|");
    // Both have reached the end, where two iterators of the same map compare as equal.
    EXPECT_FALSE(first->interfacePtr->equalProc(first, second) == 0);
    first->interfacePtr->freeProc(first);
    second->interfacePtr->freeProc(second);
    // Freeing takes each iterator off the record's list. mapPtr is still valid here because mapObj
    // holds the record.
    EXPECT_EQ(mapPtr->iterators, nullptr);
}

TEST_F(MapTest, ARemovalMovesEachIteratorOnInItsOwnDirection)
{
    ObjRef mapObj(Morvane_NewMapObj());
    for (const char *key : {"a", "b", "c", "d", "e"}) {
	Set(mapObj, key, key);
    }
    Morvane_Map *mapPtr = Record(mapObj);
    Morvane_Iterator *up = MapBeginIterator(mapPtr, false);
    Morvane_Iterator *down = MapBeginIterator(mapPtr, true);
    EXPECT_EQ(mapPtr->iterCount, 2);
    up->interfacePtr->nextProc(up);		/* a -> b */
    up->interfacePtr->nextProc(up);		/* b -> c */
    down->interfacePtr->nextProc(down);		/* e -> d */
    down->interfacePtr->nextProc(down);		/* d -> c */
    MapRemoveNode(interp, mapPtr, MapFindNode(interp, mapPtr, ObjRef("c")));
    MapRemoveNode(interp, mapPtr, MapFindNode(interp, mapPtr, ObjRef("b")));
    EXPECT_TRUE(CheckTree(mapPtr).empty());
    std::string seen;
    for (Morvane_Iterator *it : {up, down}) {
	it->interfacePtr->nextProc(it);
	while (!it->interfacePtr->equalProc(it, nullptr)) {
	    seen += StringOf(it->interfacePtr->indexProc(it));
	    it->interfacePtr->nextProc(it);
	}
	seen += "|";
    }
    EXPECT_EQ(seen, "de|a|");
    up->interfacePtr->freeProc(up);
    down->interfacePtr->freeProc(down);
    EXPECT_EQ(mapPtr->iterCount, 0);
    EXPECT_EQ(mapPtr->iterators, nullptr);
}

TEST_F(MapTest, AnIteratorKeepsTheRecordAlive)
{
    Tcl_Obj *mapObj = Morvane_NewMapObj();
    Tcl_IncrRefCount(mapObj);
    Set(mapObj, "k", "v");
    Morvane_ContainerInterface *container = Container(mapObj);
    Morvane_Iterator *it = container->beginProc(interp, mapObj);
    // Drops the only value. The record now lives through the iterator's reference alone, and the
    // key and value objects stay with it.
    Tcl_DecrRefCount(mapObj);
    EXPECT_EQ(StringOf(it->interfacePtr->readProc(it)), "v");
    it->interfacePtr->freeProc(it);	/* Frees the record; ASan checks. */
}

/*
 * The split's consistency checks: a tree broken by hand trips each one
 * with its text (the library's panic procedure exits with status 9).
 */
TEST_F(MapTest, SplitConsistencyChecksPanicWithTheirTexts)
{
    struct Case {
	const char *name;
	// Gets node a, so its parent is b and its grandparent is d. Each function breaks just the one
	// link or colour that its check looks at.
	void (*breakTree)(Morvane_MapNode *node);
	const char *message;
    } cases[] = {
	{"node not child of parent",
	    [](Morvane_MapNode *node) { node->parent->left = nullptr; },
	    "node not child of parent"},
	{"grandparent of a red parent is red",
	    [](Morvane_MapNode *node) { node->parent->parent->red = 1; },
	    "assertion \"grandParent->red == 0\" failed"},
	{"parent not under grandparent",
	    [](Morvane_MapNode *node) { node->parent->parent->left = nullptr; },
	    "left parent not child of grand parent"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
	ObjRef mapObj(Morvane_NewMapObj());
	// With the fourth key the root is split, which turns b and f black and leaves a red.
	for (const char *key : {"d", "b", "f", "a"}) {
	    Set(mapObj, key, "v");
	}
	/* d over b and f, both black; a red under b. Make b red, a black. */
	Morvane_Map *mapPtr = Record(mapObj);
	Morvane_MapNode *b = mapPtr->root->left;
	Morvane_MapNode *a = b->left;
	ASSERT_EQ(StringOf(a->key), "a");
	// The checks concern a node whose parent is red. Swapping the two colours creates that state
	// while all links are still whole, so each case fails only through its own break.
	b->red = 1;
	a->red = 0;
	// The break and the split run in the child process. Here the links of the tree remain intact,
	// so mapObj can be released normally at the end of the round.
	EXPECT_EXIT({
	    c.breakTree(a);
	    MapSplit(mapPtr, a, -1);
	}, ::testing::ExitedWithCode(9), std::string(c.message)) << c.name;
    }
}

} // namespace
