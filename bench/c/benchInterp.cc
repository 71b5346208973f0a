/*
 * benchInterp.cc --
 *
 *	The interpreter and the key sets shared by the C-level benchmarks.
 */

#include "benchInterp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "morvane.h"

// Creates one process-wide interpreter on first use and returns that same one to later callers.
// The helpers after it build repeatable key strings, lookup orders and reference-counted Tcl
// objects, and the last line supplies the program's main.
Tcl_Interp *
BenchInterp(const std::vector<std::string> &packages)
{
    static Tcl_Interp *interp = nullptr;
    if (interp == nullptr) {
	Tcl_FindExecutable(nullptr);
	interp = Tcl_CreateInterp();
	if (Morvane_Init(interp) != TCL_OK) {
	    std::fprintf(stderr, "Morvane_Init: %s\n", Tcl_GetStringResult(interp));
	    std::abort();
	}
    }
    // Runs on every call, since a later caller may name packages the first did not.
    for (const std::string &package : packages) {
	std::string script = "load {} " + package;
	if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
	    std::fprintf(stderr, "%s: %s\n", script.c_str(),
		    Tcl_GetStringResult(interp));
	    std::abort();
	}
    }
    return interp;
}

std::vector<std::string>
BenchKeys(int n)
{
    std::vector<std::string> keys;
    keys.reserve(n);
    for (int i = 0; i < n; i++) {
	keys.push_back("k" + std::to_string(i));
    }
    return keys;
}

std::vector<int>
BenchRandomIndices(int count, int n)
{
    std::mt19937 random(20261222);
    // Both bounds are inclusive, so n = 10 draws 0 to 9; n must be at least 1.
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::vector<int> indices(count);
    for (int &index : indices) {
	index = pick(random);
    }
    return indices;
}

BenchObjs::BenchObjs(const std::vector<std::string> &strings)
{
    objs_.reserve(strings.size());
    for (const std::string &s : strings) {
	Tcl_Obj *objPtr = Tcl_NewStringObj(s.data(), (int) s.size());
	// A new object starts with a reference count of zero; this reference keeps it alive until the
	// destructor drops it.
	Tcl_IncrRefCount(objPtr);
	objs_.push_back(objPtr);
    }
}

BenchObjs::~BenchObjs()
{
    for (Tcl_Obj *objPtr : objs_) {
	Tcl_DecrRefCount(objPtr);
    }
}

BENCHMARK_MAIN();
