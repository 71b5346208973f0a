/*
 * tclPrivate.h --
 *
 *	The one place where the library reaches Tcl's private header and
 *	declares, for Tcl 8.6 and for Tcl 9.0, the records Tcl keeps inside
 *	its source files: the resolution of a "cmdName" word and the cached
 *	answer of an "index" lookup. It also says how a list value holds its
 *	element block, which vectors and loops share with Tcl (sharedList.h).
 */

#ifndef MORVANE_TCL_PRIVATE_H
#define MORVANE_TCL_PRIVATE_H

#include "core/tclCompat.h"

#include <tclInt.h>

#include <cstddef>

/* 9.0 calls a deleted command "dying" (9.1 in an enumeration). */
#if !MORVANE_TCL9
#   define CMD_DYING CMD_IS_DELETED
#endif

/*
 * From 9.1 on, a command record holds procedures that take a Tcl_Size
 * count of words (objProc2, objClientData2, nreProc2); a procedure with an
 * int count, as Tcl_CreateObjCommand takes it, is called through Tcl's
 * adaptor there, with the adaptor's record as client data.
 */
#define MORVANE_TCL_RECORD2 \
    (TCL_MAJOR_VERSION > 9 || (TCL_MAJOR_VERSION == 9 && TCL_MINOR_VERSION >= 1))

#if MORVANE_TCL_RECORD2
typedef Tcl_ObjCmdProc2 MorvaneRecordProc;
typedef Tcl_Size MorvaneRecordObjc;
#else
typedef Tcl_ObjCmdProc MorvaneRecordProc;
typedef int MorvaneRecordObjc;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A resolved command word: Tcl keeps it in internalRep.twoPtrValue.ptr1 of a
 * "cmdName" value (ptr2 is NULL), allocates it with ckalloc and frees it when
 * refCount falls to 0.
 */
typedef struct MorvaneResolvedCmdName {
    Command *cmdPtr;		/* The command the word resolved to. */
    Namespace *refNsPtr;	/* Where it was resolved; NULL for "::" names. */
#if MORVANE_TCL9
    Tcl_Size refNsId;		/* refNsPtr's nsId at resolution. */
    Tcl_Size refNsCmdEpoch;	/* refNsPtr's cmdRefEpoch at resolution. */
    Tcl_Size cmdEpoch;		/* cmdPtr's cmdEpoch at resolution. */
    Tcl_Size refCount;		/* Values sharing the record. */
#else
    long refNsId;
    int refNsCmdEpoch;
    int cmdEpoch;
    int refCount;
#endif
} MorvaneResolvedCmdName;

/*
 * Whether Tcl's own "cmdName" set-from-any, which returned code, found no
 * command for the word: 8.6 leaves it resolved to nothing (ptr1 NULL),
 * 9.0 fails and leaves it unresolved.
 */
static inline int
MorvaneCmdNameFoundNothing(int code, Tcl_Obj *objPtr)
{
#if MORVANE_TCL9
    (void) objPtr;
    return code != TCL_OK;
#else
    return code == TCL_OK && objPtr->internalRep.twoPtrValue.ptr1 == NULL;
#endif
}

/*
 * The answer of a lookup in a table of records, which Tcl's "index" type
 * keeps behind the first pointer of the value (ckalloc'd).
 */
typedef struct MorvaneIndexRep {
    const void *tablePtr;
#if MORVANE_TCL9
    Tcl_Size offset;
    Tcl_Size index;
#else
    int offset;
    int index;
#endif
} MorvaneIndexRep;

/*
 * The string procedure of a command made with an object procedure: 8.6's
 * adaptor (with the command's client data), none in 9.0.
 */
#if MORVANE_TCL9
#   define MORVANE_OBJ_COMMAND_STRING_PROC nullptr
#else
#   define MORVANE_OBJ_COMMAND_STRING_PROC TclInvokeObjectCommand
#endif

/*
 * Whether a command was made with a string procedure: its object
 * procedure is then Tcl's adaptor, which reads the string procedure from
 * the command record it gets as client data.
 */
static inline int
MorvaneIsStringCommand(const Command *cmdPtr)
{
#if MORVANE_TCL_RECORD2
    return cmdPtr->proc != NULL && cmdPtr->objClientData2 == cmdPtr;
#elif MORVANE_TCL9
    return cmdPtr->proc != NULL && cmdPtr->objClientData == cmdPtr;
#else
    return cmdPtr->objProc == TclInvokeStringCommand
	    && cmdPtr->objClientData == cmdPtr;
#endif
}

#ifdef __cplusplus
}
#endif

namespace morvane {

/* The procedures and client data a command record holds, by reference. */
inline MorvaneRecordProc *&
RecordObjProc(Command *cmdPtr)
{
#if MORVANE_TCL_RECORD2
    return cmdPtr->objProc2;
#else
    return cmdPtr->objProc;
#endif
}

inline ClientData &
RecordObjData(Command *cmdPtr)
{
#if MORVANE_TCL_RECORD2
    return cmdPtr->objClientData2;
#else
    return cmdPtr->objClientData;
#endif
}

inline MorvaneRecordProc *&
RecordNreProc(Command *cmdPtr)
{
#if MORVANE_TCL_RECORD2
    return cmdPtr->nreProc2;
#else
    return cmdPtr->nreProc;
#endif
}

/* Runs a record's non-recursive procedure in Tcl's engine. */
inline int
CallRecordNreProc(Tcl_Interp *interp, MorvaneRecordProc *procPtr,
	ClientData clientData, MorvaneRecordObjc objc, Tcl_Obj *const objv[])
{
#if MORVANE_TCL_RECORD2
    return Tcl_NRCallObjProc2(interp, procPtr, clientData, objc, objv);
#else
    return Tcl_NRCallObjProc(interp, procPtr, clientData, objc, objv);
#endif
}

/*
 * The object procedure a command was made with, as its maker gave it
 * (not the adaptor 9.1 puts before a procedure with an int count), or
 * NULL when it was made with a Tcl_Size count.
 */
inline Tcl_ObjCmdProc *
MakersObjProc(Command *cmdPtr)
{
#if MORVANE_TCL_RECORD2
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfoFromToken(reinterpret_cast<Tcl_Command>(cmdPtr), &info)
	    || info.isNativeObjectProc != 1) {
	return nullptr;
    }
    return info.objProc;
#else
    return cmdPtr->objProc;
#endif
}

/*
 * The element block of a Tcl list: a header, then the element slots. The
 * list value points at it with its first pointer; 9.0 may add a span
 * (a range of the block) as the second, and may leave unused slots before
 * the first element.
 */
#if MORVANE_TCL9
typedef ListStore ListBlockRec;
constexpr size_t kListBlockHeader = offsetof(ListStore, slots);
#else
typedef List ListBlockRec;
constexpr size_t kListBlockHeader = offsetof(List, elements);
#endif

inline Tcl_Obj **
BlockElements(ListBlockRec *blockPtr)
{
#if MORVANE_TCL9
    return blockPtr->slots + blockPtr->firstUsed;
#else
    return &blockPtr->elements;
#endif
}

inline Tcl_Size
BlockCount(const ListBlockRec *blockPtr)
{
#if MORVANE_TCL9
    return blockPtr->numUsed;
#else
    return blockPtr->elemCount;
#endif
}

/* The slots of the block, from the first on. */
inline Tcl_Size
BlockCapacity(const ListBlockRec *blockPtr)
{
#if MORVANE_TCL9
    return blockPtr->numAllocated;
#else
    return blockPtr->maxElemCount;
#endif
}

/* Sets the count of elements in use; they start at the first slot. */
inline void
SetBlockCount(ListBlockRec *blockPtr, Tcl_Size count)
{
#if MORVANE_TCL9
    blockPtr->numUsed = count;
#else
    blockPtr->elemCount = count;
#endif
}

/* The string of a list on the block is no longer its canonical form. */
inline void
ClearCanonical(ListBlockRec *blockPtr)
{
#if MORVANE_TCL9
    blockPtr->flags &= ~LISTSTORE_CANONICAL;
#else
    blockPtr->canonicalFlag = 0;
#endif
}

/* A block of capacity slots, none in use, with one holder. */
inline void
InitBlock(ListBlockRec *blockPtr, Tcl_Size capacity)
{
    blockPtr->refCount = 1;
#if MORVANE_TCL9
    blockPtr->firstUsed = 0;
    blockPtr->numAllocated = capacity;
    blockPtr->flags = 0;
#else
    blockPtr->maxElemCount = capacity;
#endif
    SetBlockCount(blockPtr, 0);
    ClearCanonical(blockPtr);
}

/* The element block of a value of Tcl's list type. */
inline ListBlockRec *
ListBlock(Tcl_Obj *listPtr)
{
    return static_cast<ListBlockRec *>(listPtr->internalRep.twoPtrValue.ptr1);
}

/*
 * Whether a value of Tcl's list type holds all of its block from the
 * first slot on (8.6 always does; 9.0 not for a range of another list).
 */
inline bool
WholeBlock(Tcl_Obj *listPtr)
{
#if MORVANE_TCL9
    return listPtr->internalRep.twoPtrValue.ptr2 == nullptr
	    && ListBlock(listPtr)->firstUsed == 0;
#else
    (void) listPtr;
    return true;
#endif
}

} // namespace morvane

#endif /* MORVANE_TCL_PRIVATE_H */
