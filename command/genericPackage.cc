/*
 * genericPackage.cc --
 *
 *	Morvane::Generic: the command morvane::generic, which makes generic
 *	objects and gives them interfaces implemented by Tcl commands, and the
 *	package's entry point, which also puts the working procedure into the
 *	core's slot 26.
 */

#include "genericInt.h"
#include "core/tclCompat.h"
#include "core/subCommand.h"
#include "core/valueRep.h"
#include "core/packageCommands.h"

#include <cstring>
#include "core/once.h"
#include "core/safeInit.h"

namespace {

const Morvane_GenericStubs genericStubs = {MORVANE_STUB_MAGIC, nullptr};

/*
 * What add and remove work on: the object (objv[2]) and the interface named
 * by objv[3], which must have a generic implementation.
 */
struct Target {
    GenericObject *recordPtr;
    const char *name;
    int slot;
    void *implementationPtr;
};

bool
FindTarget(Tcl_Interp *interp, Tcl_Obj *const objv[], Target *targetPtr)
{
    targetPtr->recordPtr = MorvaneGetGenericFromObj(interp, objv[2]);
    if (targetPtr->recordPtr == nullptr) {
	return false;
    }

    const char *name = Tcl_GetString(objv[3]);
    if (morvane::HoldsNul(objv[3])) {
	Tcl_SetResult(interp,
		const_cast<char *>("interface names may not contain NUL bytes"),
		TCL_STATIC);
	return false;
    }
    targetPtr->name = name;
    targetPtr->slot = Morvane_InterfaceFindSlot(name);
    if (targetPtr->slot == 0) {
	Tcl_AppendResult(interp, "\"", name, "\" is not a valid interface",
		nullptr);
	return false;
    }
    targetPtr->implementationPtr = Morvane_InterfaceArrayGet(nullptr,
	    Morvane_GenericInterfaces(), targetPtr->slot);
    if (targetPtr->implementationPtr == nullptr) {
	Tcl_AppendResult(interp, "interface \"", name,
		"\" does not support the generic object", nullptr);
	return false;
    }
    return true;
}

int
GenericCreate(const morvane::Call &call)
{
    Tcl_Interp *interp = call.interp;
    int objc = call.objc;
    Tcl_Obj *const *objv = call.objv;
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "<data> <freeCommand>");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, MorvaneNewGenericObj(interp, objv[2], objv[3]));
    return TCL_OK;
}

/* Gives the object the interface; a command given before is released. */
int
GenericAdd(const morvane::Call &call)
{
    Tcl_Interp *interp = call.interp;
    int objc = call.objc;
    Tcl_Obj *const *objv = call.objv;
    Target target;
    if (objc < 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "<generic> <interface> <command>");
	return TCL_ERROR;
    }
    if (!FindTarget(interp, objv, &target)) {
	return TCL_ERROR;
    }
    GenericObject *recordPtr = target.recordPtr;
    Tcl_Obj *oldPtr = static_cast<Tcl_Obj *>(Morvane_InterfaceArrayGet(
	    nullptr, &recordPtr->commands, target.slot));
    Tcl_IncrRefCount(objv[4]);
    Morvane_InterfaceArraySet(&recordPtr->commands, target.name, objv[4]);
    Morvane_InterfaceArraySet(&recordPtr->interfaces, target.name,
	    target.implementationPtr);
    if (oldPtr) {
	Tcl_DecrRefCount(oldPtr);
    }
    return TCL_OK;
}

/* Takes the interface away; one the object does not have is no error. */
int
GenericRemove(const morvane::Call &call)
{
    Tcl_Interp *interp = call.interp;
    int objc = call.objc;
    Tcl_Obj *const *objv = call.objv;
    Target target;
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "<generic> <interface>");
	return TCL_ERROR;
    }
    if (!FindTarget(interp, objv, &target)) {
	return TCL_ERROR;
    }
    Morvane_InterfaceArrayRemove(nullptr, &target.recordPtr->interfaces,
	    target.slot);
    Tcl_Obj *oldPtr = static_cast<Tcl_Obj *>(Morvane_InterfaceArrayRemove(
	    nullptr, &target.recordPtr->commands, target.slot));
    if (oldPtr) {
	Tcl_DecrRefCount(oldPtr);
    }
    return TCL_OK;
}

const morvane::SubCommand subCommands[] = {
    {"add", GenericAdd},
    {"create", GenericCreate},
    {"remove", GenericRemove},
    {nullptr, nullptr}
};

} // namespace

/*
 * Morvane_GenericObjCmd --
 *
 *	morvane::generic create|add|remove ...; words after the required ones
 *	are ignored.
 */
int
Morvane_GenericObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return morvane::DispatchSubCommand(subCommands, interp, objc, objv);
}

namespace {
const morvane::PackageCommand commands[] = {
    {"generic", Morvane_GenericObjCmd, nullptr},
};
} // namespace

/*
 * Morvanegeneric_Init --
 *
 *	Entry point of Morvane::Generic.
 */
extern "C" int
Morvanegeneric_Init(Tcl_Interp *interp)
{
    static morvane::Once processOnce;

    if (morvane::InitTclStubs(interp) == nullptr
	    || Morvane_InitStubs(interp, "0.1", 0) == nullptr
	    || Morvane_InitCommandStubs(interp, "0.1", 0) == nullptr) {
	return TCL_ERROR;
    }
    processOnce.Run([] {
	MorvaneInitGenericObjType();
	MorvaneInitGenericFree();
	/* Threads that call it have loaded this package first. */
	__atomic_store_n(&const_cast<Morvane_CoreStubs *>(morvaneStubsPtr)
		->morvane_InvokeGenericObjInterface,
		&Morvane_InvokeGenericObjInterface, __ATOMIC_RELEASE);
    });
    if (morvane::InstallPackageCommands(interp, commands) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_PkgProvideEx(interp, "Morvane::Generic", MORVANE_VERSION,
	    &genericStubs) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* In a safe interpreter, the commands are confined to its own objects. */
extern "C" int
Morvanegeneric_SafeInit(Tcl_Interp *interp)
{
    return morvane::SafeInitOf(interp, Morvanegeneric_Init);
}
