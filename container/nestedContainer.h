/*
 * nestedContainer.h --
 *
 *	Which values count as the library's containers when a command looks
 *	through nested containers (plain, copy, equal): vectors and sequences,
 *	whose contents are their elements, and maps, hash objects and
 *	structures, whose contents are their keys and values. Text that names
 *	a live container of these kinds stands for it.
 */

#ifndef MORVANE_NESTED_CONTAINER_H
#define MORVANE_NESTED_CONTAINER_H

#include "containerInt.h"

namespace morvane {

enum class NestedKind { PLAIN, POSITIONAL, KEYED };

/* What the values of the type hold: nothing to look into, elements, pairs. */
NestedKind NestedKindOfType(const Tcl_ObjType *typePtr);

/*
 * The container a value stands for: the value itself when it is one, or,
 * for text that names a live container, a new value (reference count 0)
 * made that container (the value itself keeps its type). NULL for any
 * other value, with *kindPtr PLAIN.
 */
Tcl_Obj *NestedContainerFor(Tcl_Obj *objPtr, NestedKind *kindPtr);

/* The record a container value holds: the same for every value of it. */
inline void *
NestedRecordOf(Tcl_Obj *containerPtr)
{
    return containerPtr->internalRep.twoPtrValue.ptr1;
}

/* Whether the type is one whose values hold a record that can change. */
bool NestedIsMutable(const Tcl_ObjType *typePtr);

} // namespace morvane

#endif /* MORVANE_NESTED_CONTAINER_H */
