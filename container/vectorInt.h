/*
 * vectorInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Vector
 *	package: the storage record, the vector type and its interfaces.
 */

#ifndef MORVANE_VECTOR_INT_H
#define MORVANE_VECTOR_INT_H

#define MORVANE_BUILD_VECTOR
#include "morvane.h"
#include "core/tclPrivate.h"

#include <climits>

/*
 * The storage record shared by every value that refers to one vector.
 * Slots below length hold one reference each; the others are NULL. The
 * slot array keeps room at both ends: `front` free slots lie before the
 * first element, so that removing or adding elements at the front costs
 * no more than at the end.
 */
typedef struct Morvane_Vector {
    Morvane_OpaqueObject opaque;	/* Name registration. */
    int refCount;			/* Values (and walks) that hold it. */
    Tcl_Size capacity;			/* Slots from elements on. */
    Tcl_Size length;			/* Slots in use. */
    Tcl_Obj **elements;			/* The first element; NULL while
					 * no slot is allocated. */
    Tcl_Size front;			/* Free slots before elements. */
} Morvane_Vector;

/*
 * The most elements one record can hold: its slot array, behind the header
 * of Tcl's list block, fits one block of Tcl_Alloc.
 */
constexpr size_t MORVANE_VECTOR_MAX_SLOTS =
	(morvane::kAllocMax - morvane::kListBlockHeader) / sizeof(Tcl_Obj *);
constexpr Tcl_Size MORVANE_VECTOR_MAX =
	MORVANE_VECTOR_MAX_SLOTS < static_cast<size_t>(TCL_SIZE_MAX)
	? static_cast<Tcl_Size>(MORVANE_VECTOR_MAX_SLOTS) : TCL_SIZE_MAX;

extern Morvane_ObjType morvaneVectorObjType;
extern Morvane_OpaqueInterface morvaneVectorOpaque;
extern Morvane_ContainerInterface morvaneVectorContainer;
/* The start of a loop over a vector (core/walkInterface.h). */
extern struct MorvaneWalkInterface morvaneVectorWalk;
/* How the cycle collector sees a vector. */
extern const Morvane_CollectInterface morvaneVectorCollect;

inline Morvane_Vector *
MorvaneVectorOf(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Vector *>(objPtr->internalRep.twoPtrValue.ptr1);
}

inline bool
MorvaneIsVector(Tcl_Obj *objPtr)
{
    return objPtr->typePtr == &morvaneVectorObjType.objType;
}

/*
 * Whether the word is a vector: a vector value, or the name of a live
 * vector (which it then becomes). A message when not.
 */
inline bool
MorvaneGetVector(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    return MorvaneIsVector(objPtr)
	    || Morvane_ConvertToOpaqueType(interp, objPtr,
		    &morvaneVectorObjType.objType) == TCL_OK;
}

/*
 * Gives the vector a slot array of its own when another holder shares it
 * (a list made by MorvaneVectorShare, or a copy of the vector value);
 * every change goes through here first.
 */
void MorvaneUnshareVector(Morvane_Vector *vectorPtr);

/*
 * A new list (reference count 0) of the elements, sharing the vector's
 * slot array instead of copying it: the vector's later changes never show
 * through it. Given an unshared value, that value becomes the list (its
 * old value goes) and is returned.
 */
Tcl_Obj *MorvaneVectorShare(Morvane_Vector *vectorPtr,
	Tcl_Obj *listPtr = nullptr);

/*
 * Stores the value in a slot in use. The new value gains its reference
 * before the old one loses its own, so storing the element already there
 * is safe.
 */
inline void
MorvaneReplaceElement(Morvane_Vector *vectorPtr, Tcl_Size index, Tcl_Obj *valuePtr)
{
    MorvaneUnshareVector(vectorPtr);
    Tcl_IncrRefCount(valuePtr);
    Tcl_Obj *oldPtr = vectorPtr->elements[index];
    vectorPtr->elements[index] = valuePtr;
    Tcl_DecrRefCount(oldPtr);
}

/*
 * Gives the vector the elements of a list value that nothing else holds
 * (nor its block): the vector takes the list's block, so no element
 * changes hands, and the list is left empty; the vector's own elements
 * go. False, with nothing changed, when the list or its block is shared,
 * the list holds part of its block only, or it is empty.
 */
bool MorvaneVectorTakeList(Morvane_Vector *vectorPtr, Tcl_Obj *listPtr);

/*
 * Morvane_NewVectorObj for a size a script chose: NULL, with Tcl's
 * message, when there is no memory for the slots.
 */
Tcl_Obj *MorvaneAttemptVectorObj(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Removes the last element (or the first) and hands it over with the
 * reference the vector held. NULL when the vector is empty, or with the
 * message when there is no memory to unshare its slots.
 */
Tcl_Obj *MorvaneVectorTake(Tcl_Interp *interp, Morvane_Vector *vectorPtr,
	bool last);

/*
 * The list procedures of the type (vectorAbstractList.cc), with which
 * Tcl 9 reads a vector as an abstract list; no changing one.
 */
Tcl_Size MorvaneVectorListLength(Tcl_Obj *objPtr);
int MorvaneVectorListIndex(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Tcl_Size index, Tcl_Obj **elementPtr);
int MorvaneVectorListSlice(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Tcl_Size from, Tcl_Size to, Tcl_Obj **resultPtr);
int MorvaneVectorListReverse(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Tcl_Obj **resultPtr);
int MorvaneVectorListElements(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Tcl_Size *objcPtr, Tcl_Obj ***objvPtr);
int MorvaneVectorListIn(Tcl_Interp *interp, Tcl_Obj *valueObj,
	Tcl_Obj *listObj, int *foundPtr);

/* Drops one hold on the record, freeing it with the last. */
void MorvaneReleaseVector(Morvane_Vector *vectorPtr);

int Morvane_VectorObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

#endif /* MORVANE_VECTOR_INT_H */
