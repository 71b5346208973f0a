/*
 * container_fixture.h --
 *
 *	A fresh interpreter with the core and the container, vector and
 *	sequence packages loaded, for the C-level tests of those packages.
 */

#ifndef MORVANE_CONTAINER_FIXTURE_H
#define MORVANE_CONTAINER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane.h"

class ContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
	static bool found = false;
	if (!found) {
	    Tcl_FindExecutable(nullptr);
	    found = true;
	}
    }
    void SetUp() override {
	interp = Tcl_CreateInterp();
	ASSERT_EQ(Morvane_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
	ASSERT_EQ(Eval("load {} Morvanecontainer; load {} Morvanevector;"
		" load {} Morvanesequence"), TCL_OK) << Result();
    }
    void TearDown() override {
	for (Tcl_Obj *objPtr : held) {
	    Tcl_DecrRefCount(objPtr);
	}
	Tcl_DeleteInterp(interp);
    }

    int Eval(const char *script) { return Tcl_Eval(interp, script); }
    std::string Result() { return Tcl_GetStringResult(interp); }

    /* Keeps a reference until the end of the test. */
    Tcl_Obj *Hold(Tcl_Obj *objPtr) {
	Tcl_IncrRefCount(objPtr);
	held.push_back(objPtr);
	return objPtr;
    }
    Tcl_Obj *Str(const char *text) { return Hold(Tcl_NewStringObj(text, -1)); }

    /* String values of the words of a list. */
    std::vector<Tcl_Obj *> Words(const char *list) {
	Tcl_Obj *listPtr = Str(list);
	int objc;
	Tcl_Obj **objv;
	EXPECT_EQ(Tcl_ListObjGetElements(nullptr, listPtr, &objc, &objv),
		TCL_OK);
	return std::vector<Tcl_Obj *>(objv, objv + objc);
    }

    Tcl_Interp *interp = nullptr;
    std::vector<Tcl_Obj *> held;
};

#endif /* MORVANE_CONTAINER_FIXTURE_H */
