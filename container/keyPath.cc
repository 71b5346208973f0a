/*
 * keyPath.cc --
 *
 *	The key-path functions of the Morvane::Container table: read an index,
 *	and get, set, unset, test and measure through any container, following
 *	a path of keys into nested containers.
 */

#include "containerInt.h"

namespace {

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
	Morvane_ContainerInterface *containerPtr =
		MorvaneContainerOf(interp_, currentPtr_);
	if (containerPtr == nullptr) {
	    return nullptr;
	}
	if (containerPtr->getProc == nullptr) {
	    MorvaneMissingMethod(interp_, currentPtr_, "get");
	    return nullptr;
	}
	return containerPtr->getProc(interp_, currentPtr_, keyPtr);
    }

    /* Steps down through keyc keys; false on failure. */
    bool Descend(int keyc, Tcl_Obj *const keyv[]) {
	for (int i = 0; i < keyc; i++) {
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

/*
 * Walks all keys but the last and returns the container interface of the
 * value reached when it has the operation; NULL with a message otherwise.
 */
template <typename Proc>
Morvane_ContainerInterface *
ContainerForLastKey(Tcl_Interp *interp, KeyPath &path, int keyc,
	Tcl_Obj *const keyv[], Proc Morvane_ContainerInterface::*procPtr,
	const char *method)
{
    if (keyc < 1 || !path.Descend(keyc - 1, keyv)) {
	return nullptr;
    }
    Morvane_ContainerInterface *interfacePtr =
	    MorvaneContainerOf(interp, path.Current());
    if (interfacePtr && interfacePtr->*procPtr == nullptr) {
	MorvaneMissingMethod(interp, path.Current(), method);
	return nullptr;
    }
    return interfacePtr;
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
 *	Reads an index: any integer (negative ones count from the end), or
 *	"end" and its prefixes, stored as MORVANE_INDEX_END. Tcl's integer
 *	reading wraps values up to 2^32 - 1 into an int; such a value is not
 *	taken as an index, so that 4294967295 never reads as -1 (the last
 *	element) nor 2147483648 as "end".
 */
int
Morvane_ContainerGetIndexFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr,
	int *indexPtr)
{
    static const char *const endTable[] = {"end", nullptr};
    int index;
    Tcl_WideInt wide;

    if (Tcl_GetIntFromObj(nullptr, objPtr, &index) == TCL_OK
	    && Tcl_GetWideIntFromObj(nullptr, objPtr, &wide) == TCL_OK
	    && wide == index) {
	*indexPtr = index;
	return TCL_OK;
    }
    if (Tcl_GetIndexFromObj(interp, objPtr, endTable, "index", 0, &index)
	    == TCL_OK) {
	*indexPtr = MORVANE_INDEX_END;
	return TCL_OK;
    }
    if (interp) {
	Tcl_AppendResult(interp, ", or a positive integer", (char *) nullptr);
    }
    return TCL_ERROR;
}

/*
 * Morvane_ContainerObjGet --
 *
 *	The element at the end of the key path, borrowed; NULL on failure.
 */
Tcl_Obj *
Morvane_ContainerObjGet(Tcl_Interp *interp, Tcl_Obj *containerPtr, int keyc,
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

int
Morvane_ContainerObjSet(Tcl_Interp *interp, Tcl_Obj *containerPtr, int keyc,
	Tcl_Obj *const keyv[], Tcl_Obj *valuePtr)
{
    KeyPath path(interp, containerPtr);
    Morvane_ContainerInterface *lastPtr = ContainerForLastKey(interp, path,
	    keyc, keyv, &Morvane_ContainerInterface::setProc, "set");
    if (lastPtr == nullptr) {
	return TCL_ERROR;
    }
    return lastPtr->setProc(interp, path.Current(), keyv[keyc - 1], valuePtr)
	    ? TCL_ERROR : TCL_OK;
}

int
Morvane_ContainerObjUnset(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	int keyc, Tcl_Obj *const keyv[])
{
    KeyPath path(interp, containerPtr);
    Morvane_ContainerInterface *lastPtr = ContainerForLastKey(interp, path,
	    keyc, keyv, &Morvane_ContainerInterface::unsetProc, "unset");
    if (lastPtr == nullptr) {
	return TCL_ERROR;
    }
    return lastPtr->unsetProc(interp, path.Current(), keyv[keyc - 1])
	    ? TCL_ERROR : TCL_OK;
}

/*
 * Morvane_ContainerObjExists --
 *
 *	Tests the last key only: a missing key on the way is an error.
 */
int
Morvane_ContainerObjExists(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	int keyc, Tcl_Obj *const keyv[], int *existsPtr)
{
    KeyPath path(interp, containerPtr);
    Morvane_ContainerInterface *lastPtr = ContainerForLastKey(interp, path,
	    keyc, keyv, &Morvane_ContainerInterface::existsProc, "exists");
    if (lastPtr == nullptr) {
	return TCL_ERROR;
    }
    return lastPtr->existsProc(interp, path.Current(), keyv[keyc - 1],
	    existsPtr) ? TCL_ERROR : TCL_OK;
}

int
Morvane_ContainerObjLength(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	int *lengthPtr)
{
    Morvane_ContainerInterface *interfacePtr =
	    MorvaneContainerOf(interp, containerPtr);
    if (interfacePtr == nullptr) {
	return TCL_ERROR;
    }
    if (interfacePtr->lengthProc == nullptr) {
	Tcl_Panic("Morvane_ContainerObjLength: container does not provide length");
    }
    return interfacePtr->lengthProc(interp, containerPtr, lengthPtr)
	    ? TCL_ERROR : TCL_OK;
}

} // extern "C"
