/*
 * mapCmd.cc --
 *
 *	The "morvane::map" command:
 *
 *	    morvane::map create ?<(key,value) list>?
 *	    morvane::map debug <map object>
 *	    morvane::map get <map object>
 *	    morvane::map names <map object>
 *	    morvane::map remove <map object> <key>
 *	    morvane::map set <map object> <(key, value) list>
 *
 *	Every sub-command but create wants a value that is already a map.
 */

#include "collections/mapInt.h"

#include <vector>

namespace {

/*
 * Reads a (key, value) list into objc/objv; an odd length is refused
 * before anything is changed.
 */
int
GetPairs(Tcl_Interp *interp, Tcl_Obj *listPtr, int *objcPtr,
	Tcl_Obj ***objvPtr)
{
    if (Tcl_ListObjGetElements(interp, listPtr, objcPtr, objvPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (*objcPtr % 2 != 0) {
	Tcl_AppendResult(interp, "(key, value) list must have an ",
		"even number of elements", (char *) nullptr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Stores the pairs in list order; a later pair with an equal key replaces
 * the earlier value. The first failure ends it, leaving the pairs before
 * it stored.
 */
int
StorePairs(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *listPtr)
{
    int objc;
    Tcl_Obj **objv;
    if (GetPairs(interp, listPtr, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    /* The elements are held apart from the list, which may be the map
     * value itself (and lose its list form to it) or change type while the
     * keys are compared. */
    std::vector<Tcl_Obj *> pairs(objv, objv + objc);
    for (Tcl_Obj *objPtr : pairs) {
	Tcl_IncrRefCount(objPtr);
    }
    int code = TCL_OK;
    for (int i = 0; i < objc && code == TCL_OK; i += 2) {
	code = Morvane_MapObjSet(interp, mapObjPtr, pairs[i], pairs[i + 1]);
    }
    for (Tcl_Obj *objPtr : pairs) {
	Tcl_DecrRefCount(objPtr);
    }
    return code;
}

int
CreateCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?<(key,value) list>?");
	return TCL_ERROR;
    }
    if (objc == 3) {
	int pairc;
	Tcl_Obj **pairv;
	if (GetPairs(interp, objv[2], &pairc, &pairv) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Tcl_Obj *mapObjPtr = Morvane_NewMapObj();
    Tcl_IncrRefCount(mapObjPtr);
    int code = objc == 3 ? StorePairs(interp, mapObjPtr, objv[2]) : TCL_OK;
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, mapObjPtr);
    }
    Tcl_DecrRefCount(mapObjPtr);
    return code;
}

/* A new list of the keys, or of keys and values, in increasing order. */
Tcl_Obj *
Listing(Morvane_Map *mapPtr, bool withValues)
{
    std::vector<Tcl_Obj *> elements;
    elements.reserve(static_cast<size_t>(mapPtr->count) * (withValues ? 2 : 1));
    MapCursor cursor;
    for (Morvane_MapNode *node = MapFirstNode(mapPtr, &cursor); node;
	    node = MapNextNode(&cursor)) {
	elements.push_back(node->key);
	if (withValues) {
	    elements.push_back(node->value);
	}
    }
    return Tcl_NewListObj(static_cast<int>(elements.size()), elements.data());
}

int
RemoveCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    Morvane_MapNode *node = MapFindNode(interp, mapPtr, keyPtr);
    if (node == nullptr) {
	Tcl_AppendResult(interp, "\"", Tcl_GetString(keyPtr),
		"\" was not found in map", (char *) nullptr);
	return TCL_ERROR;
    }
    MapRemoveNode(interp, mapPtr, node);
    return TCL_OK;
}

} // namespace

extern "C" int
Morvane_MapObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const subCommands[] = {
	"create", "debug", "get", "names", "remove", "set", nullptr
    };
    enum SubCommand { CREATE, DEBUG, GET, NAMES, REMOVE, SET };

    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObj(interp, objv[1], subCommands, "<sub command>", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }

    switch (static_cast<SubCommand>(index)) {
    case CREATE:
	return CreateCmd(interp, objc, objv);
    case DEBUG:
    case GET:
    case NAMES:
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "<map object>");
	    return TCL_ERROR;
	}
	break;
    case REMOVE:
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 2, objv, "<map object> <key>");
	    return TCL_ERROR;
	}
	break;
    case SET:
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 2, objv,
		    "<map object> <(key, value) list>");
	    return TCL_ERROR;
	}
	break;
    }

    Tcl_Obj *mapObjPtr = objv[2];
    if (!MorvaneIsMapObj(interp, mapObjPtr)) {
	return TCL_ERROR;
    }
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    switch (static_cast<SubCommand>(index)) {
    case DEBUG:
	Tcl_SetObjResult(interp, MapDumpTree(mapPtr->root));
	return TCL_OK;
    case GET:
	Tcl_SetObjResult(interp, Listing(mapPtr, true));
	return TCL_OK;
    case NAMES:
	Tcl_SetObjResult(interp, Listing(mapPtr, false));
	return TCL_OK;
    case REMOVE:
	return RemoveCmd(interp, mapObjPtr, objv[3]);
    case SET:
	return StorePairs(interp, mapObjPtr, objv[3]);
    case CREATE:
	break;
    }
    return TCL_OK;
}
