/*
 * loopVar.cc --
 *
 *	Setting a loop variable of morvane::loop. The first store goes
 *	through Tcl's lookup by name; when that finds the frame's own local
 *	of that name, later stores in the same frame write the slot.
 */

#include "loopVar.h"

#include "core/tclPrivate.h"

#include <cstring>

namespace morvane {

namespace {

/*
 * Whether a lookup of a name in the frame could be answered by anyone but
 * the frame's own table of locals: variable resolvers are asked first.
 */
bool
ResolversActive(Interp *iPtr, CallFrame *framePtr)
{
    return iPtr->resolverPtr != nullptr
	    || framePtr->nsPtr->varResProc != nullptr;
}

/*
 * Whether varPtr, which a lookup of the name found in a procedure's frame,
 * is that frame's own local of that name: a compiled local or one in the
 * frame's table, and not another one reached through an upvar link.
 */
bool
IsOwnLocal(CallFrame *framePtr, Var *varPtr, Tcl_Obj *namePtr)
{
    if (!(framePtr->isProcCallFrame & FRAME_IS_PROC)) {
	return false;
    }
    Tcl_Obj *localNamePtr;
    if (TclIsVarInHash(varPtr)) {
	VarInHash *hashVarPtr = reinterpret_cast<VarInHash *>(varPtr);
	if (framePtr->varTablePtr == nullptr || hashVarPtr->entry.tablePtr
		!= &framePtr->varTablePtr->table) {
	    return false;
	}
	localNamePtr = hashVarPtr->entry.key.objPtr;
    } else {
	uintptr_t first =
		reinterpret_cast<uintptr_t>(framePtr->compiledLocals);
	uintptr_t at = reinterpret_cast<uintptr_t>(varPtr);
	if (framePtr->localCachePtr == nullptr || at < first
		|| (at - first) % sizeof(Var) != 0
		|| (at - first) / sizeof(Var)
			>= static_cast<uintptr_t>(framePtr->numCompiledLocals)) {
	    return false;
	}
	localNamePtr = localName(framePtr,
		static_cast<int>((at - first) / sizeof(Var)));
    }
    if (localNamePtr == nullptr) {
	return false;
    }
    Tcl_Size length, localLength;
    const char *name = Tcl_GetStringFromObj(namePtr, &length);
    const char *local = Tcl_GetStringFromObj(localNamePtr, &localLength);
    return length == localLength && std::memcmp(name, local, length) == 0;
}

} // namespace

bool
LoopVar::Set(Tcl_Interp *interp, Tcl_Obj *valuePtr)
{
    Interp *iPtr = reinterpret_cast<Interp *>(interp);

    /*
     * A name lookup would end at the slot as long as it is in the same
     * frame, no resolver is asked and the slot is no link (upvar, global
     * and variable turn a local into one).
     */
    if (slot_ == nullptr || iPtr->varFramePtr != framePtr_
	    || TclIsVarLink(slot_) || ResolversActive(iPtr, framePtr_)) {
	return SetByName(interp, valuePtr);
    }
    if (TclIsVarDirectWritable(slot_)) {
	Tcl_Obj *oldValuePtr = slot_->value.objPtr;
	if (oldValuePtr != valuePtr) {
	    slot_->value.objPtr = valuePtr;
	    Tcl_IncrRefCount(valuePtr);
	    if (oldValuePtr) {
		Tcl_DecrRefCount(oldValuePtr);
	    }
	}
	return true;
    }

    /* A table that went away: the name decides again. */
    if (TclIsVarDeadHash(slot_)) {
	return SetByName(interp, valuePtr);
    }

    /* Traces, arrays: Tcl's own store after the lookup. */
    return TclPtrSetVar(interp, reinterpret_cast<Tcl_Var>(slot_), nullptr,
	    name_.Get(), nullptr, valuePtr, TCL_LEAVE_ERR_MSG) != nullptr;
}

/* What Tcl_ObjSetVar2 does, keeping the slot when the name is a local. */
bool
LoopVar::SetByName(Tcl_Interp *interp, Tcl_Obj *valuePtr)
{
    Interp *iPtr = reinterpret_cast<Interp *>(interp);
    Var *arrayPtr;
    Var *varPtr = TclObjLookupVar(interp, name_.Get(), nullptr,
	    TCL_LEAVE_ERR_MSG, "set", 1, 1, &arrayPtr);
    if (varPtr == nullptr) {
	return false;
    }
    CallFrame *framePtr = iPtr->varFramePtr;
    bool keep = arrayPtr == nullptr && !ResolversActive(iPtr, framePtr)
	    && IsOwnLocal(framePtr, varPtr, name_.Get());
    if (keep) {
	Remember(framePtr, varPtr);
    }
    bool stored = TclPtrSetVar(interp, reinterpret_cast<Tcl_Var>(varPtr),
	    reinterpret_cast<Tcl_Var>(arrayPtr), name_.Get(), nullptr,
	    valuePtr, TCL_LEAVE_ERR_MSG) != nullptr;

    /* Dropped only now: the slot held may be the variable just set. */
    if (!keep) {
	Forget();
    }
    return stored;
}

/* Takes a hold on a table local before letting go of the previous slot. */
void
LoopVar::Remember(CallFrame *framePtr, Var *varPtr)
{
    if (varPtr == slot_ && framePtr == framePtr_) {
	return;
    }
    if (TclIsVarInHash(varPtr)) {
	VarHashRefCount(varPtr)++;
    }
    Forget();
    slot_ = varPtr;
    framePtr_ = framePtr;
}

/* Drops the slot; a table local nothing else wants goes, as on unset. */
void
LoopVar::Forget()
{
    Var *varPtr = slot_;
    slot_ = nullptr;
    framePtr_ = nullptr;
    if (varPtr && TclIsVarInHash(varPtr)) {
	VarHashRefCount(varPtr)--;
	TclCleanupVar(varPtr, nullptr);
    }
}

} // namespace morvane
