/*
 * vectorContainer.cc --
 *
 *	The "morvane::container" interface of vectors (get, set, exists,
 *	length, walk) and the vector iterator. The interface lookup has made
 *	the container a vector value before any of these is called.
 */

#include "vectorInt.h"
#include "indexRule.h"
#include "positionalIterator.h"
#include "core/walkInterface.h"

namespace {

/*
 * A walk over a vector. It holds the storage record itself rather than
 * the value it started from, so the walk survives that value changing its
 * type while the body runs. It reads the live elements, up to the length
 * at the start (or fewer, if elements were removed meanwhile).
 */
struct VectorIterator {
    morvane::PositionalIterator position;
    Morvane_Vector *vectorPtr;	/* One hold on the record. */
};

inline VectorIterator *
VectorIteratorOf(Morvane_Iterator *it)
{
    return reinterpret_cast<VectorIterator *>(it);
}

/* The live element at the position, borrowed. Never called at end. */
Tcl_Obj *
VectorIteratorRead(Morvane_Iterator *it)
{
    VectorIterator *vectorIt = VectorIteratorOf(it);
    Tcl_Size index = vectorIt->position.index;
    if (index < 0 || index >= vectorIt->vectorPtr->length) {
	MorvanePanic("VectorIteratorRead: failed to get vector elements");
    }
    return vectorIt->vectorPtr->elements[index];
}

void
VectorIteratorFree(Morvane_Iterator *it)
{
    MorvaneReleaseVector(VectorIteratorOf(it)->vectorPtr);
    morvane::FreeRecord(it);
}

/* At end also when elements were removed behind the walk. */
int
VectorIteratorEqual(Morvane_Iterator *it, Morvane_Iterator *otherPtr)
{
    return morvane::PositionEqual(it, otherPtr) || (otherPtr == nullptr
	    && VectorIteratorOf(it)->position.index
		    >= VectorIteratorOf(it)->vectorPtr->length);
}

const Morvane_IteratorInterface vectorIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    morvane::PositionNext,
    morvane::PositionPrevious,
    morvane::PositionForward,
    morvane::PositionBackward,
    VectorIteratorRead,
    nullptr,
    VectorIteratorFree,
    VectorIteratorEqual,
    morvane::PositionIndex,
};

/*
 * The record behind the container value. The key is read before this is
 * called: a key that is the container value itself may change its type.
 */
Morvane_Vector *
RecordOf(Tcl_Obj *vectorObj, const char *panicText)
{
    if (!MorvaneIsVector(vectorObj)) {
	MorvanePanic("%s", panicText);
    }
    return MorvaneVectorOf(vectorObj);
}

/* Reads the key and resolves it; "index out of range" when invalid. */
bool
SlotIndex(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Obj *keyPtr,
	const char *panicText, Morvane_Vector **vectorPtrPtr, Tcl_Size *indexPtr)
{
    Tcl_Size index;
    if (Morvane_ContainerGetIndexFromObj(interp, keyPtr, &index) != TCL_OK) {
	return false;
    }
    Morvane_Vector *vectorPtr = RecordOf(vectorObj, panicText);
    if (!morvane::ResolveIndex(index, vectorPtr->length, indexPtr)) {
	if (interp) {
	    Tcl_SetResult(interp, const_cast<char *>("index out of range"),
		    TCL_STATIC);
	}
	return false;
    }
    *vectorPtrPtr = vectorPtr;
    return true;
}

Tcl_Obj *
VectorContainerGet(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Obj *keyPtr)
{
    Morvane_Vector *vectorPtr;
    Tcl_Size index;
    if (!SlotIndex(interp, vectorObj, keyPtr,
	    "VectorContainerGet: failed to get vector elements", &vectorPtr,
	    &index)) {
	return nullptr;
    }
    return vectorPtr->elements[index];
}

/* Replaces the element in place; the old one loses its reference. */
int
VectorContainerSet(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Obj *keyPtr,
	Tcl_Obj *valuePtr)
{
    Morvane_Vector *vectorPtr;
    Tcl_Size index;
    if (!SlotIndex(interp, vectorObj, keyPtr,
	    "VectorContainerGet: failed to get vector elements", &vectorPtr,
	    &index)) {
	return TCL_ERROR;
    }
    MorvaneReplaceElement(vectorPtr, index, valuePtr);
    return TCL_OK;
}

int
VectorContainerExists(Tcl_Interp *interp, Tcl_Obj *vectorObj,
	Tcl_Obj *keyPtr, int *existsPtr)
{
    Tcl_Size index;
    if (Morvane_ContainerGetIndexFromObj(interp, keyPtr, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_Vector *vectorPtr = RecordOf(vectorObj,
	    "VectorContainerExists: failed to get vector elements");
    *existsPtr = morvane::IndexExists(index, vectorPtr->length);
    return TCL_OK;
}

int
VectorContainerLength(Tcl_Interp *interp, Tcl_Obj *vectorObj,
	Tcl_Size *lengthPtr)
{
    return Morvane_VectorObjLength(interp, vectorObj, lengthPtr);
}

Morvane_Iterator *
VectorContainerBegin(Tcl_Interp *, Tcl_Obj *vectorObj)
{
    Morvane_Vector *vectorPtr = RecordOf(vectorObj,
	    "VectorContainerBegin failed to get vector length");
    VectorIterator *it = morvane::NewPositionalIterator<VectorIterator>(
	    &vectorIteratorInterface, vectorPtr->length);
    it->vectorPtr = vectorPtr;
    vectorPtr->refCount++;
    return &it->position.base;
}

} // namespace

Morvane_ContainerInterface morvaneVectorContainer = {
    VectorContainerGet,
    VectorContainerSet,
    nullptr,
    VectorContainerExists,
    VectorContainerLength,
    VectorContainerBegin,
    nullptr,
};

namespace {

/* A walk starts from a list that shares the elements (MorvaneVectorShare). */
Tcl_Obj *
VectorWalkSnapshot(Tcl_Obj *containerPtr)
{
    return MorvaneVectorShare(MorvaneVectorOf(containerPtr));
}

} // namespace

MorvaneWalkInterface morvaneVectorWalk = {
    VectorWalkSnapshot,
    nullptr,
    0,
    nullptr,
};
