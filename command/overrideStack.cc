/*
 * overrideStack.cc --
 *
 *	Overriding works on Tcl's own record of the command, in place, so the
 *	command keeps its name, its place in the command tables and its
 *	imports. The first override saves a copy of the record (the Original)
 *	and points the record's procedures at this file; later overrides stack
 *	on top; removing the last one puts the saved procedures back.
 *
 *	What stays untouched: the namespace (Tcl reads it on every cached call
 *	and when deleting or renaming, and rename changes it), and for
 *	procedures and imported commands the client data and delete procedure,
 *	by which Tcl recognises them. Cached references are dropped by raising
 *	the command epoch instead.
 */

#include "overrideInt.h"
#include "core/recordAlloc.h"
#include "wordArray.h"

#include <cstdlib>
#include <cstring>

namespace {

/*
 * Every overridden command of this thread: Command * -> Original *.
 * Commands belong to interpreters, and interpreters to one thread.
 */
struct Originals {
    bool ready;
    Tcl_HashTable table;
};
thread_local Originals originals;

void
EndOriginals(ClientData)
{
    if (originals.ready) {
	Tcl_DeleteHashTable(&originals.table);
	originals.ready = false;
    }
}

Tcl_HashTable *
OriginalsTable()
{
    if (!originals.ready) {
	Tcl_InitHashTable(&originals.table, TCL_ONE_WORD_KEYS);
	originals.ready = true;
	Tcl_CreateThreadExitHandler(EndOriginals, nullptr);
    }
    return &originals.table;
}

int OverrideProcedureObjProc(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[]);
int OverrideImportObjProc(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[]);
void OverriddenCommandDeleted(ClientData clientData, Tcl_Interp *interp,
	const char *oldName, const char *newName, int flags);

/* Calls the newest override of a command that keeps its client data. */
int
CallNewest(Command *cmdPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Original *originalPtr = MorvaneFindOriginal(cmdPtr);
    if (originalPtr == nullptr) {
	MorvanePanic("Original pointer is NULL");
    }
    return MorvaneCallReplacement(originalPtr->newestPtr, interp, objc, objv);
}

/* The object procedure of an overridden procedure (client data: Proc). */
int
OverrideProcedureObjProc(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
    return CallNewest(static_cast<Proc *>(clientData)->cmdPtr, interp, objc,
	    objv);
}

/* The object procedure of an overridden import (its ImportedCmdData). */
int
OverrideImportObjProc(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
    return CallNewest(static_cast<ImportedCmdData *>(clientData)->selfPtr,
	    interp, objc, objv);
}

/* How the record is taken over; see OverrideKind. */
OverrideKind
KindOf(Command *cmdPtr)
{
    ClientData objClientData = morvane::RecordObjData(cmdPtr);
    if (cmdPtr->deleteProc == TclProcDeleteProc && objClientData
	    && static_cast<Proc *>(objClientData)->cmdPtr == cmdPtr) {
	return OVERRIDE_PROCEDURE;
    }
    if (TclGetOriginalCommand(reinterpret_cast<Tcl_Command>(cmdPtr))
	    && static_cast<ImportedCmdData *>(objClientData)->selfPtr
		== cmdPtr) {
	return OVERRIDE_IMPORT;
    }
    return OVERRIDE_PLAIN;
}

/* Adds or removes the delete trace of a command that keeps its delete
 * procedure. The trace's client data is the command itself: a trace left
 * behind (the command was hidden meanwhile) finds no original and does
 * nothing. */
void
WatchDeletion(Tcl_Interp *interp, Command *cmdPtr, bool watch)
{
    Tcl_Obj *namePtr = Tcl_NewObj();
    Tcl_IncrRefCount(namePtr);
    Tcl_GetCommandFullName(interp, reinterpret_cast<Tcl_Command>(cmdPtr),
	    namePtr);
    if (watch) {
	Tcl_TraceCommand(interp, Tcl_GetString(namePtr), TCL_TRACE_DELETE,
		OverriddenCommandDeleted, cmdPtr);
    } else {
	Tcl_UntraceCommand(interp, Tcl_GetString(namePtr), TCL_TRACE_DELETE,
		OverriddenCommandDeleted, cmdPtr);
    }
    Tcl_DecrRefCount(namePtr);
}

/* Makes overridePtr the override in charge of the command. */
void
SetNewest(Original *originalPtr, Override *overridePtr)
{
    originalPtr->newestPtr = overridePtr;
    if (originalPtr->kind == OVERRIDE_PLAIN) {
	morvane::RecordObjData(originalPtr->cmdPtr) = overridePtr;
	originalPtr->cmdPtr->deleteData = overridePtr;
    }
}

/*
 * TakeOver --
 *
 *	The first override of a command: saves the live record in a new
 *	Original and points it at the override procedures. Byte code compiled
 *	with the command's inline form is thrown away.
 */
Original *
TakeOver(Tcl_Interp *interp, Command *cmdPtr)
{
    Original *originalPtr = new Original();
    originalPtr->unused = 0;
    originalPtr->interp = interp;
    originalPtr->saved = *cmdPtr;
    originalPtr->saved.refCount = 0;
    originalPtr->saved.importRefPtr = nullptr;
    originalPtr->saved.tracePtr = nullptr;
    originalPtr->cmdPtr = cmdPtr;
    originalPtr->newestPtr = nullptr;
    originalPtr->kind = KindOf(cmdPtr);

    /* A string command's adaptor reads the procedure from its client data:
     * let the copy find the saved one. */
    originalPtr->savedIsString = MorvaneIsStringCommand(cmdPtr);
    if (originalPtr->savedIsString) {
	morvane::RecordObjData(&originalPtr->saved) = &originalPtr->saved;
    }

    int isNew;
    Tcl_SetHashValue(Tcl_CreateHashEntry(OriginalsTable(),
	    reinterpret_cast<char *>(cmdPtr), &isNew), originalPtr);

    cmdPtr->cmdEpoch++;
    cmdPtr->compileProc = nullptr;
    morvane::RecordNreProc(cmdPtr) = nullptr;
    cmdPtr->proc = MORVANE_OBJ_COMMAND_STRING_PROC;
    cmdPtr->clientData = cmdPtr;
    switch (originalPtr->kind) {
    case OVERRIDE_PLAIN:
	morvane::RecordObjProc(cmdPtr) = Morvane_OverrideObjProc;
	morvane::RecordObjData(cmdPtr) = nullptr;
	cmdPtr->deleteProc = Morvane_OverrideObjDeleteProc;
	cmdPtr->deleteData = nullptr;
	break;
    case OVERRIDE_PROCEDURE:
	morvane::RecordObjProc(cmdPtr) = OverrideProcedureObjProc;
	WatchDeletion(interp, cmdPtr, true);
	break;
    case OVERRIDE_IMPORT:
	morvane::RecordObjProc(cmdPtr) = OverrideImportObjProc;
	WatchDeletion(interp, cmdPtr, true);
	break;
    }
    if (originalPtr->saved.compileProc) {
	Morvane_InvalidateCompiledCode(interp);
    }
    originalPtr->traceNumber = 0;
    return originalPtr;
}

/*
 * PutBack --
 *
 *	Gives the live record its own procedures again and frees the
 *	Original. During deletion the trace is gone with the command and
 *	Tcl itself recompiles nothing, so neither is touched then.
 */
void
PutBack(Original *originalPtr, bool deleting)
{
    Command *cmdPtr = originalPtr->cmdPtr;
    Command &saved = originalPtr->saved;

    Tcl_DeleteHashEntry(Tcl_FindHashEntry(OriginalsTable(),
	    reinterpret_cast<char *>(cmdPtr)));
    if (originalPtr->kind != OVERRIDE_PLAIN && !deleting) {
	WatchDeletion(originalPtr->interp, cmdPtr, false);
    }
    cmdPtr->compileProc = saved.compileProc;
    morvane::RecordObjProc(cmdPtr) = morvane::RecordObjProc(&saved);
    morvane::RecordNreProc(cmdPtr) = morvane::RecordNreProc(&saved);
    cmdPtr->proc = saved.proc;
    cmdPtr->clientData = saved.clientData;
    if (originalPtr->kind == OVERRIDE_PLAIN) {
	morvane::RecordObjData(cmdPtr) =
		originalPtr->savedIsString ? cmdPtr
			: morvane::RecordObjData(&saved);
	cmdPtr->deleteProc = saved.deleteProc;
	cmdPtr->deleteData = saved.deleteData;
    }
    cmdPtr->cmdEpoch++;
    if (saved.compileProc && !deleting) {
	Morvane_InvalidateCompiledCode(originalPtr->interp);
    }
    originalPtr->interp = nullptr;
    if (MorvaneOverrideTracing()) {
	MorvaneOverrideTrace("Freeing original", originalPtr->traceNumber);
    }
    delete originalPtr;
}

/*
 * UnlinkStack --
 *
 *	The command is being deleted: every override from the newest down
 *	leaves the stack. Returns the command's Original.
 */
Original *
UnlinkStack(Override *overridePtr)
{
    Original *originalPtr = nullptr;
    while (overridePtr) {
	Override *olderPtr = overridePtr->olderPtr;
	if (overridePtr->originalPtr) {
	    originalPtr = overridePtr->originalPtr;
	}
	overridePtr->newerPtr = nullptr;
	overridePtr->olderPtr = nullptr;
	overridePtr->originalPtr = nullptr;
	MorvaneReleaseOverride(overridePtr);
	overridePtr = olderPtr;
    }
    if (originalPtr == nullptr) {
	MorvanePanic("Original pointer is NULL");
    }
    return originalPtr;
}

/* Delete trace of procedures and imports: Tcl runs their own delete
 * procedure afterwards. */
void
OverriddenCommandDeleted(ClientData clientData, Tcl_Interp *, const char *,
	const char *, int flags)
{
    Original *originalPtr =
	    MorvaneFindOriginal(static_cast<Command *>(clientData));
    if (originalPtr && (flags & TCL_TRACE_DELETE)) {
	PutBack(UnlinkStack(originalPtr->newestPtr), true);
    }
}

} // namespace

/*
 * Morvane_OverrideObjProc --
 *
 *	The object procedure of an overridden command: runs the replacing word
 *	of the newest override (the client data) with the call's arguments.
 */
int
Morvane_OverrideObjProc(ClientData clientData, Tcl_Interp *interp,
	MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
    return MorvaneCallReplacement(static_cast<Override *>(clientData), interp,
	    objc, objv);
}

/*
 * Morvane_OverrideObjDeleteProc --
 *
 *	Tcl deletes an overridden command: every override leaves the stack,
 *	the command gets its own record back, and its own delete procedure
 *	runs.
 */
void
Morvane_OverrideObjDeleteProc(ClientData clientData)
{
    Original *originalPtr = UnlinkStack(static_cast<Override *>(clientData));
    Tcl_CmdDeleteProc *deleteProc = originalPtr->saved.deleteProc;
    ClientData deleteData = originalPtr->saved.deleteData;

    PutBack(originalPtr, true);
    if (deleteProc) {
	deleteProc(deleteData);
    }
}

/* The Original of an overridden command, or NULL. */
Original *
MorvaneFindOriginal(Command *cmdPtr)
{
    Tcl_HashEntry *hPtr =
	    Tcl_FindHashEntry(OriginalsTable(), reinterpret_cast<char *>(cmdPtr));
    return hPtr ? static_cast<Original *>(Tcl_GetHashValue(hPtr)) : nullptr;
}

namespace {

/*
 * Names a new override at once, so that its trace lines carry the number
 * its name will carry, and writes them: the original's first, when the
 * override took the command over (it goes by the first override's number).
 */
void
TraceCreation(Override *overridePtr, Original *newOriginalPtr)
{
    Tcl_Obj *valuePtr = MorvaneNewOverrideObj(overridePtr);
    Tcl_IncrRefCount(valuePtr);
    const char *name = std::strrchr(Tcl_GetString(valuePtr), 'x');
    overridePtr->traceNumber = std::strtoull(name + 1, nullptr, 16);
    Tcl_DecrRefCount(valuePtr);
    if (newOriginalPtr) {
	newOriginalPtr->traceNumber = overridePtr->traceNumber;
	MorvaneOverrideTrace("Created original", newOriginalPtr->traceNumber);
    }
    MorvaneOverrideTrace("Created override", overridePtr->traceNumber);
}

} // namespace

/*
 * MorvanePushOverride --
 *
 *	A new override on top of the command's stack (taking the command over
 *	first when it is plain). The stack holds one count on it.
 */
Override *
MorvanePushOverride(Tcl_Interp *interp, Command *cmdPtr,
	Tcl_Obj *overridingPtr)
{
    Original *originalPtr = MorvaneFindOriginal(cmdPtr);
    bool takenOver = originalPtr == nullptr;
    if (takenOver) {
	originalPtr = TakeOver(interp, cmdPtr);
    }
    Override *overridePtr = MorvaneNewOverride(overridingPtr);
    overridePtr->olderPtr = originalPtr->newestPtr;
    if (overridePtr->olderPtr) {
	overridePtr->olderPtr->newerPtr = overridePtr;
    }
    overridePtr->refCount++;
    overridePtr->originalPtr = originalPtr;
    SetNewest(originalPtr, overridePtr);
    if (MorvaneOverrideTracing()) {
	TraceCreation(overridePtr, takenOver ? originalPtr : nullptr);
    }
    return overridePtr;
}

/*
 * MorvaneRemoveOverride --
 *
 *	Takes a stacked override out of its stack, linking its neighbours;
 *	the last one out puts the command back. Drops the stack's count.
 */
void
MorvaneRemoveOverride(Override *overridePtr)
{
    Original *originalPtr = overridePtr->originalPtr;
    Override *newerPtr = overridePtr->newerPtr;
    Override *olderPtr = overridePtr->olderPtr;

    if (newerPtr) {
	newerPtr->olderPtr = olderPtr;
    } else {
	SetNewest(originalPtr, olderPtr);
    }
    if (olderPtr) {
	olderPtr->newerPtr = newerPtr;
    }
    overridePtr->newerPtr = nullptr;
    overridePtr->olderPtr = nullptr;
    overridePtr->originalPtr = nullptr;
    if (newerPtr == nullptr && olderPtr == nullptr) {
	PutBack(originalPtr, false);
    }
    MorvaneReleaseOverride(overridePtr);
}

/*
 * MorvaneCallReplacement --
 *
 *	Runs the override's replacing word in place of objv[0]. The override
 *	is held for the call, which may restore it.
 */
int
MorvaneCallReplacement(Override *overridePtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (overridePtr->overridingPtr == nullptr) {
	Tcl_AppendResult(interp, "command \"", Tcl_GetString(objv[0]),
		"\" has not been overridden correctly", nullptr);
	return TCL_ERROR;
    }
    MorvaneNestingLevel level(interp);
    if (level.Refused()) {
	return TCL_ERROR;
    }
    MorvaneOverrideHold hold(overridePtr);
    /* The call's words, with the overriding command first. */
    morvane::WordArray words(objc);
    Tcl_Obj **wordv = words.get();
    if (wordv == nullptr) {
	morvane::ReportNoMemory(interp, morvane::ArrayBytes(
		static_cast<uint64_t>(objc), sizeof(Tcl_Obj *)));
	return TCL_ERROR;
    }
    wordv[0] = overridePtr->overridingPtr;
    for (int i = 1; i < objc; i++) {
	wordv[i] = objv[i];
    }
    return Morvane_InvokeObjv(interp, objc, wordv, 0);
}

/*
 * MorvaneCallSaved --
 *
 *	Runs the command's own implementation from its saved record. It is
 *	read into a copy first: the call may put the command back and free the
 *	Original. Called from Tcl's non-recursive engine (nonRecursive), a
 *	command's non-recursive procedure is left to the engine, so that a
 *	coroutine can yield through it; otherwise it runs to completion.
 */
int
MorvaneCallSaved(Original *originalPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], bool nonRecursive)
{
    Command copy = originalPtr->saved;
    /* The saved procedure may be one of the command values' own (the
     * dispatcher, overridden), which would call this override again. */
    MorvaneNestingLevel level(interp);
    if (level.Refused()) {
	return TCL_ERROR;
    }
    if (nonRecursive && morvane::RecordNreProc(&copy)) {
	return morvane::RecordNreProc(&copy)(morvane::RecordObjData(&copy),
		interp, objc, objv);
    }
    if (originalPtr->savedIsString) {
	/* Its adaptor reads copy.proc. */
	morvane::RecordObjData(&copy) = &copy;
    }
    return MorvaneCallCommand(reinterpret_cast<Tcl_Command>(&copy), interp,
	    objc, objv);
}
