/*
 * listOfText.h --
 *
 *	Reading a command argument as a list without losing what it holds.
 *	Converting a value to a list in place frees its internal
 *	representation: for an opaque object (a hash, a map, a vector ...) or
 *	a structure that may be the last hold on its record, which would be
 *	gone for good. Such a value is read from a copy of its text instead.
 *	Include after the private header of the package.
 */

#ifndef MORVANE_LIST_OF_TEXT_H
#define MORVANE_LIST_OF_TEXT_H

#include "morvane.h"
#include "container/objRef.h"

namespace morvane {

/*
 * The elements of objPtr read as a list (Tcl's message on failure). The
 * copy of the text, when one is made, is held in holder, and the elements
 * live as long as it does; objPtr itself gets no reference (a caller's
 * value may have none yet, and would be freed when it was dropped).
 */
inline int
GetListOfText(Tcl_Interp *interp, Tcl_Obj *objPtr, ObjRef &holder,
	Tcl_Size *objcPtr, Tcl_Obj ***objvPtr)
{
    if (objPtr->typePtr != nullptr
	    && Morvane_IsOpaqueObjType(nullptr, objPtr->typePtr)) {
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(objPtr, &length);
	objPtr = Tcl_NewStringObj(bytes, length);
	holder.Reset(objPtr);
    }
    return Tcl_ListObjGetElements(interp, objPtr, objcPtr, objvPtr);
}

/*
 * A (key, value) list argument read as GetListOfText reads it; an odd
 * number of elements is refused with the message of the keyed
 * collections.
 */
inline int
GetPairListOfText(Tcl_Interp *interp, Tcl_Obj *objPtr, ObjRef &holder,
	Tcl_Size *objcPtr, Tcl_Obj ***objvPtr)
{
    if (GetListOfText(interp, objPtr, holder, objcPtr, objvPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (*objcPtr % 2 != 0) {
	Tcl_AppendResult(interp, "(key, value) list must have an ",
		"even number of elements", (char *) nullptr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

} // namespace morvane

#endif /* MORVANE_LIST_OF_TEXT_H */
