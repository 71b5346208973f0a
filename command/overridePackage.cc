/*
 * overridePackage.cc --
 *
 *	Placeholder entry point of Morvane::Override until the package is built.
 */

#include "morvane.h"

extern "C" int
Morvaneoverride_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8", 0) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetResult(interp, const_cast<char *>("Morvane::Override is not built yet"),
	    TCL_STATIC);
    return TCL_ERROR;
}
