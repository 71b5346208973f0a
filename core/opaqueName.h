/*
 * opaqueName.h --
 *
 *	Whether a value's string may be the generated name of an opaque
 *	object, "<type 0x...>", decided without making the string of a pure
 *	list. The interface lookup asks this before it looks a name up; a
 *	loop asks it to walk a plain list without the lookup.
 */

#ifndef MORVANE_OPAQUE_NAME_H
#define MORVANE_OPAQUE_NAME_H

#include "core/tclCompat.h"

namespace morvane {

/*
 * Whether a word of a pure list's string could be the word of a generated
 * name, and what that word's string is; a name's words hold no space and
 * need no quoting, so an element that is itself a pure list can only match
 * through its single element. Deep nesting is walked, never stringified.
 */
inline const char *
NameWordOf(Tcl_Obj *objPtr, const Tcl_ObjType *listType, Tcl_Size *lengthPtr)
{
    while (objPtr->bytes == nullptr && objPtr->typePtr == listType) {
	Tcl_Size objc;
	Tcl_Obj **objv;
	if (Tcl_ListObjGetElements(nullptr, objPtr, &objc, &objv) != TCL_OK
		|| objc != 1) {
	    return nullptr;
	}
	objPtr = objv[0];
    }
    return Tcl_GetStringFromObj(objPtr, lengthPtr);
}

/*
 * A name begins with "<" and ends with ">"; it reads as a list of two
 * words, so a pure list can name an object only if it has two elements
 * whose strings begin with "<" and end with ">". A value of another type
 * without a string may name one.
 */
inline bool
MayNameOpaque(Tcl_Obj *objPtr, const Tcl_ObjType *listType)
{
    if (objPtr->bytes) {
	return objPtr->length >= 2 && objPtr->bytes[0] == '<'
		&& objPtr->bytes[objPtr->length - 1] == '>';
    }
    if (objPtr->typePtr == listType) {
	Tcl_Size objc;
	Tcl_Obj **objv;
	if (Tcl_ListObjGetElements(nullptr, objPtr, &objc, &objv) != TCL_OK
		|| objc != 2) {
	    return false;
	}
	Tcl_Size length;
	const char *first = NameWordOf(objv[0], listType, &length);
	if (first == nullptr || length == 0 || first[0] != '<') {
	    return false;
	}
	const char *last = NameWordOf(objv[1], listType, &length);
	return last != nullptr && length > 0 && last[length - 1] == '>';
    }
    return true;
}

} // namespace morvane

#endif /* MORVANE_OPAQUE_NAME_H */
