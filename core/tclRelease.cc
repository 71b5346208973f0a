/*
 * tclRelease.cc --
 *
 *	The check of the running Tcl against the release the library was
 *	built for. Under that release (any patch level) nothing is checked.
 *	Under another, once per process, each private record the library
 *	reads is made by the running Tcl through its public interface and
 *	read back through the library's declaration of it: a command record
 *	(procedures, client data, delete procedure, namespace, its entry in
 *	the namespace's table), a resolved command word, a cached index
 *	lookup and the element block of a list. Any difference refuses the
 *	load with the record named; so does a safe interpreter, whatever
 *	the records say.
 */

#include "core/tclRelease.h"
#include "core/once.h"
#include "core/tclPrivate.h"
#include "morvane.h"

#include <string>

namespace morvane {

namespace {

Once checkOnce;
std::string mismatch;	/* Empty: the records read as the build expects. */
bool otherRelease = false;
int runningMajor, runningMinor;

int
ProbeObjCmd(ClientData, Tcl_Interp *, int, Tcl_Obj *const[])
{
    return TCL_OK;
}

#if MORVANE_TCL_RECORD2
int
ProbeObjCmd2(ClientData, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    return TCL_OK;
}
#endif

void
ProbeDeleted(ClientData)
{
}

/* The first record that reads otherwise than declared, or "". */
std::string
ProbeRecords()
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    static int marker;
    Tcl_Command token = Tcl_CreateObjCommand(interp, "::morvaneProbe",
	    ProbeObjCmd, &marker, ProbeDeleted);
    Command *cmdPtr = reinterpret_cast<Command *>(token);
    Tcl_CmdInfo info;
    std::string found;
    Tcl_GetCommandInfoFromToken(token, &info);
    Namespace *globalPtr =
	    reinterpret_cast<Namespace *>(Tcl_GetGlobalNamespace(interp));
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&globalPtr->cmdTable,
	    "morvaneProbe");
#if MORVANE_TCL_RECORD2
    /* Tcl puts its adaptor before an int procedure, none before another. */
    Command *cmd2Ptr = reinterpret_cast<Command *>(Tcl_CreateObjCommand2(
	    interp, "::morvaneProbe2", ProbeObjCmd2, &marker, nullptr));
    bool procedures = MakersObjProc(cmdPtr) == ProbeObjCmd
	    && RecordObjData(cmdPtr) != &marker
	    && RecordObjProc(cmd2Ptr) == ProbeObjCmd2
	    && RecordObjData(cmd2Ptr) == &marker
	    && RecordNreProc(cmd2Ptr) == nullptr;
#else
    bool procedures = RecordObjProc(cmdPtr) == ProbeObjCmd
	    && RecordObjData(cmdPtr) == &marker
	    && RecordNreProc(cmdPtr) == nullptr;
#endif
    if (!procedures || cmdPtr->deleteProc != info.deleteProc
	    || cmdPtr->deleteData != info.deleteData
	    || reinterpret_cast<Tcl_Namespace *>(cmdPtr->nsPtr)
		!= info.namespacePtr
	    || cmdPtr->hPtr != hPtr || hPtr == nullptr
	    || Tcl_GetHashValue(hPtr) != cmdPtr
	    || (cmdPtr->flags & CMD_DYING) || cmdPtr->refCount < 1) {
	found = "command";
    }

    Tcl_Obj *wordPtr = Tcl_NewStringObj("::morvaneProbe", -1);
    Tcl_IncrRefCount(wordPtr);
    if (found.empty()) {
	const MorvaneResolvedCmdName *resPtr = nullptr;
	if (Tcl_GetCommandFromObj(interp, wordPtr) == token
		&& wordPtr->typePtr == Tcl_GetObjType("cmdName")
		&& wordPtr->internalRep.twoPtrValue.ptr2 == nullptr) {
	    resPtr = static_cast<const MorvaneResolvedCmdName *>(
		    wordPtr->internalRep.twoPtrValue.ptr1);
	}
	if (resPtr == nullptr || resPtr->cmdPtr != cmdPtr
		|| resPtr->refCount != 1 || resPtr->refNsPtr != nullptr
		|| resPtr->cmdEpoch != cmdPtr->cmdEpoch) {
	    found = "resolved command name";
	}
    }
    Tcl_DecrRefCount(wordPtr);

    static const char *const table[] = {"alpha", "beta", "gamma", nullptr};
    Tcl_Obj *keyPtr = Tcl_NewStringObj("gamma", -1);
    Tcl_IncrRefCount(keyPtr);
    int index = -1;
    if (found.empty()) {
	const MorvaneIndexRep *repPtr = nullptr;
	if (Tcl_GetIndexFromObj(nullptr, keyPtr, table, "probe", 0, &index)
		== TCL_OK && keyPtr->typePtr != nullptr) {
	    repPtr = static_cast<const MorvaneIndexRep *>(
		    keyPtr->internalRep.twoPtrValue.ptr1);
	}
	if (repPtr == nullptr || repPtr->tablePtr != table
		|| repPtr->offset != static_cast<Tcl_Size>(sizeof(char *))
		|| repPtr->index != 2 || index != 2) {
	    found = "index lookup";
	}
    }
    Tcl_DecrRefCount(keyPtr);

    Tcl_Obj *elements[3] = {Tcl_NewObj(), Tcl_NewObj(), Tcl_NewObj()};
    Tcl_Obj *listPtr = Tcl_NewListObj(3, elements);
    Tcl_IncrRefCount(listPtr);
    if (found.empty()) {
	ListBlockRec *blockPtr = ListBlock(listPtr);
	Tcl_Size count;
	Tcl_Obj **objv;
	Tcl_ListObjGetElements(nullptr, listPtr, &count, &objv);
	if (blockPtr == nullptr || BlockCount(blockPtr) != 3
		|| blockPtr->refCount != 1 || !WholeBlock(listPtr)
		|| BlockElements(blockPtr) != objv || objv[1] != elements[1]) {
	    found = "list";
	}
    }
    Tcl_DecrRefCount(listPtr);

    Tcl_DeleteInterp(interp);
    return found;
}

} // namespace

int
CheckTclRelease(Tcl_Interp *interp)
{
    checkOnce.Run([] {
	Tcl_GetVersion(&runningMajor, &runningMinor, nullptr, nullptr);
	otherRelease = runningMajor != TCL_MAJOR_VERSION
		|| runningMinor != TCL_MINOR_VERSION;
	if (otherRelease) {
	    mismatch = ProbeRecords();
	}
    });
    if (!otherRelease) {
	return TCL_OK;
    }
    if (!mismatch.empty()) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("Morvane %s was built for "
		"Tcl %d.%d and cannot run in Tcl %d.%d: its %s records differ "
		"from what the build reads; build it for Tcl %d.%d",
		MORVANE_VERSION, TCL_MAJOR_VERSION, TCL_MINOR_VERSION,
		runningMajor, runningMinor, mismatch.c_str(), runningMajor,
		runningMinor));
	Tcl_SetErrorCode(interp, "MORVANE", "RELEASE", mismatch.c_str(),
		(char *) nullptr);
	return TCL_ERROR;
    }
    if (Tcl_IsSafe(interp)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("Morvane %s was built for "
		"Tcl %d.%d and confines a safe interpreter only there, not in "
		"Tcl %d.%d: build it for Tcl %d.%d", MORVANE_VERSION,
		TCL_MAJOR_VERSION, TCL_MINOR_VERSION, runningMajor,
		runningMinor, runningMajor, runningMinor));
	Tcl_SetErrorCode(interp, "MORVANE", "RELEASE", "SAFE",
		(char *) nullptr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

} // namespace morvane
