/*
 * valueLimits.h --
 *
 *	The largest string and the longest list that Tcl can hold, and the
 *	errors Tcl's own commands give for requests beyond them. A request
 *	whose size a script chooses is checked here before anything is made,
 *	so that it fails as a Tcl error instead of ending the process.
 */

#ifndef MORVANE_VALUE_LIMITS_H
#define MORVANE_VALUE_LIMITS_H

#include "core/tclPrivate.h"

#include <cstdint>

namespace morvane {

/* The most elements a Tcl list can hold in this release. */
constexpr uint64_t kListMax = static_cast<uint64_t>(LIST_MAX);

/* The most bytes a Tcl value's string can hold in this release. */
constexpr uint64_t kStringMax = static_cast<uint64_t>(TCL_SIZE_MAX);

/* TCL_OK when a string of size bytes can be a Tcl value; else Tcl's
 * message (when there is an interpreter) and TCL_ERROR. */
inline int
CheckStringSize(Tcl_Interp *interp, uint64_t size)
{
    if (size <= kStringMax) {
	return TCL_OK;
    }
    if (interp) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"result exceeds max size for a Tcl value (%" TCL_SIZE_MODIFIER
		"d bytes)", static_cast<Tcl_Size>(TCL_SIZE_MAX)));
	Tcl_SetErrorCode(interp, "TCL", "MEMORY", (char *) nullptr);
    }
    return TCL_ERROR;
}

/* TCL_OK when a list of count elements can be a Tcl value; else Tcl's
 * message (when there is an interpreter) and TCL_ERROR. */
inline int
CheckListLength(Tcl_Interp *interp, uint64_t count)
{
    if (count <= kListMax) {
	return TCL_OK;
    }
    if (interp) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"max length of a Tcl list (%" TCL_SIZE_MODIFIER
		"d elements) exceeded", static_cast<Tcl_Size>(LIST_MAX)));
	Tcl_SetErrorCode(interp, "TCL", "MEMORY", (char *) nullptr);
    }
    return TCL_ERROR;
}

} // namespace morvane

#endif /* MORVANE_VALUE_LIMITS_H */
