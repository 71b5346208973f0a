/*
 * mapContainer.cc --
 *
 *	The container interface of the map type and its iterator. A walk
 *	visits the keys in increasing order: reading gives the value, the
 *	index is the key object, and the walk is at its end past the largest
 *	key. While an iterator lives the map refuses to be set; a removal
 *	(unset, as the map's remove) moves an iterator that stands on the
 *	removed node on to the next one.
 */

#include "collections/mapInt.h"
#include "core/walkInterface.h"

namespace {

int
MapContainerLength(Tcl_Interp *, Tcl_Obj *containerPtr, Tcl_Size *lengthPtr)
{
    *lengthPtr = MorvaneMapRecord(containerPtr)->count;
    return TCL_OK;
}

void
MapIteratorNext(Morvane_Iterator *iterPtr)
{
    MapIterator *it = reinterpret_cast<MapIterator *>(iterPtr);
    if (it->advanced) {
	it->advanced = 0;
    } else if (it->nodePtr) {
	it->nodePtr = it->reverse ? MapPredecessor(it->nodePtr)
		: MapSuccessor(it->nodePtr);
    }
}

Tcl_Obj *
MapIteratorRead(Morvane_Iterator *iterPtr)
{
    return reinterpret_cast<MapIterator *>(iterPtr)->nodePtr->value;
}

Tcl_Obj *
MapIteratorIndex(Morvane_Iterator *iterPtr)
{
    return reinterpret_cast<MapIterator *>(iterPtr)->nodePtr->key;
}

/* With another iterator of the same map: the same node; with null: the
 * walk is past the largest key. */
int
MapIteratorEqual(Morvane_Iterator *iterPtr, Morvane_Iterator *otherPtr)
{
    MapIterator *it = reinterpret_cast<MapIterator *>(iterPtr);
    if (otherPtr == nullptr) {
	return it->nodePtr == nullptr;
    }
    if (otherPtr->interfacePtr != it->interfacePtr) {
	return 0;
    }
    MapIterator *other = reinterpret_cast<MapIterator *>(otherPtr);
    return other->mapPtr == it->mapPtr && other->nodePtr == it->nodePtr;
}

void
MapIteratorFree(Morvane_Iterator *iterPtr)
{
    MapIterator *it = reinterpret_cast<MapIterator *>(iterPtr);
    Morvane_Map *mapPtr = it->mapPtr;
    for (MapIterator **linkPtr = &mapPtr->iterators; *linkPtr;
	    linkPtr = &(*linkPtr)->nextPtr) {
	if (*linkPtr == it) {
	    *linkPtr = it->nextPtr;
	    break;
	}
    }
    mapPtr->iterCount--;
    Tcl_Free(reinterpret_cast<char *>(it));
    MorvaneMapRelease(mapPtr);
}

const Morvane_IteratorInterface mapIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    MapIteratorNext,
    nullptr,			/* previousProc */
    nullptr,			/* forwardProc */
    nullptr,			/* backwardProc */
    MapIteratorRead,
    nullptr,			/* writeProc */
    MapIteratorFree,
    MapIteratorEqual,
    MapIteratorIndex,
};

Morvane_Iterator *
MapContainerBegin(Tcl_Interp *, Tcl_Obj *containerPtr)
{
    return MapBeginIterator(MorvaneMapRecord(containerPtr), false);
}

int
MapContainerUnset(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Obj *keyPtr)
{
    return MorvaneMapRemove(interp, MorvaneMapRecord(containerPtr), keyPtr);
}

int
MapContainerExists(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Obj *keyPtr, int *existsPtr)
{
    Morvane_MapNode *node;
    if (MapFindNodeChecked(interp, MorvaneMapRecord(containerPtr), keyPtr,
	    &node) != TCL_OK) {
	return TCL_ERROR;
    }
    *existsPtr = node != nullptr;
    return TCL_OK;
}

/* The walk's elements, read once when it begins. */
Tcl_Obj *
MapContainerRead(Tcl_Obj *containerPtr, int withKeys)
{
    Tcl_Obj *listPtr = MapList(nullptr, MorvaneMapRecord(containerPtr),
	    withKeys ? MapListForm::ValuesKeys : MapListForm::Values);
    if (listPtr == nullptr) {
	/* A read has no way to fail, as Tcl_NewListObj has none. */
	MorvanePanic("unable to alloc a list of %lu elements",
		static_cast<unsigned long>(MorvaneMapRecord(containerPtr)->count));
    }
    return listPtr;
}

/* Walks end by the at-end test. */
Morvane_Iterator *
MapContainerEnd(Tcl_Interp *, Tcl_Obj *)
{
    return nullptr;
}

} // namespace

/*
 * A new iterator on the smallest key (the greatest for a reverse walk); it
 * holds the record and its guard.
 */
Morvane_Iterator *
MapBeginIterator(Morvane_Map *mapPtr, bool reverse)
{
    MapIterator *it =
	    reinterpret_cast<MapIterator *>(Tcl_Alloc(sizeof(MapIterator)));
    MapCursor cursor;
    it->interfacePtr = &mapIteratorInterface;
    it->mapPtr = mapPtr;
    it->nodePtr = reverse ? MapLastNode(mapPtr) : MapFirstNode(mapPtr,
	    &cursor);
    it->advanced = 0;
    it->reverse = reverse;
    it->nextPtr = mapPtr->iterators;
    mapPtr->iterators = it;
    mapPtr->refCount++;
    mapPtr->iterCount++;
    return reinterpret_cast<Morvane_Iterator *>(it);
}

const Morvane_ContainerInterface morvaneMapContainerInterface = {
    Morvane_MapObjGet,
    Morvane_MapObjSet,
    MapContainerUnset,
    MapContainerExists,
    MapContainerLength,
    MapContainerBegin,
    MapContainerEnd,
};

/*
 * A loop reads the map once, in order, when it begins (as dict for reads a
 * dict): the body cannot set the map while the walk's iterator lives, and
 * a key it removes is still visited with the value it had.
 */
MorvaneWalkInterface morvaneMapWalk = {
    nullptr,
    nullptr,
    1,
    MapContainerRead,
};
