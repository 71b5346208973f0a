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
#include "core/tclCompat.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The core stub table; slot 26 is replaced by the generic package. */
extern Morvane_CoreStubs morvaneCoreStubs;
extern const Morvane_HashAPIStubs morvaneHashAPIStubs;

/* The static packages of the sub-packages: Tcl's name for load, the
 * package's name, its entry points. Ends with a row of NULLs. */
typedef struct MorvaneStaticPackage {
    const char *name;
    const char *packageName;
    Tcl_PackageInitProc *initProc;
    Tcl_PackageInitProc *safeInitProc;
} MorvaneStaticPackage;
extern const MorvaneStaticPackage morvaneStaticPackages[];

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
    return address >= __atomic_load_n(&morvaneImageLow, __ATOMIC_RELAXED)
	    && address + sizeof(Morvane_ObjType)
		    <= __atomic_load_n(&morvaneImageHigh, __ATOMIC_RELAXED)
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
	Tcl_Obj *genericObjPtr, int slot, Tcl_Size objc, Tcl_Obj *objv[]);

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

/*
 * The record of the slot if it is live, else NULL. The process-wide slot
 * tables grow while other threads read them (MorvanePublishSlotArray):
 * counts and pointers are read with acquire order, so that a reader sees
 * a record only when it is complete.
 */
static inline Morvane_TableSlotInfo *
MorvaneLiveSlot(Morvane_SlotTable *tablePtr, const Morvane_SlotRef *refPtr)
{
    int index = refPtr->index;
    if (index < 0 || index >= __atomic_load_n(&tablePtr->count,
		__ATOMIC_ACQUIRE)
	    || index >= __atomic_load_n(&tablePtr->records.count,
		__ATOMIC_ACQUIRE)) {
	return NULL;
    }
    ClientData *entries = __atomic_load_n(&tablePtr->records.entries,
	    __ATOMIC_ACQUIRE);
    Morvane_TableSlotInfo *infoPtr = (Morvane_TableSlotInfo *)
	    __atomic_load_n(&entries[index], __ATOMIC_ACQUIRE);
    if (infoPtr == NULL
	    || __atomic_load_n(&infoPtr->generation, __ATOMIC_ACQUIRE)
		    != refPtr->generation
	    || __atomic_load_n(&infoPtr->index, __ATOMIC_ACQUIRE) != index) {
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
	    || refPtr->index >= __atomic_load_n(&arrayPtr->count,
		__ATOMIC_ACQUIRE)) {
	return NULL;
    }
    ClientData *entries = __atomic_load_n(&arrayPtr->entries,
	    __ATOMIC_ACQUIRE);
    return __atomic_load_n(&entries[refPtr->index], __ATOMIC_ACQUIRE);
}

/*
 * The process-wide slot tables and interface arrays are written only
 * under morvaneTablesMutex and read without it. These variants of
 * Morvane_CreateSlot and Morvane_SlotArraySet publish what they write for
 * such readers: a grown array is filled before it is published, and the
 * array it replaces is kept (never freed), as a reader may still be in it.
 */
Morvane_TableSlotInfo *MorvaneCreateSharedSlot(Morvane_SlotTable *tablePtr,
	const void *key, int *newPtr);
void MorvaneSharedSlotArraySet(Morvane_SlotTable *tablePtr,
	Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr,
	ClientData value);
void MorvaneDeleteSharedSlot(Morvane_SlotTable *tablePtr,
	Morvane_SlotRef *refPtr);
void MorvaneGrowSharedArray(Morvane_SlotArray *arrayPtr, int count);
extern Tcl_Mutex morvaneTablesMutex;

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

/*
 * Name domains (object.cc, safeInterp.cc). Code runs in domain 0 (trusted)
 * or in the domain of a safe interpreter, whose records only it sees by
 * name; MORVANE_NO_DOMAIN is no interpreter known, which sees no record
 * once the thread has a safe interpreter.
 */
#define MORVANE_NO_DOMAIN (-1)
Morvane_OpaqueObject *MorvaneFindNamedRecord(Tcl_Obj *objPtr, int domain);
int MorvaneRequesterDomain(Tcl_Interp *interp);
int MorvaneRecordDomain(Morvane_OpaqueObject *opaque);
int MorvaneInterpDomain(Tcl_Interp *interp);
int MorvaneInitSafeInterp(Tcl_Interp *interp);

/* Whether the value's string has the exact form of a generated name; after
 * a lookup found nothing, 1 with the error for such a string (object.cc). */
int MorvaneHasNameForm(Tcl_Obj *objPtr);
int MorvaneReportDeadName(Tcl_Interp *interp, Tcl_Obj *objPtr);

/*
 * The cycle collector (collect.cc): the live records of each thread whose
 * type carries "morvane::collect", and the command morvane::collect.
 */
void MorvaneInitCollector(Tcl_Interp *interp);
void MorvaneTrackRecord(Morvane_OpaqueObject *opaque);
void MorvaneUntrackRecord(Morvane_OpaqueObject *opaque);
int MorvaneCollectObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* The command morvane::name (nameCommand.cc). */
int MorvaneNameObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* The loader of the sub-packages as a hidden command (safeInterp.cc). */
void MorvaneCreateHiddenLoader(Tcl_Interp *interp);

#ifdef __cplusplus
}

#include "core/domainState.h"
#endif

#endif /* MORVANE_CORE_INT_H */
