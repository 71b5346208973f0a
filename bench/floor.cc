/*
 * floor.cc --
 *
 *	The floor of the benchmarks: a command written in C that does nothing
 *	at all. Whatever an extension's command does, it pays at least what
 *	Tcl charges to dispatch this one, so bench/run.tcl reports every
 *	operation's time above it.
 *
 *	    load <this library> Benchfloor
 *	    bench::nop ?arg ...?		returns TCL_OK, leaves the result
 */

#include <tcl.h>

extern "C" {
DLLEXPORT int Benchfloor_Init(Tcl_Interp *interp);
}

namespace {

int
NopObjCmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[])
{
    return TCL_OK;
}

}  // namespace

int
Benchfloor_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8.6-", 0) == nullptr) {
	return TCL_ERROR;
    }
    Tcl_CreateObjCommand(interp, "::bench::nop", NopObjCmd, nullptr, nullptr);
    return Tcl_PkgProvide(interp, "Benchfloor", "0.1");
}
