/*
 * sequencePackage.cc --
 *
 *	The Morvane::Sequence package and its command morvane::sequence:
 *	"repeat <count> <value>" and "series <start> <count> ?<increment>?".
 */

#include "sequenceInt.h"

namespace {

int initialised = 0;

const Morvane_SequenceStubs sequenceStubs = {MORVANE_STUB_MAGIC, nullptr};

/* Reads a count: an integer that is not negative. */
bool
GetCount(Tcl_Interp *interp, Tcl_Obj *objPtr, int *countPtr)
{
    if (Tcl_GetIntFromObj(interp, objPtr, countPtr) != TCL_OK) {
	return false;
    }
    if (*countPtr < 0) {
	Tcl_AppendResult(interp, "bad count \"", Tcl_GetString(objPtr),
		"\": must be a non-negative integer", (char *) nullptr);
	return false;
    }
    return true;
}

int
SequenceRepeat(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "<count> <value>");
	return TCL_ERROR;
    }
    int count;
    if (!GetCount(interp, objv[2], &count)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneNewRepeat(count, objv[3]));
    return TCL_OK;
}

int
SequenceSeries(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 4 || objc > 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "<start> <count> ?<increment>?");
	return TCL_ERROR;
    }
    int start, count, increment = 1;
    if (Tcl_GetIntFromObj(interp, objv[2], &start) != TCL_OK
	    || !GetCount(interp, objv[3], &count)
	    || (objc == 5
		&& Tcl_GetIntFromObj(interp, objv[4], &increment) != TCL_OK)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneNewSeries(start, count, increment));
    return TCL_OK;
}

struct SubCommand {
    const char *name;
    int (*proc)(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
};

const SubCommand subCommands[] = {
    {"repeat", SequenceRepeat},
    {"series", SequenceSeries},
    {nullptr, nullptr},
};

} // namespace

int
Morvane_SequenceObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?<arg> ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subCommands,
	    sizeof(SubCommand), "<sub command>", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return subCommands[index].proc(interp, objc, objv);
}

extern "C" int
Morvanesequence_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8", 0) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr) {
	return TCL_ERROR;
    }
    if (!initialised) {
	initialised = 1;
	Morvane_ObjTypeSetInterface(&morvaneSequenceObjType.objType,
		"morvane::container", &morvaneSequenceContainer);
    }
    Tcl_CreateObjCommand(interp, "morvane::sequence", Morvane_SequenceObjCmd,
	    nullptr, nullptr);
    if (Tcl_PkgProvideEx(interp, "Morvane::Sequence", MORVANE_VERSION,
	    const_cast<Morvane_SequenceStubs *>(&sequenceStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Import(interp, nullptr, "morvane::sequence", 1);
    return TCL_OK;
}
