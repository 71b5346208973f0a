/*
 * positionalIterator.h --
 *
 *	The part that the iterators of lists, vectors and sequences share: a
 *	position and the length taken when the walk began, with the stepping
 *	operations over them. Each kind puts its own fields after these.
 */

#ifndef MORVANE_POSITIONAL_ITERATOR_H
#define MORVANE_POSITIONAL_ITERATOR_H

#include "morvane.h"
#include "core/recordAlloc.h"

namespace morvane {

struct PositionalIterator {
    Morvane_Iterator base;
    Tcl_Size index;			/* Current position, from 0. */
    Tcl_Size length;			/* Elements when the walk began. */
};

inline PositionalIterator *
Positional(Morvane_Iterator *it)
{
    return reinterpret_cast<PositionalIterator *>(it);
}

inline void
PositionNext(Morvane_Iterator *it)
{
    Positional(it)->index++;
}

inline void
PositionPrevious(Morvane_Iterator *it)
{
    Positional(it)->index--;
}

inline void
PositionForward(Morvane_Iterator *it, Tcl_Size count)
{
    Positional(it)->index += count;
}

inline void
PositionBackward(Morvane_Iterator *it, Tcl_Size count)
{
    Positional(it)->index -= count;
}

/* With another iterator: same position; without: past the last element. */
inline int
PositionEqual(Morvane_Iterator *it, Morvane_Iterator *otherPtr)
{
    if (otherPtr) {
	return Positional(it)->index == Positional(otherPtr)->index;
    }
    return Positional(it)->index >= Positional(it)->length;
}

/* The position as a new integer (reference count 0). */
inline Tcl_Obj *
PositionIndex(Morvane_Iterator *it)
{
    return NewSizeObj(Positional(it)->index);
}

/* A new iterator record of type T at position 0. */
template <typename T>
T *
NewPositionalIterator(const Morvane_IteratorInterface *interfacePtr,
	Tcl_Size length)
{
    T *it = static_cast<T *>(AllocRecord(sizeof(T)));
    it->position.base.interfacePtr = interfacePtr;
    it->position.index = 0;
    it->position.length = length;
    return it;
}

} // namespace morvane

#endif /* MORVANE_POSITIONAL_ITERATOR_H */
