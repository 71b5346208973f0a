/*
 * genericObj.cc --
 *
 *	The "morvane::generic" object type. A generic object answers each
 *	interface added to it with that interface's generic implementation,
 *	whose operations come back here (core slot 26) to run the object's
 *	command for the interface with the object's data in front.
 */

#include "genericInt.h"
#include "core/valueRep.h"
#include "core/opaqueRecord.h"
#include "core/collectRecord.h"

#include <cstring>
#include <vector>

namespace {

void FreeGenericInternalRep(Tcl_Obj *objPtr);
void DupGenericInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfGeneric(Tcl_Obj *objPtr);
int SetGenericFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
int SetGenericFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);
void *GenericGetInterface(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot);

Morvane_OpaqueInterface genericOpaqueInterface = {SetGenericFromOpaque};
Morvane_GenericInterface genericGenericInterface = {GenericGetInterface};

inline GenericObject *
GenericOf(Tcl_Obj *objPtr)
{
    return static_cast<GenericObject *>(objPtr->internalRep.twoPtrValue.ptr1);
}

inline void
SetGenericRep(Tcl_Obj *objPtr, GenericObject *recordPtr)
{
    MorvaneSetRecordRep(objPtr, recordPtr, &morvaneGenericObjType.objType);
}

/* Drops one count; the last releases the commands and hands the data to
 * the free command, which runs soon after (genericFree.cc). */
void
ReleaseGeneric(GenericObject *recordPtr)
{
    if (--recordPtr->refCount > 0) {
	return;
    }
    Morvane_SlotArray &commands = recordPtr->commands;
    for (int i = 0; i < commands.count; i++) {
	if (commands.entries[i]) {
	    Tcl_DecrRefCount(static_cast<Tcl_Obj *>(commands.entries[i]));
	}
    }
    Morvane_FreeSlotArray(&recordPtr->commands);
    Morvane_FreeSlotArray(&recordPtr->interfaces);
    Morvane_FreeOpaqueObject(&recordPtr->opaque);
    if (recordPtr->freeCommand) {
	MorvaneQueueGenericFree(recordPtr->interpPtr, recordPtr->freeCommand,
		recordPtr->data);
    } else {
	Tcl_DecrRefCount(recordPtr->data);
    }
    delete recordPtr;
}

/* Held for the length of a call. */
using GenericHold = MorvaneRecordHold<GenericObject, ReleaseGeneric>;

void
FreeGenericInternalRep(Tcl_Obj *objPtr)
{
    GenericObject *recordPtr = GenericOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    ReleaseGeneric(recordPtr);
}

/* Copies share the record: interfaces added through one are seen by all. */
void
DupGenericInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    SetGenericRep(dupPtr, GenericOf(srcPtr));
}

/* The generated name; it leads back to the object only once the object
 * has been kept (morvane::keep registers it for the object's life). */
void
UpdateStringOfGeneric(Tcl_Obj *objPtr)
{
    morvane::SetOpaqueName(objPtr, morvaneGenericObjType.objType.name,
	    morvane::NextSerial());
}

int
SetGenericFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    return MorvaneRefuseConversion(interp, &morvaneGenericObjType.objType);
}

int
SetGenericFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    return MorvaneSetRecordFromOpaque(objPtr,
	    reinterpret_cast<GenericObject *>(opaque),
	    &morvaneGenericObjType.objType);
}

/* The interfaces of one object: those added to it. */
void *
GenericGetInterface(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot)
{
    void *interfacePtr = Morvane_InterfaceArrayGet(nullptr,
	    &GenericOf(objPtr)->interfaces, slot);
    if (interfacePtr == nullptr && interp) {
	MorvaneGenericUnsupported(interp, objPtr, slot);
    }
    return interfacePtr;
}

} // namespace

Morvane_ObjType morvaneGenericObjType = {
    {
	"morvane::generic",		/* name */
	FreeGenericInternalRep,		/* freeIntRepProc */
	DupGenericInternalRep,		/* dupIntRepProc */
	UpdateStringOfGeneric,		/* updateStringProc */
	SetGenericFromAny,		/* setFromAnyProc */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,					/* isOpaque */
    {0, nullptr}			/* interfaces, set at initialisation */
};

/* --- Cycle collection -------------------------------------------------- */

namespace {

void
GenericHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    GenericObject *recordPtr = reinterpret_cast<GenericObject *>(opaque);
    Morvane_SlotArray &commands = recordPtr->commands;
    for (int i = 0; i < commands.count; i++) {
	if (commands.entries[i]) {
	    visitProc(static_cast<Tcl_Obj *>(commands.entries[i]), clientData);
	}
    }
    visitProc(recordPtr->data, clientData);
    if (recordPtr->freeCommand) {
	visitProc(recordPtr->freeCommand, clientData);
    }
}

/*
 * Lets go of the implementing commands (the object then offers no
 * interface); the data and the free command stay for the free command,
 * which runs as for any object released (with data that the collection
 * may have emptied, when the data was part of the cycle).
 */
void
GenericClear(Morvane_OpaqueObject *opaque)
{
    GenericObject *recordPtr = reinterpret_cast<GenericObject *>(opaque);
    Morvane_SlotArray &commands = recordPtr->commands;
    Morvane_SlotArray &interfaces = recordPtr->interfaces;
    std::vector<Tcl_Obj *> old;
    for (int i = 0; i < interfaces.count; i++) {
	interfaces.entries[i] = nullptr;
    }
    for (int i = 0; i < commands.count; i++) {
	if (commands.entries[i]) {
	    old.push_back(static_cast<Tcl_Obj *>(commands.entries[i]));
	    commands.entries[i] = nullptr;
	}
    }
    for (Tcl_Obj *commandPtr : old) {
	Tcl_DecrRefCount(commandPtr);
    }
}

const Morvane_CollectInterface genericCollect =
	MorvaneCountedRecord<GenericObject, ReleaseGeneric>::Interface(
		GenericHeld, GenericClear);

} // namespace

void
MorvaneInitGenericObjType()
{
    Morvane_ObjTypeSetInterface(&morvaneGenericObjType.objType,
	    "morvane::opaque", &genericOpaqueInterface);
    Morvane_ObjTypeSetInterface(&morvaneGenericObjType.objType,
	    "morvane::generic", &genericGenericInterface);
    Morvane_ObjTypeSetInterface(&morvaneGenericObjType.objType,
	    "morvane::collect",
	    const_cast<Morvane_CollectInterface *>(&genericCollect));
}

/*
 * A new generic object (reference count 0) with no interfaces. An empty
 * free command means none.
 */
Tcl_Obj *
MorvaneNewGenericObj(Tcl_Interp *interp, Tcl_Obj *dataPtr,
	Tcl_Obj *freeCommandPtr)
{
    GenericObject *recordPtr = new GenericObject();
    Morvane_InitOpaqueObject(&recordPtr->opaque,
	    &morvaneGenericObjType.objType);
    recordPtr->refCount = 0;
    Morvane_InitSlotArray(&recordPtr->interfaces);
    Morvane_InitSlotArray(&recordPtr->commands);
    recordPtr->data = dataPtr;
    Tcl_IncrRefCount(dataPtr);
    recordPtr->freeCommand = nullptr;
    recordPtr->interpPtr = nullptr;
    Tcl_Size length;
    Tcl_GetStringFromObj(freeCommandPtr, &length);
    if (length > 0) {
	recordPtr->freeCommand = freeCommandPtr;
	Tcl_IncrRefCount(freeCommandPtr);
	recordPtr->interpPtr = MorvaneGenericInterp(interp);
    }

    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    SetGenericRep(objPtr, recordPtr);
    return objPtr;
}

/*
 * MorvaneGetGenericFromObj --
 *
 *	The record of a generic object; NULL and a message for other values.
 *	A value that wraps a generic object (a command object, once it has been
 *	called) is left as it is: a copy of it is converted instead, so that the
 *	word keeps its cached resolution and later calls still reach the
 *	object's own messages.
 */
GenericObject *
MorvaneGetGenericFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == &morvaneGenericObjType.objType) {
	return GenericOf(objPtr);
    }
    if (objPtr->typePtr == nullptr) {
	Morvane_ConvertToOpaqueType(interp, objPtr,
		&morvaneGenericObjType.objType);
	return nullptr;			/* Generic names lead nowhere. */
    }
    Tcl_Obj *copyPtr = Tcl_DuplicateObj(objPtr);
    Tcl_IncrRefCount(copyPtr);
    GenericObject *recordPtr = nullptr;
    if (Morvane_ConvertToOpaqueType(interp, copyPtr,
	    &morvaneGenericObjType.objType) == TCL_OK) {
	recordPtr = GenericOf(copyPtr);	/* Held by the wrapping value too. */
    }
    Tcl_DecrRefCount(copyPtr);
    return recordPtr;
}

/* "object ... does not support the ... interface", with its error code. */
void
MorvaneGenericUnsupported(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot)
{
    const char *name = Morvane_InterfaceGetName(slot);
    if (name == nullptr) {
	name = "?";
    }
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "object \"", Tcl_GetString(objPtr),
	    "\" does not support the \"", name, "\" interface", nullptr);
    Tcl_SetErrorCode(interp, "MORVANE", "INTERFACENOT SUPPORTED", name,
	    nullptr);
}

/*
 * Morvane_InvokeGenericObjInterface --
 *
 *	Core slot 26: runs the object's command for the interface slot with
 *	the words objv, after filling the two leading words (empty on entry
 *	and again on return) with the command and the object's data. The
 *	record is held for the call, which may change or release the object.
 */
int
Morvane_InvokeGenericObjInterface(Tcl_Interp *interp, Tcl_Obj *genericObjPtr,
	int slot, Tcl_Size objc, Tcl_Obj *objv[])
{
    if (interp == nullptr) {
	return TCL_ERROR;		/* Commands need an interpreter. */
    }
    GenericObject *recordPtr = MorvaneGetGenericFromObj(interp,
	    genericObjPtr);
    if (recordPtr == nullptr) {
	return TCL_ERROR;
    }
    if (objv[0] || objv[1]) {
	MorvanePanic("No space left in object array");
    }
    Tcl_Obj *commandPtr = static_cast<Tcl_Obj *>(
	    Morvane_InterfaceArrayGet(nullptr, &recordPtr->commands, slot));
    if (commandPtr == nullptr) {
	MorvaneGenericUnsupported(interp, genericObjPtr, slot);
	return TCL_ERROR;
    }

    GenericHold hold(recordPtr);
    objv[0] = commandPtr;
    objv[1] = recordPtr->data;
    int result = Morvane_InvokeObjv(interp, objc, objv, 0);
    objv[0] = nullptr;
    objv[1] = nullptr;
    return result;
}
