/*
 * mapCmdInt.h --
 *
 *	What the source files of the "morvane::map" command share: the shape
 *	of a sub-command procedure and the pair a query answers with.
 */

#ifndef MORVANE_MAP_CMD_INT_H
#define MORVANE_MAP_CMD_INT_H

#include "collections/mapInt.h"

/*
 * A sub-command that takes a map: objv[2] is already a value of the map
 * type and the word count has been checked against the usage.
 */
typedef int MapSubCommandProc(Tcl_Interp *interp, Tcl_Obj *mapObjPtr,
	int objc, Tcl_Obj *const objv[]);

/*
 * Leaves a short list of the elements as the result, made in the result
 * value itself when nothing else holds it, as Tcl's own commands do, so
 * that no value is made for it.
 */
void MapSetShortListResult(Tcl_Interp *interp, Tcl_Size count,
	Tcl_Obj *const elements[]);

/* Leaves the list {key value} of the node as the result; empty for none. */
void MapSetPairResult(Tcl_Interp *interp, const Morvane_MapNode *node);

/* The sub-commands that change an entry in place (mapUpdateCmd.cc). */
MapSubCommandProc MapIncrCmd;
MapSubCommandProc MapAppendCmd;
MapSubCommandProc MapLappendCmd;
MapSubCommandProc MapPopFirstCmd;
MapSubCommandProc MapPopLastCmd;

#endif /* MORVANE_MAP_CMD_INT_H */
