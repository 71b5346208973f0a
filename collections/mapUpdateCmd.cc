/*
 * mapUpdateCmd.cc --
 *
 *	The sub-commands of "morvane::map" that change one entry in place:
 *
 *	    morvane::map incr <map object> <key> ?<increment>?
 *	    morvane::map append <map object> <key> ?<string> ...?
 *	    morvane::map lappend <map object> <key> ?<value> ...?
 *	    morvane::map popfirst <map object>
 *	    morvane::map poplast <map object>
 *
 *	incr, append and lappend work as the hash's do (and as dict incr,
 *	dict append and dict lappend): a missing key starts at 0, empty, or
 *	the empty list, and the result is the new value. They set the map, so
 *	they are refused while a walk runs over it; the pops remove, which a
 *	walk allows.
 */

#include "collections/mapCmdInt.h"
#include "container/objRef.h"
#include "core/valueUpdate.h"

namespace {

/*
 * Stores the value that update makes from the stored one (null when the
 * key is absent) under objv[3] and leaves it as the result. The walk
 * guard and the key's fit to the order are checked first, so nothing
 * changes when any of them fails.
 */
template <typename Update>
int
UpdateEntry(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr,
	Update &&update)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    Morvane_MapNode *node;
    if (!MorvaneMapWritable(interp, mapPtr)
	    || MapFindNodeChecked(interp, mapPtr, keyPtr, &node) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *valuePtr = update(node ? node->value : nullptr);
    if (valuePtr == nullptr) {
	return TCL_ERROR;
    }
    morvane::ObjRef value(valuePtr);
    if (Morvane_MapObjSet(interp, mapObjPtr, keyPtr, valuePtr) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, valuePtr);
    return TCL_OK;
}

/* popfirst and poplast: the pair of the least or greatest key, removed. */
int
PopCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, bool first)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    MapCursor cursor;
    Morvane_MapNode *node = first ? MapFirstNode(mapPtr, &cursor)
	    : MapLastNode(mapPtr);
    /* The pair holds the key and value before the node lets them go. */
    MapSetPairResult(interp, node);
    if (node) {
	MapRemoveNode(interp, mapPtr, node);
    }
    return TCL_OK;
}

} // namespace

/*
 * As dict incr does, a present key is looked up once and a count that only
 * the map holds is changed in place.
 */
int
MapIncrCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int objc,
	Tcl_Obj *const objv[])
{
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    Morvane_MapNode *node;
    if (!MorvaneMapWritable(interp, mapPtr)
	    || MapFindNodeChecked(interp, mapPtr, objv[3], &node) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *valuePtr = node ? node->value : nullptr;
    Tcl_Obj *countPtr = morvane::IncrementedCount(interp, valuePtr,
	    objc == 5 ? objv[4] : nullptr);
    if (countPtr == nullptr) {
	return TCL_ERROR;
    }
    if (node == nullptr) {
	morvane::ObjRef count(countPtr);
	if (Morvane_MapObjSet(interp, mapObjPtr, objv[3], countPtr)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    } else if (countPtr != valuePtr) {
	Tcl_IncrRefCount(countPtr);
	Tcl_DecrRefCount(valuePtr);
	node->value = countPtr;
    }
    Tcl_SetObjResult(interp, countPtr);
    return TCL_OK;
}

int
MapAppendCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int objc,
	Tcl_Obj *const objv[])
{
    return UpdateEntry(interp, mapObjPtr, objv[3], [&](Tcl_Obj *valuePtr) {
	return morvane::AppendedValue(valuePtr, objc - 4, objv + 4);
    });
}

int
MapLappendCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int objc,
	Tcl_Obj *const objv[])
{
    return UpdateEntry(interp, mapObjPtr, objv[3], [&](Tcl_Obj *valuePtr) {
	return morvane::ListAppendedValue(interp, valuePtr, objc - 4,
		objv + 4);
    });
}

int
MapPopFirstCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    return PopCmd(interp, mapObjPtr, true);
}

int
MapPopLastCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    return PopCmd(interp, mapObjPtr, false);
}
