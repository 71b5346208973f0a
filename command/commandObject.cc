/*
 * commandObject.cc --
 *
 *	Command objects. Tcl finds the command of a first word by converting
 *	the word to its "cmdName" type; this file takes over that type's free,
 *	dup and set-from-any procedures for the whole process, so that a word
 *	which offers "morvane::command" resolves to the interpreter's
 *	dispatcher while its own representation is kept in the resolution
 *	record. The dispatcher is a command record in no namespace's table:
 *	no script can find, rename, delete or trace it (namespaceLookup.cc
 *	keeps `namespace which` and `namespace origin` from reporting it). It
 *	calls the value's command interface: directly for values that have the
 *	non-recursive one, else with the word's own representation put back
 *	for the call.
 *	Words that Tcl resolved itself (a value's name pasted into a script,
 *	possibly split at its space by Tcl's parser) are looked up by name.
 *	Every other word resolves as Tcl resolves it.
 */

#include "commandInt.h"
#include "core/safeInit.h"

#include <cstring>

namespace {

/*
 * The resolution record of a command object: Tcl's six fields first, in
 * Tcl's order, so that Tcl's cache check reads it as its own; then the
 * word's own representation.
 *
 * Plain resolutions (Tcl's own records, also those that Tcl's compiler
 * makes for a value's name pasted into a script) can point at the
 * dispatcher too, and they end after the six fields. Ours are told apart
 * by their sharing count, which no record of Tcl's ever reaches: Tcl's own
 * free and dup procedures are never called on ours, and its set-from-any
 * procedure reuses only records with count 1. The magic is read only
 * after the count has matched.
 */
const int kRecordCount = 0x3A3CD6E1;
const unsigned int kRecordMagic = 0x7A3CD6E1u;

struct CommandObjRecord {
    MorvaneResolvedCmdName resolved;
    unsigned int magic;
    const Tcl_ObjType *savedTypePtr;	/* The word's own type. */
    void *savedPtr1;			/* And its two internal words. */
    void *savedPtr2;
    Tcl_ObjCmdProc *nreInvokeProc;	/* The saved type's non-recursive
					 * invoke procedure, or NULL. */
};

Tcl_ObjType savedCmdNameType;	/* Tcl's own five fields. */
int dispatcherSlot = 0;		/* The interpreter's dispatcher record. */
int enabledSlot = 0;		/* Set where the package was loaded. */
int genericSlot = 0;	/* "morvane::generic" */

int CommandObjectNRCmd(ClientData, Tcl_Interp *, MorvaneRecordObjc,
	Tcl_Obj *const[]);

/* The command-object record of a "cmdName" word, or NULL; the word's
 * second internal word is not looked at. */
inline CommandObjRecord *
RecordInWord(const Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != morvaneCmdNameType) {
	return nullptr;
    }
    CommandObjRecord *recPtr = static_cast<CommandObjRecord *>(
	    objPtr->internalRep.twoPtrValue.ptr1);
    if (recPtr == nullptr || recPtr->resolved.refCount != kRecordCount
	    || recPtr->magic != kRecordMagic) {
	return nullptr;
    }
    return recPtr;
}

/* The command-object record of a "cmdName" word, or NULL. */
inline CommandObjRecord *
RecordOf(Tcl_Obj *objPtr)
{
    CommandObjRecord *recPtr = RecordInWord(objPtr);
    if (recPtr && objPtr->internalRep.twoPtrValue.ptr2 != nullptr) {
	MorvanePanic("\"cmdName\" type has been extended");
    }
    return recPtr;
}

/* Puts the saved representation back into the word; the record is then
 * held by the caller alone. */
inline void
Detach(Tcl_Obj *objPtr, const CommandObjRecord *recPtr)
{
    objPtr->typePtr = recPtr->savedTypePtr;
    objPtr->internalRep.twoPtrValue.ptr1 = recPtr->savedPtr1;
    objPtr->internalRep.twoPtrValue.ptr2 = recPtr->savedPtr2;
}

/* Makes the word the command object of the record again. */
inline void
Attach(Tcl_Obj *objPtr, CommandObjRecord *recPtr)
{
    objPtr->typePtr = morvaneCmdNameType;
    objPtr->internalRep.twoPtrValue.ptr1 = recPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
}

/* Whether the word still has exactly the representation the record saved. */
inline bool
StillSaved(const Tcl_Obj *objPtr, const CommandObjRecord *recPtr)
{
    return objPtr->typePtr == recPtr->savedTypePtr
	    && objPtr->internalRep.twoPtrValue.ptr1 == recPtr->savedPtr1
	    && objPtr->internalRep.twoPtrValue.ptr2 == recPtr->savedPtr2;
}

/*
 * The non-recursive command interface of a type, or NULL. Interfaces are
 * set once per process, when their packages are first initialised, before
 * any value of the type exists: the last answer is kept, per thread (one
 * thread's key must never meet another's value).
 */
struct LastNRE {
    const Tcl_ObjType *typePtr;
    Morvane_CommandInterface *interfacePtr;
};
thread_local LastNRE lastNRE = {nullptr, nullptr};

inline Morvane_CommandInterface *
NREInterfaceOf(const Tcl_ObjType *typePtr)
{
    LastNRE &last = lastNRE;
    if (typePtr != last.typePtr) {
	last.interfacePtr = static_cast<Morvane_CommandInterface *>(
		Morvane_InterfaceGetFromObjType(nullptr, typePtr,
			morvaneNRECommandSlot));
	last.typePtr = typePtr;
    }
    return last.interfacePtr;
}

/*
 * Frees a record whose saved representation has been released or taken
 * out already, with the reference it holds on its command.
 */
void
ReleaseRecord(CommandObjRecord *recPtr)
{
    TclCleanupCommand(recPtr->resolved.cmdPtr);
    Tcl_Free(reinterpret_cast<char *>(recPtr));
}

/*
 * Makes the word a command object resolved to cmdPtr, taking its current
 * representation into the new record; the resolution fields come from the
 * namespace (a fresh resolution) or, for a copy, from the model record
 * (the copy is exactly as fresh as its source).
 */
void
MakeCommandObj(Tcl_Obj *objPtr, Command *cmdPtr, Namespace *nsPtr,
	const CommandObjRecord *modelPtr)
{
    /* Tcl has no string procedure for "cmdName": make the name now. */
    Tcl_GetString(objPtr);
    if (objPtr->typePtr == morvaneCmdNameType) {
	/* Never nest resolutions: the word keeps only its string. */
	objPtr->typePtr->freeIntRepProc(objPtr);
	objPtr->typePtr = nullptr;
    }
    CommandObjRecord *recPtr = reinterpret_cast<CommandObjRecord *>(
	    Tcl_Alloc(sizeof(CommandObjRecord)));
    cmdPtr->refCount++;
    recPtr->resolved.cmdPtr = cmdPtr;
    if (modelPtr) {
	recPtr->resolved.refNsPtr = modelPtr->resolved.refNsPtr;
	recPtr->resolved.refNsId = modelPtr->resolved.refNsId;
	recPtr->resolved.refNsCmdEpoch = modelPtr->resolved.refNsCmdEpoch;
	recPtr->resolved.cmdEpoch = modelPtr->resolved.cmdEpoch;
    } else {
	recPtr->resolved.refNsPtr = nsPtr;
	recPtr->resolved.refNsId = nsPtr->nsId;
	recPtr->resolved.refNsCmdEpoch = nsPtr->cmdRefEpoch;
	recPtr->resolved.cmdEpoch = cmdPtr->cmdEpoch;
    }
    recPtr->resolved.refCount = kRecordCount;
    recPtr->magic = kRecordMagic;
    recPtr->savedTypePtr = objPtr->typePtr;
    recPtr->savedPtr1 = objPtr->internalRep.twoPtrValue.ptr1;
    recPtr->savedPtr2 = objPtr->internalRep.twoPtrValue.ptr2;
    Morvane_CommandInterface *nrePtr = NREInterfaceOf(objPtr->typePtr);
    recPtr->nreInvokeProc = nrePtr ? nrePtr->invokeProc : nullptr;
    Attach(objPtr, recPtr);
}

/*
 * The interpreter's dispatcher, made on first need: a free-standing command
 * record whose namespace is the global one (Tcl's cache check reads it) and
 * whose name is empty. Words are resolved in the middle of byte code, where
 * nothing may run a script or take Tcl's evaluation stack, so making it
 * only allocates. NULL while the interpreter is being deleted.
 */
Command *
Dispatcher(Tcl_Interp *interp)
{
    Command *cmdPtr = static_cast<Command *>(
	    Morvane_GetInterpData(interp, dispatcherSlot));
    if (cmdPtr == nullptr) {
	if (Tcl_InterpDeleted(interp)) {
	    return nullptr;
	}
	cmdPtr = reinterpret_cast<Command *>(Morvane_NewCommandRecord(
		Morvane_CommandObjectCmd, interp));
	morvane::RecordNreProc(cmdPtr) = CommandObjectNRCmd;
	cmdPtr->nsPtr = reinterpret_cast<Namespace *>(
		Tcl_GetGlobalNamespace(interp));
	Morvane_SetInterpData(interp, dispatcherSlot, cmdPtr);
    }
    return cmdPtr;
}

/*
 * The interpreter is deleted: words still resolved to its dispatcher see a
 * deleted command (Tcl's cache check reads that before the namespace) and
 * hold the record until they let go of it.
 */
void
DispatcherInterpDeleted(ClientData clientData, Tcl_Interp *)
{
    Command *cmdPtr = static_cast<Command *>(clientData);
    if (cmdPtr) {
	cmdPtr->flags |= CMD_DYING;
	cmdPtr->cmdEpoch++;
	Morvane_ReleaseCommandRecord(reinterpret_cast<Tcl_Command>(cmdPtr));
    }
}

/*
 * Makes the word a command object of the interpreter's dispatcher, freshly
 * resolved in the current namespace. False while the interpreter is being
 * deleted.
 */
bool
ResolveToDispatcher(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Command *dispatcherPtr = Dispatcher(interp);
    if (dispatcherPtr == nullptr) {
	return false;
    }
    MakeCommandObj(objPtr, dispatcherPtr,
	    reinterpret_cast<Namespace *>(Tcl_GetCurrentNamespace(interp)),
	    nullptr);
    return true;
}

/*
 * A command value's name holds a space, so when it is pasted into a script
 * Tcl's parser splits it into two words: "<morvane::lambda" and
 * "0x...>". These first words of the names of the command values that
 * register their names (generic objects while they are kept) resolve to
 * the dispatcher when no command of that name exists; the dispatcher joins
 * the two words again.
 */
const char *const kValueNameHeads[] = {
    "<morvane::lambda", "<morvane::curried", "<morvane::override",
    "<morvane::generic", nullptr
};

bool
IsValueNameHead(Tcl_Obj *objPtr)
{
    const char *word = Tcl_GetString(objPtr);
    for (const char *const *headPtr = kValueNameHeads; *headPtr; headPtr++) {
	if (std::strcmp(word, *headPtr) == 0) {
	    return true;
	}
    }
    return false;
}

/* A resolution of Tcl's own layout, as Tcl's own procedures make them. */
void
MakePlainResolution(Tcl_Obj *objPtr, Command *cmdPtr, Namespace *nsPtr)
{
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    MorvaneResolvedCmdName *resPtr = reinterpret_cast<MorvaneResolvedCmdName *>(
	    Tcl_Alloc(sizeof(MorvaneResolvedCmdName)));
    cmdPtr->refCount++;
    resPtr->cmdPtr = cmdPtr;
    resPtr->refNsPtr = nsPtr;
    resPtr->refNsId = nsPtr->nsId;
    resPtr->refNsCmdEpoch = nsPtr->cmdRefEpoch;
    resPtr->cmdEpoch = cmdPtr->cmdEpoch;
    resPtr->refCount = 1;
    objPtr->internalRep.twoPtrValue.ptr1 = resPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = morvaneCmdNameType;
}

/*
 * FreeCommandObjInternalRep --
 *
 *	Free procedure of "cmdName": a command object releases the word's own
 *	representation and its record; any other word goes to Tcl's own.
 */
void
FreeCommandObjInternalRep(Tcl_Obj *objPtr)
{
    CommandObjRecord *recPtr = RecordOf(objPtr);
    if (recPtr == nullptr) {
	savedCmdNameType.freeIntRepProc(objPtr);
	return;
    }
    const Tcl_ObjType *typePtr = recPtr->savedTypePtr;
    if (typePtr && typePtr->freeIntRepProc) {
	Detach(objPtr, recPtr);
	typePtr->freeIntRepProc(objPtr);
    }
    ReleaseRecord(recPtr);
    objPtr->typePtr = nullptr;
}

/*
 * DupCommandObjInternalRep --
 *
 *	Dup procedure of "cmdName": the copy of a command object is a command
 *	object of its own, around a duplicate of the word's representation.
 *	A word that resolved to nothing gives a copy with its string only.
 */
void
DupCommandObjInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    CommandObjRecord *recPtr = RecordOf(srcPtr);
    if (recPtr == nullptr) {
	if (srcPtr->internalRep.twoPtrValue.ptr1 != nullptr) {
	    savedCmdNameType.dupIntRepProc(srcPtr, dupPtr);
	}
	return;
    }
    const Tcl_ObjType *typePtr = recPtr->savedTypePtr;
    Detach(srcPtr, recPtr);
    if (typePtr == nullptr) {
	/* Nothing to copy. */
    } else if (typePtr->dupIntRepProc) {
	typePtr->dupIntRepProc(srcPtr, dupPtr);
    } else {
	dupPtr->internalRep = srcPtr->internalRep;
	dupPtr->typePtr = typePtr;
    }
    if (!StillSaved(srcPtr, recPtr)) {
	MorvanePanic("object changed while duplicating");
    }
    Attach(srcPtr, recPtr);
    if (typePtr && dupPtr->typePtr == typePtr) {
	MakeCommandObj(dupPtr, recPtr->resolved.cmdPtr, nullptr, recPtr);
    }
}

/*
 * SetCommandObjFromAny --
 *
 *	Set-from-any procedure of "cmdName", called whenever Tcl resolves a
 *	word as a command: a word that offers "morvane::command" (also a
 *	string naming such a value) becomes a command object of the
 *	interpreter's dispatcher, and so does any other opaque value, for
 *	the dispatcher to refuse; anything else is resolved by Tcl's own
 *	procedure. Every resolution is fresh. In an interpreter that did not
 *	load the package, every word is resolved by Tcl's own procedure; in a
 *	safe interpreter, names are those of its own values.
 */
int
SetCommandObjFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (interp == nullptr) {
	return TCL_ERROR;
    }
    /* An interpreter that never loaded the package has Tcl's own type. */
    if (Morvane_GetInterpData(interp, enabledSlot) == nullptr) {
	return savedCmdNameType.setFromAnyProc(interp, objPtr);
    }
    morvane::InterpDomain domain(interp);
    /*
     * Opaque values never fall back to command names: one without the
     * command interface is resolved to the dispatcher too, which refuses
     * it. Were it left unresolved, Tcl would hand it to "unknown" and lose
     * the reason.
     */
    if (Morvane_InterfaceGetFromObj(nullptr, objPtr, morvaneCommandSlot)
	    || (objPtr->typePtr
		&& Morvane_IsOpaqueObjType(nullptr, objPtr->typePtr))) {
	return ResolveToDispatcher(interp, objPtr) ? TCL_OK : TCL_ERROR;
    }
    int code = savedCmdNameType.setFromAnyProc(interp, objPtr);
    /* The head of a split name, and a name whose object is gone, reach
     * the dispatcher, which tells what they are. */
    if (MorvaneCmdNameFoundNothing(code, objPtr) && (IsValueNameHead(objPtr)
	    || Morvane_NameLeadsNowhere(nullptr, objPtr))) {
	Command *dispatcherPtr = Dispatcher(interp);
	if (dispatcherPtr) {
	    MakePlainResolution(objPtr, dispatcherPtr, reinterpret_cast<
		    Namespace *>(Tcl_GetCurrentNamespace(interp)));
	    return TCL_OK;
	}
    }
    return code;
}

/*
 * CommandObjSetFromOpaque --
 *
 *	"morvane::opaque" procedure of "cmdName": turns a command object back
 *	into the value it wraps (of the requested type, when one is given).
 *	A word that Tcl resolved itself, as it does for a value's name pasted
 *	into a script, lets go of its resolution and is looked up by name; a
 *	word that names nothing then fails without a message when no type was
 *	asked for, so that it is taken as a plain value.
 */
int
CommandObjSetFromOpaque(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *requested)
{
    const Tcl_ObjType *wantedPtr = reinterpret_cast<const Tcl_ObjType *>(
	    requested);
    CommandObjRecord *recPtr = RecordOf(objPtr);
    if (recPtr == nullptr) {
	if (objPtr->typePtr == morvaneCmdNameType) {
	    savedCmdNameType.freeIntRepProc(objPtr);
	    objPtr->typePtr = nullptr;
	}
	morvane::InterpDomain domain(interp);
	if (wantedPtr == nullptr && Morvane_IsOpaqueObject(objPtr) == nullptr) {
	    return TCL_ERROR;
	}
	return Morvane_ConvertToOpaqueType(interp, objPtr, wantedPtr);
    }
    if (wantedPtr && wantedPtr != recPtr->savedTypePtr) {
	if (interp) {
	    Tcl_ResetResult(interp);
	    Tcl_AppendResult(interp, "expecting opaque object of type \"",
		    wantedPtr->name, "\", found type \"",
		    recPtr->savedTypePtr ? recPtr->savedTypePtr->name : "<null>",
		    "\"", (char *) nullptr);
	}
	return TCL_ERROR;
    }
    Detach(objPtr, recPtr);
    ReleaseRecord(recPtr);
    return TCL_OK;
}

/*
 * CommandObjGetInterface --
 *
 *	"morvane::generic" procedure of "cmdName": a command object offers the
 *	interfaces of the value it wraps, without being converted.
 */
void *
CommandObjGetInterface(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot)
{
    CommandObjRecord *recPtr = RecordOf(objPtr);
    if (recPtr == nullptr) {
	return nullptr;
    }
    Detach(objPtr, recPtr);
    void *interfacePtr = Morvane_InterfaceGetFromObj(interp, objPtr, slot);
    if (!StillSaved(objPtr, recPtr)) {
	MorvanePanic("object changed while getting interface");
    }
    Attach(objPtr, recPtr);
    return interfacePtr;
}

Morvane_OpaqueInterface commandObjOpaque = {CommandObjSetFromOpaque};
Morvane_GenericInterface commandObjGeneric = {CommandObjGetInterface};

/*
 * After a call through the dispatcher: the word becomes its command
 * object again, unless the call changed its representation; then that
 * representation has already released the one the record saved, and only
 * the record goes.
 */
int
CommandObjectDone(ClientData data[], Tcl_Interp *, int result)
{
    Tcl_Obj *wordPtr = static_cast<Tcl_Obj *>(data[0]);
    CommandObjRecord *recPtr = static_cast<CommandObjRecord *>(data[1]);
    if (StillSaved(wordPtr, recPtr)) {
	Attach(wordPtr, recPtr);
    } else {
	ReleaseRecord(recPtr);
    }
    Tcl_DecrRefCount(wordPtr);
    return result;
}

/* The command interface of a value, the non-recursive one preferred. */
Morvane_CommandInterface *
CommandInterfaceOf(Tcl_Interp *interp, Tcl_Obj *valuePtr)
{
    Morvane_CommandInterface *interfacePtr = NREInterfaceOf(valuePtr->typePtr);
    if (interfacePtr == nullptr) {
	interfacePtr = static_cast<Morvane_CommandInterface *>(
		Morvane_InterfaceGetFromObj(interp, valuePtr, morvaneCommandSlot));
    }
    return interfacePtr;
}

int
ReleaseWordsDone(ClientData data[], Tcl_Interp *, int result)
{
    Tcl_DecrRefCount(static_cast<Tcl_Obj *>(data[0]));
    return result;
}

/*
 * The first two words are a command value's name split by Tcl's parser:
 * calls the value with the words after them. Returns -1 when they are not.
 */
int
InvokeSplitName(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	return -1;
    }
    Tcl_Obj *valuePtr = Tcl_DuplicateObj(objv[0]);
    Tcl_AppendToObj(valuePtr, " ", 1);
    Tcl_AppendObjToObj(valuePtr, objv[1]);
    Tcl_Obj *listPtr = Tcl_NewListObj(objc - 1, objv + 1);
    Tcl_IncrRefCount(listPtr);
    Tcl_ListObjReplace(nullptr, listPtr, 0, 1, 1, &valuePtr);
    Morvane_CommandInterface *commandPtr = nullptr;
    if (Morvane_IsOpaqueObject(valuePtr) != nullptr
	    && Morvane_ConvertToOpaqueType(nullptr, valuePtr, nullptr) == TCL_OK) {
	commandPtr = CommandInterfaceOf(nullptr, valuePtr);
    }
    if (commandPtr == nullptr) {
	int result = Morvane_NameLeadsNowhere(interp, valuePtr) ? TCL_ERROR
		: -1;
	Tcl_DecrRefCount(listPtr);
	return result;
    }
    Tcl_Size wordc;
    Tcl_Obj **wordv;
    Tcl_ListObjGetElements(nullptr, listPtr, &wordc, &wordv);
    if (!morvane::FitsCommandWords(wordc)) {
	Tcl_DecrRefCount(listPtr);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"too many words for a command", -1));
	return TCL_ERROR;
    }
    Tcl_NRAddCallback(interp, ReleaseWordsDone, listPtr, nullptr, nullptr,
	    nullptr);
    return commandPtr->invokeProc(nullptr, interp, static_cast<int>(wordc),
	    wordv);
}

/*
 * A word that reached the dispatcher with a resolution made by Tcl: the
 * name of a command value pasted into a script (Tcl's compiler resolves
 * such words with its own record) or the first half of such a name. A
 * whole name of a live value becomes the command object of the value it
 * names; the record is returned. Otherwise the call is made here (the
 * halves of a name, or a command of that name made since) or fails as a
 * word that names no command; *resultPtr is its result and NULL is
 * returned.
 */
CommandObjRecord *
AdoptNamedValue(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	int *resultPtr)
{
    Tcl_Obj *wordPtr = objv[0];
    if (Morvane_IsOpaqueObject(wordPtr) != nullptr
	    && Morvane_ConvertToOpaqueType(nullptr, wordPtr, nullptr) == TCL_OK) {
	if (ResolveToDispatcher(interp, wordPtr)) {
	    return RecordOf(wordPtr);
	}
    }
    *resultPtr = InvokeSplitName(interp, objc, objv);
    if (*resultPtr != -1) {
	return nullptr;
    }
    const char *name = Tcl_GetString(wordPtr);
    Tcl_Command command = Tcl_FindCommand(interp, name, nullptr, 0);
    if (command && !MorvaneCommandRuns(reinterpret_cast<Command *>(command),
	    Morvane_CommandObjectCmd)) {
	*resultPtr = MorvaneCallCommand(command, interp, objc, objv);
	return nullptr;
    }
    *resultPtr = TCL_ERROR;
    if (Morvane_NameLeadsNowhere(interp, wordPtr)) {
	return nullptr;
    }
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "invalid command name \"", name, "\"",
	    (char *) nullptr);
    Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "COMMAND", name,
	    (char *) nullptr);
    *resultPtr = TCL_ERROR;
    return nullptr;
}

/*
 * The dispatcher's less common cases: a word that Tcl resolved itself, and
 * values without the non-recursive interface, whose own representation is
 * put back for their command interface (CommandObjectDone makes them
 * command objects again). Kept out of line with the dispatcher's own
 * signature, so that the common case saves no registers and moves no
 * arguments.
 */
#if defined(__clang__)
#define MORVANE_OUT_OF_LINE [[gnu::noinline]]	/* clang has no noipa */
#else
#define MORVANE_OUT_OF_LINE [[gnu::noipa]]
#endif
MORVANE_OUT_OF_LINE int
DispatchOtherWord(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    morvane::InterpDomain domain(interp);
    Tcl_Obj *wordPtr = objv[0];
    CommandObjRecord *recPtr = RecordOf(wordPtr);
    if (recPtr == nullptr) {
	int result = TCL_ERROR;
	recPtr = AdoptNamedValue(interp, objc, objv, &result);
	if (recPtr == nullptr) {
	    return result;
	}
    }
    if (recPtr->nreInvokeProc) {
	return recPtr->nreInvokeProc(recPtr->savedPtr1, interp, objc, objv);
    }
    Detach(wordPtr, recPtr);
    Morvane_CommandInterface *commandPtr =
	    static_cast<Morvane_CommandInterface *>(Morvane_InterfaceGetFromObj(
		    interp, wordPtr, morvaneCommandSlot));
    Tcl_IncrRefCount(wordPtr);
    Tcl_NRAddCallback(interp, CommandObjectDone, wordPtr, recPtr, nullptr,
	    nullptr);
    if (commandPtr == nullptr) {
	if (Morvane_InterfaceGetFromObjType(nullptr, wordPtr->typePtr,
		genericSlot) == nullptr) {
	    /* Not a value that answers per object (a generic object whose
	     * command was removed keeps the lookup's message). */
	    Tcl_ResetResult(interp);
	    Tcl_AppendResult(interp, "opaque objects of type \"",
		    wordPtr->typePtr->name, "\" do not support the ",
		    "morvane::command interface", (char *) nullptr);
	}
	return TCL_ERROR;
    }
    return commandPtr->invokeProc(nullptr, interp, objc, objv);
}

/*
 * CommandObjectNRCmd --
 *
 *	The dispatcher, as Tcl's engine runs it. A value with the
 *	non-recursive interface is called through it directly, with its
 *	record, so that the call can yield; it stays a command object during
 *	the call (it holds its record for the call itself), and nothing is
 *	left to do afterwards. That case is the common one and takes a few
 *	loads and a jump (the procedure was found when the word was
 *	resolved); the others are DispatchOtherWord's. Both run in the
 *	interpreter's name domain.
 */
int
CommandObjectNRCmd(ClientData, Tcl_Interp *interp, MorvaneRecordObjc objc,
	Tcl_Obj *const objv[])
{
    const CommandObjRecord *recPtr = RecordInWord(objv[0]);
    if (recPtr && recPtr->nreInvokeProc
	    && objv[0]->internalRep.twoPtrValue.ptr2 == nullptr) {
	morvane::InterpDomain domain(interp);
	return recPtr->nreInvokeProc(recPtr->savedPtr1, interp, objc, objv);
    }
    return DispatchOtherWord(nullptr, interp, objc, objv);
}

} // namespace

int morvaneCommandSlot = 0;
int morvaneNRECommandSlot = 0;
const Tcl_ObjType *morvaneCmdNameType = nullptr;

bool
MorvaneIsDispatcher(Tcl_Interp *interp, Tcl_Command command)
{
    return command != nullptr && command == static_cast<Tcl_Command>(
	    Morvane_GetInterpData(interp, dispatcherSlot));
}

void
MorvaneTakeOverCmdNameType(void)
{
    morvaneCommandSlot = Morvane_InterfaceGetSlot("morvane::command");
    morvaneNRECommandSlot =
	    Morvane_InterfaceGetSlot(MORVANE_NRE_COMMAND_INTERFACE);

    genericSlot = Morvane_InterfaceGetSlot("morvane::generic");
    morvaneCmdNameType = Tcl_GetObjType("cmdName");
    savedCmdNameType = *morvaneCmdNameType;
    dispatcherSlot = Morvane_CreateInterpDataSlot(nullptr,
	    DispatcherInterpDeleted);
    enabledSlot = Morvane_CreateInterpDataSlot(nullptr, nullptr);
    Morvane_ObjTypeSetInterface(morvaneCmdNameType, "morvane::opaque",
	    &commandObjOpaque);
    Morvane_ObjTypeSetInterface(morvaneCmdNameType, "morvane::generic",
	    &commandObjGeneric);

    /*
     * Tcl keeps this record writable on purpose; it serves every
     * interpreter of the process from here on, in every thread, so it is
     * changed last, when all that its procedures read is in place.
     */
    Tcl_ObjType *typePtr = const_cast<Tcl_ObjType *>(morvaneCmdNameType);
    __atomic_store_n(&typePtr->freeIntRepProc, &FreeCommandObjInternalRep,
	    __ATOMIC_RELEASE);
    __atomic_store_n(&typePtr->dupIntRepProc, &DupCommandObjInternalRep,
	    __ATOMIC_RELEASE);
    __atomic_store_n(&typePtr->setFromAnyProc, &SetCommandObjFromAny,
	    __ATOMIC_RELEASE);
}

void
MorvaneCommandObjectsEnabled(Tcl_Interp *interp)
{
    Morvane_SetInterpData(interp, enabledSlot, interp);
}

extern "C" {

/*
 * Morvane_CommandObjectCmd --
 *
 *	The dispatcher's object procedure, for callers outside Tcl's engine:
 *	runs the non-recursive form to completion.
 */
int
Morvane_CommandObjectCmd(ClientData clientData, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[])
{
    return morvane::CallRecordNreProc(interp, CommandObjectNRCmd, clientData,
	    objc, objv);
}

} // extern "C"
