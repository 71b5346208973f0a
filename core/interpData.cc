/*
 * interpData.cc --
 *
 *	Per-interpreter data by slot: one process-wide slot table of data
 *	slots (each with an optional delete procedure), and in each
 *	interpreter that stored something a slot array of values, kept as the
 *	associated data "morvane::interpTable".
 */

#include "coreInt.h"
#include "core/once.h"

namespace {

constexpr const char *kAssocKey = "morvane::interpTable";

struct InterpDataSlot {
    Morvane_TableSlotInfo info;
    Tcl_InterpDeleteProc *deleteProc;
};

morvane::Once dataSlotsOnce;
Morvane_SlotTable dataSlots;	/* Shared; changed under morvaneTablesMutex. */

/*
 * The last interpreter asked about and its array, kept per thread: an
 * interpreter belongs to one thread, and one thread's key must never meet
 * another's value.
 */
struct LastArray {
    Tcl_Interp *interp;
    Morvane_SlotArray *arrayPtr;
};
thread_local LastArray lastArray = {nullptr, nullptr};

/*
 * Tcl deletes the interpreter: every data slot's delete procedure is called
 * once, in index order, with this interpreter's value (NULL when it stored
 * none at that index), then the array is freed. Tcl has detached the array
 * by then, so it is reached through the cache meanwhile: what one delete
 * procedure frees may read the slots whose procedures have not run yet (a
 * kept lambda reads its interpreter's list of lambdas); slots already done
 * read as NULL.
 */
void
InterpDataDeleted(ClientData clientData, Tcl_Interp *interp)
{
    Morvane_SlotArray *arrayPtr = static_cast<Morvane_SlotArray *>(clientData);

    lastArray = {interp, arrayPtr};
    for (int i = 0; i < arrayPtr->count; i++) {
	if (i >= morvane::LoadShared(&dataSlots.records.count)) {
	    break;
	}
	ClientData *records = morvane::LoadShared(&dataSlots.records.entries);
	InterpDataSlot *slotPtr =
		static_cast<InterpDataSlot *>(morvane::LoadShared(&records[i]));
	Tcl_InterpDeleteProc *deleteProc =
		slotPtr ? morvane::LoadShared(&slotPtr->deleteProc) : nullptr;
	if (deleteProc) {
	    deleteProc(arrayPtr->entries[i], interp);
	}
	if (i < arrayPtr->count) {
	    arrayPtr->entries[i] = nullptr;
	}
    }
    if (lastArray.arrayPtr == arrayPtr) {
	lastArray = {nullptr, nullptr};
    }
    Morvane_FreeSlotArray(arrayPtr);
    Tcl_Free(reinterpret_cast<char *>(arrayPtr));
}

Morvane_SlotArray *
InterpArray(Tcl_Interp *interp, bool make)
{
    LastArray &last = lastArray;
    if (interp == last.interp && last.arrayPtr) {
	return last.arrayPtr;
    }
    Morvane_SlotArray *arrayPtr = static_cast<Morvane_SlotArray *>(
	    Tcl_GetAssocData(interp, kAssocKey, nullptr));
    if (arrayPtr == nullptr) {
	if (!make) {
	    return nullptr;
	}
	arrayPtr = reinterpret_cast<Morvane_SlotArray *>(
		Tcl_Alloc(sizeof(Morvane_SlotArray)));
	Morvane_InitSlotArray(arrayPtr);
	Tcl_SetAssocData(interp, kAssocKey, InterpDataDeleted, arrayPtr);
    }
    last = {interp, arrayPtr};
    return arrayPtr;
}

} // namespace

extern "C" {

int
MorvaneInitInterpDataSlots(Tcl_Interp *)
{
    dataSlotsOnce.Run([] {
	Morvane_InitSlotTable(&dataSlots, sizeof(InterpDataSlot),
		MORVANE_GENERATION_LIMIT, MORVANE_STRING_KEYS);
    });
    return TCL_OK;
}

int
Morvane_CreateInterpDataSlot(const char *name,
	Tcl_InterpDeleteProc *deleteProc)
{
    int isNew;
    Tcl_MutexLock(&morvaneTablesMutex);
    InterpDataSlot *slotPtr = reinterpret_cast<InterpDataSlot *>(
	    MorvaneCreateSharedSlot(&dataSlots, name, &isNew));
    int slot = 0;
    if (!name || isNew) {
	morvane::StoreShared(&slotPtr->deleteProc, deleteProc);
	slot = MorvaneSlotNumber(&slotPtr->info);
    }
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

void
Morvane_DeleteInterpDataSlot(int slot)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    Tcl_MutexLock(&morvaneTablesMutex);
    MorvaneDeleteSharedSlot(&dataSlots, &ref);
    Tcl_MutexUnlock(&morvaneTablesMutex);
}

int
Morvane_FindInterpDataSlot(const char *name)
{
    Tcl_MutexLock(&morvaneTablesMutex);
    Morvane_TableSlotInfo *infoPtr = Morvane_FindSlot(&dataSlots, name);
    int slot = infoPtr ? MorvaneSlotNumber(infoPtr) : 0;
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

ClientData
Morvane_GetInterpData(Tcl_Interp *interp, int slot)
{
    Morvane_SlotArray *arrayPtr = InterpArray(interp, false);
    if (arrayPtr == nullptr) {
	return nullptr;
    }
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    return Morvane_SlotArrayGet(&dataSlots, arrayPtr, &ref);
}

void
Morvane_SetInterpData(Tcl_Interp *interp, int slot, ClientData value)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    Morvane_SlotArraySet(&dataSlots, InterpArray(interp, true), &ref, value);
}

} // extern "C"
