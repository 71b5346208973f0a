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

#include <cstdint>
#include <cstring>
#include <link.h>

namespace {

/* A side record remembers the type it stands for. */
struct SideRecord {
    Morvane_ObjType extended;
    const Tcl_ObjType *originalPtr;
};

Tcl_HashTable typeExtensions;	/* Tcl_ObjType * -> SideRecord. */

/* The last side record found: lookups repeat the same few types. */
const Tcl_ObjType *lastTypePtr = nullptr;
Morvane_ObjType *lastSidePtr = nullptr;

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
    morvaneImageLow = low;
    morvaneImageHigh = high;
    return 1;
}

void
LocateOwnImage()
{
    dl_iterate_phdr(FindImage, reinterpret_cast<void *>(&morvaneImageLow));
    if (morvaneImageHigh <= morvaneImageLow) {
	Tcl_Panic("cannot locate the library's own image");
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
    Tcl_InitHashTable(&typeExtensions, TCL_ONE_WORD_KEYS);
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
    if (typePtr == lastTypePtr) {
	return lastSidePtr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&typeExtensions,
	    reinterpret_cast<const char *>(typePtr));
    if (hPtr == nullptr) {
	return nullptr;
    }
    lastTypePtr = typePtr;
    lastSidePtr = static_cast<Morvane_ObjType *>(Tcl_GetHashValue(hPtr));
    return lastSidePtr;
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
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&typeExtensions,
	    reinterpret_cast<const char *>(typePtr), &isNew);
    if (!isNew) {
	return static_cast<Morvane_ObjType *>(Tcl_GetHashValue(hPtr));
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
    Tcl_SetHashValue(hPtr, sidePtr);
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
