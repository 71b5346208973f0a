/*
 * interfaces_test.cc --
 *
 *	Interfaces on object types, default types, opaque objects and their
 *	name registry, with a small opaque type of the test's own.
 */

#include "core_fixture.h"
#include "core/tclCompat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

/* --- A minimal opaque type ------------------------------------------- */

struct Box {
    // Must stay the first member: SetBoxFromOpaque casts the Morvane_OpaqueObject pointer it is
    // given straight back to a Box, which holds only while both share one address.
    Morvane_OpaqueObject opaque;
    // The number of values that point to this record. NewBox starts it at 1, DupBoxRep and
    // SetBoxFromOpaque add one, and FreeBoxRep takes one away and deletes the record at zero.
    int refCount;
};

// Counts only records made by NewBox; the Box on the stack in a later test is not included. Tests
// that compare it with a fixed number rely on earlier tests having released their boxes.
int boxesAlive = 0;
void FreeBoxRep(Tcl_Obj *objPtr);
void DupBoxRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfBox(Tcl_Obj *objPtr);
int SetBoxFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

Morvane_ObjType boxType = {
    {const_cast<char *>("test::box"), FreeBoxRep, DupBoxRep, UpdateStringOfBox,
	    SetBoxFromAny, TCL_OBJTYPE_V0},
    MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}};

/* A second opaque type, for the type-mismatch paths. */
Morvane_ObjType crateType = {
    {const_cast<char *>("test::crate"), FreeBoxRep, DupBoxRep,
	    UpdateStringOfBox, SetBoxFromAny, TCL_OBJTYPE_V0},
    MORVANE_OBJTYPE_MAGIC, 1, {0, nullptr}};

// Does not check the type: the caller must know that the value is a box or a crate.
Box *
BoxOf(Tcl_Obj *objPtr)
{
    return static_cast<Box *>(objPtr->internalRep.otherValuePtr);
}

// Gives up one value's hold on the record. The value is left without a type, so it must not be
// passed to BoxOf again.
void
FreeBoxRep(Tcl_Obj *objPtr)
{
    Box *boxPtr = BoxOf(objPtr);
    if (--boxPtr->refCount == 0) {
	// Has to come before the delete, since it works on a part of the record. It also ends the life
	// of the name, which DeadRecordsLoseTheirNames depends on.
	Morvane_FreeOpaqueObject(&boxPtr->opaque);
	delete boxPtr;
	boxesAlive--;
    }
    objPtr->typePtr = nullptr;
}

// A duplicate shares the record instead of copying it. The type is taken from the source, so a
// duplicated crate stays a crate although both types use this function.
void
DupBoxRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    BoxOf(srcPtr)->refCount++;
    dupPtr->internalRep.otherValuePtr = BoxOf(srcPtr);
    dupPtr->typePtr = srcPtr->typePtr;
}

// Builds the name from the type's name and the record's address, for example "<test::box
// 0x0012ab40>". Two values sharing a record therefore get the same name.
void
UpdateStringOfBox(Tcl_Obj *objPtr)
{
    const char *name = objPtr->typePtr->name;
    // The text around the type name takes 14 bytes: "<", " 0x", at most eight digits, ">" and the
    // closing null. 32 leaves room to spare.
    size_t size = std::strlen(name) + 32;
    objPtr->bytes = static_cast<char *>(Tcl_Alloc(static_cast<unsigned int>(size)));
    objPtr->length = std::snprintf(objPtr->bytes, size, "<%s 0x%08x>", name,
	    static_cast<unsigned int>(reinterpret_cast<uintptr_t>(BoxOf(objPtr))));
    // A record enters the registry only when its string is first made, so one that was never
    // printed cannot be found by name. The string is complete before the call, as it is the name
    // being registered.
    Morvane_RegisterOpaqueObject(objPtr, &BoxOf(objPtr)->opaque);
}

// Fails for every value; interp may be null, and then no message is left. A name turns into a box
// through SetBoxFromOpaque instead.
int
SetBoxFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_SetResult(interp, const_cast<char *>(
		"\"test::box\" objects cannot be created from other types"),
		TCL_STATIC);
    }
    return TCL_ERROR;
}

// Makes objPtr a further holder of a record that already exists. Its string is left alone, so the
// value still reads as the name it was found by.
int
SetBoxFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr, Morvane_OpaqueObject *opaque)
{
    Box *boxPtr = reinterpret_cast<Box *>(opaque);
    // Counted before the old representation is freed: if that one held the last reference to this
    // same record, freeing first would delete it.
    boxPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.otherValuePtr = boxPtr;
    // The type comes from the record and not from boxType, so crates can use this function too.
    // The cast relies on objType being at the start of Morvane_ObjType.
    objPtr->typePtr = &reinterpret_cast<const Morvane_ObjType *>(
	    opaque->typePtr)->objType;
    return TCL_OK;
}

Morvane_OpaqueInterface boxOpaque = {SetBoxFromOpaque};
// Only the addresses of these two are compared; their contents do not matter.
int boxInterface = 0;		/* Stands for a real interface record. */
int listInterface = 0;

// Returns a value with no references yet; the caller takes the first one, mostly by wrapping it in
// an ObjRef.
Tcl_Obj *
NewBox(Morvane_ObjType *typePtr = &boxType)
{
    Box *boxPtr = new Box;
    boxesAlive++;
    Morvane_InitOpaqueObject(&boxPtr->opaque, &typePtr->objType);
    boxPtr->refCount = 1;
    Tcl_Obj *objPtr = Tcl_NewObj();
    // A new object starts with an empty string. Without dropping it, Tcl_GetString would return
    // that string and never call UpdateStringOfBox, so the box would have no name.
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.otherValuePtr = boxPtr;
    objPtr->typePtr = &typePtr->objType;
    return objPtr;
}

class InterfacesTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	// The types are static and keep their interfaces across tests, so the registration is done
	// once per process and not once per interpreter.
	static bool once = false;
	if (!once) {
	    once = true;
	    Morvane_ObjTypeSetInterface(&boxType.objType, "morvane::opaque",
		    &boxOpaque);
	    Morvane_ObjTypeSetInterface(&crateType.objType, "morvane::opaque",
		    &boxOpaque);
	    slot = Morvane_ObjTypeSetInterface(&boxType.objType, "test::thing",
		    &boxInterface);
	    Morvane_ObjTypeSetInterface(Tcl_GetObjType("list"), "test::thing",
		    &listInterface);
	    Morvane_InterfaceSetDefaultType(slot, Tcl_GetObjType("list"));
	}
    }

    // Static because each test runs in a new fixture object, while only the first SetUp assigns
    // the slot.
    static int slot;
};

int InterfacesTest::slot = 0;

TEST_F(InterfacesTest, CoreSlotsAndNames)
{
    EXPECT_EQ(Morvane_InterfaceFindSlot("morvane::opaque"), 0x10000);
    EXPECT_EQ(Morvane_InterfaceFindSlot("morvane::generic"), 0x10001);
    EXPECT_STREQ(Morvane_InterfaceGetName(slot), "test::thing");
    EXPECT_EQ(Morvane_InterfaceGetName(0x7FFF0005), nullptr);
    // Looking up an unknown name gives 0 and creates nothing; Morvane_InterfaceGetSlot creates the
    // slot. No other test may use this name earlier in the same process.
    EXPECT_EQ(Morvane_InterfaceFindSlot("test::never"), 0);
    int made = Morvane_InterfaceGetSlot("test::never");
    EXPECT_NE(made, 0);
    EXPECT_EQ(Morvane_InterfaceFindSlot("test::never"), made);
}

TEST_F(InterfacesTest, OwnTypesAreTheirOwnRecordsAndTclTypesGetSideRecords)
{
    EXPECT_EQ(Morvane_ExtendObjType(&boxType.objType), &boxType);
    EXPECT_EQ(Morvane_GetExtendedObjType(&boxType.objType), &boxType);
    const Tcl_ObjType *intType = morvane::IntObjType();
    // Getting only looks up. The side record for the int type first appears with the extend call
    // below, and later extend calls return that same record.
    EXPECT_EQ(Morvane_GetExtendedObjType(intType), nullptr);
    Morvane_ObjType *side = Morvane_ExtendObjType(intType);
    ASSERT_NE(side, nullptr);
    EXPECT_NE(&side->objType, intType);
    EXPECT_STREQ(side->objType.name, "int");
    EXPECT_EQ(side->isOpaque, 0);
    EXPECT_EQ(Morvane_ExtendObjType(intType), side);
    EXPECT_EQ(Morvane_ExtendObjType(nullptr), nullptr);

    // A null interpreter only suppresses the message. With one, the result is written just when
    // the answer is yes, so "kept" survives the question about the int type.
    EXPECT_EQ(Morvane_IsOpaqueObjType(nullptr, intType), 0);
    EXPECT_EQ(Morvane_IsOpaqueObjType(nullptr, &boxType.objType), 1);
    Tcl_SetResult(interp, const_cast<char *>("kept"), TCL_STATIC);
    EXPECT_EQ(Morvane_IsOpaqueObjType(interp, intType), 0);
    EXPECT_EQ(Result(), "kept");
    EXPECT_EQ(Morvane_IsOpaqueObjType(interp, &boxType.objType), 1);
    EXPECT_EQ(Result(), "\"test::box\" objects are opaque");
    EXPECT_EQ(ErrorCode(), "MORVANE OPAQUE");
}

TEST_F(InterfacesTest, SettingAnInterfaceAgainReplacesItInTheSameSlot)
{
    int other = 0;
    const Tcl_ObjType *listType = Tcl_GetObjType("list");
    EXPECT_EQ(Morvane_ObjTypeSetInterface(listType, "test::thing", &other), slot);
    EXPECT_EQ(Morvane_InterfaceGetFromObjType(nullptr, listType, slot), &other);
    // Put back because the registration outlives the test: the list type would otherwise keep a
    // pointer to a local variable, and later tests expect listInterface.
    EXPECT_EQ(Morvane_ObjTypeSetInterface(listType, "test::thing",
	    &listInterface), slot);
}

TEST_F(InterfacesTest, PlainValuesBecomeTheDefaultType)
{
    struct Case {
	const char *string;
	int length;
    } cases[] = {{"a b c", 3}, {"", 0}, {"{x y} z", 2}};
    for (const Case &c : cases) {
	ObjRef value(c.string);
	EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, value, slot), &listInterface)
		<< c.string;
	EXPECT_EQ(value.get()->typePtr, Tcl_GetObjType("list"));
	Tcl_Size length;
	Tcl_ListObjLength(nullptr, value, &length);
	EXPECT_EQ(length, c.length);
    }

    // The open brace is never closed, so the conversion to a list fails. The error text is
    // appended to what the result already held.
    ObjRef bad("a {b");
    Tcl_SetResult(interp, const_cast<char *>("before: "), TCL_STATIC);
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, bad, slot), nullptr);
    EXPECT_EQ(Result(), "before: cannot convert object to the default "
	    "\"test::thing\" interface type \"list\"");

    int noDefault = Morvane_InterfaceGetSlot("test::nodefault");
    ObjRef plain("x");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, plain, noDefault), nullptr);
    EXPECT_EQ(Result(), "no default type set for \"test::nodefault\" interface");
}

TEST_F(InterfacesTest, OpaqueValuesAnswerThroughTheirType)
{
    ObjRef box(NewBox());
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, box, slot), &boxInterface);

    int other = Morvane_InterfaceGetSlot("test::other");
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, box, other), nullptr);
    EXPECT_EQ(Result(), "object type \"test::box\" does not support the "
	    "\"test::other\" interface");
    EXPECT_EQ(ErrorCode(), "MORVANE {INTERFACENOT SUPPORTED} test::other");

    /* A number of no live slot finds nothing, though the type's array has
     * an entry at its index. */
    int stale = MORVANE_SLOT_NUMBER(MORVANE_SLOT_GENERATION(slot) + 1,
	    MORVANE_SLOT_INDEX(slot));
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, box, stale), nullptr);
    // 0 is what Morvane_InterfaceFindSlot gives for an unknown name, so passing it on unchecked
    // finds nothing either.
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, box, 0), nullptr);

    EXPECT_EQ(Morvane_InterfaceGetFromObjType(interp, morvane::IntObjType(),
	    other), nullptr);
    EXPECT_EQ(Result(), "interface \"test::other\" not supported");
}

TEST_F(InterfacesTest, NamesLeadBackToLiveRecords)
{
    // Counted by hand instead of through an ObjRef, so that the original value can be dropped
    // while the converted ones live on.
    Tcl_Obj *boxPtr = NewBox();
    Tcl_IncrRefCount(boxPtr);
    Box *record = BoxOf(boxPtr);
    std::string name = Tcl_GetString(boxPtr);
    EXPECT_EQ(name.substr(0, 12), "<test::box 0");

    /* The name held in a fresh string becomes the value again. */
    ObjRef copy(name.c_str());
    EXPECT_EQ(Morvane_IsOpaqueObject(copy), &record->opaque);
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, copy, slot), &boxInterface);
    EXPECT_EQ(copy.get()->typePtr, &boxType.objType);
    // One reference from the original value and one from the converted copy.
    EXPECT_EQ(record->refCount, 2);

    /* Registering again for the same record changes nothing. */
    Morvane_RegisterOpaqueObject(boxPtr, &record->opaque);

    ObjRef other(name.c_str());
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, other, &boxType.objType),
	    TCL_OK);
    EXPECT_EQ(record->refCount, 3);

    struct Case {
	std::string string;
    } notNames[] = {{name + " "}, {" " + name}, {""}, {"<>"},
	    {name.substr(0, 5) + std::string(1, '\0') + name.substr(5)}};
    for (const Case &c : notNames) {
	// The length is passed explicitly so that the null byte inside the last case is kept.
	ObjRef value(Tcl_NewStringObj(c.string.data(),
		static_cast<int>(c.string.size())));
	EXPECT_EQ(Morvane_IsOpaqueObject(value), nullptr);
    }

    Tcl_DecrRefCount(boxPtr);
    Tcl_SetObjResult(interp, Tcl_NewObj());
    // The original is gone, but copy and other still hold the record.
    EXPECT_EQ(boxesAlive, 1);
}

TEST_F(InterfacesTest, PureListsOfANamesTwoWordsNameTheRecord)
{
    ObjRef box(NewBox());
    std::string name = Tcl_GetString(box);
    size_t space = name.find(' ');
    ObjRef first(name.substr(0, space).c_str());
    ObjRef last(name.substr(space + 1).c_str());

    /* Two words, the first one nested in a one-element list. */
    Tcl_Obj *nested = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, nested, first);
    Tcl_Obj *words[2] = {nested, last.get()};
    ObjRef pure(Tcl_NewListObj(2, words));
    // Without a string the value can only be recognised from its elements. A one-element list of a
    // plain word prints as that word, so the nesting does not change the name.
    ASSERT_EQ(pure.get()->bytes, nullptr);
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, pure, slot), &boxInterface);
    EXPECT_EQ(pure.get()->typePtr, &boxType.objType);

    /* Three words are never a name: answered as a list, no string made. */
    Tcl_Obj *three[3] = {first.get(), last.get(), last.get()};
    ObjRef list(Tcl_NewListObj(3, three));
    EXPECT_EQ(Morvane_InterfaceGetFromObj(interp, list, slot), &listInterface);
    EXPECT_EQ(list.get()->bytes, nullptr);
}

TEST_F(InterfacesTest, ConvertToOpaqueType)
{
    ObjRef box(NewBox());
    std::string boxName = Tcl_GetString(box);
    ObjRef crate(NewBox(&crateType));
    std::string crateName = Tcl_GetString(crate);

    /* Already of the type, or of any opaque type: the result is untouched. */
    Tcl_SetResult(interp, const_cast<char *>("kept"), TCL_STATIC);
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, box, &boxType.objType), TCL_OK);
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, crate, nullptr), TCL_OK);
    EXPECT_EQ(Result(), "kept");

    /* A live value or a name of another opaque type. */
    const std::string mismatch = "expecting opaque object of type "
	    "\"test::box\", found type \"test::crate\"";
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, crate, &boxType.objType),
	    TCL_ERROR);
    EXPECT_EQ(Result(), mismatch);
    EXPECT_EQ(crate.get()->typePtr, &crateType.objType);
    ObjRef crateString(crateName.c_str());
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, crateString, &boxType.objType),
	    TCL_ERROR);
    EXPECT_EQ(Result(), mismatch);

    // Shaped like a name but registered for nothing. The number is odd, which the address of a Box
    // cannot be because of its alignment.
    ObjRef none("<test::box 0xdeadbeef>");
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, none, nullptr), TCL_ERROR);
    EXPECT_EQ(Result(), "not an opaque object");
    EXPECT_EQ(Morvane_ConvertToOpaqueType(nullptr, none, nullptr), TCL_ERROR);
}

TEST_F(InterfacesTest, DeadRecordsLoseTheirNames)
{
    std::string name;
    {
	// The only holder goes at the end of this block, so FreeBoxRep deletes the record and only the
	// text of its name remains.
	ObjRef box(NewBox());
	name = Tcl_GetString(box);
    }
    EXPECT_EQ(boxesAlive, 0);
    ObjRef stale(name.c_str());
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, stale, &boxType.objType),
	    TCL_ERROR);
    EXPECT_EQ(Result(), "not an opaque object");
}

TEST_F(InterfacesTest, ATakenNameCannotBeRegisteredTwice)
{
    ObjRef box(NewBox());
    Tcl_GetString(box);
    Box other;
    Morvane_InitOpaqueObject(&other.opaque, &boxType.objType);
    // The string of box is already registered for its own record, so offering it for another one
    // panics. The exit happens in a child process and leaves this one running.
    EXPECT_EXIT(Morvane_RegisterOpaqueObject(box, &other.opaque),
	    ::testing::ExitedWithCode(9), "is already registered as a opaque.");
}

TEST_F(InterfacesTest, GenericObjectsNeedTheirPackage)
{
    ObjRef value("x");
    Tcl_Obj *words[2] = {nullptr, nullptr};
    // Must come first, since the call below goes through the stubs table pointer.
    ASSERT_NE(Morvane_InitStubs(interp, "0.1", 0), nullptr);
    EXPECT_EQ(morvaneStubsPtr->morvane_InvokeGenericObjInterface(interp, value,
	    slot, 2, words), TCL_ERROR);
    EXPECT_EQ(Result(), "generic objects not supported");
}

} // namespace
