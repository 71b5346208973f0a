/*
 * handleInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Handle
 *	package: the records of the process-wide handle registry and the
 *	"morvane::handle" object type.
 */

#ifndef MORVANE_HANDLE_INT_H
#define MORVANE_HANDLE_INT_H

#define MORVANE_BUILD_HANDLE
#include "morvane.h"
#include "core/tclCompat.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HandlePrefix HandlePrefix;

/*
 * A registry: the handles of one thread, or of one safe interpreter. It
 * is freed (when allocated) once its owner has ended and its last prefix
 * has gone.
 */
typedef struct MorvaneHandleRegistry {
    Tcl_HashTable prefixTable;	/* prefix + separator -> HandlePrefix */
    Tcl_HashTable nameTable;	/* full name -> Morvane_Handle */
    int ready;			/* The tables are made. */
    int ended;			/* Its thread or interpreter has ended. */
    int allocated;		/* From Tcl_Alloc (a safe interpreter's). */
} MorvaneHandleRegistry;

/*
 * One registered value. The record outlives its registration while values
 * (or Morvane_PreserveHandle) still count it; its number stays reserved
 * until then.
 */
struct Morvane_Handle {
    int refCount;		/* Values and other holders. */
    int number;			/* Number within its prefix, 1 or more. */
    Tcl_Obj *valuePtr;		/* The value (one reference); NULL once
				 * deregistered. */
    Morvane_Handle *nextPtr;	/* Links of the prefix's free list. */
    Morvane_Handle *prevPtr;
    HandlePrefix *prefixPtr;	/* NULL once the number is given back. */
    Tcl_HashEntry *hPtr;	/* Entry in the name table; NULL once
				 * deregistered. */
};

/*
 * One prefix in use (its key includes the separator). Every number from 1
 * to lastNumber has a record in handles: registered, deregistered but still
 * held, or free and waiting in the free list (oldest first).
 */
struct HandlePrefix {
    Morvane_Handle **handles;	/* By number; entry 0 is never used. */
    int numSlots;		/* Allocated length of handles. */
    Morvane_Handle *firstFreePtr;
    Morvane_Handle *lastFreePtr;
    int lastNumber;		/* Highest number allocated; 0 for none. */
    Tcl_HashEntry *hPtr;	/* Entry in the prefix table. */
    MorvaneHandleRegistry *registryPtr;	/* The registry it belongs to. */
};

/* A safe interpreter's registry: made, ended with the interpreter. */
MorvaneHandleRegistry *MorvaneNewHandleRegistry(void);
void MorvaneEndHandleRegistry(MorvaneHandleRegistry *registryPtr);

/*
 * Makes the registry (NULL: the thread's) the one that registrations and
 * look-ups use; returns the one used before.
 */
MorvaneHandleRegistry *MorvaneUseHandleRegistry(
	MorvaneHandleRegistry *registryPtr);

/* The registry of the interpreter: its own when it is safe, else NULL for
 * the thread's. */
MorvaneHandleRegistry *MorvaneInterpHandleRegistry(Tcl_Interp *interp);

#ifdef __cplusplus
}

/* For the length of a call, the interpreter's registry is the one used. */
class MorvaneHandleScope {
public:
    explicit MorvaneHandleScope(Tcl_Interp *interp)
	: saved(MorvaneUseHandleRegistry(interp
		? MorvaneInterpHandleRegistry(interp) : nullptr)) {}
    ~MorvaneHandleScope() { MorvaneUseHandleRegistry(saved); }
    MorvaneHandleScope(const MorvaneHandleScope &) = delete;
    MorvaneHandleScope &operator=(const MorvaneHandleScope &) = delete;

private:
    MorvaneHandleRegistry *saved;
};

extern "C" {
#endif

/*
 * The name of a handle that still has its number, in a block from Tcl_Alloc
 * that the caller owns.
 */
char *MorvaneFormatHandleName(const Morvane_Handle *handlePtr,
	Tcl_Size *lengthPtr);

/* The "morvane::handle" object type: not opaque, no interfaces. */
extern Morvane_ObjType morvaneHandleObjType;

/*
 * Makes objPtr give up its hold on its handle: it keeps its string, made
 * first if need be, as plain text.
 */
void MorvaneHandleObjLetGo(Tcl_Obj *objPtr);

/* Counted locks on values (the lock and unlock sub-commands). */
void MorvaneLockValue(Tcl_Obj *objPtr);
int MorvaneUnlockValue(Tcl_Interp *interp, Tcl_Obj *objPtr);

/* The "morvane::handle" command. */
MORVANE_EXTERN int Morvane_HandleObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_HANDLE_INT_H */
