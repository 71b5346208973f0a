/*
 * mapInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Map package:
 *	the record behind every map object, its red-black tree, the object
 *	type and the tree operations the command and the container use.
 */

#ifndef MORVANE_MAP_INT_H
#define MORVANE_MAP_INT_H

#define MORVANE_BUILD_MAP
#include "morvane.h"
#include "core/tclCompat.h"
#include "core/recordPool.h"

#include <cstdint>

typedef struct Morvane_MapNode Morvane_MapNode;
typedef struct MapIterator MapIterator;

/*
 * One entry of the tree. Keys are ordered by the three-way comparison of
 * Morvane::Compare; the node holds one reference to its key and one to its
 * value (null only between its insertion and the storing of the value).
 */
struct Morvane_MapNode {
    Morvane_MapNode *parent;	/* Null for the root. */
    Morvane_MapNode *left;	/* Smaller keys. */
    Tcl_Obj *key;
    Tcl_Obj *value;
    Morvane_MapNode *right;	/* Greater keys. */
    int red;			/* 1 red, 0 black. */
    uint64_t keyPrefix;		/* MorvaneStringPrefix of the key's string:
				 * most string comparisons end on it without
				 * reading the key object. */
};

/*
 * Nodes come from the thread's record pool: 56 bytes each, where Tcl's
 * allocator would take 128. The contents are left to the caller.
 */
inline Morvane_MapNode *
MapAllocNode()
{
    return static_cast<Morvane_MapNode *>(
	    morvane::AllocPooled(sizeof(Morvane_MapNode)));
}

inline void
MapFreeNode(Morvane_MapNode *node)
{
    morvane::FreePooled(node, sizeof(Morvane_MapNode));
}

/*
 * The record of one map, shared by every value and iterator that refers to
 * it. The tree keeps these invariants:
 *   1. keys strictly increase in order (no two nodes with equal keys);
 *   2. the root is black;
 *   3. a red node has no red child;
 *   4. every path from a node down to an empty position passes the same
 *      number of black nodes;
 *   5. each node's parent is the node that holds it; the root's is null.
 */
typedef struct Morvane_Map {
    Morvane_OpaqueObject opaque;	/* Header of every opaque record. */
    unsigned int refCount;		/* Values and live iterators. */
    int iterCount;			/* Live iterators: no setting while
					 * not 0. */
    Morvane_MapNode *root;		/* Null when empty. */
    int count;				/* Number of nodes. */
    int order;				/* MapOrder of the keys, fixed when
					 * the map is made. */
    MapIterator *iterators;		/* The live iterators, so that a
					 * removal can move those that stand
					 * on the removed node. */
} Morvane_Map;

/*
 * The key orders of a map. STRING, the default, is the order of
 * Morvane::Compare (strings, compared as signed bytes); the others are
 * those of lsort -ascii, -dictionary, -integer and -real.
 */
enum MapOrder {
    MAP_ORDER_STRING,
    MAP_ORDER_ASCII,
    MAP_ORDER_DICTIONARY,
    MAP_ORDER_INTEGER,
    MAP_ORDER_REAL
};

/* A map iterator of the container protocol. */
struct MapIterator {
    const Morvane_IteratorInterface *interfacePtr;
    Morvane_Map *mapPtr;		/* One count and one iterCount held. */
    Morvane_MapNode *nodePtr;		/* Current node; null past the end. */
    int advanced;			/* 1: the current node was removed and
					 * nodePtr already holds the next one,
					 * so the next step stays. */
    int reverse;			/* 1: walks in decreasing key order. */
    MapIterator *nextPtr;		/* Next live iterator of the map. */
};

/* A cursor of the in-order walk, owned by the caller. */
typedef struct MapCursor {
    Morvane_Map *mapPtr;
    Morvane_MapNode *nodePtr;	/* Null when the walk is over. */
} MapCursor;

/* The "morvane::map" object type; its interfaces are set at first load. */
extern "C" Morvane_ObjType morvaneMapObjType;
/* Reverse views of maps (mapReverse.cc), and their container interface. */
extern Morvane_ObjType morvaneMapReverseObjType;
extern const Morvane_ContainerInterface morvaneMapReverseContainerInterface;

/* Interface records of the type, set by Morvanemap_Init. */
extern const Morvane_OpaqueInterface morvaneMapOpaqueInterface;
extern const Morvane_ContainerInterface morvaneMapContainerInterface;
/* How a loop walks a map (core/walkInterface.h). */
extern struct MorvaneWalkInterface morvaneMapWalk;

/*
 * Set once per process by Morvanemap_Init: Tcl's "string" type and the
 * string comparison that Morvane::Compare chooses for plain strings, so
 * that the tree compares keys of mixed or plain types without asking for
 * the choice at every node.
 */
extern const Tcl_ObjType *morvaneMapStringType;
extern Morvane_CompareInterface *morvaneMapStringComparison;

/* The record held by a value of the map type. */
inline Morvane_Map *
MorvaneMapRecord(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Map *>(objPtr->internalRep.otherValuePtr);
}

/* Drops one count on the record and frees it when none remains. */
void MorvaneMapRelease(Morvane_Map *mapPtr);

/* How the cycle collector sees a map. */
extern const Morvane_CollectInterface morvaneMapCollect;

/* A new empty map object (reference count 0) whose keys follow order. */
Tcl_Obj *MorvaneNewMapObjOrdered(int order);

/*
 * Removes the key, with the message "<key>" was not found in map when it
 * is absent. Allowed during a walk: an iterator on the node moves on.
 */
int MorvaneMapRemove(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr);

/*
 * Whether the value is of the map type; otherwise appends the wrong-type
 * message (when interp is not null).
 */
bool MorvaneIsMapObj(Tcl_Interp *interp, Tcl_Obj *objPtr);

/*
 * A map argument of a command: a value of the type, or a string that names
 * a live map, which becomes that map's value; TCL_ERROR with the core's
 * message for anything else.
 */
int MorvaneGetMapArgument(Tcl_Interp *interp, Tcl_Obj *objPtr);

/*
 * The value stored under the key (borrowed), or null with the message
 * "<key>" was not found in map (or the order's message for a key that
 * does not fit it).
 */
Tcl_Obj *MorvaneMapGet(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr);

/*
 * Whether the map may be set now: false, with "cannot modify a map while
 * iterating over it", while an iterator walks it.
 */
bool MorvaneMapWritable(Tcl_Interp *interp, const Morvane_Map *mapPtr);

/*
 * A new iterator of the container protocol over the record, on its
 * smallest key, or its greatest for a reverse walk; it holds the record
 * and keeps the map from being set until it is freed.
 */
Morvane_Iterator *MapBeginIterator(Morvane_Map *mapPtr, bool reverse);

/* A new reverse view (reference count 0) of the record (mapReverse.cc). */
Tcl_Obj *MorvaneNewMapReverseObj(Morvane_Map *mapPtr);

/*
 * Tree operations (mapTree.cc). Comparisons go through Morvane::Compare;
 * functions that compare return null (or TCL_ERROR) when it fails.
 */
Morvane_MapNode *MapFindNode(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr);
int MapFindNodeChecked(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr, Morvane_MapNode **nodePtr);
Morvane_MapNode *MapFindOrInsertNode(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr, int *newPtr);
Morvane_MapNode *MapSplit(Morvane_Map *mapPtr, Morvane_MapNode *node, int c);
/*
 * Whether the key fits the map's order (TCL_ERROR with Tcl's message when
 * it does not). The node with the greatest key <= keyPtr (floor) or the
 * least key >= keyPtr (ceiling), null when there is none; and a visit of
 * the nodes of the keys from .. to in either direction, which stops where
 * visitProc answers false. TCL_ERROR when a key does not fit the map's
 * order.
 */
int MapCheckKey(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr);
int MapFloorNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr);
int MapCeilingNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr);
typedef bool MapVisitProc(void *clientData, Morvane_MapNode *node);
int MapKeyRange(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *fromPtr,
	Tcl_Obj *toPtr, bool decreasing, MapVisitProc *visitProc,
	void *clientData);
/*
 * The node with the least key strictly after keyPtr (after true) or the
 * greatest strictly before it, null when there is none; keyPtr need not be
 * in the map. TCL_ERROR when it does not fit the map's order.
 */
int MapNeighbourNode(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Tcl_Obj *keyPtr, bool after, Morvane_MapNode **nodePtr);
Morvane_MapNode *MapLastNode(Morvane_Map *mapPtr);
void MapRemoveNode(Tcl_Interp *interp, Morvane_Map *mapPtr,
	Morvane_MapNode *node);
Morvane_MapNode *MapFirstNode(Morvane_Map *mapPtr, MapCursor *cursorPtr);
Morvane_MapNode *MapNextNode(MapCursor *cursorPtr);
Morvane_MapNode *MapSuccessor(Morvane_MapNode *node);
Morvane_MapNode *MapPredecessor(Morvane_MapNode *node);
/*
 * A new list (reference count 0) of the map's keys and values in increasing
 * key order, in one of these forms; NULL, with Tcl's message, when there
 * is no memory for it.
 */
enum class MapListForm { Keys, KeysValues, Values, ValuesKeys };
Tcl_Obj *MapList(Tcl_Interp *interp, Morvane_Map *mapPtr, MapListForm form);
/*
 * Fills an empty map with the pairs of objv (objc elements, even) in one
 * sort by the map's order and a balanced tree built from the sorted run:
 * O(n log n) comparisons and nodes laid out in key order. A later pair
 * with an equal key replaces the value (the first key object stays), as
 * storing the pairs one by one would. TCL_ERROR, nothing changed, when a
 * key does not fit the order or a comparison fails.
 */
int MapBuildFromPairs(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);
Morvane_MapNode *MapCopyTree(Morvane_MapNode *node, Morvane_MapNode *parent);
void MapFreeTree(Morvane_MapNode *node);
Tcl_Obj *MapDumpTree(Morvane_MapNode *node);

/* The "morvane::map" command. */
extern "C" MORVANE_EXPORT int Morvane_MapObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

#endif /* MORVANE_MAP_INT_H */
