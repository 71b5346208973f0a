/*
 * loopSource.h --
 *
 *	What morvane::loop walks: the elements of a container as they were
 *	when the walk began, handed out as Tcl lists in chunks. With one loop
 *	variable a chunk holds values; with two it holds value and index (or
 *	key) pairs, in the order the variables are set. A container that is a
 *	list or whose walk begins with a snapshot comes as one chunk; computed
 *	walks (sequences) and indexed walks over positions come in chunks of
 *	a fixed size whose integers are rewritten in place when nothing else
 *	holds them, so that a walk of any length takes constant memory.
 *	Containers that refuse to be set while walked keep their iterator to
 *	the end of the walk: maps, which allow removals, are read once when
 *	the walk begins; hashes, which allow no change at all, a chunk at a
 *	time, each while the body's walk of it is near; other containers
 *	walked through their iterators (structures, generic and foreign
 *	containers) are read live, one element per chunk, so that the body
 *	sees its own changes as the iterator protocol lets it.
 *
 *	Both the byte-compiled loop and the command walk these chunks, so
 *	that they see the same elements.
 */

#ifndef MORVANE_LOOP_SOURCE_H
#define MORVANE_LOOP_SOURCE_H

#include "objRef.h"
#include "morvane.h"

namespace morvane {

class LoopSource {
public:
    /*
     * A new walk over the container, or NULL with a message (the container
     * cannot be walked).
     */
    static LoopSource *Start(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    bool withIndex);
    static void Free(LoopSource *sourcePtr);

    /*
     * The elements of a walk with one variable that comes as one chunk (a
     * list, or a container that gives a snapshot), or NULL: the list
     * itself or a new snapshot (reference count 0). A list is handed over
     * as it is, so the walker must hold its own copy of it (as foreach
     * does) if the body may change the value's type.
     */
    static Tcl_Obj *WholeValues(Tcl_Obj *containerPtr);
    LoopSource(const LoopSource &) = delete;
    LoopSource &operator=(const LoopSource &) = delete;

    /*
     * The next chunk, with a reference for the caller, or NULL once the
     * walk is over. The last chunk of a walk is handed over whole: the
     * source keeps nothing of it.
     */
    Tcl_Obj *Next();

    /* Whether Next has nothing more to give. */
    bool Done() const { return kind_ == Kind::Done; }

    /*
     * Whether the source keeps a chunk it handed out, to be written again
     * or kept by the thread once the walk is over (free the source only
     * after the last chunk is walked, so that it is kept without the
     * script's values).
     */
    bool Holding() const { return chunk_.Get() != nullptr; }

    /*
     * Whether the walk reads a container that the body may change, one
     * element per chunk, through the container's own iterators.
     */
    bool Live() const { return kind_ == Kind::Live; }

private:
    enum class Kind {
	Whole,		/* One chunk, ready. */
	Indexed,	/* Values of a snapshot with their positions. */
	Series,		/* start + increment * i. */
	Repeat,		/* One value, count times. */
	Live,		/* Through the iterators, one element at a time. */
	Guarded,	/* Whole, handed out; the iterator is kept to the end. */
	Streamed,	/* Through the iterator, a chunk at a time. */
	Done,
    };
    LoopSource() = default;
    ~LoopSource() {
	EndIterators();
	KeepChunk();
    }

    bool BeginIterators(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Morvane_ContainerInterface *interfacePtr);
    void EndIterators();
    Tcl_Obj *ReadAll();
    Tcl_Obj *Chunk(Tcl_Size slots);
    void KeepChunk();
    Tcl_Obj *Hand(Tcl_Obj *chunkPtr);
    Tcl_Obj *NextComputed();
    Tcl_Obj *NextLive();
    Tcl_Obj *NextStreamed();

    Kind kind_ = Kind::Done;
    bool withIndex_ = false;
    ObjRef source_;		/* Whole: the chunk; Indexed: the values;
				 * Repeat: the value. */
    ObjRef chunk_;		/* The chunk reused from one call to the
				 * next. */
    Tcl_Size position_ = 0;	/* Elements handed out so far. */
    Tcl_Size count_ = 0;		/* Elements in the walk. */
    Tcl_WideInt start_ = 0;	/* Series: the first element. */
    Tcl_WideInt increment_ = 0;
    Morvane_Iterator *it_ = nullptr;	/* Live, Guarded, Streamed: the
					 * walk. */
    Morvane_Iterator *end_ = nullptr;	/* Its end, if the type has one. */
    bool started_ = false;		/* Live: an element was read. */
};

/* Chunks hold this many elements (pairs with two variables). */
constexpr int kLoopChunk = 1024;

} // namespace morvane

#endif /* MORVANE_LOOP_SOURCE_H */
