/*
 * indexRule.h --
 *
 *	The index rule shared by the positional containers (lists, vectors):
 *	with n elements, "end" is n - 1, an index i with -n <= i < n is valid
 *	and a negative one counts from the end; nothing is valid when n is 0.
 */

#ifndef MORVANE_INDEX_RULE_H
#define MORVANE_INDEX_RULE_H

#include "morvane.h"

namespace morvane {

/* Resolves index against length; false when it is out of range. */
inline bool
ResolveIndex(Tcl_Size index, Tcl_Size length, Tcl_Size *resolvedPtr)
{
    if (index == MORVANE_INDEX_END) {
	index = length - 1;
    } else if (index < 0) {
	if (index < -length) {
	    return false;
	}
	index += length;
    }
    if (index < 0 || index >= length) {
	return false;
    }
    *resolvedPtr = index;
    return true;
}

/* Whether the key names an element: exactly when a get of it succeeds. */
inline bool
IndexExists(Tcl_Size index, Tcl_Size length)
{
    Tcl_Size resolved;
    return ResolveIndex(index, length, &resolved);
}

} // namespace morvane

#endif /* MORVANE_INDEX_RULE_H */
