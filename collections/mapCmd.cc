/*
 * mapCmd.cc --
 *
 *	The "morvane::map" command:
 *
 *	    morvane::map create ?-order <order>? ?<(key,value) list>?
 *	    morvane::map ceiling <map object> <key>
 *	    morvane::map debug <map object>
 *	    morvane::map first <map object>
 *	    morvane::map floor <map object> <key>
 *	    morvane::map get <map object>
 *	    morvane::map last <map object>
 *	    morvane::map names <map object>
 *	    morvane::map range <map object> <from> <to>
 *	    morvane::map remove <map object> <key>
 *	    morvane::map set <map object> <(key, value) list>
 *
 *	Every sub-command but create wants a value that is already a map.
 */

#include "collections/mapInt.h"
#include "collections/listOfText.h"
#include "core/valueLimits.h"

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
	Tcl_Size objc;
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
     * replaces the earlier value. Every key is checked against the map's
     * order first, so that a key that does not fit changes nothing; any
     * other failure ends it, leaving the pairs before it stored.
     */
    int Store(Tcl_Interp *interp, Tcl_Obj *mapObjPtr) const
    {
	Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
	for (size_t i = 0; i < elements_.size(); i += 2) {
	    if (MapCheckKey(interp, mapPtr, elements_[i]) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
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

/*
 * create ?-order <order>? ?<(key,value) list>?: one word after create is
 * the list, as it always was; -order comes before it.
 */
int
CreateCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    static const char *const options[] = {"-order", nullptr};
    static const char *const orders[] = {
	"ascii", "dictionary", "integer", "real", nullptr
    };
    static const int orderCodes[] = {
	MAP_ORDER_ASCII, MAP_ORDER_DICTIONARY, MAP_ORDER_INTEGER,
	MAP_ORDER_REAL
    };
    int order = MAP_ORDER_STRING;
    int listWord = 2;
    int option, index;
    if (objc > 5 || (objc >= 4 && Tcl_GetIndexFromObj(nullptr, objv[2],
	    options, "option", 0, &option) != TCL_OK)) {
	Tcl_WrongNumArgs(interp, 2, objv,
		"?-order <order>? ?<(key,value) list>?");
	return TCL_ERROR;
    }
    if (objc >= 4) {
	if (Tcl_GetIndexFromObj(interp, objv[3], orders, "order", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	order = orderCodes[index];
	listWord = 4;
    }
    PairList pairs;
    if (objc > listWord && pairs.Read(interp, objv[listWord]) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *mapObjPtr = MorvaneNewMapObjOrdered(order);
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

/* The pair {key value} of the node; the empty list for no node. */
Tcl_Obj *
PairOrEmpty(const Morvane_MapNode *node)
{
    if (node == nullptr) {
	return Tcl_NewObj();
    }
    Tcl_Obj *pair[2] = {node->key, node->value};
    return Tcl_NewListObj(2, pair);
}

/* floor and ceiling <map object> <key>. */
int
BoundCmd(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	bool floor)
{
    Morvane_MapNode *node;
    if ((floor ? MapFloorNode : MapCeilingNode)(interp, mapPtr, keyPtr, &node)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, PairOrEmpty(node));
    return TCL_OK;
}

/* range <map object> <from> <to>: the flat list of the keys between. */
int
RangeCmd(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *fromPtr,
	Tcl_Obj *toPtr)
{
    Morvane_MapNode *first, *last;
    if (MapKeyRange(interp, mapPtr, fromPtr, toPtr, &first, &last)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    std::vector<Tcl_Obj *> elements;
    for (Morvane_MapNode *node = first; node; node = MapSuccessor(node)) {
	elements.push_back(node->key);
	elements.push_back(node->value);
	if (node == last) {
	    break;
	}
    }
    Tcl_SetObjResult(interp,
	    Tcl_NewListObj(static_cast<int>(elements.size()), elements.data()));
    return TCL_OK;
}

/*
 * The sub-command named by the word. The first six keep the prefixes they
 * always had ("c" is create, "r" remove), so they are looked up first;
 * only a word that is none of them is looked up among all.
 */
enum SubCommand {
    CREATE, DEBUG, GET, NAMES, REMOVE, SET, CEILING, FIRST, FLOOR, LAST,
    RANGE
};

int
GetSubCommand(Tcl_Interp *interp, Tcl_Obj *wordPtr, int *indexPtr)
{
    static const char *const firstSix[] = {
	"create", "debug", "get", "names", "remove", "set", nullptr
    };
    static const char *const all[] = {
	"ceiling", "create", "debug", "first", "floor", "get", "last",
	"names", "range", "remove", "set", nullptr
    };
    static const SubCommand allCodes[] = {
	CEILING, CREATE, DEBUG, FIRST, FLOOR, GET, LAST, NAMES, RANGE, REMOVE,
	SET
    };
    int index;
    if (Tcl_GetIndexFromObj(nullptr, wordPtr, firstSix, "<sub command>", 0,
	    &index) == TCL_OK) {
	*indexPtr = index;
	return TCL_OK;
    }
    if (Tcl_GetIndexFromObj(interp, wordPtr, all, "<sub command>", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    *indexPtr = allCodes[index];
    return TCL_OK;
}

} // namespace

extern "C" int
Morvane_MapObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (GetSubCommand(interp, objv[1], &index) != TCL_OK) {
	return TCL_ERROR;
    }

    switch (static_cast<SubCommand>(index)) {
    case CREATE:
	return CreateCmd(interp, objc, objv);
    case DEBUG:
    case GET:
    case NAMES:
    case FIRST:
    case LAST:
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "<map object>");
	    return TCL_ERROR;
	}
	break;
    case REMOVE:
    case FLOOR:
    case CEILING:
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 2, objv, "<map object> <key>");
	    return TCL_ERROR;
	}
	break;
    case RANGE:
	if (objc != 5) {
	    Tcl_WrongNumArgs(interp, 2, objv, "<map object> <from> <to>");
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
    MapCursor cursor;
    switch (static_cast<SubCommand>(index)) {
    case DEBUG:
	Tcl_SetObjResult(interp, MapDumpTree(mapPtr->root));
	return TCL_OK;
    case GET:
	if (morvane::CheckListLength(interp, 2 * uint64_t(mapPtr->count))
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, MapList(mapPtr, MapListForm::KeysValues));
	return TCL_OK;
    case NAMES:
	if (morvane::CheckListLength(interp, uint64_t(mapPtr->count))
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, MapList(mapPtr, MapListForm::Keys));
	return TCL_OK;
    case REMOVE:
	return MorvaneMapRemove(interp, mapPtr, objv[3]);
    case FIRST:
	Tcl_SetObjResult(interp, PairOrEmpty(mapPtr->root
		? MapFirstNode(mapPtr, &cursor) : nullptr));
	return TCL_OK;
    case LAST:
	Tcl_SetObjResult(interp, PairOrEmpty(MapLastNode(mapPtr)));
	return TCL_OK;
    case FLOOR:
	return BoundCmd(interp, mapPtr, objv[3], true);
    case CEILING:
	return BoundCmd(interp, mapPtr, objv[3], false);
    case RANGE:
	return RangeCmd(interp, mapPtr, objv[3], objv[4]);
    case SET:
	return SetCmd(interp, mapObjPtr, objv[3]);
    case CREATE:
	break;
    }
    return TCL_OK;
}
