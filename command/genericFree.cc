/*
 * genericFree.cc --
 *
 *	Running the free command of a generic object once the object is
 *	released. A value is released anywhere a reference is dropped, also
 *	in the middle of a container's own change or of Tcl's conversion of
 *	a value, where no script may run. The command is therefore queued,
 *	per thread, and run at the next point where Tcl runs asynchronous
 *	handlers: when the command that released the object has returned
 *	(or between instructions of compiled code, or in the event loop). It
 *	runs at the global level of the interpreter that made the object,
 *	with the data word appended, leaving that interpreter's result and
 *	error state as they were; an error goes to the interpreter's
 *	background error handler. An interpreter that is deleted, and a
 *	thread that ends, drop what is still queued for it without running.
 *	Objects do not keep their interpreter: they hold a record of it that
 *	its deletion empties.
 */

#include "genericInt.h"

/* The interpreter of objects with a free command, while it lives. */
struct GenericInterp {
    Tcl_Interp *interp;		/* NULL once the interpreter is deleted. */
    int refCount;		/* The interpreter's data slot, and objects
				 * and queued commands. */
};

namespace {

int interpSlot = 0;

void
ReleaseInterp(GenericInterp *interpPtr)
{
    if (--interpPtr->refCount == 0) {
	delete interpPtr;
    }
}

/* Delete procedure of the slot: the interpreter is going. Called with NULL
 * for an interpreter that never made an object with a free command. */
void
InterpDeleted(ClientData clientData, Tcl_Interp *)
{
    GenericInterp *interpPtr = static_cast<GenericInterp *>(clientData);
    if (interpPtr == nullptr) {
	return;
    }
    interpPtr->interp = nullptr;
    ReleaseInterp(interpPtr);
}

/* The interpreter, when a script may still run in it. */
Tcl_Interp *
LiveInterp(GenericInterp *interpPtr)
{
    Tcl_Interp *interp = interpPtr->interp;
    return interp && !Tcl_InterpDeleted(interp) ? interp : nullptr;
}

/* One free command waiting to run; the node holds one count on each word
 * and on the interpreter's record. */
struct PendingFree {
    GenericInterp *interpPtr;
    Tcl_Obj *commandPtr;
    Tcl_Obj *dataPtr;
    PendingFree *nextPtr;
};

/* This thread's queue, in the order the objects were released. */
struct FreeQueue {
    PendingFree *firstPtr;
    PendingFree *lastPtr;
    Tcl_AsyncHandler handler;	/* Made on first use. */
    bool running;		/* Nested calls leave the queue to the outer
				 * one, which runs what they add. */
    bool ended;			/* The thread is ending: nothing runs. */
};

thread_local FreeQueue queue = {nullptr, nullptr, nullptr, false, false};

void
DropPending(PendingFree *pendingPtr)
{
    Tcl_DecrRefCount(pendingPtr->commandPtr);
    Tcl_DecrRefCount(pendingPtr->dataPtr);
    ReleaseInterp(pendingPtr->interpPtr);
    delete pendingPtr;
}

PendingFree *
TakeFirst()
{
    PendingFree *pendingPtr = queue.firstPtr;
    if (pendingPtr) {
	queue.firstPtr = pendingPtr->nextPtr;
	if (queue.firstPtr == nullptr) {
	    queue.lastPtr = nullptr;
	}
    }
    return pendingPtr;
}

/* The free command, as a callback of the event loop runs: globally, its
 * errors reported in the background, the interpreter's state kept. */
void
RunFreeCommand(Tcl_Interp *interp, PendingFree *pendingPtr)
{
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    Tcl_Obj *words[2] = {pendingPtr->commandPtr, pendingPtr->dataPtr};
    int code = Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL);
    if (code != TCL_OK) {
	Tcl_AddErrorInfo(interp, "\n    (free command of a generic object)");
	Tcl_BackgroundException(interp, code);
    }
    Tcl_RestoreInterpState(interp, state);
}

/* The asynchronous handler: runs the queue, also what it adds meanwhile. */
int
RunQueue(ClientData, Tcl_Interp *, int code)
{
    if (queue.running) {
	return code;
    }
    queue.running = true;
    while (PendingFree *pendingPtr = TakeFirst()) {
	Tcl_Interp *interp = LiveInterp(pendingPtr->interpPtr);
	if (!queue.ended && interp) {
	    RunFreeCommand(interp, pendingPtr);
	}
	DropPending(pendingPtr);
    }
    queue.running = false;
    return code;
}

/* At the thread's end: what is queued is dropped, nothing more queues. */
void
EndQueue(ClientData)
{
    queue.ended = true;
    while (PendingFree *pendingPtr = TakeFirst()) {
	DropPending(pendingPtr);
    }
    if (queue.handler) {
	Tcl_AsyncDelete(queue.handler);
	queue.handler = nullptr;
    }
}

} // namespace

void
MorvaneInitGenericFree()
{
    interpSlot = Morvane_CreateInterpDataSlot(nullptr, InterpDeleted);
}

GenericInterp *
MorvaneGenericInterp(Tcl_Interp *interp)
{
    GenericInterp *interpPtr = static_cast<GenericInterp *>(
	    Morvane_GetInterpData(interp, interpSlot));
    if (interpPtr == nullptr) {
	interpPtr = new GenericInterp{interp, 1};
	Morvane_SetInterpData(interp, interpSlot, interpPtr);
    }
    interpPtr->refCount++;
    return interpPtr;
}

void
MorvaneQueueGenericFree(GenericInterp *interpPtr, Tcl_Obj *commandPtr,
	Tcl_Obj *dataPtr)
{
    PendingFree *pendingPtr = new PendingFree{interpPtr, commandPtr, dataPtr,
	    nullptr};
    if (queue.ended || LiveInterp(interpPtr) == nullptr) {
	DropPending(pendingPtr);
	return;
    }
    if (queue.handler == nullptr) {
	queue.handler = Tcl_AsyncCreate(RunQueue, nullptr);
	Tcl_CreateThreadExitHandler(EndQueue, nullptr);
    }
    if (queue.lastPtr) {
	queue.lastPtr->nextPtr = pendingPtr;
    } else {
	queue.firstPtr = pendingPtr;
    }
    queue.lastPtr = pendingPtr;
    Tcl_AsyncMark(queue.handler);
}
