/*
 * structure_test.cc --
 *
 *	Structures at the C level: calls without interpreter, appended
 *	messages, the refusal to convert, structures that outlive their
 *	interpreter, and lazy procedures that keep or release the values they
 *	are given.
 */

#include "core_fixture.h"

#include <vector>

extern "C" void Morvane_StructureInterpDeleted(ClientData clientData,
	Tcl_Interp *interp);

namespace {

class StructureTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_EQ(Eval(LoadScript("load {} Morvanecontainer; load {} Morvanestructure")), "");
	// The lookup comes after the packages are loaded, because the interface has no slot before it
	// is registered, and zero means that it was not found.
	containerSlot = Morvane_InterfaceFindSlot("morvane::container");
	ASSERT_NE(containerSlot, 0);
    }

    /* A new structure of a type defined from the members. */
    Tcl_Obj *Make(const char *type, const char *members, const char *values)
    {
	std::string script = std::string("morvane::struct define ") + type
		+ " {" + members + "}; morvane::struct create " + type + " {"
		+ values + "}";
	EXPECT_EQ(Tcl_EvalEx(interp, script.c_str(), -1, 0), TCL_OK) << Result();
	return Tcl_GetObjResult(interp);
    }

    Morvane_ContainerInterface *Container(Tcl_Obj *objPtr)
    {
	// No interpreter is passed, so a value without the interface gives null and leaves the result
	// as it was.
	return static_cast<Morvane_ContainerInterface *>(
		Morvane_InterfaceGetFromObj(nullptr, objPtr, containerSlot));
    }

    int containerSlot = 0;
};

TEST_F(StructureTest, CallsWithoutInterpreterLeaveNoMessage)
{
    ObjRef name("point");
    ObjRef member("x");
    Tcl_Obj *members[] = {member.get(), member.get()};
    EXPECT_EQ(Morvane_DefineStructureObj(nullptr, name, 1, members, nullptr),
	    TCL_ERROR);
    EXPECT_EQ(Morvane_NewStructureObj(nullptr, name, 0, nullptr), nullptr);
    EXPECT_EQ(Morvane_NewLazyStructureObj(nullptr, name, nullptr, nullptr),
	    nullptr);
    EXPECT_EQ(Morvane_CheckStructureObj(nullptr, name, nullptr), 0);

    ObjRef s(Make("p", "x y", "1 2"));
    Morvane_ContainerInterface *containerPtr = Container(s);
    ASSERT_NE(containerPtr, nullptr);
    ObjRef missing("z");
    EXPECT_EQ(containerPtr->getProc(nullptr, s, missing), nullptr);
    EXPECT_EQ(containerPtr->setProc(nullptr, s, missing, missing), TCL_ERROR);
    // Earlier messages have to be cleared, as new ones are appended to what the result holds.
    Tcl_ResetResult(interp);
    EXPECT_EQ(Morvane_NewStructureObj(interp, name, 0, nullptr), nullptr);
    // The type is still unknown, so the attempt to define it without an interpreter left nothing
    // behind.
    EXPECT_EQ(Result(), "undefined structure type \"point\"");
}

TEST_F(StructureTest, MessagesAreAppendedToTheResult)
{
    ObjRef name("nothing");
    Tcl_SetResult(interp, const_cast<char *>("before: "), TCL_STATIC);
    EXPECT_EQ(Morvane_NewStructureObj(interp, name, 0, nullptr), nullptr);
    EXPECT_EQ(Result(), "before: undefined structure type \"nothing\"");

    ObjRef s(Make("q", "a", "1"));
    Tcl_SetResult(interp, const_cast<char *>("before: "), TCL_STATIC);
    EXPECT_EQ(Morvane_CheckStructureObj(interp, name, nullptr), 0);
    EXPECT_EQ(Result(), "before: object is a \"<null>\" not a \"morvane::structure\"");
}

TEST_F(StructureTest, NoValueConvertsToAStructure)
{
    ObjRef s(Make("p", "x", "1"));
    const Tcl_ObjType *structureType = s.get()->typePtr;
    // The text imitates the printed form of a structure. Even so it must not be turned into one,
    // since the address in it could point anywhere.
    ObjRef text("<morvane::structure 0x12345678>");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Tcl_ConvertToType(interp, text, structureType), TCL_ERROR);
    EXPECT_EQ(Result(),
	    "\"morvane::structure\" objects cannot be created from other types");
    EXPECT_EQ(text.get()->typePtr, nullptr);
}

TEST_F(StructureTest, StructureOutlivesItsInterpreter)
{
    Tcl_Interp *child = Tcl_CreateInterp();
    ASSERT_EQ(Morvane_Init(child), TCL_OK);
    // The type is defined twice and the structure must follow the second definition, with three
    // members. The z read below exists only there.
    ASSERT_EQ(Tcl_EvalEx(child, LoadScript(
	    "load {} Morvanecontainer; load {} Morvanestructure;"
	    " morvane::struct define gone {x y};"
	    " morvane::struct define gone {x y z};"
	    " morvane::struct create gone {1 2 3}").c_str(), -1, 0), TCL_OK)
	    << Tcl_GetStringResult(child);
    // The reference is taken before the child is deleted, because until then only the child's
    // result holds the structure.
    ObjRef s(Tcl_GetObjResult(child));
    Tcl_DeleteInterp(child);

    Morvane_ContainerInterface *containerPtr = Container(s);
    ASSERT_NE(containerPtr, nullptr);
    ObjRef z("z");
    ObjRef w("w");
    // The structure keeps its type description alive without the child's table of types, so
    // members are found, and errors reported, through another interpreter.
    Tcl_Obj *valuePtr = containerPtr->getProc(interp, s, z);
    ASSERT_NE(valuePtr, nullptr);
    EXPECT_STREQ(Tcl_GetString(valuePtr), "3");
    Tcl_ResetResult(interp);
    EXPECT_EQ(containerPtr->getProc(interp, s, w), nullptr);
    EXPECT_EQ(Result(), "structure type \"gone\" does not contain element \"w\"");
}

TEST_F(StructureTest, DataSlotToleratesInterpretersWithoutTable)
{
    // Called directly with null, as happens for an interpreter that never stored a value in the
    // slot.
    Morvane_StructureInterpDeleted(nullptr, interp);
    SUCCEED();
}

TEST_F(StructureTest, LazyDataOfAPlainStringPanics)
{
    ObjRef text("abc");
    /* A matcher, not a pattern: Tcl's private regex.h shadows the system's. */
    EXPECT_EXIT(Morvane_GetLazyStructureData(text),
	    ::testing::ExitedWithCode(9),
	    ::testing::Eq(std::string("object is not a structure, it is a <null>\n")));
}

/*
 * A lazy type whose procedures misbehave on purpose: createProc keeps the
 * new value, setProc refuses member 1, getProc frees the structure it is
 * asked about by converting the value that holds it.
 */
struct Recorder {
    std::vector<Tcl_Obj *> kept;
    int frees = 0;
    Tcl_Obj *victim = nullptr;
};
Recorder recorder;

ClientData
KeepingCreate(ClientData, Tcl_Obj *objPtr)
{
    // This reference is the recorder's own. It keeps the new value alive after a failed creation,
    // and the test has to give it back.
    Tcl_IncrRefCount(objPtr);
    recorder.kept.push_back(objPtr);
    return &recorder;
}

void
CountingFree(ClientData)
{
    recorder.frees++;
}

Tcl_Obj *
ShimmeringGet(Tcl_Interp *, ClientData, Tcl_Size)
{
    Tcl_Size length;
    // Asking for a list length converts the victim to a list, which throws away its structure
    // representation while the caller is still reading a member from it.
    Tcl_ListObjLength(nullptr, recorder.victim, &length);
    return Tcl_NewStringObj("late", -1);
}

int
RefusingSet(Tcl_Interp *interp, ClientData, Tcl_Size index, Tcl_Obj *)
{
    // Member 0 is accepted and member 1 refused, so creation fails halfway, with the lazy data
    // already made.
    if (index == 1) {
	Tcl_SetResult(interp, const_cast<char *>("no"), TCL_STATIC);
	return TCL_ERROR;
    }
    return TCL_OK;
}

Morvane_LazyStructureType misbehaving = {
    KeepingCreate, nullptr, nullptr, CountingFree, ShimmeringGet, RefusingSet
};

TEST_F(StructureTest, RefusedCreateReleasesOnlyItsOwnReference)
{
    recorder = Recorder();
    ObjRef name("bad");
    ObjRef a("a"), b("b");
    Tcl_Obj *members[] = {a.get(), b.get()};
    ASSERT_EQ(Morvane_DefineStructureObj(interp, name, 2, members,
	    &misbehaving), TCL_OK);
    // The member names double as the initial values, one for each member.
    EXPECT_EQ(Morvane_NewStructureObj(interp, name, 2, members), nullptr);
    EXPECT_EQ(Result(), "no");
    // The failed creation frees the lazy data once and drops its own reference, leaving the one
    // taken in KeepingCreate. The value has also lost its structure type, so whoever kept it
    // cannot reach the freed data.
    EXPECT_EQ(recorder.frees, 1);
    ASSERT_EQ(recorder.kept.size(), 1u);
    Tcl_Obj *keptPtr = recorder.kept[0];
    EXPECT_EQ(keptPtr->refCount, 1);
    EXPECT_EQ(keptPtr->typePtr, nullptr);
    Tcl_DecrRefCount(keptPtr);
}

TEST_F(StructureTest, LazyReadThatReleasesTheStructureFailsCleanly)
{
    recorder = Recorder();
    ObjRef name("fragile");
    ObjRef a("a");
    Tcl_Obj *members[] = {a.get()};
    ASSERT_EQ(Morvane_DefineStructureObj(interp, name, 1, members,
	    &misbehaving), TCL_OK);
    ObjRef s(Morvane_NewLazyStructureObj(interp, name, &misbehaving,
	    &recorder));
    Morvane_ContainerInterface *containerPtr = Container(s);
    ASSERT_NE(containerPtr, nullptr);
    recorder.victim = s;
    Tcl_ResetResult(interp);
    // The read procedure did return a value, but the structure was gone by then, so the caller
    // must see an error and not the late answer.
    EXPECT_EQ(containerPtr->getProc(interp, s, a), nullptr);
    EXPECT_EQ(Result(), "structure released while its member \"a\" was read");
    EXPECT_EQ(recorder.frees, 0);
}

} // namespace
