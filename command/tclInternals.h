/*
 * tclInternals.h --
 *
 *	The one place where the command packages reach Tcl's private records
 *	(commands, namespaces, procedures, interpreters); the records Tcl
 *	keeps inside its source files are declared in core/tclPrivate.h.
 */

#ifndef MORVANE_TCL_INTERNALS_H
#define MORVANE_TCL_INTERNALS_H

#include "core/tclPrivate.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A command record that lives in no command table: its namespace decides
 * where a procedure that points at it runs. Tcl's "info frame" reads the
 * client data of such a record (hPtr NULL) as the frame information it
 * should show, so the record carries a real one.
 */
typedef struct MorvaneFreeCommand {
    Command cmd;
    ExtraFrameInfo frameInfo;	/* cmd.clientData points here. */
#if MORVANE_TCL_RECORD2
    Tcl_ObjCmdProc *objProc;	/* Its procedure, which takes an int count, */
    ClientData objClientData;	/* called by an adaptor with the record as
				 * the client data (Tcl 9.1 and later). */
#endif
} MorvaneFreeCommand;

/* Whether a command runs a given object procedure of the library's. */
int MorvaneCommandRuns(Command *cmdPtr, Tcl_ObjCmdProc *procPtr);

/* A namespace that is being deleted or is gone: nothing may run in it. */
static inline int
MorvaneNamespaceIsDying(Tcl_Namespace *nsPtr)
{
    return (((Namespace *) nsPtr)->flags & (NS_DYING | NS_DEAD)) != 0;
}

/*
 * Every byte-compiled script and procedure body of the interpreter is
 * compiled again before it next runs (the check is made at the start of
 * every command, so code that is running switches at its next command).
 */
static inline void
MorvaneInvalidateCompiledCode(Tcl_Interp *interp)
{
    ((Interp *) interp)->compileEpoch++;
}

/*
 * Calls a command record's implementation directly, as Tcl's dispatch
 * would: commands that have only a non-recursive procedure (coroutines,
 * yield, tailcall) are run through Tcl's engine.
 */
static inline int
MorvaneCallCommand(Tcl_Command token, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Command *cmdPtr = (Command *) token;
    if (morvane::RecordObjProc(cmdPtr) == NULL) {
	return morvane::CallRecordNreProc(interp, morvane::RecordNreProc(cmdPtr),
		morvane::RecordObjData(cmdPtr), objc, objv);
    }
    return morvane::RecordObjProc(cmdPtr)(morvane::RecordObjData(cmdPtr),
	    interp, objc, objv);
}

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/*
 * Tcl's checks before it runs a command, for calls that do not pass
 * through Tcl's own dispatch (a command value calling another directly):
 * the nesting depth (the caller has counted its level already), the
 * interpreter's cancellation and its command and time limits (the call
 * counts as a command). TCL_ERROR with Tcl's message when the call must
 * not be made.
 */
inline int
MorvaneCallReady(Tcl_Interp *interp)
{
    Interp *iPtr = reinterpret_cast<Interp *>(interp);
    if (iPtr->numLevels > iPtr->maxNestingDepth) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"too many nested evaluations (infinite loop?)", -1));
	Tcl_SetErrorCode(interp, "TCL", "LIMIT", "STACK", nullptr);
	return TCL_ERROR;
    }
    if (Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR) {
	return TCL_ERROR;
    }
    iPtr->cmdCount++;
    if (TclLimitReady(iPtr->limit) && Tcl_LimitCheck(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Tcl's nesting count, one level up and down again by hand. */
inline void
MorvaneEnterLevel(Tcl_Interp *interp)
{
    reinterpret_cast<Interp *>(interp)->numLevels++;
}

inline void
MorvaneLeaveLevel(Tcl_Interp *interp)
{
    reinterpret_cast<Interp *>(interp)->numLevels--;
}

/*
 * One level of Tcl's nesting count for the length of a scope, so that
 * values that end up calling themselves stop with Tcl's error instead of
 * exhausting the C stack, and limits and cancellation stop them as they
 * stop a procedure.
 */
class MorvaneNestingLevel {
public:
    explicit MorvaneNestingLevel(Tcl_Interp *interp) : interp_(interp)
    {
	MorvaneEnterLevel(interp_);
    }
    ~MorvaneNestingLevel() { MorvaneLeaveLevel(interp_); }
    MorvaneNestingLevel(const MorvaneNestingLevel &) = delete;
    MorvaneNestingLevel &operator=(const MorvaneNestingLevel &) = delete;

    /* True, with Tcl's message and error code, when the call is refused. */
    bool Refused() const { return MorvaneCallReady(interp_) != TCL_OK; }

private:
    Tcl_Interp *interp_;
};
#endif

#endif /* MORVANE_TCL_INTERNALS_H */
