/*
 * interpData.cc --
 *
 *	Per-interpreter data by slot: one process-wide slot table of data
 *	slots (each with an optional delete procedure), and in each
 *	interpreter that stored something a slot array of values, kept as the
 *	associated data "morvane::interpTable".
 */

#include "coreInt.h"

namespace {

constexpr const char *kAssocKey = "morvane::interpTable";

struct InterpDataSlot {
    Morvane_TableSlotInfo info;
    Tcl_InterpDeleteProc *deleteProc;
};

int initialised = 0;
Morvane_SlotTable dataSlots;

/* The last interpreter asked about, and its array. */
Tcl_Interp *lastInterp = nullptr;
Morvane_SlotArray *lastArray = nullptr;

/*
 * Tcl deletes the interpreter: every data slot's delete procedure is called
 * once, in index order, with this interpreter's value (NULL when it stored
 * none at that index), then the array is freed.
 */
void
InterpDataDeleted(ClientData clientData, Tcl_Interp *interp)
{
    Morvane_SlotArray *arrayPtr = static_cast<Morvane_SlotArray *>(clientData);

    if (arrayPtr == lastArray) {
	lastInterp = nullptr;
	lastArray = nullptr;
    }
    for (int i = 0; i < arrayPtr->count; i++) {
	if (i >= dataSlots.records.count) {
	    break;
	}
	InterpDataSlot *slotPtr =
		static_cast<InterpDataSlot *>(dataSlots.records.entries[i]);
	if (slotPtr && slotPtr->deleteProc) {
	    slotPtr->deleteProc(arrayPtr->entries[i], interp);
	}
    }
    Morvane_FreeSlotArray(arrayPtr);
    Tcl_Free(reinterpret_cast<char *>(arrayPtr));
}

Morvane_SlotArray *
InterpArray(Tcl_Interp *interp, bool make)
{
    if (interp == lastInterp && lastArray) {
	return lastArray;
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
    lastInterp = interp;
    lastArray = arrayPtr;
    return arrayPtr;
}

} // namespace

extern "C" {

int
MorvaneInitInterpDataSlots(Tcl_Interp *)
{
    if (!initialised) {
	initialised = 1;
	Morvane_InitSlotTable(&dataSlots, sizeof(InterpDataSlot),
		MORVANE_GENERATION_LIMIT, MORVANE_STRING_KEYS);
    }
    return TCL_OK;
}

int
Morvane_CreateInterpDataSlot(const char *name,
	Tcl_InterpDeleteProc *deleteProc)
{
    int isNew;
    InterpDataSlot *slotPtr = reinterpret_cast<InterpDataSlot *>(
	    Morvane_CreateSlot(&dataSlots, name, &isNew));
    if (name && !isNew) {
	return 0;
    }
    slotPtr->deleteProc = deleteProc;
    return MorvaneSlotNumber(&slotPtr->info);
}

void
Morvane_DeleteInterpDataSlot(int slot)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    Morvane_DeleteSlot(&dataSlots, &ref);
}

int
Morvane_FindInterpDataSlot(const char *name)
{
    Morvane_TableSlotInfo *infoPtr = Morvane_FindSlot(&dataSlots, name);
    return infoPtr ? MorvaneSlotNumber(infoPtr) : 0;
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
