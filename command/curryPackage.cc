/*
 * curryPackage.cc --
 *
 *	Morvane::Curry: partial application. A value of the opaque type
 *	"morvane::curried" holds a command word and leading arguments; called
 *	with further arguments it calls the command with the stored words
 *	followed by the new ones. The command word is resolved on every call:
 *	a value with the command interface, else a command name, else the
 *	global "unknown" command.
 */

#define MORVANE_BUILD_CURRY
#include "morvane.h"
#include "core/tclCompat.h"
#include "tclInternals.h"
#include "nreCommand.h"
#include "core/valueRep.h"
#include "core/collectRecord.h"
#include "core/packageCommands.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include "core/once.h"
#include "core/safeInit.h"

namespace {

/* Immutable from creation to release. */
struct Curried {
    Morvane_OpaqueObject opaque;
    int refCount;		/* Values holding it, plus calls in progress. */
    int capacity;		/* Entries allocated in words. */
    int numWords;		/* At least 1: the command word first. */
    Tcl_Obj **words;		/* One reference held on each. */
};

morvane::Once processOnce;
int commandSlot = 0;		/* "morvane::command" */
int nreCommandSlot = 0;		/* "morvane::nrecommand" */
const Tcl_ObjType *cmdNameType = nullptr;

void FreeCurriedInternalRep(Tcl_Obj *objPtr);
void DupCurriedInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfCurried(Tcl_Obj *objPtr);
int SetCurriedFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

Morvane_ObjType curriedType = {
    {
	"morvane::curried",
	FreeCurriedInternalRep,	/* Drops the value's count on the record. */
	DupCurriedInternalRep,	/* The copy shares the record. */
	UpdateStringOfCurried,	/* The generated name, registered. */
	SetCurriedFromAny,	/* Refuses: names lead back through the
				 * opaque registry only. */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,
    {0, nullptr}
};

const Tcl_ObjType *const curriedObjType = &curriedType.objType;

inline Curried *
CurriedOf(Tcl_Obj *objPtr)
{
    return static_cast<Curried *>(objPtr->internalRep.twoPtrValue.ptr1);
}

Curried *
NewCurried(int numWords)
{
    Curried *curriedPtr = reinterpret_cast<Curried *>(Tcl_Alloc(sizeof(Curried)));
    Morvane_InitOpaqueObject(&curriedPtr->opaque, curriedObjType);
    curriedPtr->refCount = 0;
    curriedPtr->capacity = numWords;
    curriedPtr->numWords = 0;
    size_t bytes = morvane::ArrayBytes(static_cast<uint64_t>(numWords),
	    sizeof(Tcl_Obj *));
    if (bytes > morvane::kAllocMax) {
	MorvanePanic("too many words for a curried command");
    }
    curriedPtr->words = reinterpret_cast<Tcl_Obj **>(morvane::AllocBytes(bytes));
    return curriedPtr;
}

void
AppendWords(Curried *curriedPtr, int objc, Tcl_Obj *const objv[])
{
    for (int i = 0; i < objc; i++) {
	Tcl_IncrRefCount(objv[i]);
	curriedPtr->words[curriedPtr->numWords++] = objv[i];
    }
}

void
ReleaseCurried(Curried *curriedPtr)
{
    Morvane_DeregisterOpaqueObject(&curriedPtr->opaque);
    Morvane_FreeOpaqueObject(&curriedPtr->opaque);
    for (int i = 0; i < curriedPtr->numWords; i++) {
	Tcl_DecrRefCount(curriedPtr->words[i]);
    }
    Tcl_Free(reinterpret_cast<char *>(curriedPtr->words));
    Tcl_Free(reinterpret_cast<char *>(curriedPtr));
}

inline void
DropCount(Curried *curriedPtr)
{
    if (--curriedPtr->refCount <= 0) {
	ReleaseCurried(curriedPtr);
    }
}

/* What the cycle collector sees: a curried value never changes, so it is
 * never cleared; it goes when what holds it goes. */
void
CurriedHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Curried *curriedPtr = reinterpret_cast<Curried *>(opaque);
    for (int i = 0; i < curriedPtr->numWords; i++) {
	visitProc(curriedPtr->words[i], clientData);
    }
}

const Morvane_CollectInterface curriedCollect =
	MorvaneCountedRecord<Curried, DropCount>::Interface(CurriedHeld,
		nullptr);

void
SetCurriedRep(Tcl_Obj *objPtr, Curried *curriedPtr)
{
    curriedPtr->refCount++;
    objPtr->internalRep.twoPtrValue.ptr1 = curriedPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = curriedObjType;
}

void
FreeCurriedInternalRep(Tcl_Obj *objPtr)
{
    Curried *curriedPtr = CurriedOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    DropCount(curriedPtr);
}

void
DupCurriedInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    SetCurriedRep(dupPtr, CurriedOf(srcPtr));
}

void
UpdateStringOfCurried(Tcl_Obj *objPtr)
{
    Curried *curriedPtr = CurriedOf(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &curriedPtr->opaque);
}

int
SetCurriedFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", curriedObjType->name,
		"\" objects cannot be created from other types", (char *) nullptr);
    }
    return TCL_ERROR;
}

/* "morvane::opaque": the value becomes the named curried value. */
int
SetCurriedFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    Curried *curriedPtr = reinterpret_cast<Curried *>(opaque);
    curriedPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    SetCurriedRep(objPtr, curriedPtr);
    curriedPtr->refCount--;
    return TCL_OK;
}

/* After a call: the word vector, the call's count and its level go. */
int
CurriedCallDone(ClientData data[], Tcl_Interp *interp, int result)
{
    Curried *curriedPtr = static_cast<Curried *>(data[0]);
    Tcl_Obj **wordv = static_cast<Tcl_Obj **>(data[1]);
    Tcl_Obj *unknownPtr = static_cast<Tcl_Obj *>(data[2]);
    if (wordv != curriedPtr->words) {
	TclStackFree(interp, wordv);
    }
    if (unknownPtr) {
	Tcl_DecrRefCount(unknownPtr);
    }
    DropCount(curriedPtr);
    MorvaneLeaveLevel(interp);
    return result;
}

/*
 * Calls what a curried value names, from Tcl's engine rather than from the
 * curried call's own frame: values that call each other (a curried value
 * naming a command value, or the dispatcher) keep the C stack flat, as
 * procedures do. (What it calls looks names up on behalf of the
 * interpreter itself.) Proc is a command value's procedure type or a
 * command record's (whose count of words is a Tcl_Size from 9.1 on).
 * data: the procedure, its client data, the count of words and the words.
 */
template <typename Proc>
int
CurriedCall(ClientData data[], Tcl_Interp *interp, int)
{
    Proc *procPtr = reinterpret_cast<Proc *>(data[0]);
    Tcl_ResetResult(interp);
    return procPtr(data[1], interp,
	    static_cast<int>(reinterpret_cast<intptr_t>(data[2])),
	    static_cast<Tcl_Obj **>(data[3]));
}

/* What a curried call runs: the procedure, the caller that knows its
 * type, and its client data. */
struct CurriedTarget {
    Tcl_NRPostProc *callerProc;
    ClientData procPtr;
    ClientData procData;
};

/*
 * The procedure that the curried value's command word runs: that of the
 * command value it is, else of the command it names, else of "unknown"
 * (*unknownPtrPtr then holds that word). Names are those the interpreter
 * sees. TCL_ERROR with the message when there is none.
 */
int
ResolveCurriedWord(Tcl_Interp *interp, Tcl_Obj *commandPtr,
	CurriedTarget *targetPtr, Tcl_Obj **unknownPtrPtr)
{
    morvane::InterpDomain domain(interp);
    /* A word already resolved as a command (a name, or a command object
     * of the dispatcher) is answered from Tcl's cached resolution. */
    Morvane_CommandInterface *interfacePtr = nullptr;
    if (commandPtr->typePtr != cmdNameType) {
	interfacePtr = static_cast<Morvane_CommandInterface *>(
		Morvane_InterfaceGetFromObj(nullptr, commandPtr, commandSlot));
    }
    if (interfacePtr) {
	Morvane_CommandInterface *nrePtr =
		static_cast<Morvane_CommandInterface *>(
			Morvane_InterfaceGetFromObjType(nullptr,
				commandPtr->typePtr, nreCommandSlot));
	targetPtr->callerProc = CurriedCall<Tcl_ObjCmdProc>;
	targetPtr->procPtr = reinterpret_cast<ClientData>(
		(nrePtr ? nrePtr : interfacePtr)->invokeProc);
	targetPtr->procData = nullptr;
	return TCL_OK;
    }
    Tcl_Command command = Tcl_GetCommandFromObj(interp, commandPtr);
    if (command == nullptr) {
	if (Morvane_NameLeadsNowhere(interp, commandPtr)) {
	    return TCL_ERROR;
	}
	command = Tcl_FindCommand(interp, "unknown", nullptr, TCL_GLOBAL_ONLY);
	if (command == nullptr) {
	    Tcl_ResetResult(interp);
	    Tcl_AppendResult(interp, "invalid command name \"",
		    Tcl_GetString(commandPtr), "\"", (char *) nullptr);
	    return TCL_ERROR;
	}
	*unknownPtrPtr = Tcl_NewStringObj("unknown", 7);
	Tcl_IncrRefCount(*unknownPtrPtr);
    }
    Command *cmdPtr = reinterpret_cast<Command *>(command);
    MorvaneRecordProc *procPtr = morvane::RecordNreProc(cmdPtr)
	    ? morvane::RecordNreProc(cmdPtr) : morvane::RecordObjProc(cmdPtr);
    targetPtr->callerProc = CurriedCall<MorvaneRecordProc>;
    targetPtr->procPtr = reinterpret_cast<ClientData>(procPtr);
    targetPtr->procData = morvane::RecordObjData(cmdPtr);
    return TCL_OK;
}

/*
 * NRInvokeCurried --
 *
 *	Calls the curried value inside Tcl's non-recursive engine: resolves
 *	the command word now and calls its procedure directly (no traces, no
 *	"while invoking") with the stored words and the call's arguments.
 *	clientData is the record, or NULL when objv[0] is to be read as a
 *	curried value. The call counts as a level of Tcl's nesting and as a
 *	command, so that values that call each other stop as procedures do
 *	(nesting limit, cancellation, interpreter limits).
 *
 * Side effects:
 *	The record holds one more count until the call has finished, so the
 *	call completes even if the command releases the value it came from.
 */
int
NRInvokeCurried(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Curried *curriedPtr = static_cast<Curried *>(clientData);
    if (curriedPtr == nullptr) {
	if (objv[0]->typePtr != curriedObjType && Morvane_ConvertToOpaqueType(
		interp, objv[0], curriedObjType) != TCL_OK) {
	    return TCL_ERROR;
	}
	curriedPtr = CurriedOf(objv[0]);
    }

    MorvaneEnterLevel(interp);
    CurriedTarget target;
    Tcl_Obj *unknownPtr = nullptr;
    if (MorvaneCallReady(interp) != TCL_OK || ResolveCurriedWord(interp,
	    curriedPtr->words[0], &target, &unknownPtr) != TCL_OK) {
	MorvaneLeaveLevel(interp);
	return TCL_ERROR;
    }

    curriedPtr->refCount++;
    int wordc = curriedPtr->numWords + objc - 1 + (unknownPtr != nullptr);
    Tcl_Obj **wordv = curriedPtr->words;
    if (wordc > curriedPtr->numWords) {
	wordv = static_cast<Tcl_Obj **>(TclStackAlloc(interp,
		wordc * static_cast<int>(sizeof(Tcl_Obj *))));
	Tcl_Obj **nextPtr = wordv;
	if (unknownPtr) {
	    *nextPtr++ = unknownPtr;
	}
	std::memcpy(nextPtr, curriedPtr->words,
		static_cast<size_t>(curriedPtr->numWords) * sizeof(Tcl_Obj *));
	nextPtr += curriedPtr->numWords;
	std::memcpy(nextPtr, objv + 1,
		static_cast<size_t>(objc - 1) * sizeof(Tcl_Obj *));
    }
    Tcl_NRAddCallback(interp, CurriedCallDone, curriedPtr, wordv, unknownPtr,
	    nullptr);
    ClientData count = reinterpret_cast<ClientData>(
	    static_cast<intptr_t>(wordc));
    Tcl_NRAddCallback(interp, target.callerProc, target.procPtr,
	    target.procData, count, wordv);
    return TCL_OK;
}

/* The same, run to completion: the "morvane::command" procedure. */
int
InvokeCurried(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return Tcl_NRCallObjProc(interp, NRInvokeCurried, clientData, objc, objv);
}

Morvane_OpaqueInterface curriedOpaque = {SetCurriedFromOpaque};
Morvane_CommandInterface curriedCommand = {InvokeCurried};
Morvane_CommandInterface curriedNRECommand = {NRInvokeCurried};

} // namespace

extern "C" {

/*
 * Morvane_NewCurriedObj --
 *
 *	A new curried value, reference count 0, without string form: the
 *	words of commandPtr (its stored words when it is a curried value, so
 *	that currying never nests; else commandPtr itself) followed by objv.
 */
Tcl_Obj *
Morvane_NewCurriedObj(Tcl_Obj *commandPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Curried *innerPtr = commandPtr->typePtr == curriedObjType
	    ? CurriedOf(commandPtr) : nullptr;
    Tcl_Size numWords = (innerPtr ? innerPtr->numWords : 1) + objc;
    if (!morvane::FitsCommandWords(numWords)) {
	/* Tcl calls commands with int word counts. */
	MorvanePanic("too many words for a curried command");
    }
    Curried *curriedPtr = NewCurried(static_cast<int>(numWords));
    if (innerPtr) {
	AppendWords(curriedPtr, innerPtr->numWords, innerPtr->words);
    } else {
	AppendWords(curriedPtr, 1, &commandPtr);
    }
    AppendWords(curriedPtr, static_cast<int>(objc), objv);
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    SetCurriedRep(objPtr, curriedPtr);
    return objPtr;
}

/*
 * Morvane_CurryObjCmd --
 *
 *	morvane::curry <command> ?<args> ...?: never resolves the command.
 */
MORVANE_EXPORT int
Morvane_CurryObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<command> ?<args> ...?");
	return TCL_ERROR;
    }
    /* The words must fit a count of Tcl's and one block of its allocator. */
    uint64_t words = static_cast<uint64_t>(objv[1]->typePtr == curriedObjType
	    ? CurriedOf(objv[1])->numWords : 1) + static_cast<uint64_t>(objc - 2);
    if (words > INT_MAX || morvane::ArrayBytes(words, sizeof(Tcl_Obj *))
	    > morvane::kAllocMax) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"too many words for a command", -1));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Morvane_NewCurriedObj(objv[1], objc - 2, objv + 2));
    return TCL_OK;
}

const Morvane_CurryStubs morvaneCurryStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_NewCurriedObj,		/* 0 */
};

namespace {
const morvane::PackageCommand commands[] = {
    {"curry", Morvane_CurryObjCmd, nullptr},
};
} // namespace

/*
 * Morvanecurry_Init --
 *
 *	Entry point of Morvane::Curry.
 */
int
Morvanecurry_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitCommandStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	Morvane_ObjTypeSetInterface(curriedObjType, "morvane::opaque",
		&curriedOpaque);
	commandSlot = Morvane_ObjTypeSetInterface(curriedObjType,
		"morvane::command", &curriedCommand);
	nreCommandSlot = Morvane_ObjTypeSetInterface(curriedObjType,
		MORVANE_NRE_COMMAND_INTERFACE, &curriedNRECommand);
	Morvane_ObjTypeSetInterface(curriedObjType, "morvane::collect",
		const_cast<Morvane_CollectInterface *>(&curriedCollect));
	cmdNameType = Tcl_GetObjType("cmdName");
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Curry", MORVANE_VERSION,
	    const_cast<Morvane_CurryStubs *>(&morvaneCurryStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanecurry_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanecurry_Init);
}

} // extern "C"
