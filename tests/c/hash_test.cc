/*
 * hash_test.cc --
 *
 *	Hash objects at the C level: a model test against a reference map,
 *	reference counts of keys and values, the key rule, copies, names, the
 *	container interface with its modification guard, and the stub table.
 */

#include "core_fixture.h"
#include "collections/hashInt.h"

#include <random>
#include <string>
#include <unordered_map>

namespace {

// Sets up the core stubs and the container and hash packages, and gives the tests short ways to
// read, write and look inside a hash.
class HashObjTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_NE(Morvane_InitStubs(interp, "0.1", 0), nullptr);
	/* The interfaces of the hash type are set by its package. */
	ASSERT_EQ(Eval(LoadScript("load {} Morvanecontainer; load {} Morvanehash")), "");
    }

    /* The container interface of a value, as the container commands see it. */
    const Morvane_ContainerInterface *Container(Tcl_Obj *objPtr)
    {
	// The interface is found by its slot name and may be null, so check the result before using
	// it.
	return static_cast<const Morvane_ContainerInterface *>(
		Morvane_InterfaceGetFromObj(interp, objPtr,
			Morvane_InterfaceGetSlot("morvane::container")));
    }

    std::string Get(Tcl_Obj *hashPtr, const char *key)
    {
	ObjRef keyObj(key);
	// Error messages are appended to the result, so old text has to go first or it would turn up
	// in the returned string.
	Tcl_ResetResult(interp);
	Tcl_Obj *valuePtr = Morvane_HashObjGet(interp, hashPtr, keyObj);
	// A failure becomes ordinary text starting with "ERROR: ", which lets one string comparison
	// cover both outcomes. The value belongs to the hash and is copied out here.
	return valuePtr ? Tcl_GetString(valuePtr) : "ERROR: " + Result();
    }

    void Set(Tcl_Obj *hashPtr, const char *key, const char *value)
    {
	ObjRef keyObj(key), valueObj(value);
	// ASSERT needs a function returning void. It ends only this helper, so the calling test goes
	// on after a failure.
	ASSERT_EQ(Morvane_HashObjSet(interp, hashPtr, keyObj, valueObj), TCL_OK);
    }

    static Morvane_HashTable *Table(Tcl_Obj *hashPtr)
    {
	// Reads the record behind the value directly, so the object must already be a hash.
	return &MorvaneHashRecord(hashPtr)->table;
    }
};

TEST_F(HashObjTest, MatchesAReferenceUnderRandomSetsAndUnsets)
{
    ObjRef hash(Morvane_NewHashObj());
    std::unordered_map<std::string, std::string> model;
    std::mt19937 random(2026);

    /*
     * Phases over key sets of different sizes: the small ones keep every key
     * in play (many replacements and removals of present keys), the larger
     * ones push the table through its growth steps. Keys with a leading
     * zero must stay distinct from the same number without it.
     */
    const int keySpaces[] = {5, 17, 60, 230};
    const int steps = 120000;
    for (int step = 0; step < steps; step++) {
	// Each key space lasts 5000 steps and the four repeat every 20000, so the run passes through
	// them six times. The hash is kept between phases: leftovers of a large one stay in while a
	// small one is worked on.
	int space = keySpaces[(step / 5000) % 4];
	int k = static_cast<int>(random() % space);
	// Multiples of 5 are written with a leading zero, for example 5 as "05" and 10 as "010".
	bool padded = k % 5 == 0;
	std::string key = (padded ? "0" : "") + std::to_string(k);
	/* An integer object and a string object with that text are one key. */
	ObjRef keyObj(!padded && random() % 2 ? Tcl_NewIntObj(k)
		: Tcl_NewStringObj(key.c_str(), -1));

	// Of 20 outcomes, 0 to 10 set a key, 11 to 17 unset one, and 18 and 19 copy the whole hash.
	unsigned int action = random() % 20;
	if (action < 11) {
	    std::string value = "v" + std::to_string(step);
	    ObjRef valueObj(value.c_str());
	    ASSERT_EQ(Morvane_HashObjSet(interp, hash, keyObj, valueObj),
		    TCL_OK);
	    model[key] = value;
	} else if (action < 18) {
	    Tcl_ResetResult(interp);
	    int code = Morvane_HashObjUnset(interp, hash, keyObj);
	    // The erase brings the model up to date and also says whether the key was there, which
	    // decides between success and the "not found" message.
	    if (model.erase(key)) {
		ASSERT_EQ(code, TCL_OK) << Result();
	    } else {
		ASSERT_EQ(code, TCL_ERROR);
		ASSERT_EQ(Result(), "\"" + key + "\" was not found in hash");
	    }
	} else {
	    /* A copy holds the same entries and is independent. */
	    ObjRef copy(Tcl_DuplicateObj(hash));
	    // No generated key has this text, so the copy must have exactly one entry more than the
	    // model. The walk below would find the key if it had reached the original.
	    ObjRef extra("not-a-model-key");
	    ASSERT_EQ(Morvane_HashObjSet(interp, copy, extra, extra), TCL_OK);
	    ASSERT_EQ(Table(copy)->numEntries,
		    static_cast<int>(model.size()) + 1);
	}

	// Neither answer is -1, so a call that returned TCL_OK without storing one would be noticed.
	int exists = -1;
	ASSERT_EQ(Morvane_HashObjExists(interp, hash, keyObj, &exists), TCL_OK);
	ASSERT_EQ(exists, model.count(key) == 1) << "step " << step;

	/* The whole table against the model, by a walk. */
	Morvane_HashTable *tablePtr = Table(hash);
	ASSERT_EQ(tablePtr->numEntries, static_cast<int>(model.size()));
	Morvane_HashSearch search;
	int walked = 0;
	// Each entry must be in the model with the same value, and the number visited must equal the
	// model's size. Together the two checks rule out both missing and surplus entries.
	for (Morvane_HashEntry *hPtr = Morvane_FirstHashEntry(tablePtr, &search);
		hPtr; hPtr = Morvane_NextHashEntry(&search)) {
	    auto it = model.find(Tcl_GetString(hPtr->key.objPtr));
	    ASSERT_NE(it, model.end()) << "step " << step;
	    ASSERT_EQ(Tcl_GetString(static_cast<Tcl_Obj *>(hPtr->clientData)),
		    it->second) << "step " << step;
	    walked++;
	}
	ASSERT_EQ(walked, static_cast<int>(model.size()));
    }
}

TEST_F(HashObjTest, HoldsOneReferenceToEachKeyAndValue)
{
    ObjRef hash(Morvane_NewHashObj());
    ObjRef key("k"), sameKey("k"), first("one"), second("two");

    ASSERT_EQ(Morvane_HashObjSet(interp, hash, key, first), TCL_OK);
    // The test holds one reference and the hash the other. The same goes for the value.
    EXPECT_EQ(key.get()->refCount, 2);
    EXPECT_EQ(first.get()->refCount, 2);

    /* Replacing keeps the first key object and drops the old value. */
    ASSERT_EQ(Morvane_HashObjSet(interp, hash, sameKey, second), TCL_OK);
    EXPECT_EQ(key.get()->refCount, 2);
    EXPECT_EQ(sameKey.get()->refCount, 1);
    EXPECT_EQ(first.get()->refCount, 1);
    EXPECT_EQ(second.get()->refCount, 2);
    // The stored object itself is returned, and no reference is added for the caller: the count is
    // still 2 after the next set.
    EXPECT_EQ(Morvane_HashObjGet(interp, hash, sameKey), second.get());

    /* Setting the value already stored must not free it on the way. */
    ASSERT_EQ(Morvane_HashObjSet(interp, hash, key, second), TCL_OK);
    EXPECT_EQ(second.get()->refCount, 2);

    // An equal key is enough to remove the entry, and the references released are those to the
    // original key and value objects.
    ASSERT_EQ(Morvane_HashObjUnset(interp, hash, sameKey), TCL_OK);
    EXPECT_EQ(key.get()->refCount, 1);
    EXPECT_EQ(second.get()->refCount, 1);

    /* The last holder of the record releases what the table still holds. */
    {
	// The inner block ends the life of this hash, so the counts after it show what its destruction
	// gave back.
	ObjRef other(Morvane_NewHashObj());
	ASSERT_EQ(Morvane_HashObjSet(interp, other, key, first), TCL_OK);
	EXPECT_EQ(first.get()->refCount, 2);
    }
    EXPECT_EQ(key.get()->refCount, 1);
    EXPECT_EQ(first.get()->refCount, 1);
}

TEST_F(HashObjTest, KeysAreTheSameWhenTheirStringsAre)
{
    ObjRef hash(Morvane_NewHashObj());
    // The key starts as an integer object. Its string "1" is what counts in a lookup.
    ObjRef one(Tcl_NewIntObj(1));
    ObjRef value("int");
    ASSERT_EQ(Morvane_HashObjSet(interp, hash, one, value), TCL_OK);

    // Tcl would read "01" and " 1" as the number 1 as well, but their strings differ, so they are
    // other keys.
    struct {
	const char *key;
	const char *expected;
    } cases[] = {
	{"1", "int"},
	{"01", "ERROR: \"01\" was not found in hash"},
	{" 1", "ERROR: \" 1\" was not found in hash"},
	{"", "ERROR: \"\" was not found in hash"},
    };
    for (const auto &c : cases) {
	EXPECT_EQ(Get(hash, c.key), c.expected) << "key '" << c.key << "'";
    }
    Set(hash, "", "empty");
    EXPECT_EQ(Get(hash, ""), "empty");
    EXPECT_EQ(Table(hash)->numEntries, 2);
}

TEST_F(HashObjTest, StubFunctionsWantAHashAndDoNotConvert)
{
    ObjRef hash(Morvane_NewHashObj());
    ObjRef list(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("a", -1));
    ObjRef untyped("plain");
    ObjRef key("k");
    // An arbitrary start value that shows whether a failing call writes to it.
    int exists = 7;

    Tcl_SetResult(interp, const_cast<char *>("before: "), TCL_STATIC);
    EXPECT_EQ(Morvane_HashObjGet(interp, list, key), nullptr);
    EXPECT_EQ(Result(), "before: object is a \"list\" not a \"morvane::hash\"");

    // The calls run while this array is being initialised, in the order written. They pass no
    // interpreter, so the return code is the only report of the wrong type.
    struct {
	const char *what;
	int code;
    } calls[] = {
	{"set", Morvane_HashObjSet(nullptr, untyped, key, key)},
	{"unset", Morvane_HashObjUnset(nullptr, untyped, key)},
	{"exists", Morvane_HashObjExists(nullptr, untyped, key, &exists)},
    };
    for (const auto &call : calls) {
	EXPECT_EQ(call.code, TCL_ERROR) << call.what;
    }
    // After a type error the output is left alone, and the value has not been turned into a hash.
    EXPECT_EQ(exists, 7);
    EXPECT_EQ(untyped.get()->typePtr, nullptr);

    Tcl_ResetResult(interp);
    // A value without any type is reported as "<null>", where the list above was named by its
    // type.
    EXPECT_EQ(Morvane_HashObjUnset(interp, untyped, key), TCL_ERROR);
    EXPECT_EQ(Result(), "object is a \"<null>\" not a \"morvane::hash\"");

    /* An absent key: the message is appended; no interpreter, no message. */
    Tcl_SetResult(interp, const_cast<char *>("x "), TCL_STATIC);
    EXPECT_EQ(Morvane_HashObjUnset(interp, hash, key), TCL_ERROR);
    EXPECT_EQ(Result(), "x \"k\" was not found in hash");
    EXPECT_EQ(Morvane_HashObjGet(nullptr, hash, key), nullptr);
    // For this function an absent key is an answer and not an error: it returns TCL_OK and stores
    // 0.
    ASSERT_EQ(Morvane_HashObjExists(nullptr, hash, key, &exists), TCL_OK);
    EXPECT_EQ(exists, 0);
}

TEST_F(HashObjTest, NewAndSetMakeEmptyHashes)
{
    Tcl_Obj *fresh = Morvane_NewHashObj();
    // A new hash has no owner and no text. The ObjRef below takes the first reference.
    EXPECT_EQ(fresh->refCount, 0);
    EXPECT_EQ(fresh->bytes, nullptr);
    ObjRef hash(fresh);
    ObjRef created(Morvane_CreateHashObj());
    EXPECT_EQ(created.get()->typePtr, hash.get()->typePtr);
    // Both have the same type, but each has a record of its own, so writing to one does not change
    // the other.
    EXPECT_NE(created.get()->internalRep.otherValuePtr,
	    hash.get()->internalRep.otherValuePtr);

    ObjRef list(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("a b", -1));
    // The list becomes an empty hash. Its element is not carried over as a key, and its old string
    // is dropped.
    Morvane_SetHashObj(list);
    EXPECT_STREQ(list.get()->typePtr->name, "morvane::hash");
    EXPECT_EQ(list.get()->bytes, nullptr);
    EXPECT_EQ(Table(list)->numEntries, 0);
    Set(list, "k", "v");
    EXPECT_EQ(Get(list, "k"), "v");

    ObjRef shared("x");
    // Changing the type of a shared object would change it for its other holders too, so the call
    // panics. The panic runs in a child process, and the extra reference is still there to be
    // dropped here.
    Tcl_IncrRefCount(shared.get());
    EXPECT_EXIT(Morvane_SetHashObj(shared), ::testing::ExitedWithCode(9),
	    "Morvane_SetHashObj called with shared object");
    Tcl_DecrRefCount(shared.get());
}

TEST_F(HashObjTest, NamesLeadBackWhileTheRecordLives)
{
    // Declared outside the block so that the name can be tried again after the record has gone.
    std::string name;
    {
	ObjRef hash(Morvane_NewHashObj());
	Set(hash, "k", "v");
	name = Tcl_GetString(hash);
	// The braces keep Tcl from substituting anything in the pattern or the name. The name must be
	// the type followed by a hexadecimal number of at least 8 digits.
	EXPECT_EQ(Eval(("regexp {^<morvane::hash 0x[0-9a-f]{8,}>$} {" + name
		+ "}").c_str()), "1") << name;

	ObjRef text(name.c_str());
	ASSERT_EQ(Morvane_ConvertToOpaqueType(interp, text,
		hash.get()->typePtr), TCL_OK);
	// Conversion from the name leads to the same record and not to a copy of it, so a write
	// through one value is seen through the other.
	EXPECT_EQ(text.get()->internalRep.otherValuePtr,
		hash.get()->internalRep.otherValuePtr);
	Set(text, "k2", "v2");
	EXPECT_EQ(Get(hash, "k2"), "v2");
	EXPECT_EQ(name, Tcl_GetString(text));
    }
    // Both values that held the record ended with the block. The text is unchanged, but it no
    // longer leads to anything.
    ObjRef stale(name.c_str());
    EXPECT_EQ(Morvane_IsOpaqueObject(stale), nullptr);
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, stale,
	    &morvaneHashObjType.objType), TCL_ERROR);
    EXPECT_EQ(Result(), "not an opaque object");
}

TEST_F(HashObjTest, CopiesAreIndependentAndNameThemselves)
{
    ObjRef hash(Morvane_NewHashObj());
    ObjRef key("k"), value("v");
    ASSERT_EQ(Morvane_HashObjSet(interp, hash, key, value), TCL_OK);
    // Asking for the name first gives the original its text before it is duplicated, so a copy
    // that merely kept that text would fail the comparison below.
    std::string name = Tcl_GetString(hash);

    ObjRef copy(Tcl_DuplicateObj(hash));
    ASSERT_EQ(copy.get()->typePtr, hash.get()->typePtr);
    EXPECT_NE(copy.get()->internalRep.otherValuePtr,
	    hash.get()->internalRep.otherValuePtr);
    /* The same key and value objects, one more reference to each. */
    Morvane_HashSearch search;
    Morvane_HashEntry *hPtr = Morvane_FirstHashEntry(Table(copy), &search);
    ASSERT_NE(hPtr, nullptr);
    EXPECT_EQ(hPtr->key.objPtr, key.get());
    EXPECT_EQ(hPtr->clientData, value.get());
    // Three holders: the test, the original hash and the copy.
    EXPECT_EQ(value.get()->refCount, 3);

    /* The copy has a name of its own, which leads back to the copy. */
    std::string copyName = Tcl_GetString(copy);
    EXPECT_NE(copyName, name);
    ObjRef text(copyName.c_str());
    ASSERT_EQ(Morvane_ConvertToOpaqueType(interp, text, copy.get()->typePtr),
	    TCL_OK);
    EXPECT_EQ(text.get()->internalRep.otherValuePtr,
	    copy.get()->internalRep.otherValuePtr);

    // Replacing the value in the copy must leave the original's entry alone, although both started
    // with the same value object.
    Set(copy, "k", "changed");
    EXPECT_EQ(Get(hash, "k"), "v");
    EXPECT_EQ(Get(copy, "k"), "changed");
}

TEST_F(HashObjTest, IteratorsWalkEveryEntryAndBlockWrites)
{
    // Counted by hand and not with an ObjRef, because the test gives up the value in the middle,
    // before the iterator is done.
    Tcl_Obj *hashPtr = Morvane_NewHashObj();
    Tcl_IncrRefCount(hashPtr);
    std::unordered_map<std::string, std::string> model;
    for (int i = 0; i < 30; i++) {
	std::string key = "k" + std::to_string(i);
	model[key] = "v" + std::to_string(i);
	Set(hashPtr, key.c_str(), model[key].c_str());
    }
    const Morvane_ContainerInterface *container = Container(hashPtr);
    ASSERT_NE(container, nullptr) << Result();
    Tcl_Size length = 0;
    ASSERT_EQ(container->lengthProc(interp, hashPtr, &length), TCL_OK);
    EXPECT_EQ(length, 30);
    // A null iterator stands for the end, and the loop below compares with null to know when to
    // stop.
    EXPECT_EQ(container->endProc(interp, hashPtr), nullptr);

    Morvane_Iterator *it = container->beginProc(interp, hashPtr);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->interfacePtr->flags, MORVANE_ITERATOR_FLAGS);
    EXPECT_EQ(it->interfacePtr->previousProc, nullptr);
    Morvane_Iterator *other = container->beginProc(interp, hashPtr);
    // Two iterators at the same place are equal even though they are separate objects.
    EXPECT_TRUE(it->interfacePtr->equalProc(it, other));

    /* Writes are refused while an iterator lives, whatever the path. */
    ObjRef key("k0"), value("new");
    Tcl_ResetResult(interp);
    // The container interface and the C function must both refuse, while the read after them still
    // works.
    EXPECT_EQ(container->setProc(interp, hashPtr, key, value), TCL_ERROR);
    EXPECT_EQ(Result(), "cannot modify a hash while iterating over it");
    EXPECT_EQ(Morvane_HashObjUnset(interp, hashPtr, key), TCL_ERROR);
    EXPECT_EQ(Get(hashPtr, "k0"), "v0");
    // One iterator is still open after this, so the hash stays closed to writes.
    it->interfacePtr->freeProc(other);

    /* The iterator keeps the record alive after the last value is gone. */
    Tcl_DecrRefCount(hashPtr);
    int walked = 0;
    while (!it->interfacePtr->equalProc(it, nullptr)) {
	// Key and value are copied as strings before the iterator moves on.
	std::string k = Tcl_GetString(it->interfacePtr->indexProc(it));
	std::string v = Tcl_GetString(it->interfacePtr->readProc(it));
	EXPECT_EQ(model[k], v);
	// Removing each key as it is met means that a second visit would compare with an empty entry
	// and fail, and that nothing may be left over at the end.
	model.erase(k);
	it->interfacePtr->nextProc(it);
	walked++;
    }
    EXPECT_EQ(walked, 30);
    EXPECT_TRUE(model.empty());
    // With the value gone, the iterator is the last holder of the record, so it has to be freed
    // here.
    it->interfacePtr->freeProc(it);
}

TEST_F(HashObjTest, WritesWorkAgainOnceTheIteratorsAreGone)
{
    ObjRef hash(Morvane_NewHashObj());
    const Morvane_ContainerInterface *container = Container(hash);
    ASSERT_NE(container, nullptr) << Result();
    Morvane_Iterator *it = container->beginProc(interp, hash);
    // On an empty hash the first position is already the end. The iterator still blocks writes
    // until it is freed, as the next set shows.
    EXPECT_TRUE(it->interfacePtr->equalProc(it, nullptr));
    ObjRef key("k");
    EXPECT_EQ(Morvane_HashObjSet(interp, hash, key, key), TCL_ERROR);
    it->interfacePtr->freeProc(it);
    // One object serves as both key and value, so the hash takes two references to it and the
    // unset gives both back.
    EXPECT_EQ(Morvane_HashObjSet(interp, hash, key, key), TCL_OK);
    EXPECT_EQ(Morvane_HashObjUnset(interp, hash, key), TCL_OK);
}

TEST_F(HashObjTest, StubTableInSlotOrder)
{
    ASSERT_NE(Morvane_InitHashStubs(interp, "0.1", 0), nullptr) << Result();
    const Morvane_HashStubs *stubs = morvaneHashStubsPtr;
    EXPECT_EQ(stubs->magic, MORVANE_STUB_MAGIC);
    EXPECT_EQ(stubs->hooks, nullptr);
    // The members are compared without a cast, so a slot whose function type differs from the
    // library's function would already fail to compile.
    EXPECT_EQ(stubs->morvane_NewHashObj, &Morvane_NewHashObj);
    EXPECT_EQ(stubs->morvane_CreateHashObj, &Morvane_CreateHashObj);
    EXPECT_EQ(stubs->morvane_SetHashObj, &Morvane_SetHashObj);
    EXPECT_EQ(stubs->morvane_HashObjGet, &Morvane_HashObjGet);
    EXPECT_EQ(stubs->morvane_HashObjSet, &Morvane_HashObjSet);
    EXPECT_EQ(stubs->morvane_HashObjUnset, &Morvane_HashObjUnset);
    EXPECT_EQ(stubs->morvane_HashObjExists, &Morvane_HashObjExists);
}

} // namespace
