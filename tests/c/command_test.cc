/*
 * command_test.cc --
 *
 *	Command objects, free-standing command records and invocation at the
 *	C level: what scripts cannot reach (copies of command objects, a
 *	namespace with a delete procedure of its own, record fields).
 */

#include "core_fixture.h"

#include "command/tclInternals.h"

namespace {

// Exercises command objects, free-standing command records and the C stub tables through direct
// calls. Each test gets an interpreter from the base fixture with the command, lambda and curry
// packages loaded. The usual path is to make a value with Lambda, hold it in an ObjRef, and run it
// with CallAsCommand, which makes Tcl resolve the word and so turns it into a command object.
// Tests then compare its typePtr with cmdNameType, so a call has to come before those checks.
class CommandTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_EQ(Eval(LoadScript("load {} Morvanecommand; load {} Morvanelambda; "
		"load {} Morvanecurry")), "");
	cmdNameType = Tcl_GetObjType("cmdName");
    }

    /* A new lambda value, held by the caller. */
    Tcl_Obj *Lambda(const char *args, const char *body)
    {
	Tcl_Obj *words[3] = {Tcl_NewStringObj("morvane::lambda", -1),
		Tcl_NewStringObj(args, -1), Tcl_NewStringObj(body, -1)};
	// Building the script as a list keeps args and body single words whatever spaces or braces
	// they contain. The list also takes over the three fresh words, so dropping it releases them.
	Tcl_Obj *script = Tcl_NewListObj(3, words);
	Tcl_IncrRefCount(script);
	EXPECT_EQ(Tcl_EvalObjEx(interp, script, 0), TCL_OK) << Result();
	Tcl_DecrRefCount(script);
	// No count is added here. The caller has to put the value in an ObjRef before another
	// evaluation replaces the interpreter's result.
	return Tcl_GetObjResult(interp);
    }

    /* Calls the value as the first word of a command, through Tcl. */
    std::string CallAsCommand(Tcl_Obj *valuePtr, const char *arg)
    {
	Tcl_Obj *words[2] = {valuePtr, Tcl_NewStringObj(arg, -1)};
	// The new argument starts with count 0, so this reference keeps it alive across the call and
	// frees it afterwards. The value in words[0] must already be held by the caller.
	ObjRef argRef(words[1]);
	int code = Tcl_EvalObjv(interp, 2, words, 0);
	return code == TCL_OK ? Result() : "ERROR: " + Result();
    }

    const Tcl_ObjType *cmdNameType = nullptr;
};

// Shared with the delete procedure, which has no fixture to reach; a test using it sets it back to
// 0 first.
int deleteProcCalls = 0;

void
CountingDeleteProc(ClientData)
{
    deleteProcCalls++;
}

TEST_F(CommandTest, CopyOfACommandObjectIsACommandObjectOfItsOwn)
{
    ObjRef f(Lambda("x", "expr {$x * 3}"));
    // The call is what converts the lambda value to a command object; without it the type check
    // below would fail.
    ASSERT_EQ(CallAsCommand(f, "2"), "6");
    ASSERT_EQ(f.get()->typePtr, cmdNameType);

    ObjRef copy(Tcl_DuplicateObj(f));
    EXPECT_EQ(copy.get()->typePtr, cmdNameType);
    // The two objects must not share one resolution, or freeing one would affect the other.
    EXPECT_NE(copy.get()->internalRep.twoPtrValue.ptr1,
	    f.get()->internalRep.twoPtrValue.ptr1);
    EXPECT_STREQ(Tcl_GetString(copy), Tcl_GetString(f));
    EXPECT_EQ(CallAsCommand(copy, "5"), "15");

    /* Both turn back into the same lambda record. */
    ASSERT_EQ(Morvane_ConvertToOpaqueType(interp, f, nullptr), TCL_OK);
    ASSERT_EQ(Morvane_ConvertToOpaqueType(interp, copy, nullptr), TCL_OK);
    EXPECT_STREQ(f.get()->typePtr->name, "morvane::lambda");
    EXPECT_EQ(copy.get()->internalRep.twoPtrValue.ptr1,
	    f.get()->internalRep.twoPtrValue.ptr1);
}

TEST_F(CommandTest, CommandObjectRefusesAnotherOpaqueType)
{
    ObjRef f(Lambda("", "return x"));
    // The call fails because the lambda takes no argument, but the word has been resolved by then,
    // and that is all the rest of the test needs.
    ASSERT_EQ(CallAsCommand(f, "1"), "ERROR: wrong # args: should be \"{"
	    + std::string(Tcl_GetString(f)) + "}\"");
    ASSERT_EQ(Tcl_EvalEx(interp, "morvane::curry list", -1, 0), TCL_OK);
    const Tcl_ObjType *curriedType = Tcl_GetObjResult(interp)->typePtr;
    ASSERT_NE(curriedType, nullptr);
    ASSERT_EQ(f.get()->typePtr, cmdNameType);
    EXPECT_EQ(Morvane_ConvertToOpaqueType(interp, f, curriedType), TCL_ERROR);
    EXPECT_EQ(Result(), "expecting opaque object of type \"morvane::curried\", "
	    "found type \"morvane::lambda\"");
    // A refused conversion must leave the value in the form it had.
    EXPECT_EQ(f.get()->typePtr, cmdNameType);
}

TEST_F(CommandTest, CommandObjectOffersTheInterfacesOfItsValue)
{
    ObjRef f(Lambda("", "return x"));
    // The result is ignored: even an empty argument is one too many for this lambda, yet the call
    // still resolves the word.
    CallAsCommand(f, "");
    ASSERT_EQ(f.get()->typePtr, cmdNameType);
    Morvane_ObjType *extendedPtr = Morvane_GetExtendedObjType(cmdNameType);
    ASSERT_NE(extendedPtr, nullptr);
    int slot = Morvane_InterfaceFindSlot("morvane::command");
    int genericSlot = Morvane_InterfaceFindSlot("morvane::generic");
    Morvane_GenericInterface *genericPtr = static_cast<Morvane_GenericInterface *>(
	    Morvane_InterfaceArrayGet(nullptr, &extendedPtr->interfaces,
		    genericSlot));
    ASSERT_NE(genericPtr, nullptr);
    // The interface is asked of the value, not the type, since a lambda and a plain name can share
    // cmdNameType while only the lambda offers morvane::command.
    EXPECT_NE(genericPtr->getInterfaceProc(interp, f, slot), nullptr);
    EXPECT_EQ(f.get()->typePtr, cmdNameType);

    /* A plain resolution offers nothing. */
    ObjRef name(Tcl_NewStringObj("list", -1));
    ASSERT_NE(Tcl_GetCommandFromObj(interp, name), nullptr);
    EXPECT_EQ(genericPtr->getInterfaceProc(interp, name, slot), nullptr);
}

TEST_F(CommandTest, PlainNamesResolveToTclsOwnCommands)
{
    ObjRef name(Tcl_NewStringObj("list", -1));
    Tcl_Command found = Tcl_GetCommandFromObj(interp, name);
    EXPECT_EQ(found, Tcl_FindCommand(interp, "::list", nullptr, 0));
    ObjRef missing(Tcl_NewStringObj("commandTestNoSuch", -1));
    EXPECT_EQ(Tcl_GetCommandFromObj(interp, missing), nullptr);
    /* 9.0 leaves a word that names nothing unresolved. */
    EXPECT_EQ(missing.get()->typePtr, MORVANE_TCL9 ? nullptr : cmdNameType);
}

TEST_F(CommandTest, NamespaceDeleteProcedureRunsOnceAfterItsLambdas)
{
    deleteProcCalls = 0;
    // Created from C first, so that the namespace eval below reuses this namespace together with
    // its delete procedure.
    ASSERT_NE(Tcl_CreateNamespace(interp, "::withProc", nullptr,
	    CountingDeleteProc), nullptr);
    // The lambdas belong to the namespace, but the variables are global, so both values outlive
    // its deletion.
    ASSERT_EQ(Eval("namespace eval ::withProc {"
	    "set ::a [morvane::lambda {} {return a}];"
	    "set ::b [morvane::lambda {} {return b}]}; list [$::a] [$::b]"), "a b");
    ASSERT_EQ(Eval("namespace delete ::withProc"), "");
    EXPECT_EQ(deleteProcCalls, 1);
    EXPECT_EQ(Eval("$::a"),
	    "ERROR: namespace containing lambda function has been deleted");
    // Dropping the last lambda values must not run the delete procedure a second time.
    EXPECT_EQ(Eval("unset ::a ::b; namespace exists ::withProc"), "0");
    EXPECT_EQ(deleteProcCalls, 1);
}

TEST_F(CommandTest, FreeStandingCommandRecord)
{
    int calls = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to travel
    // as client data.
    Tcl_ObjCmdProc *proc = [](ClientData clientData, Tcl_Interp *, int,
	    Tcl_Obj *const[]) -> int {
	++*static_cast<int *>(clientData);
	return TCL_OK;
    };
    Tcl_Command token = Morvane_NewCommandRecord(proc, &calls);
    Command *cmdPtr = reinterpret_cast<Command *>(token);
    EXPECT_EQ(cmdPtr->hPtr, nullptr);
    EXPECT_EQ(cmdPtr->nsPtr, nullptr);
    EXPECT_EQ(cmdPtr->refCount, 1);
    EXPECT_EQ(cmdPtr->cmdEpoch, 1);
    EXPECT_EQ(cmdPtr->compileProc, nullptr);
    EXPECT_TRUE(MorvaneCommandRuns(cmdPtr, proc));
    EXPECT_EQ(cmdPtr->proc, MORVANE_OBJ_COMMAND_STRING_PROC);
    EXPECT_EQ(cmdPtr->deleteProc, nullptr);
    /* "info frame" reads the client data as frame information. */
    ASSERT_NE(cmdPtr->clientData, nullptr);
    EXPECT_EQ(static_cast<ExtraFrameInfo *>(cmdPtr->clientData)->length, 0);
    // The procedure and its data are fetched through the accessors because the record's clientData
    // field holds the frame information instead.
    morvane::RecordObjProc(cmdPtr)(morvane::RecordObjData(cmdPtr), interp, 0,
	    nullptr);
    EXPECT_EQ(calls, 1);
    // With the count raised to 2, the first release leaves 1 and the record can still be read. The
    // second gives up the last count, so cmdPtr must not be used after it.
    cmdPtr->refCount++;
    Morvane_ReleaseCommandRecord(token);
    EXPECT_EQ(cmdPtr->refCount, 1);
    Morvane_ReleaseCommandRecord(token);
}

TEST_F(CommandTest, InvalidateCompiledCodeRaisesTheEpochAndLeavesNoCommand)
{
    int before = reinterpret_cast<Interp *>(interp)->compileEpoch;
    Morvane_InvalidateCompiledCode(interp);
    EXPECT_EQ(reinterpret_cast<Interp *>(interp)->compileEpoch, before + 1);
    EXPECT_EQ(Eval("info commands morvane::_dummy_"), "");
    Morvane_InvalidateCompiledCode(nullptr);	/* Nothing to do. */
    EXPECT_EQ(Eval("namespace eval ::elsewhere {}; namespace eval ::elsewhere {"
	    "namespace children}"), "");
}

TEST_F(CommandTest, InvokeObjvCallsValuesAndNames)
{
    ObjRef f(Lambda("a b", "return $a$b"));
    Tcl_Obj *words[3] = {f, Tcl_NewStringObj("x", -1), Tcl_NewStringObj("y", -1)};
    // The argument words are reused by several calls, so they are held for the whole test.
    ObjRef x(words[1]), y(words[2]);
    ASSERT_EQ(Morvane_InvokeObjv(interp, 3, words, 0), TCL_OK);
    EXPECT_EQ(Result(), "xy");
    ObjRef list(Tcl_NewStringObj("list", -1));
    words[0] = list;
    ASSERT_EQ(Morvane_InvokeObjv(interp, 3, words, 0), TCL_OK);
    EXPECT_EQ(Result(), "x y");
    ObjRef error(Tcl_NewStringObj("error", -1));
    words[0] = error;
    // A count of 2 leaves out "y", so this runs "error x".
    ASSERT_EQ(Morvane_InvokeObjv(interp, 2, words, 0), TCL_ERROR);
    EXPECT_EQ(Result(), "x");
    const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(std::string(info).find("\n    while invoking\n\"error x\""),
	    std::string::npos) << info;
    /* No interpreter or no word: nothing is called. */
    EXPECT_EQ(Morvane_InvokeObjv(nullptr, 3, words, 0), TCL_ERROR);
    EXPECT_EQ(Morvane_InvokeObjv(interp, 0, words, 0), TCL_ERROR);
}

TEST_F(CommandTest, GenericImplementationOfTheCommandInterfaceIsEntered)
{
    int slot = Morvane_InterfaceFindSlot("morvane::command");
    ASSERT_NE(slot, 0);
    EXPECT_NE(Morvane_InterfaceArrayGet(nullptr, Morvane_GenericInterfaces(),
	    slot), nullptr);
}

TEST_F(CommandTest, StubTableInSlotOrder)
{
    void *clientData = nullptr;
    ASSERT_NE(Tcl_PkgRequireEx(interp, "Morvane::Command", "0.1", 0,
	    &clientData), nullptr);
    const Morvane_CommandStubs *stubsPtr =
	    static_cast<const Morvane_CommandStubs *>(clientData);
    EXPECT_EQ(stubsPtr->magic, MORVANE_STUB_MAGIC);
    EXPECT_EQ(stubsPtr->hooks, nullptr);
    // Comparing each field with its function catches entries that were swapped in the table, which
    // is filled by position.
    EXPECT_EQ(stubsPtr->morvane_InvokeObjv, Morvane_InvokeObjv);
    EXPECT_EQ(stubsPtr->morvane_NewCommandRecord, Morvane_NewCommandRecord);
    EXPECT_EQ(stubsPtr->morvane_ReleaseCommandRecord,
	    Morvane_ReleaseCommandRecord);
    EXPECT_EQ(stubsPtr->morvane_InvalidateCompiledCode,
	    Morvane_InvalidateCompiledCode);
    // Cleared so that the table of the previous package cannot pass for this one.
    clientData = nullptr;
    ASSERT_NE(Tcl_PkgRequireEx(interp, "Morvane::Curry", "0.1", 0,
	    &clientData), nullptr);
    EXPECT_EQ(static_cast<const Morvane_CurryStubs *>(clientData)
	    ->morvane_NewCurriedObj, Morvane_NewCurriedObj);
}

TEST_F(CommandTest, NewCurriedObjCopiesTheWordsOfACurriedValue)
{
    Tcl_Obj *args[2] = {Tcl_NewStringObj("a", -1), Tcl_NewStringObj("b", -1)};
    ObjRef list(Tcl_NewStringObj("list", -1));
    ObjRef first(Morvane_NewCurriedObj(list, 2, args));
    EXPECT_EQ(first.get()->refCount, 1);
    // Creating the value must not build its string; this is checked before Tcl_GetString below
    // produces one.
    EXPECT_EQ(first.get()->bytes, nullptr);
    // Currying first, which stands for "list a b", with one more word gives "list a b a", so
    // calling it with "z" returns "a b a z".
    ObjRef second(Morvane_NewCurriedObj(first, 1, args));
    // Made from the text of first only, so its single word is a string that has to be resolved
    // when called.
    ObjRef named(Morvane_NewCurriedObj(ObjRef(Tcl_NewStringObj(
	    Tcl_GetString(first), -1)), 0, nullptr));
    Tcl_Obj *words[2] = {second, Tcl_NewStringObj("z", -1)};
    ObjRef z(words[1]);
    ASSERT_EQ(Morvane_InvokeObjv(interp, 2, words, 0), TCL_OK);
    EXPECT_EQ(Result(), "a b a z");
    /* A string naming a curried value is an ordinary command word. */
    words[0] = named;
    ASSERT_EQ(Morvane_InvokeObjv(interp, 2, words, 0), TCL_OK);
    EXPECT_EQ(Result(), "a b z");
}

} // namespace
