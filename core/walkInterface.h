/*
 * walkInterface.h --
 *
 *	"morvane::walk": what a container type can tell morvane::loop so that
 *	a walk starts without going through the iterator protocol element by
 *	element. Types without it are walked through their iterators one
 *	element at a time, seeing the changes the body makes. Only
 *	the library's own packages set it; it is no part of the public header.
 */

#ifndef MORVANE_WALK_INTERFACE_H
#define MORVANE_WALK_INTERFACE_H

#include "core/tclCompat.h"

#define MORVANE_WALK_INTERFACE "morvane::walk"

/*
 * A walk over count elements that are computed, not stored: value repeated
 * (value not NULL), or the series start, start + increment, ... of wide
 * integers that all fit 64 bits (value NULL; MorvaneSeriesAt computes
 * them).
 */
typedef struct MorvaneWalkSeries {
    Tcl_Size count;
    Tcl_WideInt start;
    Tcl_WideInt increment;
    Tcl_Obj *value;		/* Borrowed from the container. */
} MorvaneWalkSeries;

/*
 * Element i of a series start, start + increment, ... Computed modulo
 * 2^64, which gives the exact value whenever that value fits, as every
 * element of a series that the sequence command makes does (even where
 * increment * i alone would not).
 */
inline Tcl_WideInt
MorvaneSeriesAt(Tcl_WideInt start, Tcl_WideInt increment, Tcl_Size i)
{
    return static_cast<Tcl_WideInt>(static_cast<Tcl_WideUInt>(start)
	    + static_cast<Tcl_WideUInt>(increment)
		    * static_cast<Tcl_WideUInt>(i));
}

typedef struct MorvaneWalkInterface {
    /*
     * The elements as they are now, as a new list (reference count 0) that
     * later changes of the container never reach; NULL if the container
     * answers through seriesProc instead.
     */
    Tcl_Obj *(*snapshotProc)(Tcl_Obj *containerPtr);
    /* Describes a computed walk; NULL if snapshotProc answers. */
    void (*seriesProc)(Tcl_Obj *containerPtr, MorvaneWalkSeries *seriesPtr);
    /*
     * Non-zero when a walk reads the container once, in order, when it
     * begins, and then keeps its iterator to the end: for containers that
     * refuse to be set while one of their iterators lives (they may allow
     * removals, which the walk then no longer sees).
     */
    int readAtStart;
    /*
     * With readAtStart, if not NULL: the elements as they are now, in walk
     * order, as a new list (reference count 0) of values, or with withKeys
     * of value and key pairs; else the walk reads them through its
     * iterator a chunk at a time as it goes, which is the same only for
     * containers that allow no change at all, removals included, while an
     * iterator lives.
     */
    Tcl_Obj *(*readProc)(Tcl_Obj *containerPtr, int withKeys);
} MorvaneWalkInterface;

#endif /* MORVANE_WALK_INTERFACE_H */
