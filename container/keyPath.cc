/*
 * keyPath.cc --
 *
 *	The key-path functions of the Morvane::Container table: read an index,
 *	and get, set, unset, test and measure through any container, following
 *	a path of keys into nested containers.
 */

#include "containerInt.h"
#include "core/indexForm.h"

#include <climits>

namespace {

using Interface = Morvane_ContainerInterface;

/*
 * The container interface of the value when it has the operation; NULL
 * with a message otherwise.
 */
template <typename Proc>
inline Interface *
ContainerWith(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Proc Interface::*procPtr, const char *method)
{
    Interface *interfacePtr = MorvaneContainerOf(interp, containerPtr);
    if (interfacePtr && interfacePtr->*procPtr == nullptr) {
	MorvaneMissingMethod(interp, containerPtr, method);
	return nullptr;
    }
    return interfacePtr;
}

/* The element under the key (borrowed), or NULL with a message. */
inline Tcl_Obj *
ElementOf(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Obj *keyPtr)
{
    Interface *interfacePtr =
	    ContainerWith(interp, containerPtr, &Interface::getProc, "get");
    return interfacePtr ? interfacePtr->getProc(interp, containerPtr, keyPtr)
	    : nullptr;
}

/*
 * A walk down a key path. Each value reached is held while the walk goes
 * on: a container operation may run a script (generic objects) that drops
 * every other reference to the value being walked.
 */
class KeyPath {
public:
    KeyPath(Tcl_Interp *interp, Tcl_Obj *containerPtr)
	: interp_(interp), currentPtr_(containerPtr) {}
    ~KeyPath() {
	if (heldPtr_) {
	    Tcl_DecrRefCount(heldPtr_);
	}
    }
    KeyPath(const KeyPath &) = delete;
    KeyPath &operator=(const KeyPath &) = delete;

    Tcl_Obj *Current() const { return currentPtr_; }

    /* The element under the key (borrowed), or NULL with a message. */
    Tcl_Obj *Get(Tcl_Obj *keyPtr) {
	return ElementOf(interp_, currentPtr_, keyPtr);
    }

    /* Steps down through keyc keys; false on failure. */
    bool Descend(Tcl_Size keyc, Tcl_Obj *const keyv[]) {
	for (Tcl_Size i = 0; i < keyc; i++) {
	    Tcl_Obj *elementPtr = Get(keyv[i]);
	    if (elementPtr == nullptr) {
		return false;
	    }
	    Tcl_IncrRefCount(elementPtr);
	    if (heldPtr_) {
		Tcl_DecrRefCount(heldPtr_);
	    }
	    heldPtr_ = currentPtr_ = elementPtr;
	}
	return true;
    }

    /*
     * Keeps a borrowed element valid after the walk lets go of its
     * container: when the walk held the last reference to that container,
     * the element becomes the interpreter's result before the container
     * goes.
     */
    void Protect(Tcl_Obj *elementPtr) {
	if (heldPtr_ && heldPtr_->refCount == 1 && interp_) {
	    Tcl_SetObjResult(interp_, elementPtr);
	}
    }

private:
    Tcl_Interp *interp_;
    Tcl_Obj *currentPtr_;
    Tcl_Obj *heldPtr_ = nullptr;
};

/* The element at the end of a key path of any length, borrowed. */
[[gnu::noinline]] Tcl_Obj *
ElementAtPath(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Size keyc,
	Tcl_Obj *const keyv[])
{
    KeyPath path(interp, containerPtr);
    if (keyc < 1 || !path.Descend(keyc - 1, keyv)) {
	return nullptr;
    }
    Tcl_Obj *elementPtr = path.Get(keyv[keyc - 1]);
    if (elementPtr) {
	path.Protect(elementPtr);
    }
    return elementPtr;
}

/* Applies the operation (set, unset or exists) to the key. */
template <typename Proc, typename... Args>
inline int
ApplyToKey(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Obj *keyPtr,
	Proc Interface::*procPtr, const char *method, Args... args)
{
    Interface *interfacePtr =
	    ContainerWith(interp, containerPtr, procPtr, method);
    if (interfacePtr == nullptr) {
	return TCL_ERROR;
    }
    return (interfacePtr->*procPtr)(interp, containerPtr, keyPtr, args...)
	    ? TCL_ERROR : TCL_OK;
}

/* Walks all keys but the last, then applies the operation to the last. */
template <typename Proc, typename... Args>
[[gnu::noinline]] int
ApplyAtPath(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Size keyc,
	Tcl_Obj *const keyv[], Proc Interface::*procPtr, const char *method,
	Args... args)
{
    KeyPath path(interp, containerPtr);
    if (keyc < 1 || !path.Descend(keyc - 1, keyv)) {
	return TCL_ERROR;
    }
    return ApplyToKey(interp, path.Current(), keyv[keyc - 1], procPtr,
	    method, args...);
}

/* The same; a single key, the common case, needs no walk. */
template <typename Proc, typename... Args>
inline int
ApplyToLastKey(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Size keyc,
	Tcl_Obj *const keyv[], Proc Interface::*procPtr, const char *method,
	Args... args)
{
    if (keyc == 1) {
	return ApplyToKey(interp, containerPtr, keyv[0], procPtr, method,
		args...);
    }
    return ApplyAtPath(interp, containerPtr, keyc, keyv, procPtr, method,
	    args...);
}

} // namespace

void
MorvaneMissingMethod(Tcl_Interp *interp, Tcl_Obj *objPtr, const char *method)
{
    if (interp == nullptr) {
	return;
    }
    const char *typeName = (objPtr->typePtr && objPtr->typePtr->name)
	    ? objPtr->typePtr->name : "<null>";
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "objects of type \"", typeName,
	    "\" do not provide a \"morvane::container::", method, "\" method",
	    (char *) nullptr);
}

extern "C" {

/*
 * Morvane_ContainerGetIndexFromObj --
 *
 *	Reads an index: any integer within the range of Tcl_Size (negative
 *	ones count from the end), "end" and its prefixes, stored as
 *	MORVANE_INDEX_END, and end-N, end+N, M+N and M-N, stored as the
 *	number that names the same element (indexForm.h). Integers beyond
 *	that range are no index, so that in 8.6 4294967295 never reads as -1
 *	(the last element) nor 2147483648 as "end", as they would through
 *	Tcl's wrapping int reading.
 */
int
Morvane_ContainerGetIndexFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr,
	Tcl_Size *indexPtr)
{
    /* Most keys are integers already: those are read without a call. */
    if (objPtr->typePtr == morvaneIntObjType
	    && objPtr->internalRep.wideValue >= morvane::kIndexMin
	    && objPtr->internalRep.wideValue <= morvane::kIndexMax) {
	*indexPtr = static_cast<Tcl_Size>(objPtr->internalRep.wideValue);
	return TCL_OK;
    }
    morvane::IndexForm form;
    if (morvane::detail::ReadOtherIndexForm(interp, objPtr, &form)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    *indexPtr = morvane::IndexFormToInt(form);
    return TCL_OK;
}

/*
 * Morvane_ContainerObjGet --
 *
 *	The element at the end of the key path, borrowed; NULL on failure.
 *	A single key, the common case, needs no walk.
 */
Tcl_Obj *
Morvane_ContainerObjGet(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Size keyc,
	Tcl_Obj *const keyv[])
{
    if (keyc == 1) {
	return ElementOf(interp, containerPtr, keyv[0]);
    }
    return ElementAtPath(interp, containerPtr, keyc, keyv);
}

int
Morvane_ContainerObjSet(Tcl_Interp *interp, Tcl_Obj *containerPtr, Tcl_Size keyc,
	Tcl_Obj *const keyv[], Tcl_Obj *valuePtr)
{
    return ApplyToLastKey(interp, containerPtr, keyc, keyv,
	    &Interface::setProc, "set", valuePtr);
}

int
Morvane_ContainerObjUnset(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Size keyc, Tcl_Obj *const keyv[])
{
    return ApplyToLastKey(interp, containerPtr, keyc, keyv,
	    &Interface::unsetProc, "unset");
}

/*
 * Morvane_ContainerObjExists --
 *
 *	Tests the last key only: a missing key on the way is an error.
 */
int
Morvane_ContainerObjExists(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Size keyc, Tcl_Obj *const keyv[], int *existsPtr)
{
    return ApplyToLastKey(interp, containerPtr, keyc, keyv,
	    &Interface::existsProc, "exists", existsPtr);
}

int
Morvane_ContainerObjLength(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	Tcl_Size *lengthPtr)
{
    Morvane_ContainerInterface *interfacePtr =
	    MorvaneContainerOf(interp, containerPtr);
    if (interfacePtr == nullptr) {
	return TCL_ERROR;
    }
    if (interfacePtr->lengthProc == nullptr) {
	MorvanePanic("Morvane_ContainerObjLength: container does not provide length");
    }
    return interfacePtr->lengthProc(interp, containerPtr, lengthPtr)
	    ? TCL_ERROR : TCL_OK;
}

} // extern "C"
