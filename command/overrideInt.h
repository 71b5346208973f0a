/*
 * overrideInt.h --
 *
 *	Records shared by the source files of Morvane::Override: an Override
 *	per replacement of a command, stacked per command, and one Original
 *	per overridden command that keeps the command's own record.
 */

#ifndef MORVANE_OVERRIDE_INT_H
#define MORVANE_OVERRIDE_INT_H

#define MORVANE_BUILD_OVERRIDE
#include "morvane.h"

#include <cstdint>

#include "core/tclCompat.h"
#include "tclInternals.h"
#include "nreCommand.h"
#include "core/opaqueRecord.h"

struct Original;

/*
 * The records are made with new, not Tcl_Alloc, so that the sanitizers see
 * them: Tcl's own allocator hides small blocks from them.
 *
 * One replacement of a command. While stacked it holds one count for the
 * stack, plus one for every value of the "morvane::override" type.
 */
struct Override {
    Morvane_OpaqueObject opaque;
    int refCount;
    Tcl_Obj *overridingPtr;	/* The replacing command word, or NULL. */
    Override *newerPtr;		/* Made on top of this one; NULL: newest. */
    Override *olderPtr;		/* This one was made on top of it. */
    Original *originalPtr;	/* NULL once removed from its stack. */
    uint64_t traceNumber;	/* While tracing: the number its name
				 * carries (named when made). */
};

/*
 * How the live command record is taken over. Tcl recognises procedures
 * and imported commands by their delete procedure and reads their client
 * data ("info body", "namespace origin", import clean-up): those two keep
 * both, and the package learns of their deletion through a delete trace.
 * Every other command gets the package's client data and delete procedure.
 */
enum OverrideKind {
    OVERRIDE_PLAIN,
    OVERRIDE_PROCEDURE,
    OVERRIDE_IMPORT
};

/*
 * The saved state of an overridden command, shared by its overrides.
 */
struct Original {
    int unused;			/* Always 0. */
    Tcl_Interp *interp;		/* Where the command was first overridden. */
    Command saved;		/* The record as it was before. */
    Command *cmdPtr;		/* The live record. */
    Override *newestPtr;	/* The override in charge. */
    OverrideKind kind;
    int savedIsString;		/* 1: saved's object client data was the
				 * live record (a string command), so that it
				 * now points at saved. */
    uint64_t traceNumber;	/* While tracing: the number of the first
				 * override's name. */
};

extern "C" {
MORVANE_EXTERN int Morvane_OverrideObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN int Morvane_OverrideObjProc(ClientData clientData,
	Tcl_Interp *interp, MorvaneRecordObjc objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN void Morvane_OverrideObjDeleteProc(ClientData clientData);
}

/* overrideObj.cc: the object type and the Override record. */
extern Morvane_ObjType morvaneOverrideObjType;
void MorvaneInitOverrideObjType();
Override *MorvaneNewOverride(Tcl_Obj *overridingPtr);
void MorvaneReleaseOverride(Override *overridePtr);
Tcl_Obj *MorvaneNewOverrideObj(Override *overridePtr);
Override *MorvaneGetOverrideFromObj(Tcl_Obj *objPtr);

/* overrideStack.cc: taking over live commands, stacking, putting back. */
Original *MorvaneFindOriginal(Command *cmdPtr);
Override *MorvanePushOverride(Tcl_Interp *interp, Command *cmdPtr,
	Tcl_Obj *overridingPtr);
void MorvaneRemoveOverride(Override *overridePtr);
int MorvaneCallReplacement(Override *overridePtr, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[]);
int MorvaneCallSaved(Original *originalPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], bool nonRecursive);

/* An override held for the length of a call. */
using MorvaneOverrideHold =
	MorvaneRecordHold<Override, MorvaneReleaseOverride>;

/*
 * Whether trace lines are wanted; writes one on standard error, with the
 * number that the name of the record's override carries.
 */
bool MorvaneOverrideTracing();
void MorvaneOverrideTrace(const char *what, uint64_t number);

#endif /* MORVANE_OVERRIDE_INT_H */
