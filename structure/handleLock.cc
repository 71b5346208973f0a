/*
 * handleLock.cc --
 *
 *	Locks on values, for the lock and unlock sub-commands: a lock is one
 *	more reference on the very value given. Locks are counted per value so
 *	that an unlock without a matching lock is refused instead of releasing
 *	a reference some other holder owns. The lock's reference keeps the
 *	value alive, so its address identifies it for as long as it is locked.
 */

#include "structure/handleInt.h"

#include <cstdint>

namespace {

/* Tcl_Obj pointer -> number of locks on it. */
Tcl_HashTable lockTable;

const char lockLabel[] = "handle lock";

} // namespace

extern "C" {

void
MorvaneInitLockTable(void)
{
    Tcl_InitHashTable(&lockTable, TCL_ONE_WORD_KEYS);
}

void
MorvaneLockValue(Tcl_Obj *objPtr)
{
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&lockTable,
	    reinterpret_cast<const char *>(objPtr), &isNew);
    intptr_t count = isNew ? 0 : reinterpret_cast<intptr_t>(
	    Tcl_GetHashValue(hPtr));
    Tcl_SetHashValue(hPtr, reinterpret_cast<ClientData>(count + 1));
    Tcl_DbIncrRefCount(objPtr, lockLabel, 0);
}

/*
 * Drops one lock of the value; TCL_ERROR, with nothing released, when the
 * value holds no lock.
 */
int
MorvaneUnlockValue(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&lockTable,
	    reinterpret_cast<const char *>(objPtr));
    if (hPtr == nullptr) {
	if (interp != nullptr) {
	    Tcl_AppendResult(interp, "cannot unlock \"", Tcl_GetString(objPtr),
		    "\": the value is not locked", (char *) nullptr);
	}
	return TCL_ERROR;
    }
    intptr_t count = reinterpret_cast<intptr_t>(Tcl_GetHashValue(hPtr)) - 1;
    if (count == 0) {
	Tcl_DeleteHashEntry(hPtr);
    } else {
	Tcl_SetHashValue(hPtr, reinterpret_cast<ClientData>(count));
    }
    Tcl_DbDecrRefCount(objPtr, lockLabel, 0);
    return TCL_OK;
}

} // extern "C"
