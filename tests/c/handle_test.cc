/*
 * handle_test.cc --
 *
 *	Handles at the C level: counts held by values and other holders,
 *	deregistration while held, the lock counts, the panics on misuse and
 *	the stub table.
 */

#include "core_fixture.h"
#include "structure/handleInt.h"

#include <string>
#include <vector>

namespace {

// Builds on the base fixture's interpreter. The helpers pass chosen Tcl_Obj pointers straight to
// the command, because the lock tests depend on which object is used, not only on its text.
class HandleTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	// A failed ASSERT here makes gtest skip the test body, so no test runs without the package.
	ASSERT_EQ(Eval(LoadScript("load {} Morvanehandle")), "");
    }

    /* Runs the command with the given words, as a script would. */
    int Command(std::initializer_list<Tcl_Obj *> words)
    {
	std::vector<Tcl_Obj *> objv(words);
	// Words from Word() arrive with count 0. The extra reference keeps them alive through the
	// call, and the loop below frees those that nobody kept.
	for (Tcl_Obj *objPtr : objv) {
	    Tcl_IncrRefCount(objPtr);
	}
	// Tcl_EvalObjv hands these very objects to the command. Evaluating a script string would
	// create new ones and lose their identity.
	int code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()),
		objv.data(), TCL_EVAL_GLOBAL);
	for (Tcl_Obj *objPtr : objv) {
	    Tcl_DecrRefCount(objPtr);
	}
	return code;
    }

    // The result has no owner yet: pass it to Command() or take a reference.
    static Tcl_Obj *Word(const char *text) { return Tcl_NewStringObj(text, -1); }
};

TEST_F(HandleTest, HoldersKeepADeregisteredHandleAndItsNumber)
{
    ObjRef value("payload");
    Morvane_Handle *handlePtr = Morvane_RegisterHandle("ctest", value);
    // Registration is not a count. Only values and explicit preserves are, so a registered handle
    // may stand at 0.
    EXPECT_EQ(handlePtr->refCount, 0);
    // One reference belongs to the test's ObjRef and one to the handle.
    EXPECT_EQ(value.get()->refCount, 2);
    EXPECT_STREQ(Morvane_GetHandleName(handlePtr), "ctest1");
    EXPECT_EQ(Morvane_FindHandle("ctest1"), handlePtr);
    EXPECT_EQ(Morvane_GetHandleValue(handlePtr), value.get());

    // This value holds the first count on the handle and Morvane_PreserveHandle below takes the
    // second, hence 2. The text of the value is made only when asked for.
    ObjRef holder(Morvane_NewHandleObj(handlePtr));
    EXPECT_EQ(holder.get()->bytes, nullptr);
    EXPECT_STREQ(Tcl_GetString(holder), "ctest1");
    EXPECT_EQ(Morvane_PreserveHandle(handlePtr), handlePtr);
    EXPECT_EQ(handlePtr->refCount, 2);

    // The handle gives back its value (2 to 1) and can no longer be found, but its two holders
    // keep the structure itself alive. That is why handlePtr may still be passed to the calls that
    // follow.
    Morvane_DeregisterHandle(handlePtr);
    EXPECT_EQ(value.get()->refCount, 1);
    EXPECT_EQ(Morvane_FindHandle("ctest1"), nullptr);
    EXPECT_EQ(Morvane_GetHandleValue(handlePtr), nullptr);
    EXPECT_EQ(Morvane_GetHandleName(handlePtr), nullptr);
    Morvane_DeregisterHandle(handlePtr);	/* Again: nothing happens. */
    Morvane_SetHandleValue(handlePtr, value);	/* Not registered: no effect. */
    EXPECT_EQ(Morvane_GetHandleValue(handlePtr), nullptr);

    /* Its number stays reserved while it is held. */
    Morvane_Handle *secondPtr = Morvane_RegisterHandle("ctest", value);
    EXPECT_STREQ(Morvane_GetHandleName(secondPtr), "ctest2");

    /* The holding value reports it once and keeps the name as text. */
    Tcl_ResetResult(interp);
    // The failed lookup also strips the handle type from the value, which gives up its count. Only
    // the count taken by Morvane_PreserveHandle is left.
    EXPECT_EQ(Morvane_GetHandleFromObj(interp, holder), nullptr);
    EXPECT_EQ(Result(),
	    "\"ctest1\" is not a valid handle (it has been deregistered)");
    EXPECT_EQ(holder.get()->typePtr, nullptr);
    EXPECT_STREQ(Tcl_GetString(holder), "ctest1");

    /* The last holder lets go: number 1 waits below number 2 for reuse. */
    Morvane_ReleaseHandle(handlePtr);
    // With both holders gone, 1 is free again, and the lowest free number is taken before 3.
    Morvane_Handle *thirdPtr = Morvane_RegisterHandle("ctest", value);
    EXPECT_STREQ(Morvane_GetHandleName(thirdPtr), "ctest1");
    // The value stands at 3 here: the test, the second handle and the third. Two deregistrations
    // bring it back to 1.
    Morvane_DeregisterHandle(thirdPtr);
    Morvane_DeregisterHandle(secondPtr);
    EXPECT_EQ(value.get()->refCount, 1);
}

TEST_F(HandleTest, ValuesConvertFromRegisteredNamesOnly)
{
    ObjRef value("v");
    Morvane_Handle *handlePtr = Morvane_RegisterHandle("conv", value);
    ObjRef name("conv1");
    // A successful lookup stores the handle in the value, so the count rises from 0 to 1 and the
    // value gets the handle type.
    EXPECT_EQ(Morvane_GetHandleFromObj(interp, name), handlePtr);
    EXPECT_STREQ(name.get()->typePtr->name, "morvane::handle");
    EXPECT_EQ(handlePtr->refCount, 1);

    /* Tcl's duplicate shares the handle. */
    ObjRef copy(Tcl_DuplicateObj(name));
    EXPECT_EQ(handlePtr->refCount, 2);
    EXPECT_EQ(Morvane_GetHandleFromObj(nullptr, copy), handlePtr);

    ObjRef unknown("conv2");
    // Text put in the result beforehand shows that the error message is appended to it, not
    // written over it.
    Tcl_SetResult(interp, const_cast<char *>("so far; "), TCL_STATIC);
    EXPECT_EQ(Morvane_GetHandleFromObj(interp, unknown), nullptr);
    EXPECT_EQ(Result(), "so far; \"conv2\" is not a valid handle");
    // A failed conversion leaves the value as it was, without a type.
    EXPECT_EQ(unknown.get()->typePtr, nullptr);

    Morvane_DeregisterHandle(handlePtr);
}

TEST_F(HandleTest, SetHandleObjTakesTheCountBeforeFreeingTheOldOne)
{
    ObjRef value("v");
    Morvane_Handle *handlePtr = Morvane_RegisterHandle("seto", value);
    Tcl_Obj *objPtr = Morvane_NewHandleObj(handlePtr);
    Tcl_IncrRefCount(objPtr);
    // From here the value's single count is all that keeps the handle alive.
    Morvane_DeregisterHandle(handlePtr);

    /* The value is the handle's only holder: setting it again is safe. */
    Morvane_SetHandleObj(objPtr, handlePtr);
    // The count goes 1, 2, 1. Releasing the old handle first would reach 0 and free the very
    // handle about to be stored.
    EXPECT_EQ(handlePtr->refCount, 1);
    // Setting drops the old text. The name can be built again from the handle even though it is no
    // longer registered.
    EXPECT_EQ(objPtr->bytes, nullptr);
    EXPECT_STREQ(Tcl_GetString(objPtr), "seto1");
    Tcl_DecrRefCount(objPtr);

    /* Now nothing holds it: the prefix starts again at 1. */
    Morvane_Handle *againPtr = Morvane_RegisterHandle("seto", value);
    EXPECT_STREQ(Morvane_GetHandleName(againPtr), "seto1");

    ObjRef shared("x");
    // A second reference makes the object shared. The panic happens in the child process of the
    // death test, so the counts in this process stay as they are and are undone below.
    Tcl_IncrRefCount(shared.get());
    EXPECT_EXIT(Morvane_SetHandleObj(shared, againPtr),
	    ::testing::ExitedWithCode(9),
	    "Morvane_SetHandleObj called with shared object");
    Tcl_DecrRefCount(shared.get());
    Morvane_DeregisterHandle(againPtr);
}

TEST_F(HandleTest, DeregisteringFreesAValueThatHoldsTheHandle)
{
    /* The registered value is the only holder of its own handle. */
    Morvane_Handle *handlePtr = Morvane_RegisterHandle("self",
	    Tcl_NewObj());
    // The list owns the handle value and the handle owns the list, which closes a ring: handle,
    // list, value, handle.
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, listPtr, Morvane_NewHandleObj(handlePtr));
    Morvane_SetHandleValue(handlePtr, listPtr);
    EXPECT_EQ(handlePtr->refCount, 1);

    // Dropping the list frees the value inside it, and that takes the handle's count to 0 while
    // this call is still working on the handle. Getting "self1" again below shows that the number
    // was given back.
    Morvane_DeregisterHandle(handlePtr);
    ObjRef value("v");
    Morvane_Handle *nextPtr = Morvane_RegisterHandle("self", value);
    EXPECT_STREQ(Morvane_GetHandleName(nextPtr), "self1");
    Morvane_DeregisterHandle(nextPtr);
}

TEST_F(HandleTest, PrefixesWithNulBytesAreRefused)
{
    // The length is given as 3 because counting up to the first NUL would leave only "a".
    Tcl_Obj *prefix = Tcl_NewStringObj("a\0b", 3);
    EXPECT_EQ(Command({Word("morvane::handle"), Word("register"), prefix,
	    Word("v")}), TCL_ERROR);
    EXPECT_EQ(Result(), "handle prefixes may not contain NUL bytes");
}

TEST_F(HandleTest, LocksAreCountedReferencesOnTheVeryValue)
{
    Tcl_Obj *value = Word("locked");
    // The test's own reference makes the count 1, and each lock adds one, so two locks give 3.
    Tcl_IncrRefCount(value);
    ASSERT_EQ(Command({Word("morvane::handle"), Word("lock"), value}), TCL_OK)
	    << Result();
    ASSERT_EQ(Command({Word("morvane::handle"), Word("lock"), value}), TCL_OK);
    EXPECT_EQ(value->refCount, 3);

    /* A value with the same text is another value: nothing is released. */
    EXPECT_EQ(Command({Word("morvane::handle"), Word("unlock"),
	    Word("locked")}), TCL_ERROR);
    EXPECT_EQ(Result(), "cannot unlock \"locked\": the value is not locked");
    EXPECT_EQ(value->refCount, 3);

    // Each unlock drops one reference: 3, 2, 1. The third attempt must fail without touching the
    // last one, which belongs to the test.
    EXPECT_EQ(Command({Word("morvane::handle"), Word("unlock"), value}),
	    TCL_OK);
    EXPECT_EQ(Command({Word("morvane::handle"), Word("unlock"), value}),
	    TCL_OK);
    EXPECT_EQ(value->refCount, 1);
    EXPECT_EQ(Command({Word("morvane::handle"), Word("unlock"), value}),
	    TCL_ERROR);
    EXPECT_EQ(value->refCount, 1);
    Tcl_DecrRefCount(value);
}

TEST_F(HandleTest, StubTableInSlotOrder)
{
    ASSERT_NE(Morvane_InitHandleStubs(interp, "0.1", 0), nullptr) << Result();
    const Morvane_HandleStubs *stubs = morvaneHandleStubsPtr;
    EXPECT_EQ(stubs->magic, MORVANE_STUB_MAGIC);
    EXPECT_EQ(stubs->hooks, nullptr);
    // The order here is the order of the slots. Callers reach a function by its position, so
    // moving an entry would send them to another function.
    const void *expected[] = {
	reinterpret_cast<const void *>(&Morvane_ReleaseHandle),
	reinterpret_cast<const void *>(&Morvane_DeregisterHandle),
	reinterpret_cast<const void *>(&Morvane_FindHandle),
	reinterpret_cast<const void *>(&Morvane_GetHandleValue),
	reinterpret_cast<const void *>(&Morvane_GetHandleName),
	reinterpret_cast<const void *>(&Morvane_PreserveHandle),
	reinterpret_cast<const void *>(&Morvane_QuoteHandle),
	reinterpret_cast<const void *>(&Morvane_RegisterHandle),
	reinterpret_cast<const void *>(&Morvane_SetHandleValue),
	reinterpret_cast<const void *>(&Morvane_NewHandleObj),
	reinterpret_cast<const void *>(&Morvane_CreateHandleObj),
	reinterpret_cast<const void *>(&Morvane_GetHandleFromObj),
	reinterpret_cast<const void *>(&Morvane_SetHandleObj),
    };
    // Reads the members from the first function on as a plain array, which needs them to be
    // adjacent and of pointer size.
    const void *const *slots = reinterpret_cast<const void *const *>(
	    &stubs->morvane_ReleaseHandle);
    // The bound follows the list above, here slots 0 to 12. A slot beyond the list is not checked.
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); i++) {
	EXPECT_EQ(slots[i], expected[i]) << "slot " << i;
    }
}

} // namespace
