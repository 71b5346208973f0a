/*
 * genericInt.h --
 *
 *	The record of a generic object, shared by the source files of
 *	Morvane::Generic: a data value and, per interface, the Tcl command
 *	that implements it.
 */

#ifndef MORVANE_GENERIC_INT_H
#define MORVANE_GENERIC_INT_H

#define MORVANE_BUILD_GENERIC
#include "morvane.h"
#include "core/tclCompat.h"

/*
 * Made with new (not Tcl_Alloc, which hides small blocks from the
 * sanitizers). Shared by every value of the "morvane::generic" type that
 * holds it. The header is that of every opaque record; the name is never
 * registered.
 */
struct GenericObject {
    Morvane_OpaqueObject opaque;
    int refCount;		/* Values holding the record, and calls. */
    Morvane_SlotArray interfaces; /* Generic implementation by slot. */
    Morvane_SlotArray commands;	/* Implementing command by slot; counted. */
    Tcl_Obj *data;		/* First argument of every command; counted. */
    Tcl_Obj *freeCommand;	/* Run with the data when the record is
				 * released; counted. NULL for none. */
    struct GenericInterp *interpPtr; /* Where the free command runs; one
				 * count held while there is one. */
};

/* The core's slot 26 is a macro for the bound table outside the core. */
#undef Morvane_InvokeGenericObjInterface
extern "C" MORVANE_EXPORT int Morvane_InvokeGenericObjInterface(
	Tcl_Interp *interp, Tcl_Obj *genericObjPtr, int slot, Tcl_Size objc,
	Tcl_Obj *objv[]);
extern "C" MORVANE_EXPORT int Morvane_GenericObjCmd(ClientData clientData,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

extern Morvane_ObjType morvaneGenericObjType;
void MorvaneInitGenericObjType();
Tcl_Obj *MorvaneNewGenericObj(Tcl_Interp *interp, Tcl_Obj *dataPtr,
	Tcl_Obj *freeCommandPtr);

/*
 * The free commands (genericFree.cc). An interpreter is named by a counted
 * record that forgets it when it is deleted, so that an object may outlive
 * its interpreter without keeping it. MorvaneQueueGenericFree queues the
 * free command of a released object to run soon in the interpreter, taking
 * over the counts on both words and on the record.
 */
void MorvaneInitGenericFree();
GenericInterp *MorvaneGenericInterp(Tcl_Interp *interp);
void MorvaneQueueGenericFree(GenericInterp *interpPtr, Tcl_Obj *commandPtr,
	Tcl_Obj *dataPtr);
GenericObject *MorvaneGetGenericFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr);
void MorvaneGenericUnsupported(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot);

#endif /* MORVANE_GENERIC_INT_H */
