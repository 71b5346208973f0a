/*
 * override_test.cc --
 *
 *	The live command record while a command is overridden and after it is
 *	put back, field by field, and the broken invariants of override
 *	records.
 */

#include "core_fixture.h"
#include "command/overrideInt.h"

namespace {

// Compares a command's live record with a copy taken beforehand, field by field, while the command
// is overridden and after it is restored, and checks two misuses of override records that end the
// process with code 9. The script keeps the override's value in the global o, through which
// OverrideIn reaches the C record. SetUp must load both packages and define target and by before a
// test body runs.
class OverrideTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_EQ(Eval(LoadScript("load {} Morvanecommand; load {} Morvaneoverride")), "");
	ASSERT_EQ(Eval("proc target {args} {return target}; proc by {args} "
		"{return by}"), "");
    }

    Command *Find(const char *name)
    {
	return reinterpret_cast<Command *>(
		Tcl_FindCommand(interp, name, nullptr, 0));
    }

    /* The override held by the value in a global variable. */
    Override *OverrideIn(const char *varName)
    {
	Tcl_Obj *valuePtr = Tcl_GetVar2Ex(interp, varName, nullptr,
		TCL_GLOBAL_ONLY);
	// A gtest ASSERT needs a function returning void, so this check does not stop the helper and a
	// null still reaches the caller.
	EXPECT_EQ(MorvaneGetOverrideFromObj(valuePtr) != nullptr, true);
	return MorvaneGetOverrideFromObj(valuePtr);
    }
};

/* What a plain command record looks like while it is overridden. */
TEST_F(OverrideTest, PlainCommandRecordIsTakenOverAndPutBack)
{
    Command *cmdPtr = Find("::lappend");
    ASSERT_NE(cmdPtr, nullptr);
    // This copies the fields only. The record itself stays at the same address, so cmdPtr shows
    // each later change while before keeps the old pointers.
    Command before = *cmdPtr;
    // Without a compile procedure to begin with, the check below that it is cleared would prove
    // nothing.
    ASSERT_NE(before.compileProc, nullptr);

    ASSERT_NE(Eval("set o [morvane::override command lappend by]"), "");
    Override *overridePtr = OverrideIn("o");
    EXPECT_EQ(cmdPtr->nsPtr, before.nsPtr);
    // Bytecode compiled against a command is tied to its epoch, so a higher one keeps old inlined
    // code from bypassing the override.
    EXPECT_GT(cmdPtr->cmdEpoch, before.cmdEpoch);
    EXPECT_EQ(cmdPtr->compileProc, nullptr);
    EXPECT_EQ(morvane::RecordNreProc(cmdPtr), nullptr);
    EXPECT_EQ(morvane::RecordObjProc(cmdPtr), Morvane_OverrideObjProc);
    EXPECT_EQ(morvane::RecordObjData(cmdPtr), overridePtr);
    EXPECT_EQ(cmdPtr->deleteProc, Morvane_OverrideObjDeleteProc);
    EXPECT_EQ(cmdPtr->deleteData, overridePtr);
    EXPECT_EQ(cmdPtr->proc, MORVANE_OBJ_COMMAND_STRING_PROC);
    EXPECT_EQ(cmdPtr->clientData, cmdPtr);

    ASSERT_EQ(Eval("morvane::override restore lappend"), "");
    EXPECT_EQ(cmdPtr->nsPtr, before.nsPtr);
    // Restoring has to raise the epoch a second time: from 5, the override gives at least 6 and
    // the restore at least 7.
    EXPECT_GT(cmdPtr->cmdEpoch, before.cmdEpoch + 1);
    EXPECT_EQ(cmdPtr->compileProc, before.compileProc);
    EXPECT_EQ(morvane::RecordObjProc(cmdPtr), morvane::RecordObjProc(&before));
    EXPECT_EQ(morvane::RecordObjData(cmdPtr), morvane::RecordObjData(&before));
    EXPECT_EQ(morvane::RecordNreProc(cmdPtr), morvane::RecordNreProc(&before));
    EXPECT_EQ(cmdPtr->proc, before.proc);
    EXPECT_EQ(cmdPtr->clientData, before.clientData);
    EXPECT_EQ(cmdPtr->deleteProc, before.deleteProc);
    EXPECT_EQ(cmdPtr->deleteData, before.deleteData);
    // The variable o still holds the override, so its record can be read after the restore; only
    // its link to the original is gone.
    EXPECT_EQ(overridePtr->originalPtr, nullptr);
}

/* A procedure keeps what Tcl recognises it by; its nreProc is taken. */
TEST_F(OverrideTest, ProcedureKeepsItsClientDataAndDeleteProcedure)
{
    Command *cmdPtr = Find("::target");
    Command before = *cmdPtr;
    ASSERT_NE(morvane::RecordNreProc(&before), nullptr);

    ASSERT_NE(Eval("set o [morvane::override command target by]"), "");
    EXPECT_EQ(morvane::RecordObjData(cmdPtr), morvane::RecordObjData(&before));
    EXPECT_EQ(cmdPtr->deleteProc, before.deleteProc);
    EXPECT_EQ(cmdPtr->deleteData, before.deleteData);
    // Tcl prefers a command's nreProc to its objProc, so one left in place would run the old body.
    EXPECT_EQ(morvane::RecordNreProc(cmdPtr), nullptr);
    EXPECT_NE(morvane::RecordObjProc(cmdPtr), morvane::RecordObjProc(&before));
    // The delete procedure is not replaced here as it is for lappend; instead a trace is on the
    // command for as long as it is overridden.
    EXPECT_NE(cmdPtr->tracePtr, nullptr);
    EXPECT_EQ(Eval("target"), "by");

    ASSERT_EQ(Eval("morvane::override restore target"), "");
    EXPECT_EQ(morvane::RecordObjProc(cmdPtr), morvane::RecordObjProc(&before));
    EXPECT_EQ(morvane::RecordNreProc(cmdPtr), morvane::RecordNreProc(&before));
    EXPECT_EQ(cmdPtr->tracePtr, nullptr);
    EXPECT_EQ(Eval("target"), "target");
}

// The restore clears originalPtr, so a direct call of the delete procedure finds no original.
TEST_F(OverrideTest, DeletingWithoutOriginalIsABrokenInvariant)
{
    ASSERT_NE(Eval("set o [morvane::override command target by]"), "");
    ASSERT_EQ(Eval("morvane::override restore target"), "");
    Override *overridePtr = OverrideIn("o");
    overridePtr->refCount++;		/* The delete procedure drops one. */
    EXPECT_EXIT(Morvane_OverrideObjDeleteProc(overridePtr),
	    ::testing::ExitedWithCode(9), "Original pointer is NULL");
    // The exit happens in a child process, so the parent still has the extra reference and drops
    // it here.
    overridePtr->refCount--;
}

TEST_F(OverrideTest, FreeingALinkedOverrideIsABrokenInvariant)
{
    ASSERT_NE(Eval("set o [morvane::override command target by]"), "");
    Override *overridePtr = OverrideIn("o");
    // Nothing was restored, so the override is still linked when its references are released. Both
    // releases happen in the child process and leave the parent's count alone.
    EXPECT_EXIT({
	MorvaneReleaseOverride(overridePtr);
	MorvaneReleaseOverride(overridePtr);
    }, ::testing::ExitedWithCode(9),
	    "Override structure has not been cleaned up properly");
}

} // namespace
