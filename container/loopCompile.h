/*
 * loopCompile.h --
 *
 *	The byte-compiled form of morvane::loop: inside a procedure, a loop
 *	with four literal words becomes the code Tcl's own foreach compiles
 *	to, walking the chunks of the container (loopSource.h) that the code
 *	asks the loop command for. Everything that knows Tcl's byte code is
 *	in loopCompile.cc, behind a check of the exact Tcl release; any other
 *	release runs the command.
 */

#ifndef MORVANE_LOOP_COMPILE_H
#define MORVANE_LOOP_COMPILE_H

#include <tcl.h>

namespace morvane {

/*
 * Whether the word is the first argument of a call that compiled loops
 * (and lmaps) make: *withIndexPtr is then 0 or 1 for the start of a walk
 * with one or two variables, -1 for the next chunk; *lmapStartPtr tells
 * the start of an lmap.
 */
bool IsCompiledLoopCall(Tcl_Obj *wordPtr, int *withIndexPtr,
	bool *lmapStartPtr);

/*
 * Gives the loop command, and the commands that import it, the compile
 * procedure, when this Tcl is the release whose byte code it knows.
 * Returns whether it did.
 */
bool EnableCompiledLoop(Tcl_Interp *interp, Tcl_Command loopCommand);

/* The same for morvane::lmap, compiled through lmap's compile procedure. */
bool EnableCompiledLmap(Tcl_Interp *interp, Tcl_Command lmapCommand);

} // namespace morvane

#endif /* MORVANE_LOOP_COMPILE_H */
