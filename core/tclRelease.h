/*
 * tclRelease.h --
 *
 *	The Tcl releases a build serves: the one whose headers it was built
 *	with (major.minor, any patch). Loaded into another, it checks the
 *	private records it reads against what the running Tcl does before
 *	it does anything, and refuses to load where they differ.
 */

#ifndef MORVANE_TCL_RELEASE_H
#define MORVANE_TCL_RELEASE_H

#include <tcl.h>

namespace morvane {

/*
 * Whether the library may run in this interpreter's Tcl: TCL_OK, or
 * TCL_ERROR with a message saying why not. A safe interpreter is refused
 * under any release other than the one built for: its confinement is
 * only ever trusted where it was tested.
 */
int CheckTclRelease(Tcl_Interp *interp);

} // namespace morvane

#endif /* MORVANE_TCL_RELEASE_H */
