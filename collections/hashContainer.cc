/*
 * hashContainer.cc --
 *
 *	Hash objects as containers: the "morvane::container" interface of the
 *	hash type and its iterator. A walk visits the entries in the engine's
 *	walk order; its index is the key object the table holds. While an
 *	iterator lives, the hash refuses every write (the record's iterCount),
 *	so the entries it points at cannot go away under it.
 */

#include "collections/hashInt.h"
#include "core/walkInterface.h"

namespace {

struct HashIterator {
    const Morvane_IteratorInterface *interfacePtr;
    Morvane_Hash *hashPtr;		/* One count, and one on iterCount. */
    Morvane_HashEntry *entryPtr;	/* Current entry; NULL at end. */
    Morvane_HashSearch search;
};

inline HashIterator *
AsHashIterator(Morvane_Iterator *it)
{
    return reinterpret_cast<HashIterator *>(it);
}

int
HashContainerLength(Tcl_Interp *, Tcl_Obj *containerPtr, Tcl_Size *lengthPtr)
{
    *lengthPtr = MorvaneHashRecord(containerPtr)->table.numEntries;
    return TCL_OK;
}

void
HashIteratorNext(Morvane_Iterator *it)
{
    HashIterator *iterPtr = AsHashIterator(it);
    iterPtr->entryPtr = Morvane_NextHashEntry(&iterPtr->search);
}

/* The current value, borrowed from the table. */
Tcl_Obj *
HashIteratorRead(Morvane_Iterator *it)
{
    return static_cast<Tcl_Obj *>(
	    Morvane_GetHashValue(AsHashIterator(it)->entryPtr));
}

/* The current key: the very object the table holds. */
Tcl_Obj *
HashIteratorIndex(Morvane_Iterator *it)
{
    return AsHashIterator(it)->entryPtr->key.objPtr;
}

/* With another iterator: the same entry; with NULL: at end. */
int
HashIteratorEqual(Morvane_Iterator *it, Morvane_Iterator *otherPtr)
{
    const Morvane_HashEntry *entryPtr = AsHashIterator(it)->entryPtr;
    if (otherPtr == nullptr) {
	return entryPtr == nullptr;
    }
    return entryPtr == AsHashIterator(otherPtr)->entryPtr;
}

void
HashIteratorFree(Morvane_Iterator *it)
{
    HashIterator *iterPtr = AsHashIterator(it);
    iterPtr->hashPtr->iterCount--;
    MorvaneHashRelease(iterPtr->hashPtr);
    Tcl_Free(reinterpret_cast<char *>(iterPtr));
}

const Morvane_IteratorInterface hashIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    HashIteratorNext,
    nullptr,			/* previousProc */
    nullptr,			/* forwardProc */
    nullptr,			/* backwardProc */
    HashIteratorRead,
    nullptr,			/* writeProc */
    HashIteratorFree,
    HashIteratorEqual,
    HashIteratorIndex,
};

/*
 * A new iterator on the first entry (at end for an empty hash). It holds
 * the record and blocks writes until it is freed.
 */
Morvane_Iterator *
HashContainerBegin(Tcl_Interp *, Tcl_Obj *containerPtr)
{
    HashIterator *iterPtr = reinterpret_cast<HashIterator *>(
	    Tcl_Alloc(sizeof(HashIterator)));
    Morvane_Hash *hashPtr = MorvaneHashRecord(containerPtr);

    iterPtr->interfacePtr = &hashIteratorInterface;
    iterPtr->hashPtr = hashPtr;
    hashPtr->refCount++;
    hashPtr->iterCount++;
    iterPtr->entryPtr = Morvane_FirstHashEntry(&hashPtr->table,
	    &iterPtr->search);
    return reinterpret_cast<Morvane_Iterator *>(iterPtr);
}

Morvane_Iterator *
HashContainerEnd(Tcl_Interp *, Tcl_Obj *)
{
    return nullptr;
}

} // namespace

extern "C" const Morvane_ContainerInterface morvaneHashContainerInterface = {
    Morvane_HashObjGet,
    Morvane_HashObjSet,
    Morvane_HashObjUnset,
    Morvane_HashObjExists,
    HashContainerLength,
    HashContainerBegin,
    HashContainerEnd,
};

/*
 * Nothing changes a hash while it is walked: a loop reads it through its
 * iterator a chunk at a time, which gives the elements present when the
 * walk began.
 */
MorvaneWalkInterface morvaneHashWalk = {
    nullptr,
    nullptr,
    1,
    nullptr,
};
