/*
 * opaqueRecord.h --
 *
 *	Type procedures shared by opaque types whose values keep a counted
 *	record in internalRep.twoPtrValue.ptr1 (the record has an int
 *	refCount field).
 */

#ifndef MORVANE_OPAQUE_RECORD_H
#define MORVANE_OPAQUE_RECORD_H

#include <tcl.h>

/* Makes objPtr a value of the type, holding one more count on the record. */
template <typename Record>
inline void
MorvaneSetRecordRep(Tcl_Obj *objPtr, Record *recordPtr,
	const Tcl_ObjType *typePtr)
{
    recordPtr->refCount++;
    objPtr->internalRep.twoPtrValue.ptr1 = recordPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = typePtr;
}

/*
 * The "morvane::opaque" procedure: replaces the value's representation by
 * the record. The record is counted meanwhile, as the old representation
 * may be what holds it.
 */
template <typename Record>
inline int
MorvaneSetRecordFromOpaque(Tcl_Obj *objPtr, Record *recordPtr,
	const Tcl_ObjType *typePtr)
{
    recordPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    MorvaneSetRecordRep(objPtr, recordPtr, typePtr);
    recordPtr->refCount--;
    return TCL_OK;
}

/* The set-from-any procedure: such values are never made from text. */
inline int
MorvaneRefuseConversion(Tcl_Interp *interp, const Tcl_ObjType *typePtr)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", typePtr->name,
		"\" objects cannot be created from other types", nullptr);
    }
    return TCL_ERROR;
}

/*
 * A count on a record for the length of a call, which may release every
 * other hold on it; Release drops a count and frees the record at 0.
 */
template <typename Record, void (*Release)(Record *)>
class MorvaneRecordHold {
public:
    explicit MorvaneRecordHold(Record *recordPtr) : ptr(recordPtr)
    {
	ptr->refCount++;
    }
    ~MorvaneRecordHold() { Release(ptr); }
    MorvaneRecordHold(const MorvaneRecordHold &) = delete;
    MorvaneRecordHold &operator=(const MorvaneRecordHold &) = delete;

private:
    Record *ptr;
};

#endif /* MORVANE_OPAQUE_RECORD_H */
