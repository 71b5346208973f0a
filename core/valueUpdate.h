/*
 * valueUpdate.h --
 *
 *	The new values of the keyed containers' incr, append and lappend
 *	sub-commands (the hash's and the map's), computed from the stored
 *	value as dict incr, dict append and dict lappend compute theirs. None
 *	of them changes the stored value unless nothing else holds it, so a
 *	caller that stores the result has changed nothing when it fails.
 */

#ifndef MORVANE_VALUE_UPDATE_H
#define MORVANE_VALUE_UPDATE_H

#include <tcl.h>

namespace morvane {

/*
 * The integer sum of the value (0 when absent, valuePtr null) and the
 * increment, as a new value (reference count 0); null with Tcl's integer
 * message when either is no integer. Sums beyond a wide integer become
 * big integers, as with dict incr. The calling package binds Tcl's
 * tommath stubs first.
 */
Tcl_Obj *IntegerSum(Tcl_Interp *interp, Tcl_Obj *valuePtr, Tcl_Obj *incrPtr);

/*
 * The stored count (valuePtr; null when absent, counting as 0) plus the
 * increment (1 when incrPtr is null), as dict incr makes it: a count that
 * only its container holds (reference count 1) is changed in place and
 * returned itself, and the default increment makes no value. Any other
 * count gives a new value (reference count 0) as IntegerSum does, or null
 * with Tcl's integer message. An interpreter result that is the count
 * itself is let go of first.
 */
Tcl_Obj *IncrementedCount(Tcl_Interp *interp, Tcl_Obj *valuePtr,
	Tcl_Obj *incrPtr);

/*
 * The value (empty when absent) with the strings appended. A value that
 * only its container holds (reference count 1) grows in place, so that
 * appending in a loop is not quadratic; any other is copied first, an
 * opaque one (a map, a vector ...) as its text, since copying it would
 * copy the record it names.
 */
Tcl_Obj *AppendedValue(Tcl_Obj *valuePtr, int objc, Tcl_Obj *const objv[]);

/*
 * The value (an empty list when absent) read as a list, with the elements
 * appended; null with Tcl's list message when it is not a list. The same
 * rule as above for values held elsewhere, and an opaque value is read as
 * the list of its text, so that its record is not lost to the conversion.
 */
Tcl_Obj *ListAppendedValue(Tcl_Interp *interp, Tcl_Obj *valuePtr, int objc,
	Tcl_Obj *const objv[]);

} // namespace morvane

#endif /* MORVANE_VALUE_UPDATE_H */
