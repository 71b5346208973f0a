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

/*
 * Tcl_Obj pointer -> number of locks on it. Values belong to their
 * thread, and so do their locks: one table per thread, made on first use;
 * when the thread ends, the values it still has locked are let go.
 */
struct LockTable {
    bool ready;
    Tcl_HashTable table;
};
thread_local LockTable lockTable;

const char lockLabel[] = "handle lock";

void
EndLockTable(ClientData)
{
    LockTable &locks = lockTable;
    Tcl_HashSearch search;
    Tcl_HashEntry *hPtr;
    while ((hPtr = Tcl_FirstHashEntry(&locks.table, &search))) {
	Tcl_Obj *objPtr = reinterpret_cast<Tcl_Obj *>(
		Tcl_GetHashKey(&locks.table, hPtr));
	intptr_t count = reinterpret_cast<intptr_t>(Tcl_GetHashValue(hPtr));
	Tcl_DeleteHashEntry(hPtr);
	while (count-- > 0) {
	    Tcl_DbDecrRefCount(objPtr, lockLabel, 0);
	}
    }
    Tcl_DeleteHashTable(&locks.table);
    locks.ready = false;
}

Tcl_HashTable *
Locks()
{
    LockTable &locks = lockTable;
    if (!locks.ready) {
	Tcl_InitHashTable(&locks.table, TCL_ONE_WORD_KEYS);
	locks.ready = true;
	Tcl_CreateThreadExitHandler(EndLockTable, nullptr);
    }
    return &locks.table;
}

} // namespace

extern "C" {

void
MorvaneLockValue(Tcl_Obj *objPtr)
{
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(Locks(),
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
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(Locks(),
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
