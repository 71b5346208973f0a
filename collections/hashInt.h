/*
 * hashInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Hash package:
 *	the record behind every hash object, the object type and the pieces
 *	the package entry point wires together.
 */

#ifndef MORVANE_HASH_INT_H
#define MORVANE_HASH_INT_H

#define MORVANE_BUILD_HASH
#include "morvane.h"
#include "core/tclCompat.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The record of one hash object, shared by every value and iterator that
 * refers to it. Keys are object keys of the engine (the entry holds one
 * reference to its key); each entry's clientData is the value, a Tcl_Obj
 * with one reference held by the table.
 */
typedef struct Morvane_Hash {
    Morvane_OpaqueObject opaque;	/* Header of every opaque record. */
    unsigned int refCount;		/* Values and live iterators. */
    int iterCount;			/* Live iterators: no writes while
					 * not 0. */
    Morvane_HashTable table;		/* MORVANE_OBJ_KEYS. */
} Morvane_Hash;

/* The "morvane::hash" object type; its interfaces are set at first load. */
extern Morvane_ObjType morvaneHashObjType;

/* Interface records of the type, set by Morvanehash_Init. */
extern const Morvane_OpaqueInterface morvaneHashOpaqueInterface;
extern const Morvane_ContainerInterface morvaneHashContainerInterface;
/* How a loop walks a hash (core/walkInterface.h). */
extern struct MorvaneWalkInterface morvaneHashWalk;

/* The record held by a value of the hash type. */
static inline Morvane_Hash *
MorvaneHashRecord(Tcl_Obj *objPtr)
{
    return (Morvane_Hash *) objPtr->internalRep.otherValuePtr;
}

/* Drops one count on the record and frees it when none remains. */
void MorvaneHashRelease(Morvane_Hash *hashPtr);

/* How the cycle collector sees a hash. */
extern const Morvane_CollectInterface morvaneHashCollect;

/*
 * The guard of every write: false, with "cannot modify a hash while
 * iterating over it" (when interp is not null), while an iterator lives.
 */
int MorvaneHashWritable(Tcl_Interp *interp, const Morvane_Hash *hashPtr);

/* The "morvane::hash" command. */
MORVANE_EXTERN int Morvane_HashObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_HASH_INT_H */
