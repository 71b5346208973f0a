/*
 * hash.cc --
 *
 *	Client commands over the Morvane::Hash table, bound on first use:
 *	    client::hashfill ?<key> <value> ...?
 *		a new hash (Morvane_NewHashObj) filled with Morvane_HashObjSet
 *	    client::hashcall get|set|unset|exists <hash> <key> ?<value>?
 *		the stub function itself, on the value as given (no conversion)
 */

#include "client.h"

#include <cstring>

namespace {

// Both hash commands call this after checking their word count, so a usage error is reported even
// where the table cannot be bound.
int
BindHash(Tcl_Interp *interp)
{
    if (morvaneHashStubsPtr == nullptr
	    && Morvane_InitHashStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int
HashFillCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    // The command name counts as a word, so complete pairs make an odd total: two pairs give 5,
    // while a key without its value gives 4 and is refused. A total of 1 yields an empty hash.
    if (objc % 2 != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?key value ...?");
	return TCL_ERROR;
    }
    if (BindHash(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *hashPtr = Morvane_NewHashObj();
    // A new object starts with no references. Holding one here keeps it alive through the loop and
    // lets the error path free it with a single decrement.
    Tcl_IncrRefCount(hashPtr);
    for (int i = 1; i < objc; i += 2) {
	if (Morvane_HashObjSet(interp, hashPtr, objv[i], objv[i + 1])
		!= TCL_OK) {
	    // One failing pair discards the whole hash, including the pairs already set.
	    Tcl_DecrRefCount(hashPtr);
	    return TCL_ERROR;
	}
    }
    // The result takes its own reference before ours is dropped; in the opposite order the hash
    // would be freed first.
    Tcl_SetObjResult(interp, hashPtr);
    Tcl_DecrRefCount(hashPtr);
    return TCL_OK;
}

int
HashCallCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "operation hash key ?value?");
	return TCL_ERROR;
    }
    if (BindHash(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    const char *operation = Tcl_GetString(objv[1]);
    // Passed on without a duplicate, even if other references share it, so the script sees how the
    // library treats that very object.
    Tcl_Obj *hashPtr = objv[2];
    Tcl_Obj *keyPtr = objv[3];
    if (std::strcmp(operation, "get") == 0) {
	Tcl_Obj *valuePtr = Morvane_HashObjGet(interp, hashPtr, keyPtr);
	if (valuePtr == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, valuePtr);
	return TCL_OK;
    }
    // The count is part of the test because objv[4] exists only when five words were given.
    if (std::strcmp(operation, "set") == 0 && objc == 5) {
	return Morvane_HashObjSet(interp, hashPtr, keyPtr, objv[4]);
    }
    if (std::strcmp(operation, "unset") == 0) {
	return Morvane_HashObjUnset(interp, hashPtr, keyPtr);
    }
    if (std::strcmp(operation, "exists") == 0) {
	int exists;
	// The answer is read only after TCL_OK, as exists has no initial value.
	if (Morvane_HashObjExists(interp, hashPtr, keyPtr, &exists) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(exists));
	return TCL_OK;
    }
    Tcl_AppendResult(interp, "unknown operation \"", operation, "\"",
	    (char *) nullptr);
    return TCL_ERROR;
}

int
InitHash(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::hashfill", HashFillCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::hashcall", HashCallCmd, nullptr,
	    nullptr);
    return TCL_OK;
}

ClientPart part("hash", InitHash);

} // namespace
