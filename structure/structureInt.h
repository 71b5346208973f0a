/*
 * structureInt.h --
 *
 *	Private declarations of the Morvane::Structure package: the records of
 *	structure types and structures, shared by the files that define types
 *	(structureType.cc), implement the value type (structureObj.cc) and the
 *	command (structurePackage.cc).
 */

#ifndef MORVANE_STRUCTURE_INT_H
#define MORVANE_STRUCTURE_INT_H

#define MORVANE_BUILD_STRUCTURE
#include "morvane.h"
#include "core/tclCompat.h"
#include "core/recordAlloc.h"

#include <cstddef>
#include <cstdint>

/*
 * One definition of a structure type. It is shared by the interpreter's
 * type table (while it is the current definition of its name) and by every
 * structure made from it; the member records follow it in the same block.
 */
struct StructureType {
    int refCount;			/* 1 for the type table while current,
					 * plus 1 per structure. */
    Morvane_HashTable memberTable;	/* Member name -> index (object keys). */
    Tcl_Size numMembers;
    Morvane_HashEntry *hPtr;		/* Entry in the type table; NULL once
					 * replaced or the table is gone. */
    Morvane_LazyStructureType *lazyTypePtr; /* Lazy procedures, or NULL. */
    Morvane_HashEntry **memberEntries;	/* memberTable's entries in order. */
    Tcl_Obj *nameObj;			/* The name as defined (one reference),
					 * for messages once hPtr is gone. */
    Tcl_Obj **defaults;			/* One per member, one reference each,
					 * NULL for a member without a default
					 * value; NULL when none has one. */
    uint32_t serial;			/* Tells this definition from any
					 * earlier one at the same address, for
					 * member names that cache an index. */
};

/*
 * One structure, held by the internal representation of its Tcl_Obj. The
 * member values follow it in the same block, and after them, in a lazy
 * structure only, its lazy procedures and data word (LazyStructureTail):
 * an ordinary structure of four members takes 64 bytes, as the element
 * block of a four-element list does. The block comes from the thread's
 * record pool (core/recordPool.h).
 */
struct Structure {
    Morvane_OpaqueObject opaque;	/* Its name is registered only while
					 * the structure is kept. */
    int refCount;			/* Holders: representations and calls
					 * into lazy procedures in progress. */
    int lazy;				/* 1: the block ends with a
					 * LazyStructureTail. */
    StructureType *typePtr;		/* One count held. */
};

struct LazyStructureTail {
    Morvane_LazyStructureType *lazyTypePtr;
    ClientData lazyData;		/* The lazy procedures' data word. */
};

/*
 * The member values, one per member, one reference each; NULL in a lazy
 * structure until the member is read or written.
 */
inline Tcl_Obj **
StructureValues(Structure *structPtr)
{
    return reinterpret_cast<Tcl_Obj **>(structPtr + 1);
}

/* The lazy procedures and data word, or NULL for an ordinary structure. */
inline LazyStructureTail *
StructureLazyTail(Structure *structPtr)
{
    return structPtr->lazy ? reinterpret_cast<LazyStructureTail *>(
	    StructureValues(structPtr) + structPtr->typePtr->numMembers)
	    : nullptr;
}

/* The lazy procedures, or NULL for an ordinary structure. */
inline Morvane_LazyStructureType *
StructureLazyType(Structure *structPtr)
{
    LazyStructureTail *tailPtr = StructureLazyTail(structPtr);
    return tailPtr ? tailPtr->lazyTypePtr : nullptr;
}

extern "C" {

/* Exported for hosts that set up the command or the slot themselves. */
MORVANE_EXTERN int Morvane_StructureObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN void Morvane_StructureInterpDeleted(ClientData clientData,
	Tcl_Interp *interp);

}

/* The value type "morvane::structure" (structureObj.cc). */
extern const Tcl_ObjType *const morvaneStructureObjType;

/* Once per process: the container interface, the data slot, the empty value. */
void MorvaneStructureInitProcess();

/* Once per process: the per-interpreter slot of the type tables. */
void MorvaneStructureInitTypeSlot();

/* The interpreter's type table, made on first use; NULL without interp. */
Morvane_HashTable *MorvaneStructureTypeTable(Tcl_Interp *interp);

/* The current definition of the name, or NULL. */
StructureType *MorvaneFindStructureType(Tcl_Interp *interp, Tcl_Obj *nameObj);

/* Counts on a type; the last release frees it. */
void MorvaneReleaseStructureType(StructureType *typePtr);

/*
 * Gives the members named in the (member, value) pairs their default
 * values, on a type that has none yet. The names have been checked.
 */
void MorvaneSetStructureDefaults(StructureType *typePtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * The initial values of a new structure of the type from the objc values
 * given: the values, then each later member's default value. The result
 * holds numMembers values (borrowed), or objc values when the type has no
 * defaults or objc is 0 and no member has one. Fails (false, with the
 * member-count message naming typeNameObj) when a member after the given
 * ones has no default value.
 */
bool MorvaneStructureInitialValues(Tcl_Interp *interp, StructureType *typePtr,
	Tcl_Obj *typeNameObj, Tcl_Size *objcPtr, Tcl_Obj *const **objvPtr,
	Tcl_Obj **buffer);

/* A new list of the names of the interpreter's types matching the pattern
 * (all when NULL), sorted. */
Tcl_Obj *MorvaneStructureTypeNames(Tcl_Interp *interp, const char *pattern);

/* The type of a value that holds a structure. */
StructureType *MorvaneStructureTypeOf(Tcl_Obj *objPtr);

/*
 * The member's index, or -1 with the missing-member message. A member
 * name word remembers the last definition it was found in and its index
 * there, as Tcl's index words remember a table position.
 */
int MorvaneStructureMemberIndex(Tcl_Interp *interp, StructureType *typePtr,
	Tcl_Obj *keyPtr);

/* Shared by every member that has no value of its own; never released. */
Tcl_Obj *MorvaneStructureEmptyObj(void);

/*
 * Fetches, with the interpreter, the members of a lazy structure that have
 * no value yet; an ordinary structure is left as it is.
 */
void MorvaneStructureFetchMissing(Tcl_Interp *interp, Tcl_Obj *objPtr);

/*
 * A new list of the member values of a value that holds a structure; the
 * members of a lazy one that have no value yet are fetched first.
 */
Tcl_Obj *MorvaneStructureContents(Tcl_Interp *interp, Tcl_Obj *objPtr);

/* A new list of the member names of a value that holds a structure. */
Tcl_Obj *MorvaneStructureNames(Tcl_Obj *objPtr);

#endif /* MORVANE_STRUCTURE_INT_H */
