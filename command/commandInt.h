/*
 * commandInt.h --
 *
 *	Declarations shared by the source files of Morvane::Command: command
 *	objects (the "cmdName" type taken over, the dispatcher) and the
 *	invocation routines.
 */

#ifndef MORVANE_COMMAND_INT_H
#define MORVANE_COMMAND_INT_H

#define MORVANE_BUILD_COMMAND
#include "morvane.h"
#include "core/tclCompat.h"
#include "tclInternals.h"
#include "nreCommand.h"

/* Slot numbers of "morvane::command" and "morvane::nrecommand". */
extern int morvaneCommandSlot;
extern int morvaneNRECommandSlot;

/* Tcl's "cmdName" type, taken over by MorvaneTakeOverCmdNameType. */
extern const Tcl_ObjType *morvaneCmdNameType;

/*
 * Once per process: replaces the free, dup and set-from-any procedures of
 * "cmdName" and sets its interfaces.
 */
void MorvaneTakeOverCmdNameType(void);

/*
 * Marks the interpreter as one that loaded the package: only there do
 * command words resolve to command objects; elsewhere "cmdName" is Tcl's.
 */
void MorvaneCommandObjectsEnabled(Tcl_Interp *interp);

/* Whether the command is the interpreter's dispatcher of command objects. */
bool MorvaneIsDispatcher(Tcl_Interp *interp, Tcl_Command command);

/*
 * `namespace which` and `namespace origin` answer for callable values as
 * for words that name no command: once per process, then per interpreter.
 */
void MorvaneInitNamespaceLookups(void);
void MorvaneFrontNamespaceLookups(Tcl_Interp *interp);

extern "C" {
MORVANE_EXTERN int Morvane_CommandObjectCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN int Morvane_InvokeObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
}

#endif /* MORVANE_COMMAND_INT_H */
