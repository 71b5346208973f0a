/*
 * lambdaPackage.cc --
 *
 *	Morvane::Lambda: anonymous procedures. morvane::lambda compiles an
 *	argument list and a body with Tcl's own procedure machinery into a
 *	procedure that has no command name and runs in the namespace where it
 *	was made; the value of the opaque type "morvane::lambda" that holds it
 *	is called through the command interface.
 *
 *	A lambda holds its namespace and looks at it whenever it is called:
 *	once the namespace is being deleted or gone, the lambda is orphaned
 *	(its procedure is released, the value stays valid) and every call
 *	fails. The namespace's own delete procedure and client data are never
 *	touched. The interpreter's lambdas are orphaned when it is deleted, so
 *	that none outlives the interpreter its procedure belongs to.
 */

#define MORVANE_BUILD_LAMBDA
#include "morvane.h"
#include "core/tclCompat.h"
#include "tclInternals.h"
#include "nreCommand.h"
#include "core/valueRep.h"
#include "core/collectRecord.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"

namespace {

struct Lambda {
    Morvane_OpaqueObject opaque;
    int refCount;		/* Values holding it. */
    Tcl_Obj *argsPtr;		/* As given to morvane::lambda. */
    Tcl_Obj *bodyPtr;
    Proc *procPtr;		/* NULL once orphaned. */
    Tcl_Command cmdPtr;		/* Free-standing record in that namespace;
				 * with the two below, NULL once orphaned. */
    Tcl_Obj *frameInfoPtr;	/* {args body}, shown by "info frame". */
    Tcl_Obj *nsObjPtr;		/* Unshared, resolved once: holds the
				 * namespace the lambda runs in. */
    Tcl_Interp *interp;		/* Where it was made; NULL once orphaned. */
    Lambda *prevPtr;		/* The interpreter's callable lambdas. */
    Lambda *nextPtr;
};

/*
 * What a lambda detached from its procedure leaves to calls still running
 * it. Tcl holds the procedure for each call in progress (its refCount above
 * the lambda's own one), and a running body reads the free-standing command
 * record, its frame information ("info frame") and the namespace the record
 * names. They wait here, with the lambda's hold on the procedure, until no
 * call holds the procedure any more; so a call needs no hold of its own.
 */
struct Parked {
    Proc *procPtr;
    Tcl_Command cmdPtr;
    Tcl_Obj *frameInfoPtr;
    Tcl_Obj *nsObjPtr;
    Parked *nextPtr;
};

/* The callable lambdas of one interpreter, and what released ones left. */
struct LambdaList {
    Lambda *firstPtr;
    Parked *parkedPtr;
};

morvane::Once processOnce;
int lambdaListSlot = 0;

void FreeLambdaInternalRep(Tcl_Obj *objPtr);
void DupLambdaInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);
void UpdateStringOfLambda(Tcl_Obj *objPtr);
int SetLambdaFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);

Morvane_ObjType lambdaType = {
    {
	"morvane::lambda",
	FreeLambdaInternalRep,	/* Drops the value's count on the record. */
	DupLambdaInternalRep,	/* The copy shares the record. */
	UpdateStringOfLambda,	/* The generated name, registered. */
	SetLambdaFromAny,	/* Refuses: names lead back through the
				 * opaque registry only. */
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,
    1,
    {0, nullptr}
};

const Tcl_ObjType *const lambdaObjType = &lambdaType.objType;

inline Lambda *
LambdaOf(Tcl_Obj *objPtr)
{
    return static_cast<Lambda *>(objPtr->internalRep.twoPtrValue.ptr1);
}

void
Unlink(Lambda *lambdaPtr)
{
    if (lambdaPtr->prevPtr) {
	lambdaPtr->prevPtr->nextPtr = lambdaPtr->nextPtr;
    } else {
	LambdaList *listPtr = static_cast<LambdaList *>(
		Morvane_GetInterpData(lambdaPtr->interp, lambdaListSlot));
	listPtr->firstPtr = lambdaPtr->nextPtr;
    }
    if (lambdaPtr->nextPtr) {
	lambdaPtr->nextPtr->prevPtr = lambdaPtr->prevPtr;
    }
    lambdaPtr->prevPtr = lambdaPtr->nextPtr = nullptr;
}

LambdaList *
ListOf(Tcl_Interp *interp)
{
    return static_cast<LambdaList *>(
	    Morvane_GetInterpData(interp, lambdaListSlot));
}

void
Link(Lambda *lambdaPtr, Tcl_Interp *interp)
{
    LambdaList *listPtr = ListOf(interp);
    if (listPtr == nullptr) {
	listPtr = reinterpret_cast<LambdaList *>(Tcl_Alloc(sizeof(LambdaList)));
	listPtr->firstPtr = nullptr;
	listPtr->parkedPtr = nullptr;
	Morvane_SetInterpData(interp, lambdaListSlot, listPtr);
    }
    lambdaPtr->interp = interp;
    lambdaPtr->prevPtr = nullptr;
    lambdaPtr->nextPtr = listPtr->firstPtr;
    if (listPtr->firstPtr) {
	listPtr->firstPtr->prevPtr = lambdaPtr;
    }
    listPtr->firstPtr = lambdaPtr;
}

/* Drops the lambda's hold on its procedure and frees the records. */
void
FreeParts(const Parked &parts)
{
    if (--parts.procPtr->refCount <= 0) {
	TclProcCleanupProc(parts.procPtr);
    }
    Morvane_ReleaseCommandRecord(parts.cmdPtr);
    Tcl_DecrRefCount(parts.frameInfoPtr);
    Tcl_DecrRefCount(parts.nsObjPtr);
}

/* Frees what waits for calls that have all returned since. */
void
Sweep(LambdaList *listPtr)
{
    for (Parked **linkPtr = &listPtr->parkedPtr; *linkPtr;) {
	Parked *parkedPtr = *linkPtr;
	if (parkedPtr->procPtr->refCount > 1) {
	    linkPtr = &parkedPtr->nextPtr;
	    continue;
	}
	*linkPtr = parkedPtr->nextPtr;
	FreeParts(*parkedPtr);
	Tcl_Free(reinterpret_cast<char *>(parkedPtr));
    }
}

/*
 * Cuts the lambda off its procedure and the records its calls read: they
 * go now, or, while calls are in progress, wait in the list (NULL while the
 * interpreter is deleted, when no call can be in progress any more; should
 * one be, the records are left to it rather than freed under it). Runs
 * while the interpreter still exists, which the procedure's clean-up needs.
 */
void
DropProcedure(Lambda *lambdaPtr, LambdaList *listPtr)
{
    Parked parts = {lambdaPtr->procPtr, lambdaPtr->cmdPtr,
	    lambdaPtr->frameInfoPtr, lambdaPtr->nsObjPtr, nullptr};
    lambdaPtr->procPtr = nullptr;
    lambdaPtr->cmdPtr = nullptr;
    lambdaPtr->frameInfoPtr = nullptr;
    lambdaPtr->nsObjPtr = nullptr;
    lambdaPtr->interp = nullptr;
    if (parts.procPtr->refCount <= 1) {
	FreeParts(parts);
    } else if (listPtr) {
	Parked *parkedPtr =
		reinterpret_cast<Parked *>(Tcl_Alloc(sizeof(Parked)));
	*parkedPtr = parts;
	parkedPtr->nextPtr = listPtr->parkedPtr;
	listPtr->parkedPtr = parkedPtr;
    } else {
	parts.procPtr->refCount--;
    }
}

void
Orphan(Lambda *lambdaPtr)
{
    LambdaList *listPtr = ListOf(lambdaPtr->interp);
    Unlink(lambdaPtr);
    DropProcedure(lambdaPtr, listPtr);
    Sweep(listPtr);
}

void
ReleaseLambda(Lambda *lambdaPtr)
{
    if (lambdaPtr->procPtr) {
	Orphan(lambdaPtr);
    }
    Tcl_DecrRefCount(lambdaPtr->argsPtr);
    Tcl_DecrRefCount(lambdaPtr->bodyPtr);
    Morvane_DeregisterOpaqueObject(&lambdaPtr->opaque);
    Morvane_FreeOpaqueObject(&lambdaPtr->opaque);
    Tcl_Free(reinterpret_cast<char *>(lambdaPtr));
}

inline void
DropCount(Lambda *lambdaPtr)
{
    if (--lambdaPtr->refCount <= 0) {
	ReleaseLambda(lambdaPtr);
    }
}

/* What the cycle collector sees: a lambda never changes, so it is never
 * cleared; it goes when what holds it goes. */
void
LambdaHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Lambda *lambdaPtr = reinterpret_cast<Lambda *>(opaque);
    visitProc(lambdaPtr->argsPtr, clientData);
    visitProc(lambdaPtr->bodyPtr, clientData);
}

const Morvane_CollectInterface lambdaCollect =
	MorvaneCountedRecord<Lambda, DropCount>::Interface(LambdaHeld,
		nullptr);

/* The interpreter is being deleted: its lambdas can no longer run. */
void
LambdasInterpDeleted(ClientData value, Tcl_Interp *)
{
    LambdaList *listPtr = static_cast<LambdaList *>(value);
    if (listPtr == nullptr) {
	return;
    }
    while (listPtr->firstPtr) {
	Lambda *lambdaPtr = listPtr->firstPtr;
	listPtr->firstPtr = lambdaPtr->nextPtr;
	if (listPtr->firstPtr) {
	    listPtr->firstPtr->prevPtr = nullptr;
	}
	lambdaPtr->nextPtr = nullptr;
	DropProcedure(lambdaPtr, nullptr);
    }
    Sweep(listPtr);
    while (listPtr->parkedPtr) {
	Parked *parkedPtr = listPtr->parkedPtr;
	listPtr->parkedPtr = parkedPtr->nextPtr;
	parkedPtr->procPtr->refCount--;
	Tcl_Free(reinterpret_cast<char *>(parkedPtr));
    }
    Tcl_Free(reinterpret_cast<char *>(listPtr));
}

void
FreeLambdaInternalRep(Tcl_Obj *objPtr)
{
    Lambda *lambdaPtr = LambdaOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    DropCount(lambdaPtr);
}

void
DupLambdaInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    Lambda *lambdaPtr = LambdaOf(srcPtr);
    lambdaPtr->refCount++;
    dupPtr->internalRep.twoPtrValue.ptr1 = lambdaPtr;
    dupPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    dupPtr->typePtr = lambdaObjType;
}

void
UpdateStringOfLambda(Tcl_Obj *objPtr)
{
    Lambda *lambdaPtr = LambdaOf(objPtr);
    Morvane_RegisterOpaqueObject(objPtr, &lambdaPtr->opaque);
}

int
SetLambdaFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", lambdaObjType->name,
		"\" objects cannot be created from other types", (char *) nullptr);
    }
    return TCL_ERROR;
}

/* "morvane::opaque": the value becomes the named lambda. */
int
SetLambdaFromOpaque(Tcl_Interp *, Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque)
{
    Lambda *lambdaPtr = reinterpret_cast<Lambda *>(opaque);
    lambdaPtr->refCount++;
    if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	objPtr->typePtr->freeIntRepProc(objPtr);
    }
    objPtr->internalRep.twoPtrValue.ptr1 = lambdaPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = lambdaObjType;
    return TCL_OK;
}

/*
 * Whether the lambda may run in the interpreter now; orphans it when its
 * namespace is being deleted. Running a procedure in a dead namespace
 * would make Tcl panic.
 */
bool
Callable(Tcl_Interp *interp, Lambda *lambdaPtr)
{
    if (lambdaPtr->procPtr && MorvaneNamespaceIsDying(reinterpret_cast<
	    Tcl_Namespace *>(lambdaPtr->procPtr->cmdPtr->nsPtr))) {
	Orphan(lambdaPtr);
    }
    const char *message = nullptr;
    if (lambdaPtr->procPtr == nullptr) {
	message = "namespace containing lambda function has been deleted";
    } else if (lambdaPtr->interp != interp) {
	message = "lambda function belongs to another interpreter";
    } else {
	return true;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message, -1));
    return false;
}

/*
 * NRInvokeLambda --
 *
 *	Calls the lambda inside Tcl's non-recursive engine: binds the words
 *	after objv[0] to its arguments as a procedure call does and leaves the
 *	body to the engine. objv[0], the lambda value, is the command word Tcl
 *	shows in messages and "info level". clientData is the record, or NULL
 *	when objv[0] is to be read as a lambda.
 *
 *	The call holds nothing of the lambda: Tcl holds the procedure for
 *	the call, and a lambda released while calls run it leaves what they
 *	read until they have returned (DropProcedure).
 */
int
NRInvokeLambda(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Lambda *lambdaPtr = static_cast<Lambda *>(clientData);
    if (lambdaPtr == nullptr) {
	if (objv[0]->typePtr != lambdaObjType && Morvane_ConvertToOpaqueType(
		interp, objv[0], lambdaObjType) != TCL_OK) {
	    return TCL_ERROR;
	}
	lambdaPtr = LambdaOf(objv[0]);
    }
    if (!Callable(interp, lambdaPtr)) {
	return TCL_ERROR;
    }
    return TclNRInterpProc(lambdaPtr->procPtr, interp, objc, objv);
}

/* The same, run to completion: "morvane::command" and the object
 * procedure of the lambda's own command record. */
int
InvokeLambda(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return Tcl_NRCallObjProc(interp, NRInvokeLambda, clientData, objc, objv);
}

Morvane_OpaqueInterface lambdaOpaque = {SetLambdaFromOpaque};
Morvane_CommandInterface lambdaCommand = {InvokeLambda};
Morvane_CommandInterface lambdaNRECommand = {NRInvokeLambda};

const Morvane_LambdaStubs lambdaStubs = {MORVANE_STUB_MAGIC, nullptr};

/*
 * Holds the namespace: an unshared name object resolved once keeps one
 * count on it, and freeing the object releases the namespace as Tcl does.
 */
Tcl_Obj *
HoldNamespace(Tcl_Interp *interp, Tcl_Namespace *nsPtr)
{
    Tcl_Obj *nsObjPtr = Tcl_NewStringObj(nsPtr->fullName, -1);
    Tcl_IncrRefCount(nsObjPtr);
    Tcl_Namespace *foundPtr;
    if (TclGetNamespaceFromObj(interp, nsObjPtr, &foundPtr) != TCL_OK
	    || foundPtr != nsPtr) {
	/* The namespace is being deleted: the lookup's message and error
	 * code give way to the lambda's own. */
	Tcl_DecrRefCount(nsObjPtr);
	Tcl_ResetResult(interp);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"namespace containing lambda function has been deleted", -1));
	return nullptr;
    }
    return nsObjPtr;
}

} // namespace

extern "C" {

/*
 * Morvane_LambdaObjCmd --
 *
 *	morvane::lambda <args> <body>: a new lambda of the current namespace.
 *	An argument list that Tcl refuses leaves Tcl's message and creates
 *	nothing.
 */
MORVANE_EXPORT int
Morvane_LambdaObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<args> <body>");
	return TCL_ERROR;
    }
    Tcl_Namespace *nsPtr = Tcl_GetCurrentNamespace(interp);
    Tcl_Obj *nsObjPtr = HoldNamespace(interp, nsPtr);
    if (nsObjPtr == nullptr) {
	return TCL_ERROR;
    }
    Proc *procPtr;
    if (TclCreateProc(interp, reinterpret_cast<Namespace *>(nsPtr),
	    "<lambda>", objv[1], objv[2], &procPtr) != TCL_OK) {
	Tcl_DecrRefCount(nsObjPtr);
	return TCL_ERROR;
    }

    Lambda *lambdaPtr = reinterpret_cast<Lambda *>(Tcl_Alloc(sizeof(Lambda)));
    Morvane_InitOpaqueObject(&lambdaPtr->opaque, lambdaObjType);
    lambdaPtr->refCount = 0;
    lambdaPtr->argsPtr = objv[1];
    lambdaPtr->bodyPtr = objv[2];
    Tcl_IncrRefCount(objv[1]);
    Tcl_IncrRefCount(objv[2]);
    lambdaPtr->nsObjPtr = nsObjPtr;
    lambdaPtr->procPtr = procPtr;
    lambdaPtr->frameInfoPtr = Tcl_NewListObj(2, objv + 1);
    Tcl_IncrRefCount(lambdaPtr->frameInfoPtr);

    lambdaPtr->cmdPtr = Morvane_NewCommandRecord(InvokeLambda, lambdaPtr);
    MorvaneFreeCommand *freePtr =
	    reinterpret_cast<MorvaneFreeCommand *>(lambdaPtr->cmdPtr);
    freePtr->cmd.nsPtr = reinterpret_cast<Namespace *>(nsPtr);
    freePtr->frameInfo.length = 1;
    freePtr->frameInfo.fields[0].name = "lambda";
    freePtr->frameInfo.fields[0].proc = nullptr;
    freePtr->frameInfo.fields[0].clientData = lambdaPtr->frameInfoPtr;
    procPtr->cmdPtr = &freePtr->cmd;
    Link(lambdaPtr, interp);
    Sweep(ListOf(interp));

    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.twoPtrValue.ptr1 = lambdaPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = lambdaObjType;
    lambdaPtr->refCount++;
    Tcl_SetObjResult(interp, objPtr);
    return TCL_OK;
}

namespace {
const morvane::PackageCommand commands[] = {
    {"lambda", Morvane_LambdaObjCmd, nullptr},
};
} // namespace

/*
 * Morvanelambda_Init --
 *
 *	Entry point of Morvane::Lambda.
 */
int
Morvanelambda_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitCommandStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	Morvane_ObjTypeSetInterface(lambdaObjType, "morvane::opaque",
		&lambdaOpaque);
	Morvane_ObjTypeSetInterface(lambdaObjType, "morvane::command",
		&lambdaCommand);
	Morvane_ObjTypeSetInterface(lambdaObjType,
		MORVANE_NRE_COMMAND_INTERFACE, &lambdaNRECommand);
	Morvane_ObjTypeSetInterface(lambdaObjType, "morvane::collect",
		const_cast<Morvane_CollectInterface *>(&lambdaCollect));
	lambdaListSlot = Morvane_CreateInterpDataSlot(nullptr,
		LambdasInterpDeleted);
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Lambda", MORVANE_VERSION,
	    const_cast<Morvane_LambdaStubs *>(&lambdaStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanelambda_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanelambda_Init);
}

} // extern "C"
