/*
 * plainCommand.cc --
 *
 *	The command morvane::plain: a plain Tcl value in which every container
 *	of the library is replaced by its contents, at any depth. Vectors and
 *	sequences become lists of their elements; maps, hash objects and
 *	structures become key/value lists in walk order. The walk keeps its
 *	own stack, so a deeply nested container needs no C stack, and it
 *	refuses a container met again inside itself.
 */

#include "containerInt.h"
#include "nestedContainer.h"
#include "objRef.h"
#include "core/valueLimits.h"

#include <unordered_set>
#include <vector>

namespace {

using Kind = morvane::NestedKind;

/* One container being walked, and the plain list made of it so far. */
struct Frame {
    Tcl_Obj *containerPtr;	/* One reference. */
    Morvane_Iterator *it;
    Tcl_Obj *resultPtr;		/* One reference. */
    bool keyed;
};

/*
 * The walk: a stack of frames, the innermost last, and the records of
 * the containers on it, so that one met again inside itself is refused.
 */
class PlainWalk {
public:
    explicit PlainWalk(Tcl_Interp *interp) : interp_(interp) {}
    ~PlainWalk()
    {
	while (!stack_.empty()) {
	    Tcl_DecrRefCount(Pop());
	}
    }
    PlainWalk(const PlainWalk &) = delete;
    PlainWalk &operator=(const PlainWalk &) = delete;

    /* Leaves the plain form of the value as the result; false on error. */
    bool Run(Tcl_Obj *valuePtr)
    {
	Kind kind;
	Tcl_Obj *containerPtr = morvane::NestedContainerFor(valuePtr, &kind);
	if (containerPtr == nullptr) {
	    if (LeadsNowhere(valuePtr)) {
		return false;
	    }
	    Tcl_SetObjResult(interp_, valuePtr);
	    return true;
	}
	if (!Push(containerPtr, kind)) {
	    return false;
	}
	while (true) {
	    Frame &top = stack_.back();
	    const Morvane_IteratorInterface *ops = top.it->interfacePtr;
	    if (ops->equalProc(top.it, nullptr)) {
		Tcl_Obj *donePtr = Pop();
		if (stack_.empty()) {
		    Tcl_SetObjResult(interp_, donePtr);
		    Tcl_DecrRefCount(donePtr);
		    return true;
		}
		bool appended = Append(stack_.back().resultPtr, donePtr);
		Tcl_DecrRefCount(donePtr);
		if (!appended) {
		    return false;
		}
		continue;
	    }
	    morvane::ObjRef element(ops->readProc(top.it));
	    if (top.keyed && !Append(top.resultPtr, ops->indexProc(top.it))) {
		return false;
	    }
	    ops->nextProc(top.it);
	    containerPtr = morvane::NestedContainerFor(element.Get(), &kind);
	    if (containerPtr == nullptr) {
		if (LeadsNowhere(element.Get())
			|| !Append(top.resultPtr, element.Get())) {
		    return false;
		}
	    } else if (!Push(containerPtr, kind)) {
		return false;
	    }
	}
    }

private:
    /* Adds an element to a plain list; false with Tcl's message when the
     * list can hold no more (an element with no other holder goes). */
    bool Append(Tcl_Obj *listPtr, Tcl_Obj *elementPtr)
    {
	morvane::ObjRef element(elementPtr);
	return Tcl_ListObjAppendElement(interp_, listPtr, elementPtr)
		== TCL_OK;
    }

    /* Whether the plain list of a container of that many elements can be
     * a Tcl list; false with Tcl's message when it cannot. */
    bool Fits(Morvane_ContainerInterface *interfacePtr, Tcl_Obj *containerPtr,
	    Kind kind)
    {
	Tcl_Size length;
	if (interfacePtr->lengthProc == nullptr || interfacePtr->lengthProc(
		nullptr, containerPtr, &length) != TCL_OK || length < 0) {
	    return true;		/* Found out while it is walked. */
	}
	uint64_t count = static_cast<uint64_t>(length)
		* (kind == Kind::KEYED ? 2 : 1);
	return morvane::CheckListLength(interp_, count) == TCL_OK;
    }

    /* A name whose object is gone is an error, not a plain string. */
    bool LeadsNowhere(Tcl_Obj *objPtr)
    {
	return objPtr->bytes && objPtr->bytes[0] == '<'
		&& Morvane_NameLeadsNowhere(interp_, objPtr);
    }

    /* Starts walking a container; false with a message on failure. */
    bool Push(Tcl_Obj *containerPtr, Kind kind)
    {
	morvane::ObjRef container(containerPtr);
	if (!active_.insert(morvane::NestedRecordOf(containerPtr)).second) {
	    Tcl_SetObjResult(interp_, Tcl_ObjPrintf(
		    "container \"%s\" holds itself: it has no plain value",
		    Tcl_GetString(containerPtr)));
	    return false;
	}
	Morvane_ContainerInterface *interfacePtr =
		MorvaneContainerOf(interp_, containerPtr);
	Morvane_Iterator *it = (interfacePtr && interfacePtr->beginProc
		&& Fits(interfacePtr, containerPtr, kind))
		? interfacePtr->beginProc(interp_, containerPtr) : nullptr;
	if (it == nullptr) {
	    active_.erase(morvane::NestedRecordOf(containerPtr));
	    return false;
	}
	Tcl_Obj *resultPtr = Tcl_NewListObj(0, nullptr);
	Tcl_IncrRefCount(resultPtr);
	Tcl_IncrRefCount(containerPtr);
	stack_.push_back({containerPtr, it, resultPtr, kind == Kind::KEYED});
	return true;
    }

    /* Ends the innermost walk; hands over the count on its result. */
    Tcl_Obj *Pop()
    {
	Frame frame = stack_.back();
	stack_.pop_back();
	frame.it->interfacePtr->freeProc(frame.it);
	active_.erase(morvane::NestedRecordOf(frame.containerPtr));
	Tcl_DecrRefCount(frame.containerPtr);
	return frame.resultPtr;
    }

    Tcl_Interp *interp_;
    std::vector<Frame> stack_;
    std::unordered_set<void *> active_;
};

} // namespace

int
Morvane_PlainObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<value>");
	return TCL_ERROR;
    }
    PlainWalk walk(interp);
    return walk.Run(objv[1]) ? TCL_OK : TCL_ERROR;
}
