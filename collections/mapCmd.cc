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
#include "collections/listOfText.h"

#include <vector>

namespace {

/*
 * A (key, value) list argument, read and checked before anything is made
 * or changed. Its elements are held apart from the list: the comparisons
 * made while the pairs are stored may run code that changes the list's
 * type. A value that holds an opaque object (the map itself, say) is read
 * from a copy of its text, so that its record stays.
 */
class PairList {
public:
    PairList() = default;
    PairList(const PairList &) = delete;
    PairList &operator=(const PairList &) = delete;
    ~PairList()
    {
	for (Tcl_Obj *objPtr : elements_) {
	    Tcl_DecrRefCount(objPtr);
	}
    }

    /* An odd number of elements is refused. */
    int Read(Tcl_Interp *interp, Tcl_Obj *listPtr)
    {
	morvane::ObjRef holder;
	int objc;
	Tcl_Obj **objv;
	if (morvane::GetPairListOfText(interp, listPtr, holder, &objc, &objv)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	elements_.assign(objv, objv + objc);
	for (Tcl_Obj *objPtr : elements_) {
	    Tcl_IncrRefCount(objPtr);
	}
	return TCL_OK;
    }

    /*
     * Stores the pairs in list order; a later pair with an equal key
     * replaces the earlier value. The first failure ends it, leaving the
     * pairs before it stored.
     */
    int Store(Tcl_Interp *interp, Tcl_Obj *mapObjPtr) const
    {
	for (size_t i = 0; i < elements_.size(); i += 2) {
	    if (Morvane_MapObjSet(interp, mapObjPtr, elements_[i],
		    elements_[i + 1]) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
	return TCL_OK;
    }

private:
    std::vector<Tcl_Obj *> elements_;
};

int
CreateCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?<(key,value) list>?");
	return TCL_ERROR;
    }
    PairList pairs;
    if (objc == 3 && pairs.Read(interp, objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *mapObjPtr = Morvane_NewMapObj();
    Tcl_IncrRefCount(mapObjPtr);
    int code = pairs.Store(interp, mapObjPtr);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, mapObjPtr);
    }
    Tcl_DecrRefCount(mapObjPtr);
    return code;
}

/* set <map object> <(key, value) list>: the pairs go into the map itself. */
int
SetCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *listPtr)
{
    PairList pairs;
    if (pairs.Read(interp, listPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    return pairs.Store(interp, mapObjPtr);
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
	return SetCmd(interp, mapObjPtr, objv[3]);
    case CREATE:
	break;
    }
    return TCL_OK;
}
