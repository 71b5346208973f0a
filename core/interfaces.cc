/*
 * interfaces.cc --
 *
 *	Named interfaces on object types. Each interface name has a slot in
 *	the interface slot table (with the type plain values are converted to
 *	when asked for it); a type keeps its interface records in a slot array
 *	indexed by that slot. Morvane_InterfaceGetFromObj asks any value for an
 *	interface, converting it where needed.
 */

#include "coreInt.h"
#include "core/once.h"
#include "core/opaqueName.h"

#include <cstring>

namespace {

struct InterfaceSlot {
    Morvane_TableSlotInfo info;
    Morvane_ObjType *defaultType;
    Morvane_ObjType *alternateType;
};

morvane::Once interfacesOnce;
Morvane_SlotTable interfaceSlots;
Morvane_SlotArray genericInterfaces;	/* Generic implementations by slot. */
const Tcl_ObjType *listObjType = nullptr;
const Tcl_ObjType *intObjType = nullptr;

inline InterfaceSlot *
LiveSlot(int slot)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    return reinterpret_cast<InterfaceSlot *>(
	    MorvaneLiveSlot(&interfaceSlots, &ref));
}

inline void *
ArrayEntry(Morvane_SlotArray *arrayPtr, int slot)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    return MorvaneSlotArrayEntry(&interfaceSlots, arrayPtr, &ref);
}

inline const char *
SlotName(int slot)
{
    const char *name = Morvane_InterfaceGetName(slot);
    return name ? name : "";
}

void
NotSupported(Tcl_Interp *interp, const char *message1, const char *typeName,
	const char *message2, int slot)
{
    if (interp == nullptr) {
	return;
    }
    const char *name = SlotName(slot);
    Tcl_ResetResult(interp);
    if (typeName) {
	Tcl_AppendResult(interp, message1, typeName, message2, name,
		"\" interface", (char *) nullptr);
    } else {
	Tcl_AppendResult(interp, "interface \"", name, "\" not supported",
		(char *) nullptr);
    }
    Tcl_SetErrorCode(interp, "MORVANE", "INTERFACENOT SUPPORTED", name,
	    (char *) nullptr);
}

/* What the value offers through its type's "morvane::generic" interface,
 * or NULL with the message that the type lacks the interface. */
void *
AnswerFromGeneric(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_ObjType *typePtr, int slot)
{
    Morvane_GenericInterface *genericPtr = static_cast<Morvane_GenericInterface *>(
	    ArrayEntry(&typePtr->interfaces, morvaneGenericInterfaceSlot));
    if (genericPtr) {
	void *interfacePtr = genericPtr->getInterfaceProc(interp, objPtr, slot);
	if (interfacePtr) {
	    return interfacePtr;
	}
    }
    NotSupported(interp, "object type \"", typePtr->objType.name,
	    "\" does not support the \"", slot);
    return nullptr;
}

/* The interface of a type record, or what the value offers through its
 * "morvane::generic" interface. */
inline void *
AnswerFromType(Tcl_Interp *interp, Tcl_Obj *objPtr, Morvane_ObjType *typePtr,
	int slot)
{
    void *interfacePtr = ArrayEntry(&typePtr->interfaces, slot);
    return interfacePtr ? interfacePtr
	    : AnswerFromGeneric(interp, objPtr, typePtr, slot);
}

/* The elements of a list value that has no string. */
bool
PureListElements(Tcl_Obj *objPtr, Tcl_Size *objcPtr, Tcl_Obj ***objvPtr)
{
    return objPtr->bytes == nullptr && objPtr->typePtr == listObjType
	    && Tcl_ListObjGetElements(nullptr, objPtr, objcPtr, objvPtr)
		    == TCL_OK;
}

/*
 * The interface of a value that is not of an opaque type: a value that
 * wraps an opaque value (a command object) and a string that names a live
 * opaque object are first turned back into that value and answer from its
 * type; any other value is converted to the slot's default type. Kept out
 * of line, so that the lookup on an opaque value needs no stack frame.
 */
[[gnu::noinline]] void *
AnswerOtherValue(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot)
{
    const Tcl_ObjType *typePtr = objPtr->typePtr;
    Morvane_ObjType *extendedPtr = Morvane_GetExtendedObjType(typePtr);
    if (extendedPtr) {
	Morvane_OpaqueInterface *opaquePtr =
		static_cast<Morvane_OpaqueInterface *>(ArrayEntry(
			&extendedPtr->interfaces, morvaneOpaqueInterfaceSlot));
	if (opaquePtr) {
	    if (opaquePtr->setObjFromOpaqueProc(interp, objPtr, nullptr)
		    == TCL_OK) {
		return AnswerFromType(interp, objPtr,
			Morvane_ExtendObjType(objPtr->typePtr), slot);
	    }
	    if (objPtr->typePtr == typePtr) {
		return nullptr;
	    }
	    /* It wrapped nothing and let go of its type (a word that Tcl
	     * resolved as a plain command name): a plain value. */
	}
    }

    if (morvane::MayNameOpaque(objPtr, listObjType)) {
	Morvane_OpaqueObject *opaque = MorvaneFindNamedRecord(objPtr,
		MorvaneRequesterDomain(interp));
	if (opaque) {
	    Morvane_ObjType *opaqueTypePtr =
		    Morvane_GetExtendedObjType(opaque->typePtr);
	    if (opaqueTypePtr == nullptr) {
		MorvanePanic("Opaque type does not have any interfaces");
	    }
	    Morvane_OpaqueInterface *opaquePtr =
		    static_cast<Morvane_OpaqueInterface *>(ArrayEntry(
			    &opaqueTypePtr->interfaces,
			    morvaneOpaqueInterfaceSlot));
	    if (opaquePtr == nullptr) {
		MorvanePanic("opaque type \"%s\" does not support opaque "
			"interface", opaque->typePtr->name);
	    }
	    if (opaquePtr->setObjFromOpaqueProc(interp, objPtr, opaque)
		    != TCL_OK) {
		return nullptr;
	    }
	    return AnswerFromType(interp, objPtr, opaqueTypePtr, slot);
	}
	if (MorvaneReportDeadName(interp, objPtr)) {
	    return nullptr;
	}
    }

    InterfaceSlot *slotPtr = LiveSlot(slot);
    if (slotPtr == nullptr) {
	return nullptr;
    }
    Morvane_ObjType *defaultPtr = morvane::LoadShared(&slotPtr->defaultType);
    const char *name = SlotName(slot);
    if (defaultPtr == nullptr) {
	if (interp) {
	    Tcl_AppendResult(interp, "no default type set for \"", name,
		    "\" interface", (char *) nullptr);
	}
	return nullptr;
    }
    const Tcl_ObjType *targetPtr = MorvaneOriginalObjType(defaultPtr);
    if (objPtr->typePtr != targetPtr) {
	if (Tcl_ConvertToType(nullptr, objPtr, targetPtr) != TCL_OK) {
	    if (interp) {
		Tcl_AppendResult(interp, "cannot convert object to the default \"",
			name, "\" interface type \"", defaultPtr->objType.name,
			"\"", (char *) nullptr);
	    }
	    return nullptr;
	}
    }
    void *interfacePtr = ArrayEntry(&defaultPtr->interfaces, slot);
    if (interfacePtr == nullptr) {
	MorvanePanic("default type does not support interface");
    }
    return interfacePtr;
}

} // namespace

extern "C" {

/*
 * MorvaneStringBeginsWith --
 *
 *	Whether the value's string begins with the character, which is none
 *	of those that quote list elements ("{", "\\"). A value without a
 *	string keeps it that way when its type tells the answer: a pure
 *	list's string begins with its first element's, or with the brace or
 *	backslash that quotes that element, so it cannot begin with the
 *	character unless the first element's string does (an empty list's
 *	string is empty); a pure integer's string begins with "-" exactly
 *	when it is negative, and otherwise with a digit; an opaque record's
 *	value not yet named gets a name that begins with "<", so asking
 *	never names it. Nested lists are
 *	walked, not recursed into. Where the type cannot tell, the string is
 *	made and read.
 */
int
MorvaneStringBeginsWith(Tcl_Obj *objPtr, char c)
{
    Tcl_Obj *firstPtr = objPtr;
    Tcl_Size objc;
    Tcl_Obj **objv;
    while (PureListElements(firstPtr, &objc, &objv)) {
	if (objc == 0) {
	    return 0;
	}
	firstPtr = objv[0];
    }
    bool mayBegin;
    if (firstPtr->bytes == nullptr && firstPtr->typePtr == intObjType
	    && (c < '0' || c > '9')) {
	mayBegin = c == '-' && firstPtr->internalRep.longValue < 0;
    } else if (firstPtr->bytes == nullptr
	    && Morvane_IsOpaqueObjType(nullptr, firstPtr->typePtr)) {
	/* The name it would be given begins with "<". */
	mayBegin = c == '<';
    } else {
	mayBegin = Tcl_GetString(firstPtr)[0] == c;
    }
    return mayBegin && (firstPtr == objPtr || Tcl_GetString(objPtr)[0] == c);
}

int morvaneOpaqueInterfaceSlot = 0;
int morvaneGenericInterfaceSlot = 0;

int
MorvaneInitInterfaceSlots(Tcl_Interp *)
{
    interfacesOnce.Run([] {
	Morvane_InitSlotTable(&interfaceSlots, sizeof(InterfaceSlot),
		MORVANE_GENERATION_LIMIT, MORVANE_STRING_KEYS);
	Morvane_InitSlotArray(&genericInterfaces);
	morvaneOpaqueInterfaceSlot = Morvane_InterfaceGetSlot("morvane::opaque");
	morvaneGenericInterfaceSlot =
		Morvane_InterfaceGetSlot("morvane::generic");
	listObjType = Tcl_GetObjType("list");
	intObjType = morvane::IntObjType();
    });
    return TCL_OK;
}

int
MorvaneGenericObjectsNotSupported(Tcl_Interp *interp, Tcl_Obj *, int, Tcl_Size,
	Tcl_Obj *[])
{
    if (interp) {
	Tcl_SetResult(interp,
		const_cast<char *>("generic objects not supported"), TCL_STATIC);
    }
    return TCL_ERROR;
}

/*
 * The interface slot table and the interface arrays of types are shared by
 * every thread: they are changed under morvaneTablesMutex and read without
 * it (see MorvaneLiveSlot).
 */
int
Morvane_InterfaceGetSlot(const char *interfaceName)
{
    Tcl_MutexLock(&morvaneTablesMutex);
    int slot = MorvaneSlotNumber(
	    MorvaneCreateSharedSlot(&interfaceSlots, interfaceName, nullptr));
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

int
Morvane_InterfaceFindSlot(const char *interfaceName)
{
    Tcl_MutexLock(&morvaneTablesMutex);
    Morvane_TableSlotInfo *infoPtr =
	    Morvane_FindSlot(&interfaceSlots, interfaceName);
    int slot = infoPtr ? MorvaneSlotNumber(infoPtr) : 0;
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

const char *
Morvane_InterfaceGetName(int slot)
{
    Morvane_SlotRef ref = MorvaneSlotRef(slot);
    return static_cast<const char *>(Morvane_GetSlotKey(&interfaceSlots, &ref));
}

/*
 * Sets the interface in the array (the caller holds morvaneTablesMutex);
 * a shared array is published for readers in other threads.
 */
static int
SetInterface(Morvane_SlotArray *arrayPtr, const char *interfaceName,
	void *interfacePtr, bool shared)
{
    Morvane_TableSlotInfo *infoPtr =
	    MorvaneCreateSharedSlot(&interfaceSlots, interfaceName, nullptr);
    Morvane_SlotRef ref = {infoPtr->generation, infoPtr->index};
    if (shared) {
	MorvaneSharedSlotArraySet(&interfaceSlots, arrayPtr, &ref,
		interfacePtr);
    } else {
	Morvane_SlotArraySet(&interfaceSlots, arrayPtr, &ref, interfacePtr);
    }
    return MorvaneSlotNumber(infoPtr);
}

/*
 * An array of one value (a generic object's) belongs to its thread; the
 * generic-interfaces array is shared by the process.
 */
int
Morvane_InterfaceArraySet(Morvane_SlotArray *arrayPtr,
	const char *interfaceName, void *interfacePtr)
{
    Tcl_MutexLock(&morvaneTablesMutex);
    int slot = SetInterface(arrayPtr, interfaceName, interfacePtr,
	    arrayPtr == &genericInterfaces);
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

int
Morvane_ObjTypeSetInterface(const Tcl_ObjType *typePtr,
	const char *interfaceName, void *interfacePtr)
{
    Morvane_ObjType *extendedPtr = Morvane_ExtendObjType(typePtr);
    Tcl_MutexLock(&morvaneTablesMutex);
    int slot = SetInterface(&extendedPtr->interfaces, interfaceName,
	    interfacePtr, true);
    Tcl_MutexUnlock(&morvaneTablesMutex);
    return slot;
}

void *
Morvane_InterfaceArrayGet(Tcl_Interp *, Morvane_SlotArray *arrayPtr, int slot)
{
    return ArrayEntry(arrayPtr, slot);
}

void *
Morvane_InterfaceArrayRemove(Tcl_Interp *interp, Morvane_SlotArray *arrayPtr,
	int slot)
{
    void *interfacePtr = ArrayEntry(arrayPtr, slot);
    if (interfacePtr) {
	Morvane_SlotRef ref = MorvaneSlotRef(slot);
	Morvane_SlotArraySet(&interfaceSlots, arrayPtr, &ref, nullptr);
    } else {
	NotSupported(interp, nullptr, nullptr, nullptr, slot);
    }
    return interfacePtr;
}

void *
Morvane_InterfaceGetFromObjType(Tcl_Interp *interp,
	const Tcl_ObjType *typePtr, int slot)
{
    Morvane_ObjType *extendedPtr = Morvane_GetExtendedObjType(typePtr);
    void *interfacePtr =
	    extendedPtr ? ArrayEntry(&extendedPtr->interfaces, slot) : nullptr;
    if (interfacePtr == nullptr) {
	NotSupported(interp, nullptr, nullptr, nullptr, slot);
    }
    return interfacePtr;
}

void
Morvane_InterfaceSetDefaultType(int slot, const Tcl_ObjType *typePtr)
{
    Morvane_ObjType *extendedPtr = Morvane_ExtendObjType(typePtr);
    InterfaceSlot *slotPtr = LiveSlot(slot);
    if (slotPtr == nullptr) {
	MorvanePanic("Attempt to set default interface with bad slot");
    }
    morvane::StoreShared(&slotPtr->defaultType, extendedPtr);
}

Morvane_ObjType *
Morvane_InterfaceGetDefaultType(int slot)
{
    InterfaceSlot *slotPtr = LiveSlot(slot);
    return slotPtr ? morvane::LoadShared(&slotPtr->defaultType) : nullptr;
}

void
Morvane_InterfaceSetAlternateType(int slot, const Tcl_ObjType *typePtr)
{
    Morvane_ObjType *extendedPtr = Morvane_ExtendObjType(typePtr);
    InterfaceSlot *slotPtr = LiveSlot(slot);
    if (slotPtr == nullptr) {
	MorvanePanic("Attempt to set default interface with bad slot");
    }
    morvane::StoreShared(&slotPtr->alternateType, extendedPtr);
}

Morvane_ObjType *
Morvane_InterfaceGetAlternateType(int slot)
{
    InterfaceSlot *slotPtr = LiveSlot(slot);
    return slotPtr ? morvane::LoadShared(&slotPtr->alternateType) : nullptr;
}

Morvane_SlotArray *
Morvane_GenericInterfaces(void)
{
    return &genericInterfaces;
}

/*
 * Morvane_InterfaceGetFromObj --
 *
 *	The interface record the value offers for the slot, or NULL with a
 *	message. An opaque value answers through its type; a value that wraps
 *	an opaque value (a command object) and a string naming a live opaque
 *	object are first turned back into that value; any other value is
 *	converted to the interface's default type.
 *
 * Side effects:
 *	The conversions change the value's internal representation.
 */
void *
Morvane_InterfaceGetFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot)
{
    const Tcl_ObjType *typePtr = objPtr->typePtr;

    if (MorvaneIsExtendedRecord(typePtr)) {
	Morvane_ObjType *ownPtr = reinterpret_cast<Morvane_ObjType *>(
		const_cast<Tcl_ObjType *>(typePtr));
	if (ownPtr->isOpaque) {
	    return AnswerFromType(interp, objPtr, ownPtr, slot);
	}
    }
    return AnswerOtherValue(interp, objPtr, slot);
}

} // extern "C"
