/*
 * handlePackage.cc --
 *
 *	Placeholder entry point of Morvane::Handle until the package is built.
 */

#include "morvane.h"

extern "C" int
Morvanehandle_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8", 0) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetResult(interp, const_cast<char *>("Morvane::Handle is not built yet"),
	    TCL_STATIC);
    return TCL_ERROR;
}
