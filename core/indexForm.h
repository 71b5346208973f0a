/*
 * indexForm.h --
 *
 *	The positional index forms of the library, read in one place for
 *	every package: an integer (a negative one counts from the end), "end"
 *	and its prefixes, end-N and end+N, and M+N and M-N, with the meaning
 *	Tcl's lindex gives the last three. A value that is an integer already
 *	is read without a call.
 */

#ifndef MORVANE_INDEX_FORM_H
#define MORVANE_INDEX_FORM_H

#include "morvane.h"
#include "core/subCommand.h"

#include <climits>
#include <cstring>

namespace morvane {

/*
 * An index as written. INTEGER: a plain integer, negative ones counting
 * from the end as everywhere in the library; END: end + offset; START:
 * the absolute position M+N or M-N, which may lie before the first
 * element. Offsets of END and START are saturated to the range of a wide
 * integer.
 */
struct IndexForm {
    enum Base { INTEGER, START, END } base;
    Tcl_WideInt offset;
};

/* The range of an index: that of Tcl_Size (int in 8.6). */
constexpr Tcl_WideInt kIndexMax = TCL_SIZE_MAX;
constexpr Tcl_WideInt kIndexMin = -kIndexMax - 1;

namespace detail {

inline const Tcl_ObjType *
IntObjType()
{
    static const Tcl_ObjType *const typePtr = morvane::IntObjType();
    return typePtr;
}

/* Reads bytes[0, length) as a whole integer. */
inline bool
ReadWide(const char *bytes, Tcl_Size length, Tcl_WideInt *widePtr)
{
    if (length <= 0) {
	return false;
    }
    Tcl_Obj *partPtr = Tcl_NewStringObj(bytes, length);
    Tcl_IncrRefCount(partPtr);
    bool ok = Tcl_GetWideIntFromObj(nullptr, partPtr, widePtr) == TCL_OK;
    Tcl_DecrRefCount(partPtr);
    return ok;
}

inline Tcl_WideInt
SaturatedSum(Tcl_WideInt a, Tcl_WideInt b, bool subtract)
{
    Tcl_WideInt result;
    bool overflow = subtract ? __builtin_sub_overflow(a, b, &result)
	    : __builtin_add_overflow(a, b, &result);
    if (!overflow) {
	return result;
    }
    /* Only the sign of the true result matters once it overflowed. */
    return (subtract ? b < 0 : b > 0) ? LLONG_MAX : LLONG_MIN;
}

inline bool
IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/*
 * The arithmetic forms: end+N, end-N, M+N, M-N, with no space on either
 * side of the operator (as Tcl reads them).
 */
inline bool
ReadArithmetic(const char *bytes, Tcl_Size length, IndexForm *formPtr)
{
    if (length > 4 && std::strncmp(bytes, "end", 3) == 0
	    && (bytes[3] == '+' || bytes[3] == '-')) {
	Tcl_WideInt n;
	if (IsSpace(bytes[4]) || !ReadWide(bytes + 4, length - 4, &n)) {
	    return false;
	}
	*formPtr = {IndexForm::END, SaturatedSum(0, n, bytes[3] == '-')};
	return true;
    }
    for (Tcl_Size i = 1; i < length - 1; i++) {
	if ((bytes[i] != '+' && bytes[i] != '-') || IsSpace(bytes[i - 1])
		|| IsSpace(bytes[i + 1])) {
	    continue;
	}
	Tcl_WideInt m, n;
	if (ReadWide(bytes, i, &m)
		&& ReadWide(bytes + i + 1, length - i - 1, &n)) {
	    *formPtr = {IndexForm::START, SaturatedSum(m, n, bytes[i] == '-')};
	    return true;
	}
    }
    return false;
}

/*
 * Every form but an integer value: an integer word within the range of an
 * index (a wider one is none: in 8.6, 4294967295 never reads as -1),
 * "end" and its prefixes, then the arithmetic forms. Anything else gets
 * the message of Tcl's lookup in the table {end}, extended.
 */
[[gnu::noinline]] inline int
ReadOtherIndexForm(Tcl_Interp *interp, Tcl_Obj *objPtr, IndexForm *formPtr)
{
    static const char *const endTable[] = {"end", nullptr};
    Tcl_WideInt wide;
    int index;
    /* No integer begins with "e": "end" and its forms are not parsed as
     * numbers first, and "end" itself is found as a remembered word. */
    bool endForm = objPtr->bytes && objPtr->bytes[0] == 'e';
    if (!endForm && Tcl_GetWideIntFromObj(nullptr, objPtr, &wide) == TCL_OK) {
	if (wide >= kIndexMin && wide <= kIndexMax) {
	    *formPtr = {wide == MORVANE_INDEX_END ? IndexForm::END
		    : IndexForm::INTEGER, wide == MORVANE_INDEX_END ? 0 : wide};
	    return TCL_OK;
	}
    } else if (GetSubCommandIndex(nullptr, objPtr, endTable, "index",
	    &index) == TCL_OK) {
	*formPtr = {IndexForm::END, 0};
	return TCL_OK;
    } else {
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(objPtr, &length);
	if (ReadArithmetic(bytes, length, formPtr)) {
	    return TCL_OK;
	}
    }
    if (interp) {
	Tcl_GetIndexFromObj(interp, objPtr, endTable, "index", 0, &index);
	Tcl_AppendResult(interp, ", or a positive integer", (char *) nullptr);
    }
    return TCL_ERROR;
}

} // namespace detail

/* Reads an index word; TCL_ERROR with a message when it is none. */
inline int
ReadIndexForm(Tcl_Interp *interp, Tcl_Obj *objPtr, IndexForm *formPtr)
{
    if (objPtr->typePtr == detail::IntObjType()
	    && objPtr->internalRep.wideValue != MORVANE_INDEX_END
	    && objPtr->internalRep.wideValue >= kIndexMin
	    && objPtr->internalRep.wideValue <= kIndexMax) {
	*formPtr = {IndexForm::INTEGER, objPtr->internalRep.wideValue};
	return TCL_OK;
    }
    return detail::ReadOtherIndexForm(interp, objPtr, formPtr);
}

/*
 * The position the index names among length elements, where "end" stands
 * for endValue (length - 1 to name an element, length to name the place
 * after the last). The result may lie outside 0 .. length.
 */
inline Tcl_WideInt
ResolveIndexForm(const IndexForm &form, Tcl_Size length, Tcl_Size endValue)
{
    switch (form.base) {
    case IndexForm::INTEGER:
	return form.offset < 0 ? form.offset + length : form.offset;
    case IndexForm::END:
	return detail::SaturatedSum(endValue, form.offset, false);
    case IndexForm::START:
	break;
    }
    return form.offset;
}

/*
 * The index as one Tcl_Size in the form every positional operation of the
 * library reads (MORVANE_INDEX_END, negative from the end), naming the
 * same element: end-N is -(N + 1); a position before the first element
 * of any container is -kIndexMax, one after the last of any is kIndexMax.
 */
inline Tcl_Size
IndexFormToInt(const IndexForm &form)
{
    Tcl_WideInt offset = form.offset;
    switch (form.base) {
    case IndexForm::INTEGER:
	return static_cast<Tcl_Size>(offset);
    case IndexForm::END:
	if (offset == 0) {
	    return MORVANE_INDEX_END;
	}
	if (offset > 0) {
	    return kIndexMax;
	}
	return offset <= -kIndexMax ? -kIndexMax
		: static_cast<Tcl_Size>(offset - 1);
    case IndexForm::START:
	break;
    }
    if (offset < 0) {
	return -kIndexMax;
    }
    return offset >= kIndexMax ? kIndexMax : static_cast<Tcl_Size>(offset);
}

} // namespace morvane

#endif /* MORVANE_INDEX_FORM_H */
