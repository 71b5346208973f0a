/*
 * vectorAbstractList.cc --
 *
 *	The list procedures of the vector type. Where Tcl reads values as
 *	abstract lists (9.x), llength, lindex, lrange, lreverse, foreach,
 *	lmap, lsearch, lsort, join, "in" and "ni" read a vector's elements
 *	through these, so the value stays a vector (its string stays its
 *	name) and the vector stays alive. There is no procedure that changes an
 *	element: lset, lappend and linsert make a plain list of the value
 *	they change, and a vector changes only through the library.
 *
 *	Tcl's callers keep the element array while a script runs only after
 *	taking a copy of the value (Tcl_DuplicateObj for an abstract list);
 *	a copy of a vector shares the slot array, which no holder changes
 *	while it is shared, so a script changing the vector meanwhile gives
 *	the vector a new array and leaves the one handed out intact.
 *
 *	8.6 has no such procedures: there they are unused.
 */

#include "vectorInt.h"

#include <algorithm>
#include <cstring>
#include <vector>

Tcl_Size
MorvaneVectorListLength(Tcl_Obj *objPtr)
{
    return MorvaneVectorOf(objPtr)->length;
}

/*
 * The element, borrowed; beyond the ends a new empty value rather than
 * none, as some of Tcl's callers take a reference to what they get
 * without looking (lassign reads up to the length it saw first, and a
 * trace may have shortened the vector since).
 */
int
MorvaneVectorListIndex(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size index,
	Tcl_Obj **elementPtr)
{
    const Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    *elementPtr = (index >= 0 && index < vectorPtr->length)
	    ? vectorPtr->elements[index] : Tcl_NewObj();
    return TCL_OK;
}

/* Elements from .. to, clamped to the vector, as a new plain list: a new
 * vector would read as a name. */
int
MorvaneVectorListSlice(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size from,
	Tcl_Size to, Tcl_Obj **resultPtr)
{
    const Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    from = std::max<Tcl_Size>(from, 0);
    to = std::min<Tcl_Size>(to, vectorPtr->length - 1);
    *resultPtr = to >= from
	    ? Tcl_NewListObj(to - from + 1, vectorPtr->elements + from)
	    : Tcl_NewObj();
    return TCL_OK;
}

/* The elements in the opposite order, as a new plain list. */
int
MorvaneVectorListReverse(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Obj **resultPtr)
{
    const Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    std::vector<Tcl_Obj *> reversed(vectorPtr->elements,
	    vectorPtr->elements + vectorPtr->length);
    std::reverse(reversed.begin(), reversed.end());
    *resultPtr = Tcl_NewListObj(vectorPtr->length, reversed.data());
    return TCL_OK;
}

/*
 * The vector's own element array, from its first element: read-only to
 * the caller, valid while the vector is unchanged (a copy of the value
 * keeps it valid beyond that, see above). An empty vector may have no
 * array: callers get one that holds nothing.
 */
int
MorvaneVectorListElements(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size *objcPtr,
	Tcl_Obj ***objvPtr)
{
    static Tcl_Obj *none[1] = {nullptr};
    Morvane_Vector *vectorPtr = MorvaneVectorOf(objPtr);
    *objcPtr = vectorPtr->length;
    *objvPtr = vectorPtr->elements ? vectorPtr->elements : none;
    return TCL_OK;
}

/*
 * "in" and "ni": whether an element has the value's string. The vector is
 * read afresh at each step: making an element's string is code of its
 * type, which this does not see into.
 */
int
MorvaneVectorListIn(Tcl_Interp *, Tcl_Obj *valueObj, Tcl_Obj *listObj,
	int *foundPtr)
{
    Tcl_Size length;
    const char *string = Tcl_GetStringFromObj(valueObj, &length);
    const Morvane_Vector *vectorPtr = MorvaneVectorOf(listObj);
    *foundPtr = 0;
    for (Tcl_Size i = 0; i < vectorPtr->length; i++) {
	Tcl_Obj *elementPtr = vectorPtr->elements[i];
	if (elementPtr->bytes == nullptr) {
	    Tcl_GetString(elementPtr);
	}
	if (elementPtr->length == length
		&& std::memcmp(elementPtr->bytes, string, length) == 0) {
	    *foundPtr = 1;
	    break;
	}
    }
    return TCL_OK;
}
