/*
 * scriptGenerator.h --
 *
 *	Turns fuzzer input into a short program of Tcl commands drawn from the
 *	library's commands, with hostile arguments: bad and huge indices,
 *	malformed lists, NUL bytes, names of dead and live objects of other
 *	types, huge counts and deep key paths. The same bytes always give the
 *	same program.
 *
 *	Programs never name a command that ends the process, sleeps or
 *	touches files (the harness deletes those as well), never override
 *	Tcl's own commands, and never make a value whose string form would be
 *	too large to build: huge sequences live only in the variable H, which
 *	is used only where no string form is needed.
 */

#ifndef MORVANE_FUZZ_SCRIPT_GENERATOR_H
#define MORVANE_FUZZ_SCRIPT_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzProgram {
    /* Commands run in the first interpreter. */
    std::vector<std::string> first;
    /* Commands run in a second interpreter, which receives the variables
     * v0 ... v7 of the first one after that one has been deleted; empty
     * when the input asks for one interpreter only. */
    std::vector<std::string> second;
};

FuzzProgram GenerateProgram(const uint8_t *data, size_t size);

/* The commands every interpreter runs before a program: the procedures
 * f0 ... f3 that programs call, rename and override. The harness also
 * gives programs fuzz::deleteinterp, which deletes the interpreter that
 * runs it (the safe part of `interp delete {}`). */
extern const char *const kFuzzPrelude;

/* Variables carried from the first interpreter to the second. */
constexpr int kFuzzVariables = 8;

#endif
