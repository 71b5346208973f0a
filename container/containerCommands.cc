/*
 * containerCommands.cc --
 *
 *	The commands that work on any container: morvane::loop walks one,
 *	getx, setx, unsetx and exists follow a key path, length adds up
 *	lengths.
 */

#include "containerInt.h"
#include "objRef.h"
#include "core/recordAlloc.h"

#include <new>

namespace {

/* Sets a loop variable; the value is held across the call. */
bool
SetLoopVar(Tcl_Interp *interp, Tcl_Obj *namePtr, Tcl_Obj *valuePtr)
{
    morvane::ObjRef hold(valuePtr);
    return Tcl_ObjSetVar2(interp, namePtr, nullptr, valuePtr,
	    TCL_LEAVE_ERR_MSG | TCL_PARSE_PART1) != nullptr;
}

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

/* Integer results go into the result object unless it is shared. */
void
SetWideResult(Tcl_Interp *interp, Tcl_WideInt value)
{
    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(resultPtr)) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(value));
    } else {
	Tcl_SetWideIntObj(resultPtr, value);
    }
}

/*
 * A walk in progress: what the loop holds from one run of the body to the
 * next. Runs of the body go through Tcl's non-recursive evaluation, so a
 * body may yield from a coroutine; the state is released on every way the
 * walk ends.
 */
struct LoopState {
    Walk walk;
    morvane::ObjRef valueVar;
    morvane::ObjRef indexVar;		/* Unset without an index variable. */
    morvane::ObjRef body;
};

void
FreeLoopState(LoopState *statePtr)
{
    statePtr->~LoopState();
    morvane::FreeRecord(statePtr);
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
    if (!SetLoopVar(interp, statePtr->valueVar.Get(), walk.Read())
	    || (statePtr->indexVar.Get()
		&& !SetLoopVar(interp, statePtr->indexVar.Get(), walk.Index()))) {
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

int
Morvane_GetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *elementPtr =
	    Morvane_ContainerObjGet(interp, objv[1], objc - 2, objv + 2);
    if (elementPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, elementPtr);
    return TCL_OK;
}

int
Morvane_SetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...? <value>");
	return TCL_ERROR;
    }
    return Morvane_ContainerObjSet(interp, objv[1], objc - 3, objv + 2,
	    objv[objc - 1]);
}

int
Morvane_UnsetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    return Morvane_ContainerObjUnset(interp, objv[1], objc - 2, objv + 2);
}

int
Morvane_ExistsObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<object> <key> ?<key> ...?");
	return TCL_ERROR;
    }
    int exists;
    if (Morvane_ContainerObjExists(interp, objv[1], objc - 2, objv + 2,
	    &exists) != TCL_OK) {
	return TCL_ERROR;
    }
    SetWideResult(interp, exists != 0);
    return TCL_OK;
}

/* The sum is kept wide: many long containers cannot overflow it. */
int
Morvane_LengthObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<container> ?<container>...?");
	return TCL_ERROR;
    }
    Tcl_WideInt total = 0;
    for (int i = 1; i < objc; i++) {
	int length;
	if (Morvane_ContainerObjLength(interp, objv[i], &length) != TCL_OK) {
	    return TCL_ERROR;
	}
	total += length;
    }
    SetWideResult(interp, total);
    return TCL_OK;
}
