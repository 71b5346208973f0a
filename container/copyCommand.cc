/*
 * copyCommand.cc --
 *
 *	morvane::copy ?-deep? <container>: a new container of the same kind
 *	with the same entries. Vectors, maps (in their order), hash objects
 *	and structures are copied as Tcl copies their values: each type's
 *	duplicate procedure makes an independent record. Lists and sequences,
 *	which never change, are their own copies.
 *
 *	With -deep the vectors, maps, hashes and structures reached through
 *	the copied container's entries are copied too, each record once: a
 *	container shared by several entries is shared by the copies of those
 *	entries, and a container that holds itself is copied into one that
 *	holds its copy. The walk keeps its own list of copies still to be
 *	looked into, so nesting of any depth takes no C stack.
 */

#include "containerInt.h"
#include "nestedContainer.h"
#include "objRef.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using morvane::ObjRef;

/* A new record with the same entries (reference count 0). */
Tcl_Obj *
ShallowCopy(Tcl_Obj *containerPtr)
{
    return Tcl_DuplicateObj(containerPtr);
}

/*
 * A deep copy in progress: the copy made of each record met so far, and
 * the copies whose entries still are the originals' entries.
 */
class DeepCopy {
public:
    explicit DeepCopy(Tcl_Interp *interp) : interp_(interp) {}
    DeepCopy(const DeepCopy &) = delete;
    DeepCopy &operator=(const DeepCopy &) = delete;

    /*
     * The copy that stands for an entry: the one copy of the container it
     * is (borrowed from the walk), or NULL when it is no container whose
     * contents can change.
     */
    Tcl_Obj *CopyOfEntry(Tcl_Obj *entryPtr)
    {
	morvane::NestedKind kind;
	Tcl_Obj *containerPtr = morvane::NestedContainerFor(entryPtr, &kind);
	if (containerPtr == nullptr
		|| !morvane::NestedIsMutable(containerPtr->typePtr)) {
	    if (containerPtr && containerPtr != entryPtr) {
		Tcl_DecrRefCount(containerPtr);
	    }
	    return nullptr;
	}
	ObjRef original(containerPtr);
	void *recordPtr = morvane::NestedRecordOf(containerPtr);
	auto found = copies_.find(recordPtr);
	if (found != copies_.end()) {
	    return found->second.copy.Get();
	}
	Copied &copied = copies_[recordPtr];
	copied.original.Reset(containerPtr);
	copied.copy.Reset(ShallowCopy(containerPtr));
	pending_.push_back(copied.copy.Get());
	return copied.copy.Get();
    }

    /* Replaces the nested containers of every copy; false with a message. */
    bool Finish()
    {
	while (!pending_.empty()) {
	    Tcl_Obj *copyPtr = pending_.back();
	    pending_.pop_back();
	    if (!ReplaceEntries(copyPtr)) {
		return false;
	    }
	}
	return true;
    }

private:
    struct Copied {
	ObjRef original;	/* Keeps the record alive. */
	ObjRef copy;
    };

    /*
     * Gives the copy the copies of the containers among its entries. They
     * are found first and stored once the walk is over, since maps and
     * hashes take no change while they are walked.
     */
    bool ReplaceEntries(Tcl_Obj *copyPtr)
    {
	Morvane_ContainerInterface *interfacePtr =
		MorvaneContainerOf(interp_, copyPtr);
	if (interfacePtr == nullptr) {
	    return false;
	}
	Morvane_Iterator *it = interfacePtr->beginProc
		? interfacePtr->beginProc(interp_, copyPtr) : nullptr;
	if (it == nullptr) {
	    return false;
	}
	std::vector<std::pair<ObjRef, Tcl_Obj *>> changes;
	const Morvane_IteratorInterface *ops = it->interfacePtr;
	for (; !ops->equalProc(it, nullptr); ops->nextProc(it)) {
	    ObjRef entry(ops->readProc(it));
	    Tcl_Obj *replacementPtr = CopyOfEntry(entry.Get());
	    if (replacementPtr) {
		changes.emplace_back(ObjRef(ops->indexProc(it)),
			replacementPtr);
	    }
	}
	ops->freeProc(it);
	for (auto &change : changes) {
	    if (interfacePtr->setProc(interp_, copyPtr, change.first.Get(),
		    change.second) != TCL_OK) {
		return false;
	    }
	}
	return true;
    }

    Tcl_Interp *interp_;
    std::unordered_map<void *, Copied> copies_;
    std::vector<Tcl_Obj *> pending_;	/* Borrowed from copies_. */
};

/* The deep copy of a list: a new list, its containers copied. */
Tcl_Obj *
DeepCopyOfList(DeepCopy &walk, Tcl_Obj *listPtr)
{
    Tcl_Size count;
    Tcl_Obj **elements;
    Tcl_ListObjGetElements(nullptr, listPtr, &count, &elements);
    Tcl_Obj *resultPtr = Tcl_NewListObj(count, elements);
    Tcl_ListObjGetElements(nullptr, resultPtr, &count, &elements);
    for (Tcl_Size i = 0; i < count; i++) {
	Tcl_Obj *copyPtr = walk.CopyOfEntry(elements[i]);
	if (copyPtr) {
	    Tcl_IncrRefCount(copyPtr);
	    Tcl_DecrRefCount(elements[i]);
	    elements[i] = copyPtr;
	}
    }
    return resultPtr;
}

/*
 * Leaves the copy of any container as the result, or a message: the value
 * is no container, or one of a kind that cannot be copied (a generic
 * object).
 */
int
SetCopyResult(Tcl_Interp *interp, Tcl_Obj *valuePtr, bool deep)
{
    morvane::NestedKind kind;
    Tcl_Obj *containerPtr = morvane::NestedContainerFor(valuePtr, &kind);
    ObjRef container(containerPtr);
    if (containerPtr == nullptr) {
	if (MorvaneContainerOf(interp, valuePtr) == nullptr) {
	    return TCL_ERROR;
	}
	if (valuePtr->typePtr != morvaneListObjType) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		    "objects of type \"%s\" cannot be copied",
		    valuePtr->typePtr ? valuePtr->typePtr->name : "<null>"));
	    return TCL_ERROR;
	}
    }
    bool changeable = containerPtr
	    && morvane::NestedIsMutable(containerPtr->typePtr);
    if (!changeable && (!deep || containerPtr)) {
	/* A sequence, or a list without -deep: its own copy. */
	Tcl_SetObjResult(interp, valuePtr);
	return TCL_OK;
    }
    if (!deep) {
	Tcl_SetObjResult(interp, ShallowCopy(containerPtr));
	return TCL_OK;
    }
    DeepCopy walk(interp);
    ObjRef result(containerPtr ? walk.CopyOfEntry(containerPtr)
	    : DeepCopyOfList(walk, valuePtr));
    if (!walk.Finish()) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, result.Get());
    return TCL_OK;
}

} // namespace

/*
 * morvane::copy ?-deep? <container> --
 *
 *	The copy as the result. -deep may be abbreviated.
 */
int
Morvane_CopyObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {"-deep", nullptr};
    int index;
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-deep? <container>");
	return TCL_ERROR;
    }
    if (objc == 3 && Tcl_GetIndexFromObj(interp, objv[1], options, "option",
	    0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return SetCopyResult(interp, objv[objc - 1], objc == 3);
}
