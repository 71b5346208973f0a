/*
 * mapReverse.cc --
 *
 *	Reverse views of maps (morvane::map reverse): a value of the type
 *	"morvane::mapreverse" holds a map's record and offers the container
 *	interface with a walk in decreasing key order. morvane::loop walks it
 *	through its iterator one entry at a time, so no list of the keys is
 *	made; the iterator keeps the map from being set while it lives, and a
 *	key removed before the walk reaches it is not visited. The view reads
 *	(getx, exists, length) the map it shows; it stores nothing itself.
 */

#include "collections/mapInt.h"
#include "core/opaqueRecord.h"
#include "core/valueRep.h"

#include <cstring>
#include <vector>

namespace {

void FreeMapReverseInternalRep(Tcl_Obj *objPtr);
void DupMapReverseInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfMapReverse(Tcl_Obj *objPtr);
int SetMapReverseFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

} // namespace

/*
 * Opaque, so that interfaces are asked of the type, but without names: a
 * view is made again with map reverse, never found by its text.
 */
Morvane_ObjType morvaneMapReverseObjType = {
    {
	"morvane::mapreverse",
	FreeMapReverseInternalRep,	/* Drops the hold on the map. */
	DupMapReverseInternalRep,	/* Views the same map. */
	UpdateStringOfMapReverse,	/* Its pairs, greatest key first. */
	SetMapReverseFromAny,		/* Refuses: made only from a map. */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,				/* isOpaque */
    {0, nullptr}
};

namespace {

inline Morvane_Map *
ViewedMap(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Map *>(objPtr->internalRep.twoPtrValue.ptr1);
}

void
FreeMapReverseInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Map *mapPtr = ViewedMap(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    MorvaneMapRelease(mapPtr);
}

void
DupMapReverseInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    MorvaneSetRecordRep(dupPtr, ViewedMap(srcPtr),
	    &morvaneMapReverseObjType.objType);
}

/*
 * The text of a view is the flat list of the map's keys and values, the
 * greatest key first, as they are when the text is made.
 */
void
UpdateStringOfMapReverse(Tcl_Obj *objPtr)
{
    Morvane_Map *mapPtr = ViewedMap(objPtr);
    std::vector<Tcl_Obj *> elements;
    elements.reserve(static_cast<size_t>(mapPtr->count) * 2);
    for (Morvane_MapNode *node = MapLastNode(mapPtr); node;
	    node = MapPredecessor(node)) {
	elements.push_back(node->key);
	elements.push_back(node->value);
    }
    Tcl_Obj *listPtr = Tcl_NewListObj(static_cast<Tcl_Size>(elements.size()),
	    elements.data());
    Tcl_IncrRefCount(listPtr);
    Tcl_Size length;
    const char *bytes = Tcl_GetStringFromObj(listPtr, &length);
    objPtr->bytes = morvane::AllocBytes(static_cast<size_t>(length) + 1);
    std::memcpy(objPtr->bytes, bytes, static_cast<size_t>(length) + 1);
    objPtr->length = length;
    Tcl_DecrRefCount(listPtr);
}

int
SetMapReverseFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    return MorvaneRefuseConversion(interp, &morvaneMapReverseObjType.objType);
}

/* --- The container interface: reads go to the viewed map. ------------ */

Tcl_Obj *
ReverseGet(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Obj *keyPtr)
{
    return MorvaneMapGet(interp, ViewedMap(containerPtr), keyPtr);
}

int
ReverseExists(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Obj *keyPtr,
	int *existsPtr)
{
    Morvane_MapNode *node;
    if (MapFindNodeChecked(interp, ViewedMap(containerPtr), keyPtr, &node)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    *existsPtr = node != nullptr;
    return TCL_OK;
}

int
ReverseLength(Tcl_Interp *, Tcl_Obj *containerPtr, Tcl_Size *lengthPtr)
{
    *lengthPtr = ViewedMap(containerPtr)->count;
    return TCL_OK;
}

Morvane_Iterator *
ReverseBegin(Tcl_Interp *, Tcl_Obj *containerPtr)
{
    return MapBeginIterator(ViewedMap(containerPtr), true);
}

/* Walks end by the at-end test. */
Morvane_Iterator *
ReverseEnd(Tcl_Interp *, Tcl_Obj *)
{
    return nullptr;
}

} // namespace

const Morvane_ContainerInterface morvaneMapReverseContainerInterface = {
    ReverseGet,
    nullptr,			/* setProc: a view stores nothing */
    nullptr,			/* unsetProc */
    ReverseExists,
    ReverseLength,
    ReverseBegin,
    ReverseEnd,
};

Tcl_Obj *
MorvaneNewMapReverseObj(Morvane_Map *mapPtr)
{
    mapPtr->refCount++;
    return morvane::NewValueOf(&morvaneMapReverseObjType.objType, mapPtr);
}
