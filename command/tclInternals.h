/*
 * tclInternals.h --
 *
 *	The one place where the command packages reach Tcl's private records
 *	(commands, namespaces, procedures, interpreters) and declare the one
 *	record Tcl keeps inside a source file: the resolution of a "cmdName"
 *	word. Everything here is Tcl 8.6's layout.
 */

#ifndef MORVANE_TCL_INTERNALS_H
#define MORVANE_TCL_INTERNALS_H

#include <tclInt.h>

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
    long refNsId;		/* refNsPtr's nsId at resolution. */
    int refNsCmdEpoch;		/* refNsPtr's cmdRefEpoch at resolution. */
    int cmdEpoch;		/* cmdPtr's cmdEpoch at resolution. */
    int refCount;		/* Values sharing the record. */
} MorvaneResolvedCmdName;

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_TCL_INTERNALS_H */
