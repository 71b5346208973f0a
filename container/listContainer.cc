/*
 * listContainer.cc --
 *
 *	The container interface of Tcl's own lists: read-only, positional,
 *	and the default type of "morvane::container", so every value that
 *	parses as a list is a container. Also the list iterator.
 */

#include "containerInt.h"
#include "indexRule.h"
#include "positionalIterator.h"

namespace {

/*
 * A walk over a list. It owns a private value that shares the list's
 * internal representation (as Tcl's own foreach does), so the walk is
 * immune to the walked value changing its type while the body runs, and
 * reads each element straight from the shared element array.
 */
struct ListIterator {
    morvane::PositionalIterator position;
    Tcl_Obj *containerPtr;	/* Private list value; one reference. */
    Tcl_Obj **elements;		/* Its elements: the shared array. */
};

inline ListIterator *
ListIteratorOf(Morvane_Iterator *it)
{
    return reinterpret_cast<ListIterator *>(it);
}

/* The element at the position, borrowed. Never called at end. */
Tcl_Obj *
ListIteratorRead(Morvane_Iterator *it)
{
    ListIterator *listIt = ListIteratorOf(it);
    Tcl_Size index = listIt->position.index;
    if (index < 0 || index >= listIt->position.length) {
	MorvanePanic("ListIteratorRead: failed to get list elements");
    }
    return listIt->elements[index];
}

void
ListIteratorFree(Morvane_Iterator *it)
{
    Tcl_DecrRefCount(ListIteratorOf(it)->containerPtr);
    morvane::FreeRecord(it);
}

const Morvane_IteratorInterface listIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    morvane::PositionNext,
    morvane::PositionPrevious,
    morvane::PositionForward,
    morvane::PositionBackward,
    ListIteratorRead,
    nullptr,
    ListIteratorFree,
    morvane::PositionEqual,
    morvane::PositionIndex,
};

/*
 * The key is read before the elements: when key and list are one value
 * (a literal used twice), reading the key changes the value's type, and
 * the element array must be taken after that.
 */
Tcl_Obj *
ListContainerGet(Tcl_Interp *interp, Tcl_Obj *listPtr, Tcl_Obj *keyPtr)
{
    Tcl_Size objc;
    Tcl_Size index;
    Tcl_Obj **objv;

    if (Morvane_ContainerGetIndexFromObj(interp, keyPtr, &index) != TCL_OK
	    || Tcl_ListObjGetElements(interp, listPtr, &objc, &objv) != TCL_OK) {
	return nullptr;
    }
    if (!morvane::ResolveIndex(index, objc, &index)) {
	if (interp) {
	    Tcl_SetResult(interp, const_cast<char *>("index out of range"),
		    TCL_STATIC);
	}
	return nullptr;
    }
    return objv[index];
}

int
ListContainerSet(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *, Tcl_Obj *)
{
    if (interp) {
	Tcl_SetResult(interp, const_cast<char *>("lists are read-only"),
		TCL_STATIC);
    }
    return TCL_ERROR;
}

int
ListContainerExists(Tcl_Interp *interp, Tcl_Obj *listPtr, Tcl_Obj *keyPtr,
	int *existsPtr)
{
    Tcl_Size length;
    Tcl_Size index;

    if (Morvane_ContainerGetIndexFromObj(interp, keyPtr, &index) != TCL_OK
	    || Tcl_ListObjLength(interp, listPtr, &length) != TCL_OK) {
	return TCL_ERROR;
    }
    *existsPtr = morvane::IndexExists(index, length);
    return TCL_OK;
}

int
ListContainerLength(Tcl_Interp *interp, Tcl_Obj *listPtr, Tcl_Size *lengthPtr)
{
    return Tcl_ListObjLength(interp, listPtr, lengthPtr);
}

Morvane_Iterator *
ListContainerBegin(Tcl_Interp *interp, Tcl_Obj *listPtr)
{
    Tcl_Size length;
    Tcl_Obj **elements;

    if (Tcl_ListObjGetElements(interp, listPtr, &length, &elements)
	    != TCL_OK) {
	return nullptr;
    }
    /*
     * A private value sharing the list's representation (no copying). Tcl
     * answers an empty string without making it a list: nothing to share.
     */
    Tcl_Obj *copyPtr = Tcl_NewObj();
    if (listPtr->typePtr == morvaneListObjType) {
	Tcl_InvalidateStringRep(copyPtr);
	morvaneListObjType->dupIntRepProc(listPtr, copyPtr);
    }
    Tcl_IncrRefCount(copyPtr);

    ListIterator *it = morvane::NewPositionalIterator<ListIterator>(
	    &listIteratorInterface, length);
    it->containerPtr = copyPtr;
    it->elements = elements;
    return &it->position.base;
}

} // namespace

Morvane_ContainerInterface morvaneListContainer = {
    ListContainerGet,
    ListContainerSet,
    nullptr,
    ListContainerExists,
    ListContainerLength,
    ListContainerBegin,
    nullptr,
};
