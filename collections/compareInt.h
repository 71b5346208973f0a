/*
 * compareInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Compare
 *	package: the process-wide state set by its entry point and the
 *	command procedure.
 */

#ifndef MORVANE_COMPARE_INT_H
#define MORVANE_COMPARE_INT_H

#define MORVANE_BUILD_COMPARE
#include "morvane.h"
#include "core/tclCompat.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Tcl's "string" and "list" types, fetched once per process. */
extern const Tcl_ObjType *morvaneCompareStringType;
extern const Tcl_ObjType *morvaneCompareListType;

/* The slot number of the "morvane::compare" interface. */
extern int morvaneCompareSlot;

/* The "morvane::compare" command. */
MORVANE_EXTERN int Morvane_CompareObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_COMPARE_INT_H */
