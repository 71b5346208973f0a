/*
 * scriptFuzzer.cc --
 *
 *	libFuzzer entry point: each input becomes a program of Tcl commands
 *	(scriptGenerator.cc) that runs in a fresh interpreter with the core
 *	and every sub-package loaded. Tcl errors are ordinary outcomes; what
 *	counts is what the sanitizers see, and panics, which abort here so
 *	that libFuzzer reports them with a stack.
 *
 *	An input may ask for a second interpreter: the first is deleted while
 *	its variables' values are still held, and they are handed to the
 *	second, where the program goes on with them.
 *
 *	To see the program of an input (for a regression test):
 *	    MORVANE_FUZZ_PRINT=1 build-fuzz/lib/tests/fuzz/morvane_fuzz FILE
 */

#include <sanitizer/allocator_interface.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "morvane.h"
#include "scriptGenerator.h"

namespace {

const char *const kPackages[] = {
    "Morvanecommand", "Morvanecontainer", "Morvanecompare", "Morvanelambda",
    "Morvanecurry", "Morvanegeneric", "Morvaneoverride", "Morvanevector",
    "Morvanesequence", "Morvanehash", "Morvanemap", "Morvanestructure",
    "Morvanehandle",
};

/* Commands that end the process, wait, or reach files, channels, other
 * interpreters or process-wide settings. */
const char *const kRemoved[] = {
    "exit", "exec", "open", "file", "socket", "cd", "source", "load",
    "unload", "glob", "after", "vwait", "update", "gets", "read", "chan",
    "interp", "fconfigure", "fcopy", "close", "seek", "flush", "eof",
    "fblocked", "tell", "encoding", "clock", "time", "pid",
};

/* Programs stop once this much is allocated; they can double a value at
 * most a few times, so this bounds what a single input can take. */
constexpr size_t kHeapLimit = size_t(256) << 20;

/* Tcl commands one interpreter may run: loops end with an error. */
constexpr int kCommandLimit = 20000;

bool printing = false;
bool told = false;		/* packages that failed to load were named */

[[noreturn]] void
FuzzPanic(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("panic: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

void
Check(Tcl_Interp *interp, int code, const char *what)
{
    if (code != TCL_OK) {
	std::fprintf(stderr, "%s failed: %s\n", what, Tcl_GetStringResult(interp));
	std::abort();
    }
}

int
DeleteInterpCmd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    Tcl_DeleteInterp(interp);
    return TCL_OK;
}

/* A new interpreter, preserved so that a program may delete it while it
 * runs; DropInterp deletes and releases it. */
Tcl_Interp *
NewInterp()
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    Tcl_Preserve(interp);
    Check(interp, Morvane_Init(interp), "Morvane_Init");
    Tcl_SetPanicProc(FuzzPanic);
    for (const char *package : kPackages) {
	/* A package that is not built yet fails to load: its commands are
	 * then missing, which programs see as Tcl errors. */
	std::string script = std::string("load {} ") + package;
	if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK
		&& printing && !told) {
	    std::fprintf(stderr, "# %s: %s\n", package, Tcl_GetStringResult(interp));
	}
    }
    told = true;
    for (const char *command : kRemoved) {
	Tcl_DeleteCommand(interp, command);
    }
    Tcl_CreateObjCommand(interp, "fuzz::deleteinterp", DeleteInterpCmd,
	    nullptr, nullptr);
    Check(interp, Tcl_EvalEx(interp, kFuzzPrelude, -1, TCL_EVAL_GLOBAL),
	    "prelude");
    Tcl_LimitTypeSet(interp, TCL_LIMIT_COMMANDS);
    Tcl_LimitSetCommands(interp, kCommandLimit);
    Tcl_ResetResult(interp);
    return interp;
}

void
DropInterp(Tcl_Interp *interp)
{
    if (!Tcl_InterpDeleted(interp)) {
	Tcl_DeleteInterp(interp);
    }
    Tcl_Release(interp);
}

void
Run(Tcl_Interp *interp, const std::vector<std::string> &commands)
{
    for (const std::string &command : commands) {
	if (__sanitizer_get_current_allocated_bytes() > kHeapLimit
		|| Tcl_InterpDeleted(interp)) {
	    return;
	}
	if (printing) {
	    std::fprintf(stderr, "%s\n", command.c_str());
	}
	int code = Tcl_EvalEx(interp, command.data(), int(command.size()),
		TCL_EVAL_GLOBAL);
	if (printing) {
	    /* Only a string form that exists already: making one here would
	     * change what the program does. */
	    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
	    std::fprintf(stderr, "# -> %d %s\n", code,
		    resultPtr->bytes ? resultPtr->bytes : "(no string form)");
	}
    }
}

} // namespace

extern "C" int
LLVMFuzzerInitialize(int *, char ***argv)
{
    Tcl_FindExecutable((*argv)[0]);
    printing = std::getenv("MORVANE_FUZZ_PRINT") != nullptr;
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzProgram program = GenerateProgram(data, size);

    Tcl_Interp *interp = NewInterp();
    Run(interp, program.first);
    if (program.second.empty()) {
	DropInterp(interp);
	return 0;
    }

    /* Hold the variables' values across the deletion of their interpreter. */
    Tcl_Obj *carried[kFuzzVariables] = {};
    for (int i = 0; i < kFuzzVariables; i++) {
	std::string name = "v" + std::to_string(i);
	carried[i] = Tcl_InterpDeleted(interp) ? nullptr
		: Tcl_GetVar2Ex(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
	if (carried[i]) {
	    Tcl_IncrRefCount(carried[i]);
	}
    }
    DropInterp(interp);
    if (printing) {
	std::fputs("# --- second interpreter, with v0 ... v7 carried over\n", stderr);
    }

    interp = NewInterp();
    for (int i = 0; i < kFuzzVariables; i++) {
	if (carried[i]) {
	    std::string name = "v" + std::to_string(i);
	    Tcl_SetVar2Ex(interp, name.c_str(), nullptr, carried[i], TCL_GLOBAL_ONLY);
	    Tcl_DecrRefCount(carried[i]);
	}
    }
    Run(interp, program.second);
    DropInterp(interp);
    return 0;
}
