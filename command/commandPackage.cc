/*
 * commandPackage.cc --
 *
 *	Morvane::Command: the entry point, the package's stub table, the
 *	general invocation routine Morvane_InvokeObjv and the command
 *	morvane::invoke, free-standing command records, and the generic
 *	implementation of "morvane::command".
 */

#include "commandInt.h"
#include "core/tclCompat.h"
#include "wordArray.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "container/objRef.h"
#include "core/packageCommands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

morvane::Once processOnce;

/* The call's words, or false with Tcl's kind of message when there was
 * no room for them. */
bool
HaveWords(Tcl_Interp *interp, morvane::WordArray &words, Tcl_Size count)
{
    if (words.get()) {
	return true;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
	    "unable to alloc room for %" TCL_SIZE_MODIFIER "d words", count));
    Tcl_SetErrorCode(interp, "TCL", "MEMORY", (char *) nullptr);
    return false;
}

/*
 * InvokeGenericCommand --
 *
 *	The generic implementation of "morvane::command": a generic object
 *	called with words a b runs its command with its data, a and b. The
 *	two leading empty words are filled by the generic package.
 */
int
InvokeGenericCommand(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    morvane::WordArray words(objc + 1);
    if (!HaveWords(interp, words, objc + 1)) {
	return TCL_ERROR;
    }
    Tcl_Obj **wordv = words.get();
    wordv[0] = nullptr;
    wordv[1] = nullptr;
    for (int i = 1; i < objc; i++) {
	wordv[i + 1] = objv[i];
    }
    return Morvane_InvokeGenericObjInterface(interp, objv[0],
	    morvaneCommandSlot, objc + 1, wordv);
}

Morvane_CommandInterface genericCommand = {InvokeGenericCommand};

/*
 * Calls a command word that is not a command value: its command, else the
 * command "unknown" with the word in front, else the message.
 */
int
InvokeCommandWord(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    Tcl_Command command = Tcl_GetCommandFromObj(interp, objv[0]);
    int result;
    if (command) {
	result = MorvaneCallCommand(command, interp, objc, objv);
    } else if (Morvane_NameLeadsNowhere(interp, objv[0])) {
	result = TCL_ERROR;
    } else {
	morvane::WordArray words(objc + 1);
	if (!HaveWords(interp, words, objc + 1)) {
	    return TCL_ERROR;
	}
	Tcl_Obj **wordv = words.get();
	Tcl_Obj *unknownPtr = Tcl_NewStringObj("unknown", 7);
	Tcl_IncrRefCount(unknownPtr);
	wordv[0] = unknownPtr;
	std::memcpy(wordv + 1, objv, static_cast<size_t>(objc) * sizeof(Tcl_Obj *));
	Tcl_Command unknown = Tcl_GetCommandFromObj(interp, unknownPtr);
	if (unknown) {
	    result = MorvaneCallCommand(unknown, interp, objc + 1, wordv);
	} else {
	    Tcl_AppendResult(interp, "invalid command name \"",
		    Tcl_GetString(objv[0]), "\"", (char *) nullptr);
	    result = TCL_ERROR;
	}
	Tcl_DecrRefCount(unknownPtr);
    }
    /* A string result left by a string command moves into the object. */
    Tcl_GetObjResult(interp);
    return result;
}

#if MORVANE_TCL_RECORD2
/*
 * The object procedure of a free-standing record: its own procedure, with
 * the int count of words it takes.
 */
int
FreeCommandAdaptor(ClientData clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!morvane::FitsCommandWords(objc)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("too many words", -1));
	return TCL_ERROR;
    }
    MorvaneFreeCommand *freePtr = static_cast<MorvaneFreeCommand *>(clientData);
    return freePtr->objProc(freePtr->objClientData, interp,
	    static_cast<int>(objc), objv);
}
#endif

/*
 * The most bytes of a call that its error information shows: every call a
 * person reads whole, never one so large that showing it would exhaust
 * memory (a script may make a call of any size, of words of any length).
 */
const Tcl_Size kShownCall = 1 << 20;

/*
 * Adds "while invoking" and the call to the error information: the words
 * as a list, whole, or cut after kShownCall bytes with "..." as Tcl cuts
 * the commands it shows.
 */
void
AddInvokingInfo(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_DString call;
    Tcl_DStringInit(&call);
    bool cut = false;
    for (Tcl_Size i = 0; i < objc && !cut; i++) {
	Tcl_Size length;
	const char *word = Tcl_GetStringFromObj(objv[i], &length);
	if (length > kShownCall) {
	    /* Enough of it to show, once quoted. */
	    std::string prefix(word, static_cast<size_t>(kShownCall));
	    Tcl_DStringAppendElement(&call, prefix.c_str());
	    cut = true;
	} else {
	    Tcl_DStringAppendElement(&call, word);
	}
	cut = cut || Tcl_DStringLength(&call) > kShownCall;
    }
    Tcl_Size length = Tcl_DStringLength(&call);
    if (cut || length > kShownCall) {
	/* Not inside a character of several bytes. */
	const char *text = Tcl_DStringValue(&call);
	length = std::min(length, kShownCall);
	length = static_cast<Tcl_Size>(Tcl_UtfPrev(text + length + 1, text)
		- text);
	Tcl_DStringSetLength(&call, length);
	Tcl_DStringAppend(&call, "...", 3);
    }
    Tcl_AddObjErrorInfo(interp, "\n    while invoking\n\"", -1);
    Tcl_AddObjErrorInfo(interp, Tcl_DStringValue(&call),
	    Tcl_DStringLength(&call));
    Tcl_AddObjErrorInfo(interp, "\"", 1);
    Tcl_DStringFree(&call);
}

} // namespace

extern "C" {

/*
 * Morvane_InvokeObjv --
 *
 *	Calls objv[0] with the words objv: a value that offers the command
 *	interface is called through it; anything else is resolved as a
 *	command name. An error adds "while invoking" and the call (cut as Tcl
 *	cuts a command) to the
 *	error information. flags is accepted and ignored.
 *
 * Side effects:
 *	Each word holds one more reference for the duration of the call.
 */
int
Morvane_InvokeObjv(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	int)
{
    if (interp == nullptr || objc < 1) {
	return TCL_ERROR;		/* Nothing to call, or nowhere. */
    }
    if (!morvane::FitsCommandWords(objc)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"too many words for a command", -1));
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    for (Tcl_Size i = 0; i < objc; i++) {
	Tcl_IncrRefCount(objv[i]);
    }
    /* Calls made here bypass Tcl's dispatch and its nesting count: a
     * generic object whose command is itself would never stop. The words
     * are names as the interpreter sees them. */
    morvane::InterpDomain domain(interp);
    MorvaneNestingLevel level(interp);
    int result = TCL_ERROR;
    if (!level.Refused()) {
	Morvane_CommandInterface *commandPtr = nullptr;
	if (objv[0]->typePtr != morvaneCmdNameType) {
	    commandPtr = static_cast<Morvane_CommandInterface *>(
		    Morvane_InterfaceGetFromObj(nullptr, objv[0],
			    morvaneCommandSlot));
	}
	result = commandPtr
		? commandPtr->invokeProc(nullptr, interp,
			static_cast<int>(objc), objv)
		: InvokeCommandWord(interp, static_cast<int>(objc), objv);
    }
    if (result == TCL_ERROR) {
	AddInvokingInfo(interp, objc, objv);
    }
    for (int i = 0; i < objc; i++) {
	Tcl_DecrRefCount(objv[i]);
    }
    return result;
}

/*
 * Morvane_InvokeObjCmd --
 *
 *	morvane::invoke <command> ?<args> ...?: calls the command with the
 *	elements of every further argument, each read as a list.
 */
int
Morvane_InvokeObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<command> ?<args> ...?");
	return TCL_ERROR;
    }
    /* The command word may be one of the lists too: reading it as a list
     * would release the value it is before the call, so a copy is called. */
    morvane::ObjRef copy;
    Tcl_Obj *commandPtr = objv[1];
    for (int i = 2; i < objc; i++) {
	if (objv[i] == objv[1]) {
	    copy.Reset(Tcl_DuplicateObj(objv[1]));
	    commandPtr = copy.Get();
	    break;
	}
    }
    /* Counted in 64 bits: the lists may hold more words together than
     * a count of Tcl's (an int in 8.6) can. */
    int64_t count = 1;
    for (int i = 2; i < objc; i++) {
	Tcl_Size length;
	if (Tcl_ListObjLength(interp, objv[i], &length) != TCL_OK) {
	    return TCL_ERROR;
	}
	count += length;
	if (count > INT_MAX) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(
		    "too many words for a command", -1));
	    return TCL_ERROR;
	}
    }
    morvane::WordArray words(static_cast<Tcl_Size>(count));
    if (!HaveWords(interp, words, static_cast<Tcl_Size>(count))) {
	return TCL_ERROR;
    }
    Tcl_Obj **wordv = words.get();
    int n = 0;
    wordv[n++] = commandPtr;
    for (int i = 2; i < objc; i++) {
	Tcl_Size length;
	Tcl_Obj **elements;
	Tcl_ListObjGetElements(nullptr, objv[i], &length, &elements);
	for (Tcl_Size j = 0; j < length; j++) {
	    wordv[n++] = elements[j];
	}
    }
    return Morvane_InvokeObjv(interp, n, wordv, 0);
}

/*
 * Morvane_NewCommandRecord --
 *
 *	A command record entered in no command table and no namespace, with
 *	one reference, for a procedure that must run somewhere (its namespace
 *	field, NULL here, decides where). Its client data is the frame
 *	information "info frame" shows for it, empty until the caller fills
 *	it in.
 */
Tcl_Command
Morvane_NewCommandRecord(Tcl_ObjCmdProc *objProc, ClientData objClientData)
{
    MorvaneFreeCommand *freePtr = reinterpret_cast<MorvaneFreeCommand *>(
	    Tcl_Alloc(sizeof(MorvaneFreeCommand)));
    std::memset(freePtr, 0, sizeof(MorvaneFreeCommand));
    Command *cmdPtr = &freePtr->cmd;
    cmdPtr->refCount = 1;
    cmdPtr->cmdEpoch = 1;
#if MORVANE_TCL_RECORD2
    freePtr->objProc = objProc;
    freePtr->objClientData = objClientData;
    morvane::RecordObjProc(cmdPtr) = FreeCommandAdaptor;
    morvane::RecordObjData(cmdPtr) = freePtr;
#else
    morvane::RecordObjProc(cmdPtr) = objProc;
    morvane::RecordObjData(cmdPtr) = objClientData;
#endif
    cmdPtr->proc = MORVANE_OBJ_COMMAND_STRING_PROC;
    cmdPtr->clientData = &freePtr->frameInfo;
    return reinterpret_cast<Tcl_Command>(cmdPtr);
}

int
MorvaneCommandRuns(Command *cmdPtr, Tcl_ObjCmdProc *procPtr)
{
#if MORVANE_TCL_RECORD2
    if (morvane::RecordObjProc(cmdPtr) == FreeCommandAdaptor) {
	return static_cast<MorvaneFreeCommand *>(
		morvane::RecordObjData(cmdPtr))->objProc == procPtr;
    }
    return morvane::MakersObjProc(cmdPtr) == procPtr;
#else
    return morvane::RecordObjProc(cmdPtr) == procPtr;
#endif
}

/*
 * Morvane_ReleaseCommandRecord --
 *
 *	Drops one reference to a free-standing command record and frees it
 *	when none remains; no delete procedure runs.
 */
void
Morvane_ReleaseCommandRecord(Tcl_Command command)
{
    Command *cmdPtr = reinterpret_cast<Command *>(command);
    if (--cmdPtr->refCount < 1) {
	Tcl_Free(reinterpret_cast<char *>(cmdPtr));
    }
}

/*
 * Morvane_InvalidateCompiledCode --
 *
 *	Makes the interpreter compile all its scripts and procedure bodies
 *	again before they next run, as Tcl does itself when a command that it
 *	compiles inline goes away.
 */
void
Morvane_InvalidateCompiledCode(Tcl_Interp *interp)
{
    if (interp) {
	MorvaneInvalidateCompiledCode(interp);
    }
}

const Morvane_CommandStubs morvaneCommandStubs = {
    MORVANE_STUB_MAGIC,
    nullptr,
    Morvane_InvokeObjv,			/* 0 */
    Morvane_NewCommandRecord,		/* 1 */
    Morvane_ReleaseCommandRecord,	/* 2 */
    Morvane_InvalidateCompiledCode,	/* 3 */
};

namespace {
const morvane::PackageCommand commands[] = {
    {"invoke", Morvane_InvokeObjCmd, nullptr},
};
} // namespace

/*
 * Morvanecommand_Init --
 *
 *	Entry point of Morvane::Command: once per process takes over Tcl's
 *	"cmdName" type and enters the generic implementation of
 *	"morvane::command"; in every interpreter creates morvane::invoke,
 *	puts the fronts of `namespace which` and `namespace origin` in place,
 *	provides the package with its stub table and imports the command.
 */
int
Morvanecommand_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	MorvaneTakeOverCmdNameType();
	MorvaneInitNamespaceLookups();
	Morvane_InterfaceArraySet(Morvane_GenericInterfaces(),
		"morvane::command", &genericCommand);
    });
    MorvaneCommandObjectsEnabled(interp);
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    MorvaneFrontNamespaceLookups(interp);
    if (Tcl_PkgProvideEx(interp, "Morvane::Command", MORVANE_VERSION,
	    const_cast<Morvane_CommandStubs *>(&morvaneCommandStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanecommand_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanecommand_Init);
}

} // extern "C"
