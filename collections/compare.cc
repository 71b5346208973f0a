/*
 * compare.cc --
 *
 *	How two values compare: through the "morvane::compare" interface of
 *	their type when both are of one type that offers it, otherwise as
 *	strings, byte by byte, or element by element as lists when asked.
 *	These are the eight functions of the Morvane::Compare stub table.
 */

#include "collections/compareInt.h"
#include "collections/listOfText.h"
#include "collections/stringOrder.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
const Tcl_ObjType *morvaneCompareStringType = nullptr;
const Tcl_ObjType *morvaneCompareListType = nullptr;
int morvaneCompareSlot = 0;
}

namespace {

/* String order (stringOrder.h); returns -1, 0 or 1. */
int
StringCompare(Tcl_Obj *a, Tcl_Obj *b)
{
    Tcl_Size lengthA, lengthB;
    const char *bytesA = Tcl_GetStringFromObj(a, &lengthA);
    const char *bytesB = Tcl_GetStringFromObj(b, &lengthB);
    return MorvaneStringOrder(bytesA, lengthA, bytesB, lengthB);
}

int
StringCompareEqual(Tcl_Obj *a, Tcl_Obj *b)
{
    Tcl_Size lengthA, lengthB;
    const char *bytesA = Tcl_GetStringFromObj(a, &lengthA);
    const char *bytesB = Tcl_GetStringFromObj(b, &lengthB);
    return lengthA == lengthB && std::equal(bytesA, bytesA + lengthA, bytesB);
}

int
StringCompareLess(Tcl_Obj *a, Tcl_Obj *b)
{
    return StringCompare(a, b) < 0;
}

/*
 * The elements of a value read as a list. Values are converted to lists
 * when the list comparison is chosen, except opaque ones, which are read
 * from a copy of their text (listOfText.h) kept in holder. A value that is
 * no list at all (only possible when a caller applies the list record to
 * values it did not convert) reads as the one-element list of itself, so
 * the comparison still answers.
 */
void
ListElements(Tcl_Obj *listPtr, morvane::ObjRef &holder, Tcl_Obj *&single,
	Tcl_Size &objc, Tcl_Obj **&objv)
{
    if (listPtr->typePtr == morvaneCompareListType) {
	Tcl_ListObjGetElements(nullptr, listPtr, &objc, &objv);
	return;
    }
    if (morvane::GetListOfText(nullptr, listPtr, holder, &objc, &objv)
	    != TCL_OK) {
	single = listPtr;
	objc = 1;
	objv = &single;
    }
}

/* Element by element with the equality of this package, lengths first. */
int
ListCompareEqual(Tcl_Obj *a, Tcl_Obj *b)
{
    morvane::ObjRef holderA, holderB;
    Tcl_Obj *singleA, *singleB, **objvA, **objvB;
    Tcl_Size objcA, objcB;
    ListElements(a, holderA, singleA, objcA, objvA);
    ListElements(b, holderB, singleB, objcB, objvB);
    if (objcA != objcB) {
	return 0;
    }
    for (int i = 0; i < objcA; i++) {
	int equal;
	Morvane_CompareEqual(nullptr, objvA[i], objvB[i], 0, &equal);
	if (!equal) {
	    return 0;
	}
    }
    return 1;
}

/*
 * Element by element with the three-way comparison of this package; the
 * first pair that differs decides, and a list that is a proper prefix of
 * the other comes first.
 */
int
ListCompare(Tcl_Obj *a, Tcl_Obj *b)
{
    morvane::ObjRef holderA, holderB;
    Tcl_Obj *singleA, *singleB, **objvA, **objvB;
    Tcl_Size objcA, objcB;
    ListElements(a, holderA, singleA, objcA, objvA);
    ListElements(b, holderB, singleB, objcB, objvB);
    Tcl_Size common = std::min(objcA, objcB);
    for (Tcl_Size i = 0; i < common; i++) {
	int order;
	Morvane_CompareObjs(nullptr, objvA[i], objvB[i], 0, &order);
	if (order != 0) {
	    return order < 0 ? -1 : 1;
	}
    }
    return objcA < objcB ? -1 : (objcA > objcB ? 1 : 0);
}

int
ListCompareLess(Tcl_Obj *a, Tcl_Obj *b)
{
    return ListCompare(a, b) < 0;
}

Morvane_CompareInterface stringComparison = {
    StringCompareEqual, StringCompareLess, StringCompare
};
Morvane_CompareInterface listComparison = {
    ListCompareEqual, ListCompareLess, ListCompare
};

[[noreturn]] void
NoOperator()
{
    MorvanePanic("Must provide either an equality, or a less than operator");
    std::abort();	/* Not reached: the panic ends the process. */
}

/*
 * The operations on a chosen interface. Less (and greater, which is less
 * with the values swapped) answers what the interface's lessProc answers;
 * the others answer 1 or 0, and the three-way operation built on lessProc
 * the negated or plain answers of lessProc.
 */
int
Less(const Morvane_CompareInterface *ifPtr, Tcl_Obj *a, Tcl_Obj *b)
{
    if (ifPtr->lessProc == nullptr) {
	NoOperator();
    }
    return ifPtr->lessProc(a, b);
}

int
Equal(const Morvane_CompareInterface *ifPtr, Tcl_Obj *a, Tcl_Obj *b)
{
    if (ifPtr->equalProc) {
	return ifPtr->equalProc(a, b) != 0;
    }
    if (ifPtr->lessProc) {
	return !ifPtr->lessProc(a, b) && !ifPtr->lessProc(b, a);
    }
    NoOperator();
}

int
ThreeWay(const Morvane_CompareInterface *ifPtr, Tcl_Obj *a, Tcl_Obj *b)
{
    if (ifPtr->compareProc) {
	return ifPtr->compareProc(a, b);
    }
    if (ifPtr->lessProc) {
	int less = ifPtr->lessProc(a, b);
	if (less != 0) {
	    return -less;
	}
	if (ifPtr->equalProc) {
	    return ifPtr->equalProc(a, b) ? 0 : 1;
	}
	return ifPtr->lessProc(b, a);
    }
    NoOperator();
}

/*
 * Chooses the interface for the pair and applies the operation. Returns
 * TCL_ERROR (resultPtr untouched) only when a value is no list under
 * MORVANE_COMPARE_LISTS.
 */
/*
 * Makes the value a list for the list comparison. An opaque value keeps
 * its record: only a copy of its text is read, to check that it is a list.
 */
bool
ConvertToList(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == morvaneCompareListType) {
	return true;
    }
    morvane::ObjRef holder;
    Tcl_Size objc;
    Tcl_Obj **objv;
    return morvane::GetListOfText(interp, objPtr, holder, &objc, &objv)
	    == TCL_OK;
}

template <typename Operation>
int
Apply(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags, int *resultPtr,
	Operation operation)
{
    Morvane_CompareInterface *ifPtr =
	    Morvane_GetCompareInterface(interp, a, b, flags);
    if (ifPtr == nullptr) {
	return TCL_ERROR;
    }
    *resultPtr = operation(ifPtr, a, b);
    return TCL_OK;
}

} // namespace

extern "C" {

/*
 * Morvane_GetCompareInterface --
 *
 *	The comparison to use for a pair: the list comparison under
 *	MORVANE_COMPARE_LISTS (after converting both values to lists), the
 *	compare interface of their type when both are of one type (other than
 *	a plain string) that offers one, else the string comparison.
 *
 * Results:
 *	The interface record, or NULL when a value is not a valid list (with
 *	Tcl's message in interp).
 *
 * Side effects:
 *	Converts the values to lists under MORVANE_COMPARE_LISTS, except
 *	opaque values, whose records stay. Looking the interface up may turn
 *	a value back into the opaque value it names; it never leaves anything
 *	in the interpreter.
 */
Morvane_CompareInterface *
Morvane_GetCompareInterface(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags)
{
    const Tcl_ObjType *typeA = a->typePtr;
    const Tcl_ObjType *typeB = b->typePtr;

    if (flags & MORVANE_COMPARE_LISTS) {
	if (!ConvertToList(interp, a) || !ConvertToList(interp, b)) {
	    return nullptr;
	}
	return &listComparison;
    }
    if (typeA != nullptr && typeA == typeB
	    && typeA != morvaneCompareStringType
	    && !(flags & MORVANE_COMPARE_STRINGS)) {
	void *ifPtr = Morvane_InterfaceGetFromObj(nullptr, a,
		morvaneCompareSlot);
	if (ifPtr) {
	    return static_cast<Morvane_CompareInterface *>(ifPtr);
	}
    }
    return &stringComparison;
}

int
Morvane_CompareEqual(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags,
	int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr, Equal);
}

int
Morvane_CompareNotEqual(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags, int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr,
	    [](const Morvane_CompareInterface *ifPtr, Tcl_Obj *x, Tcl_Obj *y) {
		return !Equal(ifPtr, x, y);
	    });
}

int
Morvane_CompareLess(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags,
	int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr, Less);
}

int
Morvane_CompareGreater(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags,
	int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr,
	    [](const Morvane_CompareInterface *ifPtr, Tcl_Obj *x, Tcl_Obj *y) {
		return Less(ifPtr, y, x);
	    });
}

int
Morvane_CompareGreaterOrEqual(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags, int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr,
	    [](const Morvane_CompareInterface *ifPtr, Tcl_Obj *x, Tcl_Obj *y) {
		return !Less(ifPtr, x, y);
	    });
}

int
Morvane_CompareLessOrEqual(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags, int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr,
	    [](const Morvane_CompareInterface *ifPtr, Tcl_Obj *x, Tcl_Obj *y) {
		return !Less(ifPtr, y, x);
	    });
}

int
Morvane_CompareObjs(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags,
	int *resultPtr)
{
    return Apply(interp, a, b, flags, resultPtr, ThreeWay);
}

} // extern "C"
