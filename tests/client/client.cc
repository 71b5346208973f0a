/*
 * client.cc --
 *
 *	Entry point of the client extension: binds to the core table and runs
 *	the initialisation of every registered part. Loaded with
 *	`load $::env(MORVANE_CLIENT_LIB) Morvaneclient`.
 */

#include "client.h"

#include <cstring>

namespace {
ClientPart *parts = nullptr;
}

ClientPart::ClientPart(const char *partName, InitProc *partInit)
    : name(partName), init(partInit), next(parts)
{
    parts = this;
}

extern "C" MORVANE_EXPORT int
Morvaneclient_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8.6-", 0) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    for (ClientPart *p = parts; p; p = p->next) {
	if (p->init(interp) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return Tcl_PkgProvide(interp, "Morvaneclient", "0.1");
}
