/*
 * map.cc --
 *
 *	Client commands over the Morvane::Map and Morvane::Compare tables,
 *	each bound on first use:
 *	    client::mapfill ?<key> <value> ...?	a new map, filled pair by pair
 *	    client::mapset <map> <key> <value>	Morvane_MapObjSet
 *	    client::mapget <map> <key>		Morvane_MapObjGet
 *	    client::mapreset <value>		Morvane_SetMapObj on a copy
 *	    client::compare ?-lists? <operator> <a> <b>
 *		the comparison function named by the operator (equal,
 *		notequal, less, greater, lessorequal, greaterorequal, objs)
 *	    client::samecomparison <a> <b> <c> <d>
 *		1 when Morvane_GetCompareInterface chooses the same record for
 *		the pairs (a, b) and (c, d)
 */

#include "client.h"

#include <cstring>

namespace {

int
BindMap(Tcl_Interp *interp)
{
    if (morvaneMapStubsPtr == nullptr
	    && Morvane_InitMapStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int
BindCompare(Tcl_Interp *interp)
{
    if (morvaneCompareStubsPtr == nullptr
	    && Morvane_InitCompareStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int
MapFillCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc % 2 != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?key value ...?");
	return TCL_ERROR;
    }
    if (BindMap(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *mapPtr = Morvane_NewMapObj();
    Tcl_IncrRefCount(mapPtr);
    for (int i = 1; i < objc; i += 2) {
	if (Morvane_MapObjSet(interp, mapPtr, objv[i], objv[i + 1])
		!= TCL_OK) {
	    Tcl_DecrRefCount(mapPtr);
	    return TCL_ERROR;
	}
    }
    Tcl_SetObjResult(interp, mapPtr);
    Tcl_DecrRefCount(mapPtr);
    return TCL_OK;
}

int
MapSetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "map key value");
	return TCL_ERROR;
    }
    if (BindMap(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_MapObjSet(interp, objv[1], objv[2], objv[3]);
}

int
MapGetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "map key");
	return TCL_ERROR;
    }
    if (BindMap(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *valuePtr = Morvane_MapObjGet(interp, objv[1], objv[2]);
    if (valuePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, valuePtr);
    return TCL_OK;
}

int
MapResetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    if (BindMap(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *copyPtr = Tcl_DuplicateObj(objv[1]);
    Morvane_SetMapObj(copyPtr);
    Tcl_SetObjResult(interp, copyPtr);
    return TCL_OK;
}

typedef int (CompareProc)(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags, int *resultPtr);

int
CompareCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int flags = 0;
    int first = 1;
    if (objc == 5 && std::strcmp(Tcl_GetString(objv[1]), "-lists") == 0) {
	flags = MORVANE_COMPARE_LISTS;
	first = 2;
    }
    if (objc - first != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-lists? operator a b");
	return TCL_ERROR;
    }
    if (BindCompare(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Built at each call: the names stand for slots of the bound table,
     * which is bound by now. */
    struct {
	const char *name;
	CompareProc *proc;
    } const table[] = {
	{"equal", Morvane_CompareEqual},
	{"notequal", Morvane_CompareNotEqual},
	{"less", Morvane_CompareLess},
	{"greater", Morvane_CompareGreater},
	{"lessorequal", Morvane_CompareLessOrEqual},
	{"greaterorequal", Morvane_CompareGreaterOrEqual},
	{"objs", Morvane_CompareObjs},
	{nullptr, nullptr},
    };
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[first], table, sizeof(table[0]),
	    "operator", TCL_EXACT, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    int answer = 12345;
    if (table[index].proc(interp, objv[first + 1], objv[first + 2], flags,
	    &answer) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(answer));
    return TCL_OK;
}

int
SameComparisonCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "a b c d");
	return TCL_ERROR;
    }
    if (BindCompare(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    Morvane_CompareInterface *first =
	    Morvane_GetCompareInterface(interp, objv[1], objv[2], 0);
    Morvane_CompareInterface *second =
	    Morvane_GetCompareInterface(interp, objv[3], objv[4], 0);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(first && first == second));
    return TCL_OK;
}

int
InitMap(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::mapfill", MapFillCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::mapset", MapSetCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::mapget", MapGetCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::mapreset", MapResetCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::compare", CompareCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::samecomparison", SameComparisonCmd,
	    nullptr, nullptr);
    return TCL_OK;
}

ClientPart part("map", InitMap);

} // namespace
