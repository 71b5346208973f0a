/*
 * subCommand.h --
 *
 *	Commands with sub-commands: a table of {name, procedure} in the order
 *	of the choices in Tcl's bad-choice message drives one lookup and one
 *	call. The word remembers the table and the position it was found at,
 *	so a call from compiled code finds its sub-command in a few
 *	instructions.
 */

#ifndef MORVANE_SUB_COMMAND_H
#define MORVANE_SUB_COMMAND_H

#include <tcl.h>

#include <cstddef>
#include <cstdint>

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

/* The type of a word that remembers where it was found. */
extern const Tcl_ObjType &subCommandWordType;

/*
 * The slow path of GetSubCommandIndex: Tcl's lookup (the exact name, else
 * a unique prefix; on failure its bad-choice message, when interp is not
 * NULL), then the position remembered in the word.
 */
int LookUpSubCommand(Tcl_Interp *interp, Tcl_Obj *wordPtr, const void *table,
	size_t entrySize, const char *what, int *indexPtr);

/*
 * Tcl_GetIndexFromObjStruct for a table of records whose first member is
 * the name (ended by a record whose name is NULL): the same matches, the
 * same message, and the position read back without a search while the
 * word keeps it.
 */
template <class Entry>
inline int
GetSubCommandIndex(Tcl_Interp *interp, Tcl_Obj *wordPtr, const Entry *table,
	const char *what, int *indexPtr)
{
    if (wordPtr->typePtr == &subCommandWordType
	    && wordPtr->internalRep.twoPtrValue.ptr1 == table) {
	*indexPtr = static_cast<int>(reinterpret_cast<intptr_t>(
		wordPtr->internalRep.twoPtrValue.ptr2));
	return TCL_OK;
    }
    return LookUpSubCommand(interp, wordPtr, table, sizeof(Entry), what,
	    indexPtr);
}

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
    if (GetSubCommandIndex(interp, objv[1], table, "<sub command>", &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return table[index].proc(Call{interp, objc, objv});
}

} // namespace morvane

#endif /* MORVANE_SUB_COMMAND_H */
