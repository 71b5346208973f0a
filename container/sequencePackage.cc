/*
 * sequencePackage.cc --
 *
 *	The Morvane::Sequence package and its command morvane::sequence:
 *	"repeat <count> <value>" and "series <start> <count> ?<increment>?".
 */

#include "sequenceInt.h"
#include "core/tclCompat.h"
#include "core/subCommand.h"
#include "core/once.h"
#include "core/safeInit.h"
#include "core/packageCommands.h"
#include "core/walkInterface.h"

namespace {

// One guard for the whole process: the type's interfaces are set on the shared
// morvaneSequenceObjType, so a second interpreter loading the package skips that step but still
// gets its own command and package entry.
morvane::Once processOnce;

// Tcl keeps only the address of this table as the package's client data, so it needs static
// storage.
const Morvane_SequenceStubs sequenceStubs = {MORVANE_STUB_MAGIC, nullptr};

/* Reads a count: an integer that is not negative. */
bool
GetCount(Tcl_Interp *interp, Tcl_Obj *objPtr, Tcl_Size *countPtr)
{
    if (morvane::GetSizeFromObj(interp, objPtr, countPtr) != TCL_OK) {
	return false;
    }
    // A word such as -1 converts without error and is refused here; 0 passes as a valid count.
    if (*countPtr < 0) {
	Tcl_AppendResult(interp, "bad count \"", Tcl_GetString(objPtr),
		"\": must be a non-negative integer", (char *) nullptr);
	return false;
    }
    return true;
}

int
SequenceRepeat(const morvane::Call &call)
{
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "<count> <value>");
	return TCL_ERROR;
    }
    Tcl_Size count;
    if (!GetCount(call.interp, call.objv[2], &count)) {
	return TCL_ERROR;
    }
    return MorvaneSetSequenceResult(call.interp,
	    MorvaneNewRepeat(count, call.objv[3]));
}

int
SequenceSeries(const morvane::Call &call)
{
    // The words include the command and the sub-command: "sequence series 5 3" has four, and an
    // increment makes five.
    if (call.objc < 4 || call.objc > 5) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<start> <count> ?<increment>?");
	return TCL_ERROR;
    }
    Tcl_WideInt start, increment = 1;
    Tcl_Size count;
    // Reading stops at the first bad word, so one error is reported. Without a fifth word,
    // increment keeps its 1.
    if (Tcl_GetWideIntFromObj(call.interp, call.objv[2], &start) != TCL_OK
	    || !GetCount(call.interp, call.objv[3], &count)
	    || (call.objc == 5 && Tcl_GetWideIntFromObj(call.interp,
		    call.objv[4], &increment) != TCL_OK)) {
	return TCL_ERROR;
    }
    // Checked before anything is built. From 9223372036854775806, three elements by 1 would end at
    // 9223372036854775808, one above the largest wide integer.
    if (!MorvaneSeriesFits(start, count, increment)) {
	Tcl_SetObjResult(call.interp, Tcl_ObjPrintf(
		"series of %s elements from %s by %s passes the range of "
		"a wide integer", Tcl_GetString(call.objv[3]),
		Tcl_GetString(call.objv[2]),
		call.objc == 5 ? Tcl_GetString(call.objv[4]) : "1"));
	Tcl_SetErrorCode(call.interp, "MORVANE", "SEQUENCE", "RANGE",
		(char *) nullptr);
	return TCL_ERROR;
    }
    return MorvaneSetSequenceResult(call.interp,
	    MorvaneNewSeries(start, count, increment));
}

const morvane::SubCommand subCommands[] = {
    {"repeat", SequenceRepeat},
    {"series", SequenceSeries},
    {nullptr, nullptr},
};

const morvane::PackageCommand commands[] = {
    {"sequence", Morvane_SequenceObjCmd, nullptr},
};

} // namespace

int
Morvane_SequenceObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return morvane::DispatchSubCommand(subCommands, interp, objc, objv);
}

extern "C" int
Morvanesequence_Init(Tcl_Interp *interp)
{
    // Tcl's stubs come first, because the calls after them go through that table.
    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, MORVANE_VERSION, 0) == nullptr
	    || Morvane_InitContainerStubs(interp, MORVANE_VERSION, 0)
		    == nullptr) {
	return TCL_ERROR;
    }
    // Runs before the command exists in this interpreter, so no script here can create a sequence
    // whose type still lacks its interfaces.
    processOnce.Run([] {
	morvane::OfferListProceduresWhereSound(&morvaneSequenceObjType.objType);
	Morvane_ObjTypeSetInterface(&morvaneSequenceObjType.objType,
		"morvane::container", &morvaneSequenceContainer);
	Morvane_ObjTypeSetInterface(&morvaneSequenceObjType.objType,
		MORVANE_WALK_INTERFACE, &morvaneSequenceWalk);
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    // Comes last, so a failure in any earlier step leaves the package unprovided.
    if (Tcl_PkgProvideEx(interp, "Morvane::Sequence", MORVANE_VERSION,
	    const_cast<Morvane_SequenceStubs *>(&sequenceStubs)) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanesequence_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanesequence_Init);
}
