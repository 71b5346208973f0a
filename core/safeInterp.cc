/*
 * safeInterp.cc --
 *
 *	Name domains, and the library in safe interpreters. Every interpreter
 *	that loads the core has a domain: 0 when it is trusted, a number of
 *	its own when it is safe. Records made while an interpreter's commands
 *	run belong to its domain, and names convert there only to records
 *	its domain may see (object.cc decides, MorvaneRequesterDomain). Every
 *	command of the library runs in its interpreter's domain, through a
 *	small record that keeps the command's own procedures: a safe
 *	interpreter's commands so that they see only its records, a trusted
 *	one's so that what it makes during a safe interpreter's callback (an
 *	alias into the master, say) stays trusted. Packages install their
 *	commands through the core, which confines them
 *	(Morvane_ConfineCommands).
 *
 *	A safe interpreter cannot use "load", which Tcl hides in it, so the
 *	core gives it what "package require" needs: for every sub-package
 *	without a script of its own, "package ifneeded" runs
 *	::morvane::_loadPackage_, which loads only the library's own static
 *	packages, through the hidden "load". Where Tcl takes no static
 *	packages from an extension (9.0), the loader calls the entry points,
 *	and the package index calls it: in a safe interpreter by that name,
 *	elsewhere as a hidden command.
 */

#include "coreInt.h"
#include "core/once.h"

#include "core/tclPrivate.h"

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

/*
 * A confined command: its own procedures, the domain it runs in, and the
 * domain state of its interpreter's thread, the only thread it runs in.
 */
struct Confined {
    MorvaneRecordProc *objProc;
    ClientData objClientData;
    MorvaneRecordProc *nreProc;
    MorvaneDomainState *statePtr;
    int domain;
    Confined *nextPtr;
};

/* An interpreter's domain, kept as its interpreter data. */
struct Domain {
    int id;			/* 0 for a trusted interpreter. */
    Confined *confinedPtr;	/* Freed with the interpreter. */
};

morvane::Once domainsOnce;
int domainSlot = 0;
std::atomic<int> lastDomain{0};	/* Domains are numbered for the process. */

const char kLoaderName[] = "::morvane::_loadPackage_";

/* The thread's current domain, for the length of a call. */
class DomainScope {
public:
    DomainScope(MorvaneDomainState &state, int domain)
	: state(state), saved(state.current)
    {
	state.current = domain;
    }
    ~DomainScope() { state.current = saved; }
    DomainScope(const DomainScope &) = delete;
    DomainScope &operator=(const DomainScope &) = delete;

private:
    MorvaneDomainState &state;
    int saved;
};

/*
 * A command ran out of memory in a container of the C++ library, whose
 * size its words chose: the command fails, and no exception reaches Tcl.
 */
[[gnu::cold]] int
NoMemory(Tcl_Interp *interp)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj("not enough memory", -1));
    Tcl_SetErrorCode(interp, "TCL", "MEMORY", (char *) nullptr);
    return TCL_ERROR;
}

/*
 * A confined command's procedure (its object or its non-recursive one),
 * run in its domain. The non-recursive form holds the domain while the
 * procedure runs, not for the callbacks it leaves to Tcl's engine, which
 * may be suspended by a coroutine and resumed anywhere: those look names
 * up on behalf of their interpreter, which tells the domain.
 */
template <MorvaneRecordProc *Confined::*procPtr>
int
RunConfined(ClientData clientData, Tcl_Interp *interp, MorvaneRecordObjc objc,
	Tcl_Obj *const objv[])
{
    Confined *confinedPtr = static_cast<Confined *>(clientData);
    DomainScope scope(*confinedPtr->statePtr, confinedPtr->domain);
    try {
	return (confinedPtr->*procPtr)(confinedPtr->objClientData, interp,
		objc, objv);
    } catch (const std::bad_alloc &) {
	return NoMemory(interp);
    } catch (const std::length_error &) {
	return NoMemory(interp);
    }
}

MorvaneRecordProc *const ConfinedObjProc = RunConfined<&Confined::objProc>;
MorvaneRecordProc *const ConfinedNRProc = RunConfined<&Confined::nreProc>;

/* The interpreter is deleted, its commands are gone already. */
void
DomainDeleted(ClientData clientData, Tcl_Interp *)
{
    Domain *domainPtr = static_cast<Domain *>(clientData);
    if (domainPtr == nullptr) {
	return;
    }
    while (domainPtr->confinedPtr) {
	Confined *confinedPtr = domainPtr->confinedPtr;
	domainPtr->confinedPtr = confinedPtr->nextPtr;
	Tcl_Free(reinterpret_cast<char *>(confinedPtr));
    }
    if (domainPtr->id != 0) {
	morvaneDomains.safeCount--;
    }
    Tcl_Free(reinterpret_cast<char *>(domainPtr));
}

Domain *
DomainOf(Tcl_Interp *interp)
{
    if (!domainsOnce.Done()) {
	return nullptr;
    }
    return static_cast<Domain *>(Morvane_GetInterpData(interp, domainSlot));
}

/* The interpreter's domain, made on first need: its own when it is safe. */
Domain *
DomainFor(Tcl_Interp *interp)
{
    domainsOnce.Run([] {
	domainSlot = Morvane_CreateInterpDataSlot(nullptr, DomainDeleted);
    });
    Domain *domainPtr = DomainOf(interp);
    if (domainPtr == nullptr) {
	domainPtr = reinterpret_cast<Domain *>(Tcl_Alloc(sizeof(Domain)));
	domainPtr->id = Tcl_IsSafe(interp) ? ++lastDomain : 0;
	domainPtr->confinedPtr = nullptr;
	Morvane_SetInterpData(interp, domainSlot, domainPtr);
	if (domainPtr->id != 0) {
	    morvaneDomains.safeCount++;
	}
    }
    return domainPtr;
}

bool
InOwnImage(Tcl_ObjCmdProc *procPtr)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(procPtr);
    return address >= morvaneImageLow && address < morvaneImageHigh;
}

/*
 * ::morvane::_loadPackage_ <static package>: loads one of the library's
 * sub-packages into this interpreter.
 */
int
LoadPackageObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<static package>");
	return TCL_ERROR;
    }
    const char *name = Tcl_GetString(objv[1]);
    for (const MorvaneStaticPackage *p = morvaneStaticPackages; p->name; p++) {
	if (std::strcmp(p->name, name) != 0) {
	    continue;
	}
	if (!morvane::kStaticPackages) {
	    /* No static packages: the entry point itself. */
	    return (Tcl_IsSafe(interp) ? p->safeInitProc : p->initProc)(interp);
	}
	Tcl_Obj *words[3] = {
	    Tcl_NewStringObj("load", 4), Tcl_NewObj(), objv[1]
	};
	Tcl_IncrRefCount(words[0]);
	Tcl_IncrRefCount(words[1]);
	int result = TclObjInvoke(interp, 3, words, TCL_INVOKE_HIDDEN);
	Tcl_DecrRefCount(words[0]);
	Tcl_DecrRefCount(words[1]);
	return result;
    }
    Tcl_AppendResult(interp, "\"", name, "\" is not a package of the library",
	    (char *) nullptr);
    return TCL_ERROR;
}

/* Evaluates "package ifneeded name version ?script?"; the result stays. */
int
PackageIfNeeded(Tcl_Interp *interp, const char *name, Tcl_Obj *scriptPtr)
{
    Tcl_Obj *words[5] = {
	Tcl_NewStringObj("package", -1), Tcl_NewStringObj("ifneeded", -1),
	Tcl_NewStringObj(name, -1), Tcl_NewStringObj(MORVANE_VERSION, -1),
	scriptPtr
    };
    int count = scriptPtr ? 5 : 4;
    for (int i = 0; i < count; i++) {
	Tcl_IncrRefCount(words[i]);
    }
    int result = Tcl_EvalObjv(interp, count, words, TCL_EVAL_GLOBAL);
    for (int i = 0; i < count; i++) {
	Tcl_DecrRefCount(words[i]);
    }
    return result;
}

/* The loader of the sub-packages, made once in the interpreter. */
void
CreateLoader(Tcl_Interp *interp)
{
    if (Tcl_FindCommand(interp, kLoaderName, nullptr, TCL_GLOBAL_ONLY)
	    == nullptr) {
	Tcl_CreateObjCommand(interp, kLoaderName, LoadPackageObjCmd, nullptr,
		nullptr);
    }
}

} // namespace

/*
 * MorvaneCreateHiddenLoader --
 *
 *	Gives an interpreter that is not safe the loader as the hidden
 *	command "_morvaneLoadPackage_", which the package index calls through
 *	"interp invokehidden" where Tcl has no static packages of the library:
 *	no script sees it among its commands. A global command of that name
 *	that the program made is left alone.
 */
void
MorvaneCreateHiddenLoader(Tcl_Interp *interp)
{
    static const char name[] = "_morvaneLoadPackage_";
    static const char globalName[] = "::_morvaneLoadPackage_";
    if (Tcl_FindCommand(interp, globalName, nullptr, TCL_GLOBAL_ONLY)) {
	return;
    }
    Tcl_CreateObjCommand(interp, globalName, LoadPackageObjCmd, nullptr,
	    nullptr);
    if (Tcl_HideCommand(interp, name, name) != TCL_OK) {
	/* Hidden already, by an earlier load into this interpreter. */
	Tcl_DeleteCommand(interp, globalName);
	Tcl_ResetResult(interp);
    }
}

namespace {

/*
 * Morvane::All in a safe interpreter: every package it may have (overrides
 * are not offered there).
 */
Tcl_Obj *
RequireAllScript()
{
    Tcl_Obj *scriptPtr = Tcl_NewObj();
    for (const MorvaneStaticPackage *p = morvaneStaticPackages; p->name; p++) {
	if (std::strcmp(p->packageName, "Morvane::Override") != 0) {
	    Tcl_AppendStringsToObj(scriptPtr, "package require ",
		    p->packageName, " " MORVANE_VERSION "\n", (char *) nullptr);
	}
    }
    Tcl_AppendStringsToObj(scriptPtr,
	    "package provide Morvane::All " MORVANE_VERSION, (char *) nullptr);
    return scriptPtr;
}

/* "package require" of every sub-package that has no script yet. */
int
ProvideRequireScripts(Tcl_Interp *interp)
{
    CreateLoader(interp);
    if (PackageIfNeeded(interp, "Morvane::All", nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_GetCharLength(Tcl_GetObjResult(interp)) == 0
	    && PackageIfNeeded(interp, "Morvane::All", RequireAllScript())
		    != TCL_OK) {
	return TCL_ERROR;
    }
    for (const MorvaneStaticPackage *p = morvaneStaticPackages; p->name; p++) {
	if (PackageIfNeeded(interp, p->packageName, nullptr) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (Tcl_GetCharLength(Tcl_GetObjResult(interp)) > 0) {
	    continue;
	}
	Tcl_Obj *scriptPtr = Tcl_NewStringObj(kLoaderName, -1);
	Tcl_AppendStringsToObj(scriptPtr, " ", p->name, (char *) nullptr);
	if (PackageIfNeeded(interp, p->packageName, scriptPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

} // namespace

extern "C" {

/*
 * The domain of the interpreter: its own when it is safe, else 0. A safe
 * interpreter that never loaded the core has none of its own yet, and
 * sees nothing.
 */
int
MorvaneInterpDomain(Tcl_Interp *interp)
{
    Domain *domainPtr = DomainOf(interp);
    if (domainPtr) {
	return domainPtr->id;
    }
    return Tcl_IsSafe(interp) ? MORVANE_NO_DOMAIN : 0;
}

/*
 * MorvaneInitSafeInterp --
 *
 *	Gives a safe interpreter its domain (once) and the scripts by which
 *	"package require" finds the sub-packages.
 */
int
MorvaneInitSafeInterp(Tcl_Interp *interp)
{
    DomainFor(interp);
    if (!Tcl_IsSafe(interp)) {
	return TCL_OK;
    }
    return ProvideRequireScripts(interp);
}

/*
 * Morvane_ConfineCommands --
 *
 *	Confines every command of the library in ::morvane that is not
 *	confined yet: it runs in the interpreter's domain (its own when the
 *	interpreter is safe, the trusted one otherwise). The library's
 *	internal commands (whose names begin with "_") and commands made by
 *	scripts are left alone. Returns TCL_OK.
 */
int
Morvane_ConfineCommands(Tcl_Interp *interp)
{
    Domain *domainPtr = DomainFor(interp);
    Tcl_Namespace *nsPtr = Tcl_FindNamespace(interp, "::morvane", nullptr,
	    TCL_GLOBAL_ONLY);
    if (nsPtr == nullptr) {
	return TCL_OK;
    }
    Tcl_HashTable *tablePtr = &reinterpret_cast<Namespace *>(nsPtr)->cmdTable;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search); hPtr;
	    hPtr = Tcl_NextHashEntry(&search)) {
	const char *name = static_cast<const char *>(
		Tcl_GetHashKey(tablePtr, hPtr));
	Command *cmdPtr = static_cast<Command *>(Tcl_GetHashValue(hPtr));
	if (name[0] == '_' || morvane::RecordObjProc(cmdPtr) == ConfinedObjProc
		|| !InOwnImage(morvane::MakersObjProc(cmdPtr))) {
	    continue;
	}
	/* What the record holds is what runs (9.1's adaptor included). */
	Confined *confinedPtr = reinterpret_cast<Confined *>(
		Tcl_Alloc(sizeof(Confined)));
	confinedPtr->objProc = morvane::RecordObjProc(cmdPtr);
	confinedPtr->objClientData = morvane::RecordObjData(cmdPtr);
	confinedPtr->nreProc = morvane::RecordNreProc(cmdPtr);
	confinedPtr->statePtr = &morvaneDomains;
	confinedPtr->domain = domainPtr->id;
	confinedPtr->nextPtr = domainPtr->confinedPtr;
	domainPtr->confinedPtr = confinedPtr;
	morvane::RecordObjProc(cmdPtr) = ConfinedObjProc;
	morvane::RecordObjData(cmdPtr) = confinedPtr;
	if (morvane::RecordNreProc(cmdPtr)) {
	    morvane::RecordNreProc(cmdPtr) = ConfinedNRProc;
	}
    }
    return TCL_OK;
}

/*
 * Morvane_EnterInterpDomain, Morvane_LeaveInterpDomain --
 *
 *	For code that Tcl calls on behalf of an interpreter outside its
 *	commands (the resolution of a command word, say): until the matching
 *	leave, names are looked up, and records made, as in that
 *	interpreter's commands. With no interpreter, the domain stays what
 *	it is. The token restores what was current before.
 */
ClientData
Morvane_EnterInterpDomain(Tcl_Interp *interp)
{
    MorvaneDomainState &state = MorvaneThreadDomains();
    int saved = state.current;
    state.current = MorvaneDomainOnBehalfOf(state, interp);
    return reinterpret_cast<ClientData>(static_cast<intptr_t>(saved));
}

void
Morvane_LeaveInterpDomain(ClientData token)
{
    morvaneDomains.current = static_cast<int>(
	    reinterpret_cast<intptr_t>(token));
}

} // extern "C"
