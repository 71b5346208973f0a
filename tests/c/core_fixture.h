/*
 * core_fixture.h --
 *
 *	A GoogleTest fixture with a fresh interpreter in which the core has
 *	been initialised, and a holder for Tcl_Obj references.
 */

#ifndef MORVANE_TEST_CORE_FIXTURE_H
#define MORVANE_TEST_CORE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "morvane.h"
#include "core/tclCompat.h"

/*
 * A script that loads sub-packages with "load {} Morvane<name>": as it is
 * where the core registers them as static packages (8.6), else through the
 * core's hidden loader, as the package index does.
 */
inline std::string
LoadScript(std::string script)
{
    if (morvane::kStaticPackages) {
	return script;
    }
    const std::string from = "load {} ",
	    to = "interp invokehidden {} _morvaneLoadPackage_ ";
    for (size_t at = script.find(from); at != std::string::npos;
	    at = script.find(from, at + to.size())) {
	script.replace(at, from.size(), to);
    }
    return script;
}

/* Holds one reference to a Tcl value for the scope of a test. */
class ObjRef {
public:
    explicit ObjRef(Tcl_Obj *objPtr) : objPtr_(objPtr) { Tcl_IncrRefCount(objPtr_); }
    explicit ObjRef(const char *string) : ObjRef(Tcl_NewStringObj(string, -1)) {}
    ObjRef(const ObjRef &other) : ObjRef(other.objPtr_) {}
    ObjRef &operator=(const ObjRef &) = delete;
    ~ObjRef() { Tcl_DecrRefCount(objPtr_); }
    Tcl_Obj *get() const { return objPtr_; }
    operator Tcl_Obj *() const { return objPtr_; }

private:
    Tcl_Obj *objPtr_;
};

class InterpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
	static bool found = false;
	if (!found) {
	    Tcl_FindExecutable(nullptr);
	    found = true;
	}
	interp = Tcl_CreateInterp();
	ASSERT_EQ(Morvane_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
    }

    void TearDown() override { Tcl_DeleteInterp(interp); }

    /* Evaluates a script; returns its result, or "ERROR: message". */
    std::string Eval(const std::string &script) { return Eval(script.c_str()); }
    std::string Eval(const char *script)
    {
	int code = Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL);
	std::string result = Tcl_GetStringResult(interp);
	return code == TCL_OK ? result : "ERROR: " + result;
    }

    std::string Result() const { return Tcl_GetStringResult(interp); }

    /* The error code of the interpreter's current error. */
    std::string ErrorCode()
    {
	Tcl_Obj *optionsPtr = Tcl_GetReturnOptions(interp, TCL_ERROR);
	Tcl_IncrRefCount(optionsPtr);
	Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
	Tcl_Obj *codePtr = nullptr;
	Tcl_IncrRefCount(key);
	Tcl_DictObjGet(nullptr, optionsPtr, key, &codePtr);
	std::string code = codePtr ? Tcl_GetString(codePtr) : "";
	Tcl_DecrRefCount(key);
	Tcl_DecrRefCount(optionsPtr);
	return code;
    }

    Tcl_Interp *interp = nullptr;
};

#endif
