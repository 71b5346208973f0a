/*
 * lifecycle_test.cc --
 *
 *	Values and iterators that compiled code holds beyond the interpreter
 *	that made them: they stay usable or fail with a message, and are
 *	released without touching what the interpreter took with it.
 */

#include "core_fixture.h"

#include <string>
#include <vector>

namespace {

const std::string loadAll = LoadScript(
    "foreach p {command lambda curry override generic container vector"
    " sequence hash compare map structure handle} {load {} Morvane$p}");

class LifecycleTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	ASSERT_EQ(Eval(loadAll), "");
    }

    /* A second interpreter with every package, deleted by the test. */
    Tcl_Interp *Other()
    {
	Tcl_Interp *otherPtr = Tcl_CreateInterp();
	EXPECT_EQ(Morvane_Init(otherPtr), TCL_OK);
	EXPECT_EQ(Tcl_EvalEx(otherPtr, loadAll.c_str(), -1, TCL_EVAL_GLOBAL), TCL_OK)
		<< Tcl_GetStringResult(otherPtr);
	return otherPtr;
    }

    /* The result of a script in otherPtr, with one reference for the
     * caller. */
    static Tcl_Obj *Made(Tcl_Interp *otherPtr, const char *script)
    {
	EXPECT_EQ(Tcl_EvalEx(otherPtr, script, -1, TCL_EVAL_GLOBAL), TCL_OK)
		<< script << ": " << Tcl_GetStringResult(otherPtr);
	Tcl_Obj *objPtr = Tcl_GetObjResult(otherPtr);
	Tcl_IncrRefCount(objPtr);
	Tcl_ResetResult(otherPtr);
	return objPtr;
    }
};

/*
 * An iterator holds what it walks: the container's last value and its
 * interpreter may go first, and the walk still reads every element.
 */
TEST_F(LifecycleTest, IteratorsOutliveTheirContainerAndInterpreter)
{
    const char *const scripts[] = {
	"morvane::vector create a b c",
	"morvane::map create {a 1 b 2 c 3}",
	"morvane::hash create {a 1 b 2 c 3}",
	"morvane::sequence series 0 3",
	"list a b c",
    };
    int slot = Morvane_InterfaceGetSlot("morvane::container");
    for (const char *script : scripts) {
	Tcl_Interp *otherPtr = Other();
	Tcl_Obj *containerPtr = Made(otherPtr, script);
	auto *containerIf = static_cast<const Morvane_ContainerInterface *>(
		Morvane_InterfaceGetFromObj(nullptr, containerPtr, slot));
	ASSERT_NE(containerIf, nullptr) << script;
	Morvane_Iterator *it = containerIf->beginProc(nullptr, containerPtr);
	ASSERT_NE(it, nullptr) << script;
	Tcl_DecrRefCount(containerPtr);
	Tcl_DeleteInterp(otherPtr);

	const Morvane_IteratorInterface *ops = it->interfacePtr;
	std::vector<std::string> elements;
	while (!ops->equalProc(it, nullptr) && elements.size() < 10) {
	    ObjRef element(ops->readProc(it));
	    ObjRef index(ops->indexProc(it));
	    elements.push_back(std::string(Tcl_GetString(index)) + "="
		    + Tcl_GetString(element));
	    ops->nextProc(it);
	}
	ops->freeProc(it);
	EXPECT_EQ(elements.size(), 3u) << script;
    }
}

/*
 * Callables made in an interpreter that has been deleted: calls from
 * another interpreter fail with a message, and releasing them afterwards
 * is quiet.
 */
TEST_F(LifecycleTest, CallablesHeldAfterTheirInterpreterIsDeleted)
{
    struct Case {
	const char *script;
	const char *message;
    } cases[] = {
	{"morvane::lambda {} {return x}",
	 "namespace containing lambda function has been deleted"},
	{"set f [morvane::lambda {} {return x}]; $f; set f",
	 "namespace containing lambda function has been deleted"},
	{"morvane::curry [morvane::lambda a {return $a}] x",
	 "namespace containing lambda function has been deleted"},
	{"proc foo {} {}; morvane::override command foo list",
	 "is no longer valid"},
	{"proc gc {args} {}; set g [morvane::generic create d {}];"
	 " morvane::generic add $g morvane::command gc; set g",
	 "invalid command name \"gc\""},
    };
    for (const Case &c : cases) {
	Tcl_Interp *otherPtr = Other();
	Tcl_Obj *callablePtr = Made(otherPtr, c.script);
	Tcl_DeleteInterp(otherPtr);

	Tcl_Obj *words[] = {callablePtr};
	EXPECT_EQ(Morvane_InvokeObjv(interp, 1, words, 0), TCL_ERROR)
		<< c.script;
	EXPECT_NE(Result().find(c.message), std::string::npos)
		<< c.script << ": " << Result();
	Tcl_DecrRefCount(callablePtr);
    }
}

/*
 * A command object keeps its interpreter's dispatcher record: deleting
 * that interpreter, then copying and releasing the word, reads nothing
 * the interpreter freed.
 */
TEST_F(LifecycleTest, CommandObjectsCopiedAfterTheirInterpreterIsDeleted)
{
    Tcl_Interp *otherPtr = Other();
    Tcl_Obj *wordPtr = Made(otherPtr,
	    "namespace eval ::gone {set f [morvane::lambda {} {}]; $f; set f}");
    EXPECT_STREQ(wordPtr->typePtr->name, "cmdName");
    Tcl_DeleteInterp(otherPtr);

    Tcl_Obj *copyPtr = Tcl_DuplicateObj(wordPtr);
    Tcl_IncrRefCount(copyPtr);
    Tcl_DecrRefCount(wordPtr);
    EXPECT_EQ(Morvane_InvokeObjv(interp, 1, &copyPtr, 0), TCL_ERROR);
    Tcl_DecrRefCount(copyPtr);
}

} // namespace
