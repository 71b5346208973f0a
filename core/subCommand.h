/*
 * subCommand.h --
 *
 *	Commands with sub-commands: a table of {name, procedure} in the order
 *	of the choices in Tcl's bad-choice message drives one lookup and one
 *	call.
 */

#ifndef MORVANE_SUB_COMMAND_H
#define MORVANE_SUB_COMMAND_H

#include <tcl.h>

namespace morvane {

/* The words of one call, with the sub-command at objv[1]. */
struct Call {
    Tcl_Interp *interp;
    int objc;
    Tcl_Obj *const *objv;
};

struct SubCommand {
    const char *name;
    int (*proc)(const Call &call);
};

/* Looks objv[1] up (unique prefixes allowed) in a table ended by NULL. */
inline int
DispatchSubCommand(const SubCommand *table, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?<arg> ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], table, sizeof(SubCommand),
	    "<sub command>", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return table[index].proc(Call{interp, objc, objv});
}

} // namespace morvane

#endif /* MORVANE_SUB_COMMAND_H */
