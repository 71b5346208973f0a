/*
 * loopSource.cc --
 *
 *	The chunks a walk of morvane::loop hands out (see loopSource.h).
 */

#include "loopSource.h"
#include "containerInt.h"
#include "core/recordAlloc.h"
#include "core/sharedList.h"
#include "core/opaqueName.h"
#include "core/walkInterface.h"

#include <algorithm>
#include <new>
#include <vector>

namespace morvane {

namespace {

/* The element array of a list value. */
inline Tcl_Obj **
ListElements(Tcl_Obj *listPtr)
{
    return BlockElements(ListBlock(listPtr));
}

/*
 * A new list value (reference count 0) with the elements of a list value:
 * it stays the same list whatever becomes of the first one, whose type a
 * loop body may change.
 */
inline Tcl_Obj *
PrivateList(Tcl_Obj *listPtr)
{
    if (!WholeBlock(listPtr)) {
	return Tcl_DuplicateObj(listPtr);	/* A range of its block. */
    }
    return NewListOnBlock(ListBlock(listPtr), morvaneListObjType);
}

/* Stores a value in a slot of a chunk that only the source holds. */
inline void
StoreObj(Tcl_Obj **slotPtr, Tcl_Obj *valuePtr)
{
    Tcl_IncrRefCount(valuePtr);
    Tcl_DecrRefCount(*slotPtr);
    *slotPtr = valuePtr;
}

/*
 * Stores an integer in a slot: in the integer already there when nothing
 * but the chunk holds it, else in a new one. An integer's representation
 * frees nothing and is read as indexForm.h reads it, so it is written in
 * place (9.x's Tcl_SetWideIntObj goes through the generic store, a third
 * of a walk with positions).
 */
inline void
StoreInt(Tcl_Obj **slotPtr, Tcl_WideInt value)
{
    Tcl_Obj *objPtr = *slotPtr;
    if (objPtr->refCount == 1) {
	if (objPtr->typePtr == morvaneIntObjType) {
	    Tcl_InvalidateStringRep(objPtr);
	    objPtr->internalRep.wideValue = value;
	    return;
	}
	Tcl_SetWideIntObj(objPtr, value);
	return;
    }
    *slotPtr = Tcl_NewWideIntObj(value);
    Tcl_IncrRefCount(*slotPtr);
    Tcl_DecrRefCount(objPtr);
}

/*
 * Whether the value is a list that names no object: it is walked as the
 * list it is, without asking for its interface.
 */
inline bool
PlainList(Tcl_Obj *objPtr)
{
    return objPtr->typePtr == morvaneListObjType
	    && !MayNameOpaque(objPtr, morvaneListObjType);
}

} // namespace

Tcl_Obj *
LoopSource::WholeValues(Tcl_Obj *containerPtr)
{
    if (PlainList(containerPtr)) {
	return containerPtr;
    }
    if (containerPtr->typePtr == nullptr) {
	return nullptr;
    }
    MorvaneWalkInterface *walkPtr = static_cast<MorvaneWalkInterface *>(
	    Morvane_InterfaceGetFromObjType(nullptr, containerPtr->typePtr,
		    morvaneWalkSlot));
    return walkPtr && walkPtr->snapshotProc
	    ? walkPtr->snapshotProc(containerPtr) : nullptr;
}

LoopSource *
LoopSource::Start(Tcl_Interp *interp, Tcl_Obj *containerPtr, bool withIndex)
{
    Morvane_ContainerInterface *interfacePtr = nullptr;
    if (!PlainList(containerPtr)) {
	interfacePtr = MorvaneContainerOf(interp, containerPtr);
	if (interfacePtr == nullptr) {
	    return nullptr;
	}
    }
    ObjRef hold(containerPtr);
    ObjRef valuesPtr;
    MorvaneWalkInterface *walkPtr = nullptr;
    if (containerPtr->typePtr == morvaneListObjType) {
	valuesPtr.Reset(PrivateList(containerPtr));
    } else {
	walkPtr = static_cast<MorvaneWalkInterface *>(
		Morvane_InterfaceGetFromObjType(nullptr,
			containerPtr->typePtr, morvaneWalkSlot));
	if (walkPtr && walkPtr->snapshotProc) {
	    valuesPtr.Reset(walkPtr->snapshotProc(containerPtr));
	}
    }

    LoopSource *sourcePtr = new (AllocRecord(sizeof(LoopSource))) LoopSource;
    sourcePtr->withIndex_ = withIndex;
    if (valuesPtr.Get()) {
	/* A list: walked as it is, or in chunks with its positions. */
	sourcePtr->source_.Reset(valuesPtr.Get());
	if (withIndex) {
	    Tcl_ListObjLength(nullptr, valuesPtr.Get(), &sourcePtr->count_);
	    sourcePtr->kind_ = Kind::Indexed;
	} else {
	    sourcePtr->kind_ = Kind::Whole;
	}
    } else if (walkPtr && walkPtr->seriesProc) {
	MorvaneWalkSeries series;
	walkPtr->seriesProc(containerPtr, &series);
	sourcePtr->count_ = std::max<Tcl_Size>(series.count, 0);
	sourcePtr->start_ = series.start;
	sourcePtr->increment_ = series.increment;
	if (series.value) {
	    sourcePtr->source_.Reset(series.value);
	    sourcePtr->kind_ = Kind::Repeat;
	} else {
	    sourcePtr->kind_ = Kind::Series;
	}
    } else if (!sourcePtr->BeginIterators(interp, containerPtr,
	    interfacePtr)) {
	Free(sourcePtr);
	return nullptr;
    } else if (walkPtr && walkPtr->readAtStart && walkPtr->readProc) {
	/*
	 * Read once; the iterator, at its end, keeps the container from being
	 * set until the walk is over.
	 */
	sourcePtr->source_.Reset(walkPtr->readProc(containerPtr, withIndex));
	sourcePtr->kind_ = Kind::Whole;
    } else if (walkPtr && walkPtr->readAtStart) {
	/*
	 * Nothing changes the container while the iterator lives: read it a
	 * chunk at a time, each while the body's walk of it is near.
	 */
	if (interfacePtr->lengthProc == nullptr
		|| interfacePtr->lengthProc(nullptr, containerPtr,
			&sourcePtr->count_) != TCL_OK) {
	    sourcePtr->source_.Reset(sourcePtr->ReadAll());
	    sourcePtr->kind_ = Kind::Whole;
	} else {
	    sourcePtr->kind_ = Kind::Streamed;
	}
    } else {
	sourcePtr->kind_ = Kind::Live;
    }
    return sourcePtr;
}

/*
 * The elements read through the walk's iterator to its end, as a new list
 * (reference count 0): values, or value and index pairs.
 */
Tcl_Obj *
LoopSource::ReadAll()
{
    std::vector<Tcl_Obj *> read;
    const Morvane_IteratorInterface *opsPtr = it_->interfacePtr;
    while (!opsPtr->equalProc(it_, end_)) {
	read.push_back(opsPtr->readProc(it_));
	if (withIndex_) {
	    read.push_back(opsPtr->indexProc(it_));
	}
	opsPtr->nextProc(it_);
    }
    return Tcl_NewListObj(static_cast<Tcl_Size>(read.size()), read.data());
}

void
LoopSource::Free(LoopSource *sourcePtr)
{
    sourcePtr->~LoopSource();
    FreeRecord(sourcePtr);
}

/*
 * Makes the iterators of a walk through the iterator protocol; false with
 * a message (or with the container's own) when there is none.
 */
bool
LoopSource::BeginIterators(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Morvane_ContainerInterface *interfacePtr)
{
    if (interfacePtr->endProc) {
	end_ = interfacePtr->endProc(interp, containerPtr);
    }
    if (interfacePtr->beginProc == nullptr) {
	MorvaneMissingMethod(interp, containerPtr, "begin");
	return false;
    }
    it_ = interfacePtr->beginProc(interp, containerPtr);
    return it_ != nullptr;
}

void
LoopSource::EndIterators()
{
    if (it_) {
	it_->interfacePtr->freeProc(it_);
	it_ = nullptr;
    }
    if (end_) {
	end_->interfacePtr->freeProc(end_);
	end_ = nullptr;
    }
}

Tcl_Obj *
LoopSource::Next()
{
    switch (kind_) {
    case Kind::Done:
	return nullptr;
    case Kind::Guarded:
	EndIterators();
	kind_ = Kind::Done;
	return nullptr;
    case Kind::Whole: {
	Tcl_Obj *chunkPtr = source_.Get();
	Tcl_IncrRefCount(chunkPtr);
	source_.Reset(nullptr);
	kind_ = it_ ? Kind::Guarded : Kind::Done;
	return chunkPtr;
    }
    case Kind::Live:
	return NextLive();
    case Kind::Streamed:
	return NextStreamed();
    default:
	return NextComputed();
    }
}

namespace {

/*
 * Each thread keeps the chunk of its last walk, so that the next walk
 * writes its integers into the same values instead of making new ones.
 */
struct ThreadChunk {
    Tcl_Obj *chunkPtr;
    int exitHandler;
};
Tcl_ThreadDataKey chunkKey;

void
FreeThreadChunk(ClientData data)
{
    ThreadChunk *tsdPtr = static_cast<ThreadChunk *>(data);
    if (tsdPtr->chunkPtr) {
	Tcl_DecrRefCount(tsdPtr->chunkPtr);
	tsdPtr->chunkPtr = nullptr;
    }
    tsdPtr->exitHandler = 0;	/* A walk that ends later registers anew. */
}

ThreadChunk *
GetThreadChunk()
{
    ThreadChunk *tsdPtr = static_cast<ThreadChunk *>(
	    Tcl_GetThreadData(&chunkKey, sizeof(ThreadChunk)));
    if (!tsdPtr->exitHandler) {
	tsdPtr->exitHandler = 1;
	Tcl_CreateThreadExitHandler(FreeThreadChunk, tsdPtr);
    }
    return tsdPtr;
}

/* Whether nothing but its holder reaches the chunk, elements included. */
bool
Reusable(Tcl_Obj *chunkPtr)
{
    return chunkPtr && chunkPtr->refCount == 1
	    && chunkPtr->typePtr == morvaneListObjType
	    && ListBlock(chunkPtr)->refCount == 1 && WholeBlock(chunkPtr);
}

} // namespace

/*
 * Puts the chunk of a walk that ends in the thread's keeping, without the
 * script's values (which must not live on in it): only its integers stay.
 * A chunk whose elements are still walked is let go of instead.
 */
void
LoopSource::KeepChunk()
{
    Tcl_Obj *chunkPtr = chunk_.Get();
    if (chunkPtr == nullptr) {
	return;
    }
    if (!Reusable(chunkPtr)) {
	chunk_.Reset(nullptr);	/* Still walked: it goes with its walker. */
	return;
    }
    ThreadChunk *tsdPtr = GetThreadChunk();
    Tcl_IncrRefCount(chunkPtr);
    chunk_.Reset(nullptr);
    if (tsdPtr->chunkPtr) {
	Tcl_DecrRefCount(tsdPtr->chunkPtr);
    }
    tsdPtr->chunkPtr = chunkPtr;
    Tcl_Obj *emptyPtr = nullptr;
    ListBlockRec *listRepPtr = ListBlock(chunkPtr);
    Tcl_Obj **elements = BlockElements(listRepPtr);
    for (Tcl_Size i = 0; i < BlockCount(listRepPtr); i++) {
	if (elements[i]->typePtr != morvaneIntObjType) {
	    if (emptyPtr == nullptr) {
		emptyPtr = Tcl_NewObj();
		Tcl_IncrRefCount(emptyPtr);
	    }
	    StoreObj(elements + i, emptyPtr);
	}
    }
    if (emptyPtr) {
	Tcl_DecrRefCount(emptyPtr);
    }
}

/*
 * The chunk of the previous call, or of the thread's last walk, when
 * nothing else holds it (a value handed out on its elements is gone by
 * then), fitted to slots slots; else a new one. New slots share one empty
 * value until they are written.
 */
Tcl_Obj *
LoopSource::Chunk(Tcl_Size slots)
{
    Tcl_Obj *chunkPtr = chunk_.Get();
    if (!Reusable(chunkPtr)) {
	ThreadChunk *tsdPtr = GetThreadChunk();
	if (Reusable(tsdPtr->chunkPtr)) {
	    chunkPtr = tsdPtr->chunkPtr;
	    tsdPtr->chunkPtr = nullptr;
	    chunk_.Reset(chunkPtr);
	    Tcl_DecrRefCount(chunkPtr);
	} else {
	    /* One empty slot to begin with, so that it is a list. */
	    Tcl_Obj *emptyPtr = Tcl_NewObj();
	    chunkPtr = Tcl_NewListObj(1, &emptyPtr);
	    chunk_.Reset(chunkPtr);
	}
    }
    ListBlockRec *listRepPtr = ListBlock(chunkPtr);
    if (BlockCount(listRepPtr) < slots) {
	Tcl_Obj *emptyPtr = Tcl_NewObj();
	Tcl_IncrRefCount(emptyPtr);
	for (Tcl_Size i = BlockCount(listRepPtr); i < slots; i++) {
	    Tcl_ListObjAppendElement(nullptr, chunkPtr, emptyPtr);
	}
	Tcl_DecrRefCount(emptyPtr);
	listRepPtr = ListBlock(chunkPtr);
    }
    Tcl_Obj **elements = BlockElements(listRepPtr);
    while (BlockCount(listRepPtr) > slots) {
	Tcl_Size last = BlockCount(listRepPtr) - 1;
	SetBlockCount(listRepPtr, last);
	Tcl_DecrRefCount(elements[last]);
    }
    Tcl_InvalidateStringRep(chunkPtr);
    return chunkPtr;
}

/*
 * The chunk with a reference for the caller, as a second value on the
 * same elements, which the caller holds alone (so that foreach's code
 * walks it without a copy) and lets go of before it asks for the next
 * chunk, which may then be written in the same elements.
 */
Tcl_Obj *
LoopSource::Hand(Tcl_Obj *chunkPtr)
{
    if (kind_ == Kind::Done) {
	source_.Reset(nullptr);
    }
    Tcl_Obj *handedPtr = PrivateList(chunkPtr);
    Tcl_IncrRefCount(handedPtr);
    return handedPtr;
}

/* The next element of a live walk, after the body has run on the last. */
Tcl_Obj *
LoopSource::NextLive()
{
    const Morvane_IteratorInterface *opsPtr = it_->interfacePtr;
    if (started_) {
	opsPtr->nextProc(it_);
    }
    started_ = true;
    if (opsPtr->equalProc(it_, end_)) {
	EndIterators();
	kind_ = Kind::Done;
	return nullptr;
    }
    Tcl_Obj *chunkPtr = Chunk(withIndex_ ? 2 : 1);
    Tcl_Obj **slotPtr = ListElements(chunkPtr);
    StoreObj(slotPtr, opsPtr->readProc(it_));
    if (withIndex_) {
	StoreObj(slotPtr + 1, opsPtr->indexProc(it_));
    }
    return Hand(chunkPtr);
}

/*
 * The next chunk of a walk read through its iterator, from a container that
 * nothing changes while the iterator lives; the iterator is let go of once
 * the body has walked the last chunk.
 */
Tcl_Obj *
LoopSource::NextStreamed()
{
    Tcl_Size count = std::min<Tcl_Size>(kLoopChunk, count_ - position_);
    const Morvane_IteratorInterface *opsPtr = it_->interfacePtr;
    if (count <= 0 || opsPtr->equalProc(it_, end_)) {
	EndIterators();
	kind_ = Kind::Done;
	return nullptr;
    }
    Tcl_Size width = withIndex_ ? 2 : 1;
    Tcl_Obj *chunkPtr = Chunk(count * width);
    Tcl_Obj **slotPtr = ListElements(chunkPtr);
    Tcl_Size read = 0;
    while (read < count && !opsPtr->equalProc(it_, end_)) {
	StoreObj(slotPtr++, opsPtr->readProc(it_));
	if (withIndex_) {
	    StoreObj(slotPtr++, opsPtr->indexProc(it_));
	}
	opsPtr->nextProc(it_);
	read++;
    }
    if (read < count) {
	Chunk(read * width);	/* Shorter than its length said. */
	count_ = position_ + read;
    }
    position_ += read;
    return Hand(chunkPtr);
}

/* The next chunk of an indexed, series or repeat walk. */
Tcl_Obj *
LoopSource::NextComputed()
{
    Tcl_Size count = std::min<Tcl_Size>(kLoopChunk, count_ - position_);
    if (count <= 0) {
	kind_ = Kind::Done;
	source_.Reset(nullptr);
	return nullptr;
    }
    Tcl_Size width = withIndex_ ? 2 : 1;
    Tcl_Size slots = count * width;

    Tcl_Obj *chunkPtr = Chunk(slots);
    Tcl_Obj **slotPtr = ListElements(chunkPtr);
    Tcl_Obj **values = nullptr;
    if (kind_ == Kind::Indexed) {
	Tcl_Size length;
	Tcl_ListObjGetElements(nullptr, source_.Get(), &length, &values);
    }
    for (Tcl_Size i = position_; i < position_ + count; i++) {
	switch (kind_) {
	case Kind::Indexed:
	    StoreObj(slotPtr, values[i]);
	    break;
	case Kind::Repeat:
	    StoreObj(slotPtr, source_.Get());
	    break;
	default:
	    StoreInt(slotPtr, MorvaneSeriesAt(start_, increment_, i));
	    break;
	}
	slotPtr++;
	if (withIndex_) {
	    StoreInt(slotPtr++, i);
	}
    }
    position_ += count;
    if (position_ >= count_) {
	kind_ = Kind::Done;
    }
    return Hand(chunkPtr);
}

} // namespace morvane
