/*
 * nreCommand.h --
 *
 *	"morvane::nrecommand", an interface the command packages share beside
 *	"morvane::command": the same record (Morvane_CommandInterface), whose
 *	invoke procedure may leave the rest of its work on the callback stack
 *	of Tcl's non-recursive engine and return. The dispatcher of command
 *	objects prefers it, so that a lambda called as a command word inside a
 *	coroutine can yield. It is called only from a command procedure that
 *	Tcl's engine runs (an nreProc), with clientData the value's record
 *	(its internalRep.twoPtrValue.ptr1; objv[0] may then be a command
 *	object wrapping the value and must not be converted), or NULL when
 *	objv[0] is a value of the type itself. The procedure holds the record
 *	for the duration of the call.
 */

#ifndef MORVANE_NRE_COMMAND_H
#define MORVANE_NRE_COMMAND_H

#define MORVANE_NRE_COMMAND_INTERFACE "morvane::nrecommand"

#endif /* MORVANE_NRE_COMMAND_H */
