/*
 * mapCmd.cc --
 *
 *	The "morvane::map" command:
 *
 *	    morvane::map append <map object> <key> ?<string> ...?
 *	    morvane::map ceiling <map object> <key>
 *	    morvane::map copy <map object>
 *	    morvane::map create ?-order <order>? ?<(key,value) list>?
 *	    morvane::map debug <map object>
 *	    morvane::map first <map object>
 *	    morvane::map floor <map object> <key>
 *	    morvane::map get <map object>
 *	    morvane::map incr <map object> <key> ?<increment>?
 *	    morvane::map lappend <map object> <key> ?<value> ...?
 *	    morvane::map last <map object>
 *	    morvane::map names <map object>
 *	    morvane::map next <map object> <key>
 *	    morvane::map order <map object>
 *	    morvane::map popfirst <map object>
 *	    morvane::map poplast <map object>
 *	    morvane::map prev <map object> <key>
 *	    morvane::map range <map object> <from> <to>
 *		    ?-increasing|-decreasing? ?-limit <count>?
 *	    morvane::map remove <map object> <key>
 *	    morvane::map reverse <map object>
 *	    morvane::map set <map object> <(key, value) list>
 *
 *	Every sub-command but create takes a map, or a string that names a
 *	live one. The sub-commands that change an entry in place are in
 *	mapUpdateCmd.cc.
 */

#include "collections/mapInt.h"
#include "collections/listOfText.h"
#include "collections/mapCmdInt.h"
#include "core/attemptList.h"
#include "core/subCommand.h"
#include "core/valueLimits.h"

#include <climits>
#include <cstring>
#include <utility>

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
	/* Many pairs into an empty map: one sort, then the tree at once. */
	if (mapPtr->count == 0 && mapPtr->iterCount == 0
		&& elements_.size() >= 2 * kBulkPairs
		&& MapBuildFromPairs(interp, mapPtr,
			static_cast<Tcl_Size>(elements_.size()),
			elements_.data()) == TCL_OK) {
	    return TCL_OK;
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
    /* From this many pairs on an empty map is built in one sort. */
    static constexpr size_t kBulkPairs = 8;
    std::vector<Tcl_Obj *> elements_;
};

/*
 * The names of the key orders, in the order of Tcl's bad-choice message,
 * and their codes. "compare", the order of maps made without -order, is
 * named too, so that a copy made with create -order [map order $m] keeps
 * any map's order.
 */
const char *const orderNames[] = {
    "ascii", "compare", "dictionary", "integer", "real", nullptr
};
const int orderCodes[] = {
    MAP_ORDER_ASCII, MAP_ORDER_STRING, MAP_ORDER_DICTIONARY,
    MAP_ORDER_INTEGER, MAP_ORDER_REAL
};

/*
 * create ?-order <order>? ?<(key,value) list>?: one word after create is
 * the list, as it always was; -order comes before it.
 */
int
CreateCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    static const char *const options[] = {"-order", nullptr};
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
	if (Tcl_GetIndexFromObj(interp, objv[3], orderNames, "order", 0,
		&index) != TCL_OK) {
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

/* floor and ceiling <map object> <key>. */
int
BoundCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr,
	bool floor)
{
    Morvane_MapNode *node;
    if ((floor ? MapFloorNode : MapCeilingNode)(interp,
	    MorvaneMapRecord(mapObjPtr), keyPtr, &node) != TCL_OK) {
	return TCL_ERROR;
    }
    MapSetPairResult(interp, node);
    return TCL_OK;
}

int
FloorCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const objv[])
{
    return BoundCmd(interp, mapObjPtr, objv[3], true);
}

int
CeilingCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int,
	Tcl_Obj *const objv[])
{
    return BoundCmd(interp, mapObjPtr, objv[3], false);
}

/* next and prev <map object> <key>: the nearest key strictly beyond. */
int
NeighbourCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, Tcl_Obj *keyPtr,
	bool after)
{
    Morvane_MapNode *node;
    if (MapNeighbourNode(interp, MorvaneMapRecord(mapObjPtr), keyPtr, after,
	    &node) != TCL_OK) {
	return TCL_ERROR;
    }
    MapSetPairResult(interp, node);
    return TCL_OK;
}

int
NextCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const objv[])
{
    return NeighbourCmd(interp, mapObjPtr, objv[3], true);
}

int
PrevCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const objv[])
{
    return NeighbourCmd(interp, mapObjPtr, objv[3], false);
}

/*
 * The keys and values a range visits, at most limit pairs (no bound when
 * negative). Most ranges are short: their elements gather on the stack.
 */
class RangeList {
public:
    explicit RangeList(Tcl_WideInt limit) : limit_(limit) {}
    RangeList(const RangeList &) = delete;
    RangeList &operator=(const RangeList &) = delete;

    static bool Visit(void *clientData, Morvane_MapNode *node)
    {
	RangeList *rangePtr = static_cast<RangeList *>(clientData);
	if (rangePtr->limit_ == 0) {
	    return false;
	}
	if (rangePtr->count == kFew && rangePtr->many_.empty()) {
	    rangePtr->many_.assign(rangePtr->few_, rangePtr->few_ + kFew);
	}
	if (rangePtr->many_.empty()) {
	    rangePtr->few_[rangePtr->count] = node->key;
	    rangePtr->few_[rangePtr->count + 1] = node->value;
	} else {
	    rangePtr->many_.push_back(node->key);
	    rangePtr->many_.push_back(node->value);
	}
	rangePtr->count += 2;
	return --rangePtr->limit_ != 0;
    }

    bool Short() const { return many_.empty(); }
    Tcl_Obj **Elements() { return Short() ? few_ : many_.data(); }

    size_t count = 0;

private:
    static constexpr size_t kFew = 128;
    Tcl_WideInt limit_;
    Tcl_Obj *few_[kFew];
    std::vector<Tcl_Obj *> many_;
};

/*
 * range <map object> <from> <to> ?-decreasing? ?-limit <count>?: the flat
 * list of the keys between, the least first (the greatest with
 * -decreasing), at most count of them.
 */
const char rangeUsage[] =
	"<map object> <from> <to> ?-increasing|-decreasing? ?-limit <count>?";

int
RangeCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {
	"-decreasing", "-increasing", "-limit", nullptr
    };
    enum { DECREASING, INCREASING, LIMIT };
    bool decreasing = false;
    Tcl_WideInt limit = -1;		/* None. */
    for (int i = 5; i < objc; i++) {
	int option;
	if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0,
		&option) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (option != LIMIT) {
	    decreasing = option == DECREASING;
	    continue;
	}
	if (++i == objc) {
	    Tcl_WrongNumArgs(interp, 2, objv, rangeUsage);
	    return TCL_ERROR;
	}
	if (Tcl_GetWideIntFromObj(interp, objv[i], &limit) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (limit < 0) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		    "bad limit \"%s\": must be a count of 0 or more",
		    Tcl_GetString(objv[i])));
	    return TCL_ERROR;
	}
    }
    RangeList range(limit);
    if (MapKeyRange(interp, MorvaneMapRecord(mapObjPtr), objv[3], objv[4],
	    decreasing, RangeList::Visit, &range) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size count = static_cast<Tcl_Size>(range.count);
    Tcl_Obj **elements = range.Elements();
    if (range.Short()) {
	MapSetShortListResult(interp, count, elements);
	return TCL_OK;
    }
    Tcl_Obj *listPtr = morvane::AttemptNewList(interp, count, elements);
    if (listPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, listPtr);
    return TCL_OK;
}

int
DebugCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, MapDumpTree(MorvaneMapRecord(mapObjPtr)->root));
    return TCL_OK;
}

/* The map as a list in that form, unless it is longer than a Tcl list. */
int
SetMapListResult(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, MapListForm form)
{
    Morvane_Map *mapPtr = MorvaneMapRecord(mapObjPtr);
    uint64_t perNode = form == MapListForm::Keys
	    || form == MapListForm::Values ? 1 : 2;
    if (morvane::CheckListLength(interp, perNode * uint64_t(mapPtr->count))
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *listPtr = MapList(interp, mapPtr, form);
    if (listPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, listPtr);
    return TCL_OK;
}

int
GetCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    return SetMapListResult(interp, mapObjPtr, MapListForm::KeysValues);
}

int
NamesCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    return SetMapListResult(interp, mapObjPtr, MapListForm::Keys);
}

int
FirstCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    MapCursor cursor;
    MapSetPairResult(interp, MapFirstNode(MorvaneMapRecord(mapObjPtr),
	    &cursor));
    return TCL_OK;
}

int
LastCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    MapSetPairResult(interp, MapLastNode(MorvaneMapRecord(mapObjPtr)));
    return TCL_OK;
}

int
RemoveCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int,
	Tcl_Obj *const objv[])
{
    return MorvaneMapRemove(interp, MorvaneMapRecord(mapObjPtr), objv[3]);
}

/* set <map object> <(key, value) list>: the pairs go into the map itself. */
int
SetCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const objv[])
{
    PairList pairs;
    if (pairs.Read(interp, objv[3]) != TCL_OK) {
	return TCL_ERROR;
    }
    return pairs.Store(interp, mapObjPtr);
}

/* order <map object>: the name create -order takes for the map's order. */
int
OrderCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    int order = MorvaneMapRecord(mapObjPtr)->order;
    for (int i = 0; orderNames[i]; i++) {
	if (orderCodes[i] == order) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(orderNames[i], -1));
	    return TCL_OK;
	}
    }
    MorvanePanic("map of unknown order %d", order);
    return TCL_ERROR;
}

/* copy <map object>: a new map with the same order and entries. */
int
CopyCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_DuplicateObj(mapObjPtr));
    return TCL_OK;
}

/* reverse <map object>: a view that walks the map from its greatest key. */
int
ReverseCmd(Tcl_Interp *interp, Tcl_Obj *mapObjPtr, int, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp,
	    MorvaneNewMapReverseObj(MorvaneMapRecord(mapObjPtr)));
    return TCL_OK;
}

/*
 * The sub-commands, in the order of Tcl's bad-choice message, with the
 * word counts they take and the usage shown for another count. create
 * takes no map and reads its own words.
 */
struct MapSubCommand {
    const char *name;
    int minWords;
    int maxWords;
    const char *usage;
    MapSubCommandProc *proc;
};

const char mapKeyUsage[] = "<map object> <key>";
const char mapUsage[] = "<map object>";

const MapSubCommand subCommands[] = {
    {"append", 4, INT_MAX, "<map object> <key> ?<string> ...?",
	    MapAppendCmd},
    {"ceiling", 4, 4, mapKeyUsage, CeilingCmd},
    {"copy", 3, 3, mapUsage, CopyCmd},
    {"create", 0, 0, nullptr, nullptr},
    {"debug", 3, 3, mapUsage, DebugCmd},
    {"first", 3, 3, mapUsage, FirstCmd},
    {"floor", 4, 4, mapKeyUsage, FloorCmd},
    {"get", 3, 3, mapUsage, GetCmd},
    {"incr", 4, 5, "<map object> <key> ?<increment>?", MapIncrCmd},
    {"lappend", 4, INT_MAX, "<map object> <key> ?<value> ...?",
	    MapLappendCmd},
    {"last", 3, 3, mapUsage, LastCmd},
    {"names", 3, 3, mapUsage, NamesCmd},
    {"next", 4, 4, mapKeyUsage, NextCmd},
    {"order", 3, 3, mapUsage, OrderCmd},
    {"popfirst", 3, 3, mapUsage, MapPopFirstCmd},
    {"poplast", 3, 3, mapUsage, MapPopLastCmd},
    {"prev", 4, 4, mapKeyUsage, PrevCmd},
    {"range", 5, INT_MAX, rangeUsage, RangeCmd},
    {"remove", 4, 4, mapKeyUsage, RemoveCmd},
    {"reverse", 3, 3, mapUsage, ReverseCmd},
    {"set", 4, 4, "<map object> <(key, value) list>", SetCmd},
    {nullptr, 0, 0, nullptr, nullptr}
};

/*
 * The sub-command named by the word. A unique prefix among all names it;
 * a prefix that several share keeps the meaning it had before those were
 * added: first among the six oldest ("c" is create, "r" remove, "n"
 * names), then among the eleven of the next round ("l" is last).
 */
int
GetSubCommand(Tcl_Interp *interp, Tcl_Obj *wordPtr,
	const MapSubCommand **subPtr)
{
    static const char *const oldest[] = {
	"create", "debug", "get", "names", "remove", "set", nullptr
    };
    static const char *const older[] = {
	"ceiling", "create", "debug", "first", "floor", "get", "last",
	"names", "range", "remove", "set", nullptr
    };
    int index;
    if (morvane::GetSubCommandIndex(nullptr, wordPtr, subCommands,
	    "<sub command>", &index) == TCL_OK) {
	*subPtr = &subCommands[index];
	return TCL_OK;
    }
    const char *name = nullptr;
    if (Tcl_GetIndexFromObj(nullptr, wordPtr, oldest, "<sub command>", 0,
	    &index) == TCL_OK) {
	name = oldest[index];
    } else if (Tcl_GetIndexFromObj(nullptr, wordPtr, older, "<sub command>",
	    0, &index) == TCL_OK) {
	name = older[index];
    } else {
	/* Fails again, for the message that lists all. */
	Tcl_GetIndexFromObjStruct(interp, wordPtr, subCommands,
		sizeof(MapSubCommand), "<sub command>", 0, &index);
	return TCL_ERROR;
    }
    for (const MapSubCommand *subPtr2 = subCommands; subPtr2->name;
	    subPtr2++) {
	if (std::strcmp(subPtr2->name, name) == 0) {
	    *subPtr = subPtr2;
	    return TCL_OK;
	}
    }
    MorvanePanic("map sub-command \"%s\" not in the table", name);
    return TCL_ERROR;
}

} // namespace

void
MapSetShortListResult(Tcl_Interp *interp, Tcl_Size count,
	Tcl_Obj *const elements[])
{
    /* Only an empty result as Tcl_ResetResult leaves it is reused: any
     * other may be a word of the command. */
    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(resultPtr) || resultPtr->typePtr != nullptr
	    || resultPtr->length != 0) {
	Tcl_SetObjResult(interp, Tcl_NewListObj(count, elements));
    } else {
	Tcl_SetListObj(resultPtr, count, elements);
    }
}

void
MapSetPairResult(Tcl_Interp *interp, const Morvane_MapNode *node)
{
    if (node == nullptr) {
	Tcl_ResetResult(interp);
	return;
    }
    Tcl_Obj *pair[2] = {node->key, node->value};
    MapSetShortListResult(interp, 2, pair);
}

extern "C" int
Morvane_MapObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?arg ...?");
	return TCL_ERROR;
    }
    const MapSubCommand *subPtr;
    if (GetSubCommand(interp, objv[1], &subPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (subPtr->proc == nullptr) {
	return CreateCmd(interp, objc, objv);
    }
    if (objc < subPtr->minWords || objc > subPtr->maxWords) {
	Tcl_WrongNumArgs(interp, 2, objv, subPtr->usage);
	return TCL_ERROR;
    }
    if (MorvaneGetMapArgument(interp, objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    return subPtr->proc(interp, objv[2], objc, objv);
}
