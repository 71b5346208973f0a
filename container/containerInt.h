/*
 * containerInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Container
 *	package: the container interface slot, the list container, the
 *	generic-object adaptor, the iterator type and the six commands.
 */

#ifndef MORVANE_CONTAINER_INT_H
#define MORVANE_CONTAINER_INT_H

#define MORVANE_BUILD_CONTAINER
#include "morvane.h"
#include "core/tclCompat.h"

/* Process-wide, set once by the first Morvanecontainer_Init. */
extern int morvaneContainerSlot;
extern int morvaneWalkSlot;		/* "morvane::walk" (core/walkInterface.h) */
extern const Tcl_ObjType *morvaneListObjType;
extern const Tcl_ObjType *morvaneIntObjType;

/* The "morvane::container" records of lists and of generic objects. */
extern Morvane_ContainerInterface morvaneListContainer;
extern Morvane_ContainerInterface morvaneGenericContainer;

/* "morvane::iterator": a value that owns an iterator. */
extern Morvane_ObjType morvaneIteratorObjType;


/* The looked-up container interface of a value, or NULL with a message. */
inline Morvane_ContainerInterface *
MorvaneContainerOf(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    return static_cast<Morvane_ContainerInterface *>(
	    Morvane_InterfaceGetFromObj(interp, objPtr, morvaneContainerSlot));
}

/*
 * Leaves "objects of type "T" do not provide a "morvane::container::M"
 * method" (after a reset) when an interpreter is given.
 */
void MorvaneMissingMethod(Tcl_Interp *interp, Tcl_Obj *objPtr,
	const char *method);

int Morvane_LoopObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
/* The loop's non-recursive form, which lets its body yield. */
extern Tcl_ObjCmdProc *const morvaneLoopNRObjCmd;
int Morvane_LmapObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
extern Tcl_ObjCmdProc *const morvaneLmapNRObjCmd;
int Morvane_GetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_SetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_UnsetxObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_ExistsObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_LengthObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_PlainObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_CopyObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
int Morvane_EqualObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

#endif /* MORVANE_CONTAINER_INT_H */
