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

/* The new list {key value} of the node; an empty value for no node. */
Tcl_Obj *MapPairOrEmpty(const Morvane_MapNode *node);

/* The sub-commands that change an entry in place (mapUpdateCmd.cc). */
MapSubCommandProc MapIncrCmd;
MapSubCommandProc MapAppendCmd;
MapSubCommandProc MapLappendCmd;
MapSubCommandProc MapPopFirstCmd;
MapSubCommandProc MapPopLastCmd;

#endif /* MORVANE_MAP_CMD_INT_H */
