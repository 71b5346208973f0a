/*
 * coreInt.h --
 *
 *	Declarations shared by the source files of the core package. The core
 *	calls its own functions directly; everything else reaches them through
 *	the core stub table.
 */

#ifndef MORVANE_CORE_INT_H
#define MORVANE_CORE_INT_H

#define MORVANE_BUILD_CORE
#include "morvane.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The core stub table; slot 26 is replaced by the generic package. */
extern Morvane_CoreStubs morvaneCoreStubs;
extern const Morvane_HashAPIStubs morvaneHashAPIStubs;

/* Tcl's "index" type, captured by Morvane_Init. */
extern const Tcl_ObjType *morvaneIndexObjType;

/* The address range of the library's own loaded image. */
extern uintptr_t morvaneImageLow;
extern uintptr_t morvaneImageHigh;

/*
 * True for the library's own extended type records: they lie inside the
 * library's image and carry the magic word. A foreign type is never read
 * beyond its five fields. Inline: every interface lookup asks.
 */
static inline int
MorvaneIsExtendedRecord(const Tcl_ObjType *typePtr)
{
    uintptr_t address = (uintptr_t) typePtr;
    return address >= morvaneImageLow
	    && address + sizeof(Morvane_ObjType) <= morvaneImageHigh
	    && ((const Morvane_ObjType *) typePtr)->magic
		    == MORVANE_OBJTYPE_MAGIC;
}

/* The Tcl type an extended or side record stands for. */
const Tcl_ObjType *MorvaneOriginalObjType(Morvane_ObjType *extendedPtr);

/* Once-per-process set-up of the core's tables, called by Morvane_Init. */
void MorvaneInitTypeExtensions(void);
int MorvaneInitInterpDataSlots(Tcl_Interp *interp);
int MorvaneInitInterfaceSlots(Tcl_Interp *interp);

/*
 * Whether the value's string begins with c (not "{" nor "\\"); the string
 * of a pure integer or list is made only when its type cannot tell.
 */
int MorvaneStringBeginsWith(Tcl_Obj *objPtr, char c);

/* The slot numbers of the two interfaces the core itself knows. */
extern int morvaneOpaqueInterfaceSlot;
extern int morvaneGenericInterfaceSlot;

/* The command morvane::typeof. */
int Morvane_TypeofObjCmd(ClientData clientData, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[]);

/* The placeholder of core slot 26. */
int MorvaneGenericObjectsNotSupported(Tcl_Interp *interp,
	Tcl_Obj *genericObjPtr, int slot, int objc, Tcl_Obj *objv[]);

/* Slot numbers and references. */
static inline Morvane_SlotRef
MorvaneSlotRef(int slot)
{
    Morvane_SlotRef ref;
    ref.generation = MORVANE_SLOT_GENERATION(slot);
    ref.index = MORVANE_SLOT_INDEX(slot);
    return ref;
}

static inline int
MorvaneSlotNumber(const Morvane_TableSlotInfo *infoPtr)
{
    return MORVANE_SLOT_NUMBER(infoPtr->generation, infoPtr->index);
}

/* The record of the slot if it is live, else NULL. */
static inline Morvane_TableSlotInfo *
MorvaneLiveSlot(Morvane_SlotTable *tablePtr, const Morvane_SlotRef *refPtr)
{
    int index = refPtr->index;
    if (index < 0 || index >= tablePtr->count
	    || index >= tablePtr->records.count) {
	return NULL;
    }
    Morvane_TableSlotInfo *infoPtr =
	    (Morvane_TableSlotInfo *) tablePtr->records.entries[index];
    if (infoPtr == NULL || infoPtr->generation != refPtr->generation
	    || infoPtr->index != index) {
	return NULL;
    }
    return infoPtr;
}

/* The array's entry for the slot; NULL when the slot is not live. */
static inline ClientData
MorvaneSlotArrayEntry(Morvane_SlotTable *tablePtr,
	Morvane_SlotArray *arrayPtr, const Morvane_SlotRef *refPtr)
{
    if (MorvaneLiveSlot(tablePtr, refPtr) == NULL
	    || refPtr->index >= arrayPtr->count) {
	return NULL;
    }
    return arrayPtr->entries[refPtr->index];
}

/* Both core slot tables use this generation limit. */
#define MORVANE_GENERATION_LIMIT 0x10000

/* morvane::keep and morvane::release, and their per-interpreter table. */
void MorvaneInitKeptObjects(void);
int MorvaneKeepObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int MorvaneReleaseObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* Diagnostic text on a hash table's chains; the caller frees it. */
MORVANE_EXTERN char *Morvane_HashStats(Morvane_HashTable *tablePtr);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_CORE_INT_H */
