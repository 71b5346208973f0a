/*
 * collect.cc --
 *
 *	Reclaims records that only other records hold: values that hold each
 *	other in a cycle (a vector that holds itself, graphs with back edges,
 *	trees with parent links) are never freed by reference counts alone.
 *
 *	Each thread keeps the set of its live records whose type carries
 *	"morvane::collect". A collection is a trial deletion over that set:
 *	a record's count minus the holds that come from values which only
 *	records hold is the count of its holders outside; a record with such
 *	holders is reachable, and so is every record it leads to; the others
 *	are garbage. Garbage records are counted once more (so that none is
 *	freed while another is being cleared), lose their names, are cleared
 *	(they let go of the values that lead back to them), and are released:
 *	the cycles fall apart and the counts reach 0.
 *
 *	Tcl lists that records hold are followed too: a list value holds one
 *	count on its element block (tclPrivate.h), which holds its elements,
 *	so a block is walked as a record is, with the list values as its
 *	holders. Blocks are never cleared: clearing the records of a cycle
 *	lets the lists in it go.
 *
 *	Nothing is collected on a guess: a hold the collector cannot account
 *	for (a dict, a call in progress, a record being made, a block that a
 *	vector or a loop shares) counts as a holder outside. Kept objects are
 *	held by their interpreter's own value, so they are roots like any
 *	other.
 *
 *	Collections run when asked (morvane::collect), by themselves once
 *	enough records were made since the last one (at the next point where
 *	Tcl runs asynchronous handlers, never inside a command of the
 *	library), after an interpreter is deleted, and when the thread ends.
 *	At the end of the thread every record still alive is cleared after
 *	the collection, so that cycles through dicts go too.
 */

#include "coreInt.h"
#include "core/once.h"
#include "core/recordPool.h"
#include "core/tclPrivate.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

int collectSlot = 0;		/* "morvane::collect" */
int deletionSlot = 0;		/* Interpreter data: collect after deletion. */

/* The fewest records made between two automatic collections. */
constexpr size_t kMinThreshold = 10000;

inline const Morvane_CollectInterface *
CollectOf(const Tcl_ObjType *typePtr)
{
    return static_cast<const Morvane_CollectInterface *>(
	    Morvane_InterfaceGetFromObjType(nullptr, typePtr, collectSlot));
}

/* The bits of a pointer spread over a word (blocks are aligned, so the
 * lowest bits say nothing); the tables below take their slots from it. */
inline uint64_t
MixPointer(const void *p)
{
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    return (h >> 4) * 0x9E3779B97F4A7C15ull;
}

/*
 * A set of record pointers: open addressing with linear probing, deletion
 * by moving later entries back (no tombstones). Plain data, so that it
 * can live in a thread's storage without a destructor.
 */
struct RecordSet {
    Morvane_OpaqueObject **slots;
    size_t mask;		/* Slots - 1; the slots are a power of 2. */
    size_t count;

    size_t Home(const Morvane_OpaqueObject *p) const
    {
	return static_cast<size_t>(MixPointer(p) >> 32) & mask;
    }

    void Init()
    {
	mask = 63;
	count = 0;
	slots = static_cast<Morvane_OpaqueObject **>(
		std::calloc(mask + 1, sizeof(*slots)));
	if (slots == nullptr) {
	    MorvanePanic("unable to alloc the record set");
	}
    }

    void Free()
    {
	std::free(slots);
	slots = nullptr;
	count = 0;
    }

    void Insert(Morvane_OpaqueObject *p)
    {
	if ((count + 1) * 4 > (mask + 1) * 3) {
	    Grow();
	}
	size_t i = Home(p);
	while (slots[i]) {
	    if (slots[i] == p) {
		return;
	    }
	    i = (i + 1) & mask;
	}
	slots[i] = p;
	count++;
    }

    void Erase(const Morvane_OpaqueObject *p)
    {
	size_t i = Home(p);
	while (slots[i] != p) {
	    if (slots[i] == nullptr) {
		return;
	    }
	    i = (i + 1) & mask;
	}
	/* Moves back every later entry of the run that the hole would hide
	 * from its home. */
	size_t j = i;
	while (true) {
	    j = (j + 1) & mask;
	    if (slots[j] == nullptr) {
		break;
	    }
	    size_t k = Home(slots[j]);
	    bool movable = (i <= j) ? (k <= i || k > j) : (k <= i && k > j);
	    if (movable) {
		slots[i] = slots[j];
		i = j;
	    }
	}
	slots[i] = nullptr;
	count--;
	/* A set that grew for a burst of records shrinks again: a
	 * collection walks every slot. */
	if (mask > 63 && count * 8 < mask + 1) {
	    Resize((mask + 1) / 2);
	}
    }

    /* Every record, in no order. */
    void Snapshot(std::vector<Morvane_OpaqueObject *> *out) const
    {
	out->reserve(count);
	for (size_t i = 0; i <= mask; i++) {
	    if (slots[i]) {
		out->push_back(slots[i]);
	    }
	}
    }

private:
    void Grow() { Resize((mask + 1) * 2); }

    void Resize(size_t size)
    {
	Morvane_OpaqueObject **old = slots;
	size_t oldSize = mask + 1;
	mask = size - 1;
	count = 0;
	slots = static_cast<Morvane_OpaqueObject **>(
		std::calloc(mask + 1, sizeof(*slots)));
	if (slots == nullptr) {
	    MorvanePanic("unable to alloc the record set");
	}
	for (size_t i = 0; i < oldSize; i++) {
	    if (old[i]) {
		Insert(old[i]);
	    }
	}
	std::free(old);
    }
};

/* The collector of one thread; plain data in the thread's storage. */
struct Collector {
    bool ready;			/* The set and the handler are made. */
    bool ended;			/* The thread has ended. */
    bool manualOnly;		/* No collection by count (collect -auto 0). */
    bool collecting;		/* A collection runs: none starts inside. */
    bool afterDeletion;		/* An interpreter was deleted. */
    bool marked;		/* The handler is marked to run. */
    RecordSet live;
    size_t made;		/* Records made since the last collection. */
    size_t threshold;		/* Made records that start one. */
    size_t freed;		/* Records freed while collecting. */
    Tcl_AsyncHandler async;
    const Tcl_ObjType *takesPart[4]; /* Types known to take part: making
				 * a record asks no interface table. */
    unsigned nextType;		/* The entry of takesPart replaced next. */
};
thread_local Collector collector;

void EndCollector(ClientData);
int AsyncCollect(ClientData, Tcl_Interp *interp, int code);

/*
 * Records of the type the record pool tracks are found by walking the
 * pool (core/recordPool.h): they cost the set no slot.
 */
inline bool
IsPoolTracked(const Tcl_ObjType *typePtr)
{
    return typePtr == morvane::PoolTrackedType().load(
	    std::memory_order_relaxed);
}

/* The thread's live records: those of the set and those of the pool. */
size_t
LiveCount(const Collector &c)
{
    return c.live.count + morvane::TrackedRecordCount();
}

void
LiveRecords(const Collector &c, std::vector<Morvane_OpaqueObject *> *out)
{
    out->reserve(LiveCount(c));
    c.live.Snapshot(out);
    morvane::ForEachTrackedRecord([out](Morvane_OpaqueObject *opaque) {
	out->push_back(opaque);
    });
}

Collector *
StartedCollector()
{
    Collector &c = collector;
    if (!c.ready) {
	if (c.ended) {
	    return nullptr;
	}
	c.live.Init();
	c.made = 0;
	c.threshold = kMinThreshold;
	c.async = Tcl_AsyncCreate(AsyncCollect, nullptr);
	c.ready = true;
	Tcl_CreateThreadExitHandler(EndCollector, nullptr);
    }
    return &c;
}

void
MarkHandler(Collector &c)
{
    if (!c.marked) {
	c.marked = true;
	Tcl_AsyncMark(c.async);
    }
}

/* --- Trial deletion ---------------------------------------------------- */

inline size_t
PointerHash(const void *p)
{
    return static_cast<size_t>(MixPointer(p) >> 24);
}

/* A map from pointers to values for the length of one collection: open
 * addressing in one array, at most half full. */
template <typename Value>
class PointerMap {
public:
    explicit PointerMap(size_t expected) { Reset(expected); }

    /* The entry of the key; NULL for none (NULL is never a key). */
    Value *Find(const void *key)
    {
	if (key == nullptr) {
	    return nullptr;
	}
	for (size_t i = PointerHash(key) & mask_;; i = (i + 1) & mask_) {
	    if (slots_[i].key == key) {
		return &slots_[i].value;
	    }
	    if (slots_[i].key == nullptr) {
		return nullptr;
	    }
	}
    }

    /* The entry of the key, made with the value given when missing. */
    Value &Get(const void *key, const Value &initial)
    {
	if ((count_ + 1) * 2 > slots_.size()) {
	    std::vector<Slot> old;
	    old.swap(slots_);
	    Reset(old.size());
	    for (const Slot &slot : old) {
		if (slot.key) {
		    Place(slot.key, slot.value);
		}
	    }
	}
	Value *found = Find(key);
	return found ? *found : Place(key, initial);
    }

    template <typename Visit>
    void ForEach(Visit visit)
    {
	for (Slot &slot : slots_) {
	    if (slot.key) {
		visit(slot.key, slot.value);
	    }
	}
    }

private:
    struct Slot {
	const void *key;
	Value value;
    };

    void Reset(size_t expected)
    {
	size_t size = 16;
	while (size < expected * 2) {
	    size *= 2;
	}
	slots_.assign(size, Slot{nullptr, Value()});
	mask_ = size - 1;
	count_ = 0;
    }

    Value &Place(const void *key, const Value &value)
    {
	size_t i = PointerHash(key) & mask_;
	while (slots_[i].key) {
	    i = (i + 1) & mask_;
	}
	slots_[i] = Slot{key, value};
	count_++;
	return slots_[i].value;
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct Node {
    Morvane_OpaqueObject *opaque;	/* NULL for a list's element block. */
    const Morvane_CollectInterface *ops;
    Tcl_Size outside;		/* Holders not accounted for by records. */
    size_t firstEdge;		/* Its held values in edges. */
    size_t edgeCount;
    bool reached;
};

/* A value that records (or blocks) hold: how many of its references they
 * own, and the record or block it holds (an index in nodes), if any. */
struct Held {
    Tcl_Size inner;
    long target;
};

class TrialDeletion {
public:
    /* Finds the garbage among the live records; false when the counts do
     * not add up (then nothing is garbage). */
    explicit TrialDeletion(size_t records)
	: index_(records), blockIndex_(16), held_(records) {}

    bool Run(const std::vector<Morvane_OpaqueObject *> &records)
    {
	nodes_.reserve(records.size());
	for (Morvane_OpaqueObject *opaque : records) {
	    const Morvane_CollectInterface *ops = CollectOf(opaque->typePtr);
	    if (ops == nullptr) {
		continue;
	    }
	    Tcl_Size holders = ops->holdersProc(opaque);
	    index_.Get(opaque, nodes_.size());
	    /* A record nothing holds is being made or freed: a root. */
	    nodes_.push_back({opaque, ops, holders, 0, 0, holders <= 0});
	}
	/* A record being made or freed is not walked: what it holds may
	 * be half made or gone, and counts as held from outside. */
	for (size_t i = 0; i < nodes_.size(); i++) {
	    Node &node = nodes_[i];
	    node.firstEdge = edges_.size();
	    if (node.outside > 0) {
		node.ops->heldProc(node.opaque, Visit, this);
	    }
	    node.edgeCount = edges_.size() - node.firstEdge;
	}
	/* What each held value holds: a record, or the block of a list,
	 * whose elements are held values in turn. */
	for (size_t i = 0; i < order_.size(); i++) {
	    Tcl_Obj *objPtr = order_[i];
	    long target = TargetOf(objPtr);
	    held_.Find(objPtr)->target = target;
	}
	/* A value whose every reference a record or block owns holds what
	 * it holds from inside. */
	for (Tcl_Obj *objPtr : order_) {
	    const Held &held = *held_.Find(objPtr);
	    if (held.inner > objPtr->refCount) {
		return false;
	    }
	    if (held.target >= 0 && held.inner == objPtr->refCount
		    && --nodes_[held.target].outside < 0) {
		return false;
	    }
	}
	std::vector<size_t> stack;
	for (size_t i = 0; i < nodes_.size(); i++) {
	    if (nodes_[i].outside > 0 || nodes_[i].reached) {
		nodes_[i].reached = true;
		stack.push_back(i);
	    }
	}
	while (!stack.empty()) {
	    Node &node = nodes_[stack.back()];
	    stack.pop_back();
	    for (size_t e = 0; e < node.edgeCount; e++) {
		long target = held_.Find(edges_[node.firstEdge + e])->target;
		if (target >= 0 && !nodes_[target].reached) {
		    nodes_[target].reached = true;
		    stack.push_back(static_cast<size_t>(target));
		}
	    }
	}
	return true;
    }

    /* The garbage records found, with their collect procedures. */
    void Garbage(std::vector<Node> *out) const
    {
	for (const Node &node : nodes_) {
	    if (!node.reached && node.opaque) {
		out->push_back(node);
	    }
	}
    }

    /* The records that stay and the values they hold: what the next
     * collection walks again. */
    size_t SurvivorWork() const
    {
	size_t work = 0;
	for (const Node &node : nodes_) {
	    work += node.reached ? 1 + node.edgeCount : 0;
	}
	return work;
    }

private:
    static void Visit(Tcl_Obj *objPtr, void *clientData)
    {
	TrialDeletion *self = static_cast<TrialDeletion *>(clientData);
	if (objPtr == nullptr) {
	    return;
	}
	self->edges_.push_back(objPtr);
	if (self->held_.Get(objPtr, Held{0, -1}).inner++ == 0) {
	    self->order_.push_back(objPtr);
	}
    }

    /*
     * The node of what a value holds: a live record whose type takes
     * part, or the element block of a list (made and walked the first
     * time it is met); -1 for anything else.
     */
    long TargetOf(const Tcl_Obj *objPtr)
    {
	static const Tcl_ObjType *const listType = Tcl_GetObjType("list");
	const Tcl_ObjType *typePtr = objPtr->typePtr;
	if (typePtr == nullptr) {
	    return -1;
	}
	if (typePtr == listType) {
	    return BlockNode(morvane::ListBlock(const_cast<Tcl_Obj *>(objPtr)));
	}
	/* The word is only compared until it is known to be a live record. */
	Morvane_OpaqueObject *opaque = static_cast<Morvane_OpaqueObject *>(
		objPtr->internalRep.twoPtrValue.ptr1);
	size_t *found = index_.Find(opaque);
	if (found == nullptr || opaque->typePtr != typePtr) {
	    return -1;
	}
	return static_cast<long>(*found);
    }

    /* The node of a list's element block; its elements are its edges. */
    long BlockNode(morvane::ListBlockRec *blockPtr)
    {
	if (blockPtr == nullptr) {
	    return -1;
	}
	if (size_t *found = blockIndex_.Find(blockPtr)) {
	    return static_cast<long>(*found);
	}
	size_t index = nodes_.size();
	blockIndex_.Get(blockPtr, index);
	Tcl_Size holders = static_cast<Tcl_Size>(blockPtr->refCount);
	nodes_.push_back({nullptr, nullptr, holders, edges_.size(), 0,
		holders <= 0});
	if (holders > 0) {
	    Tcl_Obj **elements = morvane::BlockElements(blockPtr);
	    Tcl_Size count = morvane::BlockCount(blockPtr);
	    for (Tcl_Size i = 0; i < count; i++) {
		Visit(elements[i], this);
	    }
	}
	nodes_[index].edgeCount = edges_.size() - nodes_[index].firstEdge;
	return static_cast<long>(index);
    }

    std::vector<Node> nodes_;
    PointerMap<size_t> index_;		/* Records. */
    PointerMap<size_t> blockIndex_;	/* Element blocks of lists. */
    std::vector<Tcl_Obj *> edges_;
    PointerMap<Held> held_;
    std::vector<Tcl_Obj *> order_;	/* The held values, as first met. */
};

/*
 * Frees the records: each is counted once more, loses its name, is
 * cleared, and is released.
 */
void
FreeRecords(const std::vector<Node> &records)
{
    for (const Node &node : records) {
	node.ops->holdProc(node.opaque);
    }
    for (const Node &node : records) {
	Morvane_DeregisterOpaqueObject(node.opaque);
    }
    for (const Node &node : records) {
	if (node.ops->clearProc) {
	    node.ops->clearProc(node.opaque);
	}
    }
    for (const Node &node : records) {
	node.ops->releaseProc(node.opaque);
    }
}

/*
 * One collection in this thread. Returns the records freed: in trusted
 * code every record the collection freed, in a safe interpreter only the
 * garbage of its own domain.
 */
size_t
Collect(Collector &c, int domain)
{
    if (c.collecting) {
	return 0;
    }
    c.collecting = true;
    c.freed = 0;
    c.made = 0;
    c.afterDeletion = false;
    size_t own = 0;
    size_t work;
    {
	std::vector<Node> garbage;
	try {
	    std::vector<Morvane_OpaqueObject *> records;
	    LiveRecords(c, &records);
	    TrialDeletion trial(records.size());
	    if (trial.Run(records)) {
		trial.Garbage(&garbage);
	    }
	    work = trial.SurvivorWork();
	} catch (const std::bad_alloc &) {
	    /* No memory to walk what the records hold (a vector of many
	     * elements, say): the walk changed nothing, nothing is freed. */
	    garbage.clear();
	    work = LiveCount(c);
	}
	for (const Node &node : garbage) {
	    own += domain == 0 || MorvaneRecordDomain(node.opaque) == domain;
	}
	FreeRecords(garbage);
    }
    /* The next automatic collection waits until eight times as many
     * records were made as this one found alive (with what they hold), so
     * that walking the survivors again costs a bounded part of the making
     * (an eighth of a visit per record made). */
    c.threshold = work * 8 > kMinThreshold ? work * 8 : kMinThreshold;
    c.collecting = false;
    return domain == 0 ? c.freed : own;
}

int
AsyncCollect(ClientData, Tcl_Interp *interp, int code)
{
    Collector &c = collector;
    c.marked = false;
    if (!c.ready || c.collecting
	    || !(c.afterDeletion || (!c.manualOnly && c.made >= c.threshold))) {
	return code;
    }
    Tcl_InterpState state = interp ? Tcl_SaveInterpState(interp, code)
	    : nullptr;
    Collect(c, 0);
    return interp ? Tcl_RestoreInterpState(interp, state) : code;
}

/* Clears and releases every live record, as long as that frees some. */
void
ReleaseLiveRecords(Collector &c)
{
    size_t before = LiveCount(c) + 1;
    while (LiveCount(c) > 0 && LiveCount(c) < before) {
	before = LiveCount(c);
	std::vector<Morvane_OpaqueObject *> records;
	LiveRecords(c, &records);
	std::vector<Node> nodes;
	for (Morvane_OpaqueObject *opaque : records) {
	    const Morvane_CollectInterface *ops = CollectOf(opaque->typePtr);
	    if (ops) {
		nodes.push_back({opaque, ops, 0, 0, 0, false});
	    }
	}
	FreeRecords(nodes);
    }
}

/*
 * The thread ends: its interpreters are gone (at the exit of the process,
 * the main thread's run no more). A last collection, then
 * every record still alive is cleared and released, so that what only
 * dicts held in a cycle goes too; a record that a value outside still
 * holds stays, empty, for its holder to free.
 */
void
EndCollector(ClientData)
{
    Collector &c = collector;
    if (!c.ready) {
	return;
    }
    Collect(c, 0);
    c.collecting = true;
    try {
	ReleaseLiveRecords(c);
    } catch (const std::bad_alloc &) {
	/* No memory for the list of records: those left stay. */
    }
    Tcl_AsyncDelete(c.async);
    c.live.Free();
    c.ready = false;
    c.ended = true;
    c.collecting = false;
}

/* An interpreter is deleted: collect once the deletion is done. */
void
InterpDeleted(ClientData, Tcl_Interp *)
{
    Collector *c = StartedCollector();
    if (c) {
	c->afterDeletion = true;
	MarkHandler(*c);
    }
}

morvane::Once collectOnce;

} // namespace

extern "C" {

void
MorvaneInitCollector(Tcl_Interp *interp)
{
    collectOnce.Run([] {
	collectSlot = Morvane_InterfaceGetSlot("morvane::collect");
	deletionSlot = Morvane_CreateInterpDataSlot(nullptr, InterpDeleted);
    });
    /* Any value will do: the slot's procedure runs when the interpreter
     * is deleted. */
    Morvane_SetInterpData(interp, deletionSlot, &collector);
}

/*
 * A new record: tracked when its type takes part in collections. Records
 * are made often: the types that take part are remembered, so that most
 * records cost one look at the thread's collector and one insertion.
 */
void
MorvaneTrackRecord(Morvane_OpaqueObject *opaque)
{
    Collector &c = collector;
    const Tcl_ObjType *typePtr = opaque->typePtr;
    if (!c.ready || (c.takesPart[0] != typePtr && c.takesPart[1] != typePtr
	    && c.takesPart[2] != typePtr && c.takesPart[3] != typePtr)) {
	if (collectSlot == 0 || CollectOf(typePtr) == nullptr
		|| StartedCollector() == nullptr) {
	    return;
	}
	c.takesPart[c.nextType++ & 3] = typePtr;
    }
    if (!IsPoolTracked(typePtr)) {
	c.live.Insert(opaque);
    }
    if (++c.made >= c.threshold && !c.manualOnly && !c.collecting) {
	MarkHandler(c);
    }
}

/* A record is freed. */
void
MorvaneUntrackRecord(Morvane_OpaqueObject *opaque)
{
    Collector &c = collector;
    if (c.ready) {
	if (IsPoolTracked(opaque->typePtr)) {
	    c.freed += c.collecting;
	    return;
	}
	size_t before = c.live.count;
	c.live.Erase(opaque);
	c.freed += c.collecting && c.live.count < before;
    }
}

/*
 * MorvaneCollectObjCmd --
 *
 *	morvane::collect: runs a collection in this thread and returns the
 *	number of records it freed. morvane::collect -auto ?<boolean>?: whether
 *	collections also run by themselves once many records were made (per
 *	thread; a safe interpreter may ask, not change it).
 */
int
MorvaneCollectObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {"-auto", nullptr};
    Collector *c = StartedCollector();
    if (objc == 1) {
	size_t freed = c ? Collect(*c, MorvaneRequesterDomain(interp)) : 0;
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(
		static_cast<Tcl_WideInt>(freed)));
	return TCL_OK;
    }
    int index;
    if (objc > 3 || Tcl_GetIndexFromObj(interp, objv[1], options, "option",
	    0, &index) != TCL_OK) {
	if (objc > 3) {
	    Tcl_WrongNumArgs(interp, 1, objv, "?-auto ?<boolean>??");
	}
	return TCL_ERROR;
    }
    if (objc == 3) {
	int on;
	if (Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (Tcl_IsSafe(interp)) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(
		    "automatic collection cannot be changed in a safe "
		    "interpreter", -1));
	    Tcl_SetErrorCode(interp, "MORVANE", "COLLECT", "SAFE",
		    (char *) nullptr);
	    return TCL_ERROR;
	}
	if (c) {
	    c->manualOnly = !on;
	}
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(c ? !c->manualOnly : 0));
    return TCL_OK;
}

} // extern "C"
