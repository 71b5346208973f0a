/*
 * loopCommand.cc --
 *
 *	morvane::loop: walks any container through its iterator and runs a
 *	body once per element, with the element (and its index or key) in
 *	loop variables.
 */

#include "containerInt.h"
#include "loopVar.h"
#include "objRef.h"
#include "core/recordAlloc.h"

#include <new>

namespace {

/* Owns the iterators of a walk, so that every way out releases them. */
class Walk {
public:
    Walk() = default;
    ~Walk() {
	if (it_) {
	    it_->interfacePtr->freeProc(it_);
	}
	if (end_) {
	    end_->interfacePtr->freeProc(end_);
	}
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    /*
     * Makes the iterators; false when there is no walk (a container whose
     * begin operation fails leaves its own message).
     */
    bool Begin(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Morvane_ContainerInterface *interfacePtr) {
	if (interfacePtr->endProc) {
	    end_ = interfacePtr->endProc(interp, containerPtr);
	}
	if (interfacePtr->beginProc) {
	    it_ = interfacePtr->beginProc(interp, containerPtr);
	}
	if (interfacePtr->beginProc == nullptr) {
	    MorvaneMissingMethod(interp, containerPtr, "begin");
	}
	return it_ != nullptr;
    }
    bool AtEnd() const { return it_->interfacePtr->equalProc(it_, end_); }
    Tcl_Obj *Read() const { return it_->interfacePtr->readProc(it_); }
    Tcl_Obj *Index() const { return it_->interfacePtr->indexProc(it_); }
    void Next() { it_->interfacePtr->nextProc(it_); }

private:
    Morvane_Iterator *it_ = nullptr;
    Morvane_Iterator *end_ = nullptr;
};

/*
 * A walk in progress: what the loop holds from one run of the body to the
 * next. Runs of the body go through Tcl's non-recursive evaluation, so a
 * body may yield from a coroutine; the state is released on every way the
 * walk ends.
 */
struct LoopState {
    Walk walk;
    morvane::LoopVar valueVar;
    morvane::LoopVar indexVar;		/* No name without an index variable. */
    morvane::ObjRef body;
};

void
FreeLoopState(LoopState *statePtr)
{
    statePtr->~LoopState();
    morvane::FreeRecord(statePtr);
}

/* Sets a loop variable; the value (perhaps new) is held across the call. */
bool
SetLoopVar(Tcl_Interp *interp, morvane::LoopVar &var, Tcl_Obj *valuePtr)
{
    morvane::ObjRef hold(valuePtr);
    return var.Set(interp, valuePtr);
}

int LoopStep(ClientData data[], Tcl_Interp *interp, int code);

/*
 * Sets the loop variables for the current element and schedules a run of
 * the body; at the end of the walk (or on a failure) releases the state.
 */
int
LoopIterate(Tcl_Interp *interp, LoopState *statePtr)
{
    Walk &walk = statePtr->walk;
    if (walk.AtEnd()) {
	FreeLoopState(statePtr);
	return TCL_OK;
    }
    if (!SetLoopVar(interp, statePtr->valueVar, walk.Read())
	    || (statePtr->indexVar.Name()
		&& !SetLoopVar(interp, statePtr->indexVar, walk.Index()))) {
	FreeLoopState(statePtr);
	return TCL_ERROR;
    }
    Tcl_NRAddCallback(interp, LoopStep, statePtr, nullptr, nullptr, nullptr);
    return Tcl_NREvalObj(interp, statePtr->body.Get(), 0);
}

/* After a run of the body: go on, or end the walk with the body's code. */
int
LoopStep(ClientData data[], Tcl_Interp *interp, int code)
{
    LoopState *statePtr = static_cast<LoopState *>(data[0]);
    if (code == TCL_OK || code == TCL_CONTINUE) {
	statePtr->walk.Next();
	return LoopIterate(interp, statePtr);
    }
    FreeLoopState(statePtr);
    return code == TCL_BREAK ? TCL_OK : code;
}

/*
 * morvane::loop varNameList object body --
 *
 *	Runs the body once per element of the container, with the value (and
 *	the index or key, when two names are given) in the loop variables.
 *	The result is what the last run of the body left.
 */
int
LoopNRObjCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "varNameList object body");
	return TCL_ERROR;
    }
    int varc;
    Tcl_Obj **varv;
    if (Tcl_ListObjGetElements(interp, objv[1], &varc, &varv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (varc != 1 && varc != 2) {
	Tcl_SetResult(interp,
		const_cast<char *>("loop only allows up to 2 variable to be specified"),
		TCL_STATIC);
	return TCL_ERROR;
    }
    Morvane_ContainerInterface *interfacePtr =
	    MorvaneContainerOf(interp, objv[2]);
    if (interfacePtr == nullptr) {
	return TCL_ERROR;
    }
    /* The names are held: the list may lose its form (e.g. as the body). */
    LoopState *statePtr = new (morvane::AllocRecord(sizeof(LoopState))) LoopState;
    statePtr->valueVar.Reset(varv[varc - 1]);
    statePtr->indexVar.Reset(varc == 2 ? varv[0] : nullptr);
    statePtr->body.Reset(objv[3]);
    if (!statePtr->walk.Begin(interp, objv[2], interfacePtr)) {
	FreeLoopState(statePtr);
	return TCL_ERROR;
    }
    return LoopIterate(interp, statePtr);
}

} // namespace

int
Morvane_LoopObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return Tcl_NRCallObjProc(interp, LoopNRObjCmd, clientData, objc, objv);
}

Tcl_ObjCmdProc *const morvaneLoopNRObjCmd = LoopNRObjCmd;
