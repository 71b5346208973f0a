/*
 * valueUpdate.cc --
 *
 *	New values for the keyed containers' incr, append and lappend (see
 *	valueUpdate.h).
 */

#include "core/valueUpdate.h"
#include "morvane.h"
#include "core/tclCompat.h"

#include <tclTomMath.h>

namespace morvane {

namespace {

/* Tcl's integer type, whose values are read and changed in place. */
const Tcl_ObjType *
IntType()
{
    static const Tcl_ObjType *const typePtr = IntObjType();
    return typePtr;
}

/* The value as a wide integer; a pure or cached integer is read in place. */
inline bool
ReadWide(Tcl_Obj *objPtr, Tcl_WideInt *widePtr)
{
    if (objPtr->typePtr == IntType()) {
	*widePtr = objPtr->internalRep.wideValue;
	return true;
    }
    return Tcl_GetWideIntFromObj(nullptr, objPtr, widePtr) == TCL_OK;
}

/* Gives an unshared value the integer. */
inline void
SetWide(Tcl_Obj *objPtr, Tcl_WideInt value)
{
    if (objPtr->typePtr == IntType()) {
	Tcl_InvalidateStringRep(objPtr);
	objPtr->internalRep.wideValue = value;
    } else {
	Tcl_SetWideIntObj(objPtr, value);
    }
}

/*
 * A value the caller may change: the stored one when nothing else holds
 * it, else a copy (the text of an opaque value, whose copy would copy its
 * record); a new empty value for an absent one.
 */
Tcl_Obj *
ChangeableValue(Tcl_Obj *valuePtr)
{
    if (valuePtr == nullptr) {
	return Tcl_NewObj();
    }
    if (valuePtr->typePtr != nullptr
	    && Morvane_IsOpaqueObjType(nullptr, valuePtr->typePtr)) {
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(valuePtr, &length);
	return Tcl_NewStringObj(bytes, length);
    }
    return Tcl_IsShared(valuePtr) ? Tcl_DuplicateObj(valuePtr) : valuePtr;
}

} // namespace

Tcl_Obj *
IntegerSum(Tcl_Interp *interp, Tcl_Obj *valuePtr, Tcl_Obj *incrPtr)
{
    Tcl_WideInt a = 0, b, sum;
    if (Tcl_GetWideIntFromObj(nullptr, incrPtr, &b) == TCL_OK
	    && (valuePtr == nullptr
		    || Tcl_GetWideIntFromObj(nullptr, valuePtr, &a) == TCL_OK)
	    && !__builtin_add_overflow(a, b, &sum)) {
	return Tcl_NewWideIntObj(sum);
    }
    mp_int big, increment;
    if (Tcl_GetBignumFromObj(interp, incrPtr, &increment) != TCL_OK) {
	return nullptr;
    }
    if (valuePtr == nullptr) {
	return Tcl_NewBignumObj(&increment);
    }
    if (Tcl_GetBignumFromObj(interp, valuePtr, &big) != TCL_OK) {
	mp_clear(&increment);
	return nullptr;
    }
    /* Tcl's allocator ends the process before a sum could fail. */
    if (mp_add(&big, &increment, &big) != MP_OKAY) {
	MorvanePanic("could not add to a big integer");
    }
    mp_clear(&increment);
    return Tcl_NewBignumObj(&big);
}

Tcl_Obj *
IncrementedCount(Tcl_Interp *interp, Tcl_Obj *valuePtr, Tcl_Obj *incrPtr)
{
    if (valuePtr != nullptr && Tcl_GetObjResult(interp) == valuePtr) {
	Tcl_ResetResult(interp);
    }
    Tcl_WideInt increment = 1, count = 0, sum;
    if ((incrPtr == nullptr || ReadWide(incrPtr, &increment))
	    && (valuePtr == nullptr || ReadWide(valuePtr, &count))
	    && !__builtin_add_overflow(count, increment, &sum)) {
	if (valuePtr == nullptr || Tcl_IsShared(valuePtr)) {
	    return Tcl_NewWideIntObj(sum);
	}
	SetWide(valuePtr, sum);
	return valuePtr;
    }
    if (incrPtr != nullptr) {
	return IntegerSum(interp, valuePtr, incrPtr);
    }
    Tcl_Obj *onePtr = Tcl_NewIntObj(1);
    Tcl_IncrRefCount(onePtr);
    Tcl_Obj *sumPtr = IntegerSum(interp, valuePtr, onePtr);
    Tcl_DecrRefCount(onePtr);
    return sumPtr;
}

Tcl_Obj *
AppendedValue(Tcl_Obj *valuePtr, int objc, Tcl_Obj *const objv[])
{
    Tcl_Obj *resultPtr = ChangeableValue(valuePtr);
    for (int i = 0; i < objc; i++) {
	Tcl_AppendObjToObj(resultPtr, objv[i]);
    }
    return resultPtr;
}

Tcl_Obj *
ListAppendedValue(Tcl_Interp *interp, Tcl_Obj *valuePtr, int objc,
	Tcl_Obj *const objv[])
{
    Tcl_Obj *resultPtr = ChangeableValue(valuePtr);
    Tcl_Size length;
    if (Tcl_ListObjLength(interp, resultPtr, &length) != TCL_OK) {
	if (resultPtr != valuePtr) {
	    Tcl_DecrRefCount(resultPtr);
	}
	return nullptr;
    }
    if (objc > 0 && Tcl_ListObjReplace(interp, resultPtr, length, 0, objc,
	    objv) != TCL_OK) {
	if (resultPtr != valuePtr) {
	    Tcl_DecrRefCount(resultPtr);
	}
	return nullptr;
    }
    return resultPtr;
}

} // namespace morvane
