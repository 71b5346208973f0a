/*
 * compareCmd.cc --
 *
 *	The "morvane::compare" command:
 *
 *	    morvane::compare ?-lists ...? object1 ?operator? object2
 *
 *	Leading words that begin with "-" are options; operators must be
 *	spelled out in full. The answer is an integer: three-way for
 *	"compare" (the default), 1 or 0 for the other operators.
 */

#include "collections/compareInt.h"

namespace {

typedef int (CompareProc)(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b,
	int flags, int *resultPtr);

struct Operator {
    const char *name;
    CompareProc *proc;
};

/* Looked up by Tcl_GetIndexFromObjStruct: the name comes first. */
const Operator operators[] = {
    {"compare", Morvane_CompareObjs},
    {"==", Morvane_CompareEqual},
    {"=", Morvane_CompareEqual},
    {"!=", Morvane_CompareNotEqual},
    {"#", Morvane_CompareNotEqual},
    {"<", Morvane_CompareLess},
    {">", Morvane_CompareGreater},
    {"<=", Morvane_CompareLessOrEqual},
    {"!>", Morvane_CompareLessOrEqual},
    {">=", Morvane_CompareGreaterOrEqual},
    {"!<", Morvane_CompareGreaterOrEqual},
    {nullptr, nullptr},
};

const char *const options[] = {"-lists", nullptr};

const char usage[] = "?<options>? <object1> ?<operator>? <object2>";

} // namespace

extern "C" int
Morvane_CompareObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, usage);
	return TCL_ERROR;
    }

    /* Options: the leading words that begin with "-", up to an opaque
     * value (whose name could never be an option anyway). */
    int flags = 0;
    int first = 1;
    for (; first < objc; first++) {
	if (Morvane_IsOpaqueObjType(nullptr, objv[first]->typePtr)
		|| Tcl_GetString(objv[first])[0] != '-') {
	    break;
	}
	int index;
	if (Tcl_GetIndexFromObj(interp, objv[first], options, "<option>", 0,
		&index) != TCL_OK) {
	    return TCL_ERROR;
	}
	flags |= MORVANE_COMPARE_LISTS;
    }

    int remaining = objc - first;
    if (remaining < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, usage);
	return TCL_ERROR;
    }
    Tcl_Obj *a = objv[first];
    Tcl_Obj *b = objv[first + 1];
    int op = 0;
    if (remaining > 2) {
	/* Words after the second object are not read. */
	if (Tcl_GetIndexFromObjStruct(interp, objv[first + 1], operators,
		sizeof(Operator), "<operator>", TCL_EXACT, &op) != TCL_OK) {
	    return TCL_ERROR;
	}
	b = objv[first + 2];
    }

    int answer;
    if (operators[op].proc(interp, a, b, flags, &answer) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(resultPtr)) {
	Tcl_SetObjResult(interp, Tcl_NewIntObj(answer));
    } else {
	Tcl_SetIntObj(resultPtr, answer);
    }
    return TCL_OK;
}
