/*
 * mapTree.cc --
 *
 *	The red-black tree of a map: lookup, a top-down insertion that splits
 *	every node with two red children on the way down (so a new key is
 *	placed in one pass, without recursion), removal, the in-order walk
 *	over the parent links, copying, releasing, and the dump that shows the
 *	tree as the 2-3-4 tree it encodes.
 */

#include "collections/mapInt.h"
#include "collections/mapOrder.h"
#include "collections/stringOrder.h"
#include "core/attemptList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

/* A broken tree invariant: never reached by the algorithms below. */
#define MAP_ASSERT(condition)						\
    do {								\
	if (!(condition)) {						\
	    MorvanePanic("assertion \"" #condition "\" failed");		\
	}								\
    } while (0)

/* A node whose links contradict each other: a broken invariant. */
void
LinkPanic(const char *message)
{
    MorvanePanic("%s", message);
}

inline bool
IsRed(const Morvane_MapNode *node)
{
    return node != nullptr && node->red;
}

/*
 * The comparison of one key with the node keys met by one descent, in the
 * order of Morvane_CompareObjs with flags 0: by the compare interface of
 * the key's type for node keys of that type when Morvane::Compare chooses
 * one for it, otherwise as strings. The choice is asked once per descent
 * (no type of the system offers an interface, so it is the string order),
 * and a string comparison looks at the node's prefix word first.
 */
class KeyOrder {
public:
    KeyOrder(Tcl_Interp *interp, Tcl_Obj *keyPtr)
	: interp_(interp), keyPtr_(keyPtr)
    {
	const Tcl_ObjType *typePtr = keyPtr->typePtr;
	if (typePtr != nullptr && typePtr != morvaneMapStringType) {
	    byInterface_ = Morvane_GetCompareInterface(interp, keyPtr, keyPtr,
		    0) != morvaneMapStringComparison;
	    /* The choice may have turned the key into the value it names. */
	    interfaceType_ = keyPtr->typePtr;
	}
	if (!byInterface_) {
	    ReadKey();
	}
    }

    int Ready() const { return TCL_OK; }

    /* Whether no comparison can run code (no compare interface). */
    bool RunsNoCode() const { return !byInterface_; }

    /* The prefix word a new node with the key keeps. */
    uint64_t Prefix()
    {
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(keyPtr_, &length);
	return MorvaneStringPrefix(bytes, length);
    }

    /*
     * A plain key (no interface chosen) is read once, when the order is
     * made, so that a descent compares words and nothing else until they
     * are equal.
     */
    int Compare(const Morvane_MapNode *node, int *orderPtr)
    {
	if (__builtin_expect(byInterface_, 0)) {
	    return CompareByInterface(node, orderPtr);
	}
	if (prefix_ != node->keyPrefix) {
	    *orderPtr = prefix_ < node->keyPrefix ? -1 : 1;
	    return TCL_OK;
	}
	*orderPtr = CompareStrings(node);
	return TCL_OK;
    }

private:
    void ReadKey()
    {
	bytes_ = Tcl_GetStringFromObj(keyPtr_, &length_);
	prefix_ = MorvaneStringPrefix(bytes_, length_);
    }

    /*
     * The order of the key and the node's, whose prefix words are equal:
     * their first eight bytes (or all of the shorter) are then equal, so
     * a key of eight bytes or fewer is decided by the lengths.
     */
    int CompareStrings(const Morvane_MapNode *node) const
    {
	Tcl_Obj *nodeKey = node->key;
	const char *nodeBytes = nodeKey->bytes ? nodeKey->bytes
		: Tcl_GetString(nodeKey);
	Tcl_Size nodeLength = nodeKey->length;
	if (length_ <= 8 || nodeLength <= 8) {
	    return length_ < nodeLength ? -1 : (length_ > nodeLength ? 1 : 0);
	}
	return MorvaneStringOrder(bytes_ + 8, length_ - 8, nodeBytes + 8,
		nodeLength - 8);
    }

    /* Node keys of the interface's type compare through it, others as
     * strings. */
    [[gnu::noinline]] int CompareByInterface(const Morvane_MapNode *node,
	    int *orderPtr)
    {
	if (node->key->typePtr == interfaceType_) {
	    return Morvane_CompareObjs(interp_, keyPtr_, node->key, 0,
		    orderPtr);
	}
	if (bytes_ == nullptr) {
	    ReadKey();
	}
	*orderPtr = prefix_ != node->keyPrefix
		? (prefix_ < node->keyPrefix ? -1 : 1) : CompareStrings(node);
	return TCL_OK;
    }

    Tcl_Interp *interp_;
    Tcl_Obj *keyPtr_;
    bool byInterface_ = false;
    const Tcl_ObjType *interfaceType_ = nullptr;
    const char *bytes_ = nullptr;
    Tcl_Size length_ = 0;
    uint64_t prefix_ = 0;
};

template <typename Order>
struct OrderTag {
    using Type = Order;
};

/* The orders other than the default, out of the default's way. */
template <typename Body>
[[gnu::noinline]] auto
WithOtherKeyOrder(const Morvane_Map *mapPtr, Body &&body)
{
    switch (mapPtr->order) {
    case MAP_ORDER_ASCII:
	return body(OrderTag<morvane::AsciiOrder>());
    case MAP_ORDER_DICTIONARY:
	return body(OrderTag<morvane::DictionaryOrder>());
    case MAP_ORDER_INTEGER:
	return body(OrderTag<morvane::IntegerOrder>());
    case MAP_ORDER_REAL:
	return body(OrderTag<morvane::RealOrder>());
    default:
	return body(OrderTag<KeyOrder>());
    }
}

/*
 * Calls body with the tag of the map's key order, so that each operation
 * is made once per order and its descent compares without a branch on
 * the order at every node. The string order, the default, is tested first
 * and inline: it costs the default one test.
 */
template <typename Body>
[[gnu::always_inline]] inline auto
WithKeyOrder(const Morvane_Map *mapPtr, Body &&body)
{
    if (__builtin_expect(mapPtr->order == MAP_ORDER_STRING, 1)) {
	return body(OrderTag<KeyOrder>());
    }
    return WithOtherKeyOrder(mapPtr, body);
}

/* The link that holds node: the root, or its parent's left or right. */
Morvane_MapNode **
LinkTo(Morvane_Map *mapPtr, Morvane_MapNode *node)
{
    Morvane_MapNode *parent = node->parent;
    if (parent == nullptr) {
	return &mapPtr->root;
    }
    return parent->left == node ? &parent->left : &parent->right;
}

/*
 * Rotations used by removal. RotateLeft lifts node's right child into
 * node's place; RotateRight its left child.
 */
void
RotateLeft(Morvane_Map *mapPtr, Morvane_MapNode *node)
{
    Morvane_MapNode *pivot = node->right;
    *LinkTo(mapPtr, node) = pivot;
    pivot->parent = node->parent;
    node->right = pivot->left;
    if (pivot->left) {
	pivot->left->parent = node;
    }
    pivot->left = node;
    node->parent = pivot;
}

void
RotateRight(Morvane_Map *mapPtr, Morvane_MapNode *node)
{
    Morvane_MapNode *pivot = node->left;
    *LinkTo(mapPtr, node) = pivot;
    pivot->parent = node->parent;
    node->left = pivot->right;
    if (pivot->right) {
	pivot->right->parent = node;
    }
    pivot->right = node;
    node->parent = pivot;
}

/* Puts replacement (possibly null) where node hangs. */
void
Transplant(Morvane_Map *mapPtr, Morvane_MapNode *node,
	Morvane_MapNode *replacement)
{
    *LinkTo(mapPtr, node) = replacement;
    if (replacement) {
	replacement->parent = node->parent;
    }
}

Morvane_MapNode *
Leftmost(Morvane_MapNode *node)
{
    while (node->left) {
	node = node->left;
    }
    return node;
}

/*
 * After a black node was taken out above position x (possibly empty, under
 * parent), the paths through x lack one black node: restore invariant 4
 * without ever colouring the root red.
 */
void
RemoveFixup(Morvane_Map *mapPtr, Morvane_MapNode *x, Morvane_MapNode *parent)
{
    while (x != mapPtr->root && !IsRed(x)) {
	if (x == parent->left) {
	    Morvane_MapNode *sibling = parent->right;
	    if (IsRed(sibling)) {
		RotateLeft(mapPtr, parent);
		sibling->red = 0;
		parent->red = 1;
		sibling = parent->right;
	    }
	    if (!IsRed(sibling->left) && !IsRed(sibling->right)) {
		sibling->red = 1;
		x = parent;
		parent = x->parent;
		continue;
	    }
	    if (!IsRed(sibling->right)) {
		RotateRight(mapPtr, sibling);
		sibling->red = 1;
		sibling = parent->right;
		sibling->red = 0;
	    }
	    RotateLeft(mapPtr, parent);
	    sibling->red = parent->red;
	    parent->red = 0;
	    sibling->right->red = 0;
	} else {
	    Morvane_MapNode *sibling = parent->left;
	    if (IsRed(sibling)) {
		RotateRight(mapPtr, parent);
		sibling->red = 0;
		parent->red = 1;
		sibling = parent->left;
	    }
	    if (!IsRed(sibling->left) && !IsRed(sibling->right)) {
		sibling->red = 1;
		x = parent;
		parent = x->parent;
		continue;
	    }
	    if (!IsRed(sibling->left)) {
		RotateLeft(mapPtr, sibling);
		sibling->red = 1;
		sibling = parent->left;
		sibling->red = 0;
	    }
	    RotateRight(mapPtr, parent);
	    sibling->red = parent->red;
	    parent->red = 0;
	    sibling->left->red = 0;
	}
	return;
    }
    if (x) {
	x->red = 0;
    }
}

/*
 * Stores the node with the key, or null; TCL_ERROR if the key does not
 * fit the order or a comparison fails.
 */
template <typename Order>
[[gnu::always_inline]] inline int
FindNodeIn(Order &order, Morvane_Map *mapPtr, Morvane_MapNode **nodePtr)
{
    if (order.Ready() != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_MapNode *node = mapPtr->root;
    while (node) {
	int c;
	if (order.Compare(node, &c) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (c == 0) {
	    break;
	}
	node = c < 0 ? node->left : node->right;
    }
    *nodePtr = node;
    return TCL_OK;
}

int
FindNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr)
{
    return WithKeyOrder(mapPtr, [&](auto tag) {
	typename decltype(tag)::Type order(interp, keyPtr);
	return FindNodeIn(order, mapPtr, nodePtr);
    });
}

/*
 * The node with the greatest key <= the order's key (floor) or the least
 * key >= it (ceiling): the last node passed on the side of the bound on
 * the way down, or the node with an equal key.
 */
template <typename Order>
int
BoundNodeIn(Order &order, Morvane_Map *mapPtr, bool floor,
	Morvane_MapNode **nodePtr)
{
    if (order.Ready() != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_MapNode *bound = nullptr;
    Morvane_MapNode *node = mapPtr->root;
    while (node) {
	int c;
	if (order.Compare(node, &c) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (c == 0) {
	    bound = node;
	    break;
	}
	if ((c > 0) == floor) {
	    bound = node;
	}
	node = c < 0 ? node->left : node->right;
    }
    *nodePtr = bound;
    return TCL_OK;
}

int
BoundNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	bool floor, Morvane_MapNode **nodePtr)
{
    return WithKeyOrder(mapPtr, [&](auto tag) {
	typename decltype(tag)::Type order(interp, keyPtr);
	return BoundNodeIn(order, mapPtr, floor, nodePtr);
    });
}

Tcl_Obj *
PairOf(const Morvane_MapNode *node)
{
    Tcl_Obj *pair[2] = {node->key, node->value};
    return Tcl_NewListObj(2, pair);
}

/* The dump of one side of a black node: a red child shows inline. */
void
AppendSide(Tcl_Obj *listPtr, const Morvane_MapNode *child)
{
    if (IsRed(child)) {
	Tcl_ListObjAppendElement(nullptr, listPtr, MapDumpTree(child->left));
	Tcl_ListObjAppendElement(nullptr, listPtr, PairOf(child));
	Tcl_ListObjAppendElement(nullptr, listPtr, MapDumpTree(child->right));
    } else {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		MapDumpTree(const_cast<Morvane_MapNode *>(child)));
    }
}

} // namespace

/*
 * MapFindNode --
 *
 *	The node whose key equals keyPtr, or null (also when a comparison
 *	fails, with its message in interp).
 */
Morvane_MapNode *
MapFindNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr)
{
    Morvane_MapNode *node;
    return FindNode(interp, mapPtr, keyPtr, &node) == TCL_OK ? node : nullptr;
}

/* The same, telling an absent key (TCL_OK, null) from a failure. */
int
MapFindNodeChecked(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr)
{
    return FindNode(interp, mapPtr, keyPtr, nodePtr);
}

int
MapCheckKey(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr)
{
    if (mapPtr->order == MAP_ORDER_STRING) {
	return TCL_OK;
    }
    return WithOtherKeyOrder(mapPtr, [&](auto tag) {
	typename decltype(tag)::Type order(interp, keyPtr);
	return order.Ready();
    });
}

int
MapFloorNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr)
{
    return BoundNode(interp, mapPtr, keyPtr, true, nodePtr);
}

int
MapCeilingNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	Morvane_MapNode **nodePtr)
{
    return BoundNode(interp, mapPtr, keyPtr, false, nodePtr);
}

namespace {

/*
 * The node with the least key strictly greater than the order's key
 * (after) or the greatest strictly less (before): the last node passed on
 * that side on the way down. The key need not be in the map.
 */
template <typename Order>
int
NeighbourNodeIn(Order &order, Morvane_Map *mapPtr, bool after,
	Morvane_MapNode **nodePtr)
{
    if (order.Ready() != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_MapNode *neighbour = nullptr;
    Morvane_MapNode *node = mapPtr->root;
    while (node) {
	int c;
	if (order.Compare(node, &c) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (after ? c < 0 : c > 0) {
	    neighbour = node;
	    node = after ? node->left : node->right;
	} else {
	    node = after ? node->right : node->left;
	}
    }
    *nodePtr = neighbour;
    return TCL_OK;
}

} // namespace

int
MapNeighbourNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	bool after, Morvane_MapNode **nodePtr)
{
    return WithKeyOrder(mapPtr, [&](auto tag) {
	typename decltype(tag)::Type order(interp, keyPtr);
	return NeighbourNodeIn(order, mapPtr, after, nodePtr);
    });
}

/*
 * MapKeyRange --
 *
 *	Visits the nodes of the keys from .. to, the least first (with
 *	decreasing, the greatest first), until visitProc answers false: one
 *	descent to the first (the ceiling of from, or the floor of to), then
 *	a walk along the tree that compares each key with the other bound,
 *	so that a short range costs one descent. Both keys are checked
 *	against the order before anything is visited.
 */
int
MapKeyRange(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *fromPtr,
	Tcl_Obj *toPtr, bool decreasing, MapVisitProc *visitProc,
	void *clientData)
{
    return WithKeyOrder(mapPtr, [&](auto tag) {
	using Order = typename decltype(tag)::Type;
	Order from(interp, fromPtr);
	if (from.Ready() != TCL_OK) {
	    return TCL_ERROR;
	}
	Order to(interp, toPtr);
	if (to.Ready() != TCL_OK) {
	    return TCL_ERROR;
	}
	Order &end = decreasing ? from : to;
	Morvane_MapNode *node;
	if (BoundNodeIn(decreasing ? to : from, mapPtr, decreasing, &node)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	while (node) {
	    int c;
	    if (end.Compare(node, &c) != TCL_OK) {
		return TCL_ERROR;
	    }
	    if ((decreasing ? c > 0 : c < 0) || !visitProc(clientData, node)) {
		break;
	    }
	    node = decreasing ? MapPredecessor(node) : MapSuccessor(node);
	}
	return TCL_OK;
    });
}

/* The node with the greatest key, or null for an empty map. */
Morvane_MapNode *
MapLastNode(Morvane_Map *mapPtr)
{
    Morvane_MapNode *node = mapPtr->root;
    while (node && node->right) {
	node = node->right;
    }
    return node;
}

namespace {

/*
 * Where the splitting descent of an insertion begins: the root, or, when
 * a lookup found that the nodes above have fewer than two red children
 * each, the first node of the path that has two (so that descending to it
 * would split nothing), or the empty position at the end of the path
 * (node null under parent, on the side of c).
 */
struct InsertStart {
    Morvane_MapNode *node;
    Morvane_MapNode *parent;
    int c;
};

/*
 * The lookup of MapFindOrInsertNode: the node with the key, or null with
 * where the insertion may begin. An order that may run code in its
 * comparisons (a compare interface) starts the insertion at the root, as
 * that code may have changed the tree.
 */
template <typename Order>
[[gnu::always_inline]] inline int
FindForInsertIn(Order &order, Morvane_Map *mapPtr, Morvane_MapNode **nodePtr,
	InsertStart *startPtr)
{
    if (order.Ready() != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_MapNode *parent = nullptr;
    int c = 0;
    Morvane_MapNode *node = mapPtr->root;
    while (node) {
	if (order.Compare(node, &c) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (c == 0) {
	    *nodePtr = node;
	    return TCL_OK;
	}
	parent = node;
	node = c < 0 ? node->left : node->right;
    }
    *nodePtr = nullptr;
    if (!order.RunsNoCode()) {
	*startPtr = {mapPtr->root, nullptr, 0};
	return TCL_OK;
    }
    /* The topmost node of the path with two red children, found on the
     * way back up, so that a lookup of a present key pays nothing. */
    Morvane_MapNode *split = nullptr;
    for (Morvane_MapNode *above = parent; above; above = above->parent) {
	if (IsRed(above->left) && IsRed(above->right)) {
	    split = above;
	}
    }
    if (split) {
	*startPtr = {split, split->parent, 0};
    } else {
	*startPtr = {nullptr, parent, c};
    }
    return TCL_OK;
}

/*
 * MapFindOrInsertNode's descent for a key that is not in the tree (or
 * was added meanwhile by the comparisons' own code: then it is found).
 */
template <typename Order>
[[gnu::always_inline]] inline Morvane_MapNode *
InsertNodeIn(Order &order, Morvane_Map *mapPtr, Tcl_Obj *keyPtr, int *newPtr,
	const InsertStart &start)
{
    Morvane_MapNode *parent = start.parent;
    int c = start.c;
    Morvane_MapNode *node = start.node;

    while (node) {
	parent = node;
	if (order.Compare(node, &c) != TCL_OK) {
	    return nullptr;
	}
	if (c == 0) {
	    *newPtr = 0;
	    return node;
	}
	if (IsRed(node->left) && IsRed(node->right)) {
	    node = MapSplit(mapPtr, node, c);
	} else {
	    node = c < 0 ? node->left : node->right;
	}
    }

    *newPtr = 1;
    mapPtr->count++;
    node = MapAllocNode();
    std::memset(node, 0, sizeof(Morvane_MapNode));
    node->key = keyPtr;
    Tcl_IncrRefCount(keyPtr);
    node->keyPrefix = order.Prefix();
    if (parent == nullptr) {
	mapPtr->root = node;
    } else {
	if (c < 0) {
	    parent->left = node;
	} else {
	    parent->right = node;
	}
	node->parent = parent;
	MapSplit(mapPtr, node, c);
    }
    return node;
}

} // namespace

/*
 * MapFindOrInsertNode --
 *
 *	The node for keyPtr, made if there was none (*newPtr 1, value null,
 *	one reference to keyPtr) or found (*newPtr 0, key object unchanged).
 *	A present key is found by a plain lookup first, so that replacing a
 *	value never reshapes the tree. For a new key, every node with two red
 *	children met on the way down is split, so the new node can be placed
 *	with at most one rotation.
 *
 * Results:
 *	The node, or null when a comparison failed. The splits done before a
 *	failure leave a valid tree.
 */
Morvane_MapNode *
MapFindOrInsertNode(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Obj *keyPtr,
	int *newPtr)
{
    return WithKeyOrder(mapPtr, [&](auto tag) -> Morvane_MapNode * {
	typename decltype(tag)::Type order(interp, keyPtr);
	Morvane_MapNode *node;
	InsertStart start;
	if (FindForInsertIn(order, mapPtr, &node, &start) != TCL_OK) {
	    return nullptr;
	}
	if (node) {
	    *newPtr = 0;
	    return node;
	}
	return InsertNodeIn(order, mapPtr, keyPtr, newPtr, start);
    });
}


/*
 * MapSplit --
 *
 *	Splits node (which has two red children, or is a new leaf) as a 4-node
 *	of the 2-3-4 tree: its children turn black and it turns red, with a
 *	single or double rotation at its grandparent when its parent is red.
 *	c is the comparison of the key being placed with node's key.
 *
 * Results:
 *	The node from which the descent continues.
 */
Morvane_MapNode *
MapSplit(Morvane_Map *mapPtr, Morvane_MapNode *node, int c)
{
    if (node->left) {
	node->left->red = 0;
    }
    if (node->right) {
	node->right->red = 0;
    }

    Morvane_MapNode *parent = node->parent;
    if (parent == nullptr) {
	/* The root stays black. */
	return c < 0 ? node->left : node->right;
    }
    if (!parent->red) {
	node->red = 1;
	MAP_ASSERT(!node->left || node->left->red == 0);
	MAP_ASSERT(!node->right || node->right->red == 0);
	return c < 0 ? node->left : node->right;
    }

    /* A red parent is never the root, so the grandparent exists. */
    Morvane_MapNode *grandParent = parent->parent;
    MAP_ASSERT(grandParent != nullptr);
    Morvane_MapNode *greatGrandParent = grandParent->parent;
    Morvane_MapNode **link;
    if (greatGrandParent == nullptr) {
	link = &mapPtr->root;
    } else if (greatGrandParent->left == grandParent) {
	link = &greatGrandParent->left;
    } else if (greatGrandParent->right == grandParent) {
	link = &greatGrandParent->right;
    } else {
	MorvanePanic("grand parent not child of great grand parent");
	return nullptr;
    }

    if (node == parent->left) {
	if (parent == grandParent->left) {
	    /* Left-left: single rotation to the right at the grandparent. */
	    Morvane_MapNode *sibling = parent->right;
	    MAP_ASSERT(grandParent->red == 0);
	    MAP_ASSERT(!grandParent->right || grandParent->right->red == 0);
	    MAP_ASSERT(parent->red == 1);
	    MAP_ASSERT(!sibling || sibling->red == 0);
	    MAP_ASSERT(node->red == 0);
	    grandParent->parent = parent;
	    grandParent->left = sibling;
	    grandParent->red = 1;
	    parent->parent = greatGrandParent;
	    parent->right = grandParent;
	    parent->red = 0;
	    if (sibling) {
		sibling->parent = grandParent;
	    }
	    *link = parent;
	    node->red = 1;
	} else if (parent == grandParent->right) {
	    /* Right-left: node rises above both; it stays black. */
	    Morvane_MapNode *nodeLeft = node->left;
	    Morvane_MapNode *nodeRight = node->right;
	    MAP_ASSERT(grandParent->red == 0);
	    MAP_ASSERT(!grandParent->left || grandParent->left->red == 0);
	    MAP_ASSERT(parent->red == 1);
	    MAP_ASSERT(!parent->right || parent->right->red == 0);
	    MAP_ASSERT(node->red == 0);
	    grandParent->parent = node;
	    grandParent->right = nodeLeft;
	    grandParent->red = 1;
	    parent->parent = node;
	    parent->left = nodeRight;
	    if (nodeLeft) {
		nodeLeft->parent = grandParent;
	    }
	    if (nodeRight) {
		nodeRight->parent = parent;
	    }
	    node->parent = greatGrandParent;
	    node->left = grandParent;
	    node->right = parent;
	    *link = node;
	    return c < 0 ? grandParent->right : parent->left;
	} else {
	    LinkPanic("left parent not child of grand parent");
	}
    } else if (node == parent->right) {
	if (parent == grandParent->right) {
	    /* Right-right: single rotation to the left at the grandparent. */
	    Morvane_MapNode *sibling = parent->left;
	    MAP_ASSERT(grandParent->red == 0);
	    MAP_ASSERT(!grandParent->left || grandParent->left->red == 0);
	    MAP_ASSERT(parent->red == 1);
	    MAP_ASSERT(!sibling || sibling->red == 0);
	    MAP_ASSERT(node->red == 0);
	    grandParent->parent = parent;
	    grandParent->right = sibling;
	    grandParent->red = 1;
	    parent->parent = greatGrandParent;
	    parent->left = grandParent;
	    parent->red = 0;
	    if (sibling) {
		sibling->parent = grandParent;
	    }
	    *link = parent;
	    node->red = 1;
	} else if (parent == grandParent->left) {
	    /* Left-right: node rises above both; it stays black. */
	    Morvane_MapNode *nodeLeft = node->left;
	    Morvane_MapNode *nodeRight = node->right;
	    MAP_ASSERT(grandParent->red == 0);
	    MAP_ASSERT(!grandParent->right || grandParent->right->red == 0);
	    MAP_ASSERT(parent->red == 1);
	    MAP_ASSERT(!parent->left || parent->left->red == 0);
	    MAP_ASSERT(node->red == 0);
	    grandParent->parent = node;
	    grandParent->left = nodeRight;
	    grandParent->red = 1;
	    parent->parent = node;
	    parent->right = nodeLeft;
	    if (nodeLeft) {
		nodeLeft->parent = parent;
	    }
	    if (nodeRight) {
		nodeRight->parent = grandParent;
	    }
	    node->parent = greatGrandParent;
	    node->right = grandParent;
	    node->left = parent;
	    *link = node;
	    return c < 0 ? parent->right : grandParent->left;
	} else {
	    LinkPanic("right parent not child of grand parent");
	}
    } else {
	LinkPanic("node not child of parent");
    }
    return c < 0 ? node->left : node->right;
}

/*
 * MapRemoveNode --
 *
 *	Takes node out of the tree, drops its key and value references, frees
 *	it and lowers the count. A node with two children is replaced by its
 *	successor node (nodes are relinked, never their contents moved), so
 *	every other node keeps its key and its place in the order; an
 *	iterator standing on the node moves on to the next one in its
 *	direction first, and its next step then stays there.
 */
void
MapRemoveNode(Tcl_Interp *, Morvane_Map *mapPtr, Morvane_MapNode *node)
{
    for (MapIterator *it = mapPtr->iterators; it; it = it->nextPtr) {
	if (it->nodePtr == node) {
	    it->nodePtr = it->reverse ? MapPredecessor(node)
		    : MapSuccessor(node);
	    it->advanced = 1;
	}
    }

    Morvane_MapNode *x;			/* Takes the removed black's place. */
    Morvane_MapNode *xParent;
    int removedRed = node->red;
    if (node->left == nullptr) {
	x = node->right;
	xParent = node->parent;
	Transplant(mapPtr, node, x);
    } else if (node->right == nullptr) {
	x = node->left;
	xParent = node->parent;
	Transplant(mapPtr, node, x);
    } else {
	Morvane_MapNode *successor = Leftmost(node->right);
	removedRed = successor->red;
	x = successor->right;
	if (successor->parent == node) {
	    xParent = successor;
	} else {
	    xParent = successor->parent;
	    Transplant(mapPtr, successor, x);
	    successor->right = node->right;
	    successor->right->parent = successor;
	}
	Transplant(mapPtr, node, successor);
	successor->left = node->left;
	successor->left->parent = successor;
	successor->red = node->red;
    }
    if (!removedRed) {
	RemoveFixup(mapPtr, x, xParent);
    }

    Tcl_DecrRefCount(node->key);
    if (node->value) {
	Tcl_DecrRefCount(node->value);
    }
    MapFreeNode(node);
    mapPtr->count--;
}

/*
 * The in-order walk: no allocation, no stack, only the parent links.
 */
Morvane_MapNode *
MapFirstNode(Morvane_Map *mapPtr, MapCursor *cursorPtr)
{
    if (mapPtr->root == nullptr) {
	return nullptr;
    }
    cursorPtr->mapPtr = mapPtr;
    cursorPtr->nodePtr = Leftmost(mapPtr->root);
    return cursorPtr->nodePtr;
}

Morvane_MapNode *
MapNextNode(MapCursor *cursorPtr)
{
    cursorPtr->nodePtr = MapSuccessor(cursorPtr->nodePtr);
    return cursorPtr->nodePtr;
}

/* The node after node in key order, or null past the largest. */
Morvane_MapNode *
MapSuccessor(Morvane_MapNode *node)
{
    if (node->right) {
	return Leftmost(node->right);
    }
    Morvane_MapNode *parent = node->parent;
    while (parent && parent->right == node) {
	node = parent;
	parent = parent->parent;
    }
    return parent;
}

/* The node before node in key order, or null before the smallest. */
Morvane_MapNode *
MapPredecessor(Morvane_MapNode *node)
{
    if (node->left) {
	node = node->left;
	while (node->right) {
	    node = node->right;
	}
	return node;
    }
    Morvane_MapNode *parent = node->parent;
    while (parent && parent->left == node) {
	node = parent;
	parent = parent->parent;
    }
    return parent;
}

/* MapList -- the whole map as a list. */
Tcl_Obj *
MapList(Tcl_Interp *interp, Morvane_Map *mapPtr, MapListForm form)
{
    bool both = form == MapListForm::KeysValues
	    || form == MapListForm::ValuesKeys;
    bool keyFirst = form == MapListForm::Keys
	    || form == MapListForm::KeysValues;
    std::vector<Tcl_Obj *> elements;
    elements.reserve(static_cast<size_t>(mapPtr->count) * (both ? 2 : 1));
    MapCursor cursor;
    for (Morvane_MapNode *node = MapFirstNode(mapPtr, &cursor); node;
	    node = MapNextNode(&cursor)) {
	elements.push_back(keyFirst ? node->key : node->value);
	if (both) {
	    elements.push_back(keyFirst ? node->value : node->key);
	}
    }
    return morvane::AttemptNewList(interp,
	    static_cast<Tcl_Size>(elements.size()), elements.data());
}

/*
 * MapCopyTree --
 *
 *	A pre-order copy of the subtree under the new parent: same shape and
 *	colours, the same key and value objects with one new reference each.
 */
Morvane_MapNode *
MapCopyTree(Morvane_MapNode *node, Morvane_MapNode *parent)
{
    if (node == nullptr) {
	return nullptr;
    }
    Morvane_MapNode *copy = MapAllocNode();
    copy->parent = parent;
    copy->left = MapCopyTree(node->left, copy);
    copy->key = node->key;
    Tcl_IncrRefCount(copy->key);
    copy->value = node->value;
    if (copy->value) {
	Tcl_IncrRefCount(copy->value);
    }
    copy->right = MapCopyTree(node->right, copy);
    copy->red = node->red;
    copy->keyPrefix = node->keyPrefix;
    return copy;
}

namespace {

/*
 * Bulk building. Each pair becomes a provisional node holding one
 * reference to its key and value; the provisional nodes are sorted
 * (stably, so that equal keys keep their list order), runs of equal keys
 * are folded into their first node with the last value, and the nodes
 * are then allocated in key order and linked as a balanced tree.
 */
template <typename Order>
int
SortPairs(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	std::vector<Morvane_MapNode> &store,
	std::vector<Morvane_MapNode *> &sorted)
{
    store.resize(static_cast<size_t>(objc / 2));
    for (size_t i = 0; i < store.size(); i++) {
	Order order(interp, objv[2 * i]);
	if (order.Ready() != TCL_OK) {
	    store.resize(i);
	    return TCL_ERROR;
	}
	Morvane_MapNode &node = store[i];
	std::memset(&node, 0, sizeof node);
	node.key = objv[2 * i];
	node.value = objv[2 * i + 1];
	Tcl_IncrRefCount(node.key);
	Tcl_IncrRefCount(node.value);
	node.keyPrefix = order.Prefix();
    }
    sorted.reserve(store.size());
    for (Morvane_MapNode &node : store) {
	sorted.push_back(&node);
    }
    bool failed = false;
    auto compare = [&](const Morvane_MapNode *a, const Morvane_MapNode *b) {
	int c = 0;
	if constexpr (std::is_base_of_v<morvane::NumberOrder, Order>) {
	    /* A number is its prefix word: nothing else to read. */
	    c = a->keyPrefix == b->keyPrefix ? 0
		    : (a->keyPrefix < b->keyPrefix ? -1 : 1);
	} else if (!failed) {
	    Order order(interp, a->key);
	    failed = order.Compare(b, &c) != TCL_OK;
	}
	return c;
    };
    if constexpr (std::is_base_of_v<morvane::NumberOrder, Order>) {
	/* Numbers sort as their words beside their places, read in one
	 * run of memory: equal keys stay in list order. */
	std::vector<std::pair<uint64_t, size_t>> words(store.size());
	for (size_t i = 0; i < store.size(); i++) {
	    words[i] = {store[i].keyPrefix, i};
	}
	std::sort(words.begin(), words.end());
	for (size_t i = 0; i < words.size(); i++) {
	    sorted[i] = &store[words[i].second];
	}
    } else {
	std::stable_sort(sorted.begin(), sorted.end(),
		[&](const Morvane_MapNode *a, const Morvane_MapNode *b) {
		    return compare(a, b) < 0;
		});
    }
    if (failed) {
	return TCL_ERROR;
    }
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); i++) {
	if (kept > 0 && compare(sorted[kept - 1], sorted[i]) == 0) {
	    /* The first key object stays; the value is the last one. */
	    std::swap(sorted[kept - 1]->value, sorted[i]->value);
	} else {
	    sorted[kept++] = sorted[i];
	}
    }
    if (failed) {
	return TCL_ERROR;
    }
    sorted.resize(kept);
    return TCL_OK;
}

/*
 * Links sorted[lo, hi) as a subtree of the given parent: the middle node
 * at its top, so that every node's two subtrees differ in size by at most
 * one and every level but the deepest is full. The nodes of the deepest
 * level are red when it is not full (redDepth), and black paths are then
 * the same length everywhere.
 */
Morvane_MapNode *
LinkBalanced(Morvane_MapNode *const sorted[], size_t lo, size_t hi,
	Morvane_MapNode *parent, int depth, int redDepth)
{
    if (lo >= hi) {
	return nullptr;
    }
    size_t mid = lo + (hi - lo) / 2;
    Morvane_MapNode *node = sorted[mid];
    node->parent = parent;
    node->red = depth == redDepth;
    node->left = LinkBalanced(sorted, lo, mid, node, depth + 1, redDepth);
    node->right = LinkBalanced(sorted, mid + 1, hi, node, depth + 1,
	    redDepth);
    return node;
}

} // namespace

int
MapBuildFromPairs(Tcl_Interp *interp, Morvane_Map *mapPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    MAP_ASSERT(mapPtr->root == nullptr && (objc & 1) == 0);
    std::vector<Morvane_MapNode> store;
    std::vector<Morvane_MapNode *> sorted;
    int code = WithKeyOrder(mapPtr, [&](auto tag) {
	return SortPairs<typename decltype(tag)::Type>(interp, objc, objv,
		store, sorted);
    });
    if (code != TCL_OK) {
	for (Morvane_MapNode &node : store) {
	    Tcl_DecrRefCount(node.key);
	    Tcl_DecrRefCount(node.value);
	}
	return TCL_ERROR;
    }
    /* The folded nodes give up their references. */
    std::vector<bool> kept(store.size());
    for (Morvane_MapNode *node : sorted) {
	kept[node - store.data()] = true;
    }
    for (size_t i = 0; i < store.size(); i++) {
	if (!kept[i]) {
	    Tcl_DecrRefCount(store[i].key);
	    Tcl_DecrRefCount(store[i].value);
	}
    }
    /* Nodes in key order lie in address order: a walk or a descent then
     * reads memory forwards, whatever the heap held before. */
    std::vector<void *> blocks(sorted.size());
    morvane::AllocPooledRun(sizeof(Morvane_MapNode), blocks.size(),
	    blocks.data());
    for (size_t i = 0; i < sorted.size(); i++) {
	Morvane_MapNode *own = static_cast<Morvane_MapNode *>(blocks[i]);
	*own = *sorted[i];
	sorted[i] = own;
    }
    size_t count = sorted.size();
    int redDepth = -1;
    if ((count & (count + 1)) != 0) {
	redDepth = 0;
	while ((size_t(2) << redDepth) <= count) {
	    redDepth++;
	}
    }
    mapPtr->root = LinkBalanced(sorted.data(), 0, count, nullptr, 0,
	    redDepth);
    mapPtr->count = static_cast<int>(count);
    return TCL_OK;
}

/* Releases a subtree: references first, then the children, then the node. */
void
MapFreeTree(Morvane_MapNode *node)
{
    if (node == nullptr) {
	return;
    }
    Tcl_DecrRefCount(node->key);
    if (node->value) {
	Tcl_DecrRefCount(node->value);
    }
    MapFreeTree(node->left);
    MapFreeTree(node->right);
    MapFreeNode(node);
}

/*
 * MapDumpTree --
 *
 *	The subtree as the 2-3-4 tree it encodes: for a black node, its
 *	subtrees alternating with {key value} pairs in key order, a red child
 *	shown inline with its own subtrees (3, 5 or 7 elements). The empty
 *	list for an empty subtree. The result has reference count 0.
 */
Tcl_Obj *
MapDumpTree(Morvane_MapNode *node)
{
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    if (node == nullptr) {
	return listPtr;
    }
    AppendSide(listPtr, node->left);
    Tcl_ListObjAppendElement(nullptr, listPtr, PairOf(node));
    AppendSide(listPtr, node->right);
    return listPtr;
}
