/*
 * overrideObj.cc --
 *
 *	The "morvane::override" object type: an opaque value that addresses
 *	one Override record. Calling such a value runs the implementation
 *	that its override replaced.
 */

#include "overrideInt.h"
#include "core/valueRep.h"
#include "core/opaqueRecord.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void FreeOverrideInternalRep(Tcl_Obj *objPtr);
void DupOverrideInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfOverride(Tcl_Obj *objPtr);
int SetOverrideFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
int SetOverrideFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);
int InvokeOverride(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int NRInvokeOverride(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

Morvane_OpaqueInterface overrideOpaqueInterface = {SetOverrideFromOpaque};
Morvane_CommandInterface overrideCommandInterface = {InvokeOverride};
Morvane_CommandInterface overrideNRECommandInterface = {NRInvokeOverride};

inline Override *
OverrideOf(Tcl_Obj *objPtr)
{
    return static_cast<Override *>(objPtr->internalRep.twoPtrValue.ptr1);
}

inline void
SetOverrideRep(Tcl_Obj *objPtr, Override *overridePtr)
{
    MorvaneSetRecordRep(objPtr, overridePtr, &morvaneOverrideObjType.objType);
}

/*
 * FreeOverrideInternalRep --
 *
 *	Drops the value's count on its override, freeing the record when it
 *	was the last.
 */
void
FreeOverrideInternalRep(Tcl_Obj *objPtr)
{
    Override *overridePtr = OverrideOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    MorvaneReleaseOverride(overridePtr);
}

/* The copy addresses the same override. */
void
DupOverrideInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    SetOverrideRep(dupPtr, OverrideOf(srcPtr));
}

/*
 * UpdateStringOfOverride --
 *
 *	The generated name; making it registers the name, so that the string
 *	alone leads back to the override for as long as it lives.
 */
void
UpdateStringOfOverride(Tcl_Obj *objPtr)
{
    Override *overridePtr = OverrideOf(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &overridePtr->opaque);
}

/* Overrides are made by "morvane::override" only, never from text. */
int
SetOverrideFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    return MorvaneRefuseConversion(interp, &morvaneOverrideObjType.objType);
}

/* Turns a value whose string names a live override into that override. */
int
SetOverrideFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    return MorvaneSetRecordFromOpaque(objPtr,
	    reinterpret_cast<Override *>(opaque),
	    &morvaneOverrideObjType.objType);
}

/*
 * The override an override value's call addresses: clientData, or the
 * value objv[0] is read as. NULL with the conversion's message.
 */
Override *
CalledOverride(ClientData clientData, Tcl_Interp *interp, Tcl_Obj *wordPtr)
{
    if (clientData) {
	return static_cast<Override *>(clientData);
    }
    if (Morvane_ConvertToOpaqueType(interp, wordPtr,
	    &morvaneOverrideObjType.objType) != TCL_OK) {
	return nullptr;
    }
    return OverrideOf(wordPtr);
}

/*
 * CallReplaced --
 *
 *	Calling an override value runs what the override replaced: the older
 *	override's replacing word, or the command's own implementation when
 *	the override is the first of its stack. The caller holds the override.
 */
int
CallReplaced(Override *overridePtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], bool nonRecursive)
{
    /* What a command replaced runs only in the command's interpreter. */
    if (overridePtr->originalPtr
	    && overridePtr->originalPtr->interp != interp) {
	Tcl_AppendResult(interp, "object \"", Tcl_GetString(objv[0]),
		"\" belongs to another interpreter", nullptr);
	return TCL_ERROR;
    }
    if (overridePtr->olderPtr) {
	return MorvaneCallReplacement(overridePtr->olderPtr, interp, objc,
		objv);
    }
    if (overridePtr->originalPtr) {
	return MorvaneCallSaved(overridePtr->originalPtr, interp, objc, objv,
		nonRecursive);
    }
    Tcl_AppendResult(interp, "object \"", Tcl_GetString(objv[0]),
	    "\" is no longer valid", nullptr);
    return TCL_ERROR;
}

/* "morvane::command": the call runs to completion, holding the override. */
int
InvokeOverride(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Override *overridePtr = CalledOverride(clientData, interp, objv[0]);
    if (overridePtr == nullptr) {
	return TCL_ERROR;
    }
    MorvaneOverrideHold hold(overridePtr);
    return CallReplaced(overridePtr, interp, objc, objv, false);
}

int
OverrideCallDone(ClientData data[], Tcl_Interp *, int result)
{
    MorvaneReleaseOverride(static_cast<Override *>(data[0]));
    return result;
}

/*
 * "morvane::nrecommand": from Tcl's engine, which may finish the call
 * later; the override is held until it has.
 */
int
NRInvokeOverride(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Override *overridePtr = CalledOverride(clientData, interp, objv[0]);
    if (overridePtr == nullptr) {
	return TCL_ERROR;
    }
    overridePtr->refCount++;
    Tcl_NRAddCallback(interp, OverrideCallDone, overridePtr, nullptr,
	    nullptr, nullptr);
    return CallReplaced(overridePtr, interp, objc, objv, true);
}

} // namespace

Morvane_ObjType morvaneOverrideObjType = {
    {
	"morvane::override",		/* name */
	FreeOverrideInternalRep,	/* freeIntRepProc */
	DupOverrideInternalRep,		/* dupIntRepProc */
	UpdateStringOfOverride,		/* updateStringProc */
	SetOverrideFromAny,		/* setFromAnyProc */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,					/* isOpaque */
    {0, nullptr}			/* interfaces, set at initialisation */
};

/* Sets the type's interfaces, once per process. */
void
MorvaneInitOverrideObjType()
{
    Morvane_ObjTypeSetInterface(&morvaneOverrideObjType.objType,
	    "morvane::opaque", &overrideOpaqueInterface);
    Morvane_ObjTypeSetInterface(&morvaneOverrideObjType.objType,
	    "morvane::command", &overrideCommandInterface);
    Morvane_ObjTypeSetInterface(&morvaneOverrideObjType.objType,
	    MORVANE_NRE_COMMAND_INTERFACE, &overrideNRECommandInterface);
}

/*
 * MorvaneNewOverride --
 *
 *	A new unlinked override with no counts, holding a reference on the
 *	replacing word when there is one.
 */
Override *
MorvaneNewOverride(Tcl_Obj *overridingPtr)
{
    Override *overridePtr = new Override();
    Morvane_InitOpaqueObject(&overridePtr->opaque,
	    &morvaneOverrideObjType.objType);
    overridePtr->refCount = 0;
    overridePtr->overridingPtr = overridingPtr;
    if (overridingPtr) {
	Tcl_IncrRefCount(overridingPtr);
    }
    overridePtr->newerPtr = nullptr;
    overridePtr->olderPtr = nullptr;
    overridePtr->originalPtr = nullptr;
    overridePtr->traceNumber = 0;
    return overridePtr;
}

/*
 * MorvaneReleaseOverride --
 *
 *	Drops one count; the last one frees the record and its name. A record
 *	still linked into a stack at that point is a broken invariant.
 */
void
MorvaneReleaseOverride(Override *overridePtr)
{
    if (--overridePtr->refCount > 0) {
	return;
    }
    if (MorvaneOverrideTracing()) {
	MorvaneOverrideTrace("Freeing override", overridePtr->traceNumber);
    }
    Morvane_DeregisterOpaqueObject(&overridePtr->opaque);
    Morvane_FreeOpaqueObject(&overridePtr->opaque);
    if (overridePtr->overridingPtr) {
	Tcl_DecrRefCount(overridePtr->overridingPtr);
    }
    if (overridePtr->newerPtr || overridePtr->olderPtr
	    || overridePtr->originalPtr) {
	MorvanePanic("Override structure has not been cleaned up properly");
    }
    delete overridePtr;
}

/* A new value (reference count 0) addressing the override. */
Tcl_Obj *
MorvaneNewOverrideObj(Override *overridePtr)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    SetOverrideRep(objPtr, overridePtr);
    return objPtr;
}

/* The override held by a value of the type, or NULL for other values. */
Override *
MorvaneGetOverrideFromObj(Tcl_Obj *objPtr)
{
    return objPtr->typePtr == &morvaneOverrideObjType.objType
	    ? OverrideOf(objPtr) : nullptr;
}

/*
 * Trace lines are written only when MORVANE_TRACE_OVERRIDE is 1 in the
 * environment, read once. They go to standard error, a line at a time:
 * a program's standard output holds only what the program writes.
 */
bool
MorvaneOverrideTracing()
{
    static const bool wanted = [] {
	const char *value = std::getenv("MORVANE_TRACE_OVERRIDE");
	return value && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

/* The number as names write it, so that a line matches its name. */
void
MorvaneOverrideTrace(const char *what, uint64_t number)
{
    std::fprintf(stderr, "%s 0x%08" PRIx64 "\n", what, number);
    std::fflush(stderr);
}
