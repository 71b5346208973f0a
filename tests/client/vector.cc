/*
 * vector.cc --
 *
 *	Client commands over the Morvane::Vector and Morvane::Container
 *	tables, bound on first use (the packages need not be loaded when the
 *	client is):
 *	    client::vectorfill <count>		a vector of 0 .. count-1, made
 *						with reserved room, filled by
 *						appends, element 0 set to
 *						"first" through a key path
 *	    client::vectorreplace <vector> <first> <count> ?<value> ...?
 *						Morvane_VectorObjReplace
 *	    client::getx <container> <key> ?<key> ...?
 *						Morvane_ContainerObjGet
 */

#include "client.h"

namespace {

// Gives scripts access to the Vector and Container calls, with every handler going through
// BindVector before its first Morvane call. BindVector skips a table whose pointer is already set,
// so after the first success it costs two tests, and a failed attempt is simply repeated by the
// next command. Handlers check the word count first, then bind, then work on the objects, and each
// failure ends the command with TCL_ERROR.
bool
BindVector(Tcl_Interp *interp)
{
    return (morvaneVectorStubsPtr
	    || Morvane_InitVectorStubs(interp, "0.1", 0) != nullptr)
	&& (morvaneContainerStubsPtr
	    || Morvane_InitContainerStubs(interp, "0.1", 0) != nullptr);
}

int
VectorFillCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int count;
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "count");
	return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[1], &count) != TCL_OK
	    || !BindVector(interp)) {
	return TCL_ERROR;
    }
    Tcl_Obj *vectorPtr = Morvane_NewVectorObj(count, nullptr);
    // This reference keeps the vector alive until the release at the end. By then a successful run
    // has given the result its own reference; after an error the partly filled vector goes away
    // here.
    Tcl_IncrRefCount(vectorPtr);
    int code = TCL_OK;
    // A zero or negative count runs no append, and the test before the key path then skips element
    // 0 too.
    for (int i = 0; i < count && code == TCL_OK; i++) {
	Tcl_Obj *valuePtr = Tcl_NewIntObj(i);
	code = Morvane_VectorObjAppend(interp, vectorPtr, 1, &valuePtr);
    }
    if (code == TCL_OK && count > 0) {
	Tcl_Obj *keyPtr = Tcl_NewIntObj(0);
	Tcl_IncrRefCount(keyPtr);
	code = Morvane_ContainerObjSet(interp, vectorPtr, 1, &keyPtr,
		Tcl_NewStringObj("first", -1));
	Tcl_DecrRefCount(keyPtr);
    }
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, vectorPtr);
    }
    Tcl_DecrRefCount(vectorPtr);
    return code;
}

int
VectorReplaceCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    Tcl_Size first;
    int count;
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "vector first count ?value ...?");
	return TCL_ERROR;
    }
    // BindVector has to stay first in this chain, as the Morvane conversions after it need the
    // tables.
    if (!BindVector(interp)
	    || Morvane_ContainerGetIndexFromObj(interp, objv[2], &first) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &count) != TCL_OK
	    || Morvane_ConvertToOpaqueType(interp, objv[1], nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    // With exactly four words objc - 4 is 0, so no new values are passed.
    return Morvane_VectorObjReplace(interp, objv[1], first, count, objc - 4,
	    objv + 4);
}

int
GetxCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "container key ?key ...?");
	return TCL_ERROR;
    }
    if (!BindVector(interp)) {
	return TCL_ERROR;
    }
    Tcl_Obj *elementPtr =
	    Morvane_ContainerObjGet(interp, objv[1], objc - 2, objv + 2);
    if (elementPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, elementPtr);
    return TCL_OK;
}

int
InitVector(Tcl_Interp *interp)
{
    // Registration touches neither table, so it works before the packages are loaded.
    Tcl_CreateObjCommand(interp, "client::vectorfill", VectorFillCmd, nullptr,
	    nullptr);
    Tcl_CreateObjCommand(interp, "client::vectorreplace", VectorReplaceCmd,
	    nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "client::getx", GetxCmd, nullptr, nullptr);
    return TCL_OK;
}

ClientPart part("vector", InitVector);

} // namespace
