/*
 * container_fixture.h --
 *
 *	A fresh interpreter with the core and the container, vector and
 *	sequence packages loaded, for the C-level tests of those packages.
 */

#ifndef MORVANE_CONTAINER_FIXTURE_H
#define MORVANE_CONTAINER_FIXTURE_H

#include "core_fixture.h"

#include <vector>

class ContainerTest : public InterpTest {
protected:
    void SetUp() override {
	InterpTest::SetUp();
	ASSERT_EQ(Run(LoadScript("load {} Morvanecontainer; load {} Morvanevector;"
		" load {} Morvanesequence").c_str()), TCL_OK) << Result();
    }
    void TearDown() override {
	for (Tcl_Obj *objPtr : held) {
	    Tcl_DecrRefCount(objPtr);
	}
	InterpTest::TearDown();
    }

    /* Evaluates a script, leaving the result object as the script made it. */
    int Run(const char *script) {
	return Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL);
    }

    /* Keeps a reference until the end of the test. */
    Tcl_Obj *Hold(Tcl_Obj *objPtr) {
	Tcl_IncrRefCount(objPtr);
	held.push_back(objPtr);
	return objPtr;
    }
    Tcl_Obj *Str(const char *text) { return Hold(Tcl_NewStringObj(text, -1)); }

    /* The words of a list, as values held by the test. */
    std::vector<Tcl_Obj *> Words(const char *list) {
	Tcl_Obj *listPtr = Str(list);
	Tcl_Size objc;
	Tcl_Obj **objv;
	EXPECT_EQ(Tcl_ListObjGetElements(nullptr, listPtr, &objc, &objv),
		TCL_OK);
	return std::vector<Tcl_Obj *>(objv, objv + objc);
    }

    std::vector<Tcl_Obj *> held;
};

#endif /* MORVANE_CONTAINER_FIXTURE_H */
