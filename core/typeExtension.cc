/*
 * typeExtension.cc --
 *
 *	Extended object type records. The library's own types are declared as
 *	Morvane_ObjType records (Tcl's five fields, then a magic word, the
 *	opaque flag and the interface array); every other type, Tcl's own
 *	included, gets a side record of the same layout, made on first request
 *	and found by the type's address.
 *
 *	A foreign Tcl_ObjType has nothing after its five fields, so its memory
 *	must not be read beyond them. A record is taken as one of the library's
 *	own only when it lies inside the library's own loaded image and carries
 *	the magic word; every type outside the image gets a side record.
 */

#include "coreInt.h"
#include "core/once.h"

#include <cstdint>
#include <cstring>
#include <link.h>

namespace {

/* A side record remembers the type it stands for. */
struct SideRecord {
    Morvane_ObjType extended;
    const Tcl_ObjType *originalPtr;
};

/*
 * The side records of the process, in the order they were made. Every
 * thread reads the list without a lock on each interface lookup of a
 * foreign value; records are added under morvaneTablesMutex and never
 * removed, and the array grows by the slot tables' published growth.
 * There are few: one per foreign type that got an interface.
 */
Morvane_SlotArray sideRecords;
int sideRecordCount = 0;

/*
 * The last side record found, kept per thread: lookups repeat the same
 * few types, and one thread's key must never meet another's value.
 */
struct LastSide {
    const Tcl_ObjType *typePtr;
    Morvane_ObjType *sidePtr;
};
thread_local LastSide lastSide = {nullptr, nullptr};

/* The side record of the type, or NULL; read without a lock. */
SideRecord *
FindSide(const Tcl_ObjType *typePtr)
{
    int count = morvane::LoadShared(&sideRecordCount);
    ClientData *entries = morvane::LoadShared(&sideRecords.entries);
    for (int i = 0; i < count; i++) {
	SideRecord *recordPtr = static_cast<SideRecord *>(
		morvane::LoadShared(&entries[i]));
	if (recordPtr->originalPtr == typePtr) {
	    return recordPtr;
	}
    }
    return nullptr;
}

/* Keeps the load segments' range of the object that holds `data`. */
int
FindImage(struct dl_phdr_info *info, size_t, void *data)
{
    uintptr_t probe = reinterpret_cast<uintptr_t>(data);
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
	const ElfW(Phdr) &ph = info->dlpi_phdr[i];
	if (ph.p_type != PT_LOAD) {
	    continue;
	}
	uintptr_t start = info->dlpi_addr + ph.p_vaddr;
	if (start < low) {
	    low = start;
	}
	if (start + ph.p_memsz > high) {
	    high = start + ph.p_memsz;
	}
    }
    if (probe < low || probe >= high) {
	return 0;
    }
    __atomic_store_n(&morvaneImageLow, low, __ATOMIC_RELAXED);
    __atomic_store_n(&morvaneImageHigh, high, __ATOMIC_RELAXED);
    return 1;
}

void
LocateOwnImage()
{
    dl_iterate_phdr(FindImage, reinterpret_cast<void *>(&morvaneImageLow));
    if (morvaneImageHigh <= morvaneImageLow) {
	MorvanePanic("cannot locate the library's own image");
    }
}

} // namespace

extern "C" {

/* The address range of the loaded image that holds this file. */
uintptr_t morvaneImageLow = 0;
uintptr_t morvaneImageHigh = 0;

void
MorvaneInitTypeExtensions(void)
{
    LocateOwnImage();
    Morvane_InitSlotArray(&sideRecords);
}

Morvane_ObjType *
Morvane_GetExtendedObjType(const Tcl_ObjType *typePtr)
{
    if (typePtr == nullptr) {
	return nullptr;
    }
    if (MorvaneIsExtendedRecord(typePtr)) {
	return reinterpret_cast<Morvane_ObjType *>(
		const_cast<Tcl_ObjType *>(typePtr));
    }
    LastSide &last = lastSide;
    if (typePtr == last.typePtr) {
	return last.sidePtr;
    }
    SideRecord *recordPtr = FindSide(typePtr);
    if (recordPtr == nullptr) {
	return nullptr;
    }
    last.typePtr = typePtr;
    last.sidePtr = &recordPtr->extended;
    return last.sidePtr;
}

const Tcl_ObjType *
MorvaneOriginalObjType(Morvane_ObjType *extendedPtr)
{
    if (MorvaneIsExtendedRecord(&extendedPtr->objType)) {
	return &extendedPtr->objType;
    }
    return reinterpret_cast<SideRecord *>(extendedPtr)->originalPtr;
}

Morvane_ObjType *
Morvane_ExtendObjType(const Tcl_ObjType *typePtr)
{
    if (typePtr == nullptr) {
	return nullptr;
    }
    if (MorvaneIsExtendedRecord(typePtr)) {
	return reinterpret_cast<Morvane_ObjType *>(
		const_cast<Tcl_ObjType *>(typePtr));
    }
    Tcl_MutexLock(&morvaneTablesMutex);
    SideRecord *foundPtr = FindSide(typePtr);
    if (foundPtr) {
	Tcl_MutexUnlock(&morvaneTablesMutex);
	return &foundPtr->extended;
    }
    SideRecord *recordPtr = reinterpret_cast<SideRecord *>(
	    Tcl_Alloc(sizeof(SideRecord)));
    std::memset(recordPtr, 0, sizeof(SideRecord));
    recordPtr->originalPtr = typePtr;
    Morvane_ObjType *sidePtr = &recordPtr->extended;
    sidePtr->objType = *typePtr;
    if (sidePtr->objType.name == nullptr) {
	sidePtr->objType.name = const_cast<char *>("<null>");
    }
    sidePtr->magic = MORVANE_OBJTYPE_MAGIC;
    sidePtr->isOpaque = 0;
    Morvane_InitSlotArray(&sidePtr->interfaces);
    if (sideRecordCount == sideRecords.count) {
	MorvaneGrowSharedArray(&sideRecords, sideRecords.count + 16);
    }
    morvane::StoreShared(&sideRecords.entries[sideRecordCount],
	    static_cast<ClientData>(recordPtr));
    morvane::StoreShared(&sideRecordCount, sideRecordCount + 1);
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return sidePtr;
}

int
Morvane_IsOpaqueObjType(Tcl_Interp *interp, const Tcl_ObjType *typePtr)
{
    if (typePtr == nullptr || !MorvaneIsExtendedRecord(typePtr)
	    || !reinterpret_cast<const Morvane_ObjType *>(typePtr)->isOpaque) {
	return 0;
    }
    if (interp) {
	Tcl_ResetResult(interp);
	Tcl_AppendResult(interp, "\"", typePtr->name, "\" objects are opaque",
		(char *) nullptr);
	Tcl_SetErrorCode(interp, "MORVANE", "OPAQUE", (char *) nullptr);
    }
    return 1;
}

} // extern "C"
