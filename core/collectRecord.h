/*
 * collectRecord.h --
 *
 *	The parts of a "morvane::collect" interface that every counted record
 *	shares: records that begin with the opaque header followed by their
 *	count (an int refCount field), released by the type's own procedure.
 *	A type adds what it holds and how it lets go of it.
 */

#ifndef MORVANE_COLLECT_RECORD_H
#define MORVANE_COLLECT_RECORD_H

#include "morvane.h"

template <typename Record, void (*Release)(Record *)>
struct MorvaneCountedRecord {
    static Record *Of(Morvane_OpaqueObject *opaque)
    {
	return reinterpret_cast<Record *>(opaque);
    }
    static Tcl_Size Holders(Morvane_OpaqueObject *opaque)
    {
	return static_cast<Tcl_Size>(Of(opaque)->refCount);
    }
    static void Hold(Morvane_OpaqueObject *opaque)
    {
	Of(opaque)->refCount++;
    }
    static void Drop(Morvane_OpaqueObject *opaque)
    {
	Release(Of(opaque));
    }

    /* The interface, with the type's own procedures for the rest. */
    static constexpr Morvane_CollectInterface
    Interface(void (*heldProc)(Morvane_OpaqueObject *, Morvane_HeldObjProc *,
	    void *), void (*clearProc)(Morvane_OpaqueObject *))
    {
	return {Holders, heldProc, clearProc, Hold, Drop};
    }
};

#endif /* MORVANE_COLLECT_RECORD_H */
