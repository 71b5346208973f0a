/*
 * loopVar.h --
 *
 *	A loop variable of morvane::loop. Setting it means exactly what
 *	Tcl_ObjSetVar2 (name, no second part, TCL_LEAVE_ERR_MSG) means, but
 *	when the name is a local variable of the running procedure its slot
 *	is found once and then written directly, as compiled code writes its
 *	locals, instead of looking the name up for every element. A local
 *	kept in the frame's table (one the procedure's code never names) is
 *	held, as an upvar link holds its target, so that it cannot go away
 *	while the walk knows it.
 */

#ifndef MORVANE_LOOP_VAR_H
#define MORVANE_LOOP_VAR_H

#include "objRef.h"

/* Tcl's records of variables and call frames. */
struct CallFrame;
struct Var;

namespace morvane {

class LoopVar {
public:
    LoopVar() = default;
    ~LoopVar() { Forget(); }
    LoopVar(const LoopVar &) = delete;
    LoopVar &operator=(const LoopVar &) = delete;

    void Reset(Tcl_Obj *namePtr) { name_.Reset(namePtr); }
    Tcl_Obj *Name() const { return name_.Get(); }

    /*
     * Stores the value (which the caller holds); false with Tcl's message
     * when the variable cannot be set.
     */
    bool Set(Tcl_Interp *interp, Tcl_Obj *valuePtr);

private:
    bool SetByName(Tcl_Interp *interp, Tcl_Obj *valuePtr);
    void Remember(CallFrame *framePtr, Var *varPtr);
    void Forget();

    ObjRef name_;
    CallFrame *framePtr_ = nullptr;	/* The frame whose local slot_ is. */
    Var *slot_ = nullptr;		/* NULL until the name is a known local. */
};

} // namespace morvane

#endif /* MORVANE_LOOP_VAR_H */
