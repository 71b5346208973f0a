/*
 * generic.cc --
 *
 *	Client command over core slot 26, the way a generic implementation
 *	calls it:
 *	    client::genericinvoke ?-filled? <generic> <interface> ?<arg> ...?
 *		runs the object's command for the interface with the args;
 *		-filled passes non-empty leading words, which is a fault
 */

#include "client.h"

#include <cstring>
#include <vector>

namespace {

int
GenericInvokeCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int first = 1;
    bool filled = objc > 1 && std::strcmp(Tcl_GetString(objv[1]), "-filled")
	    == 0;
    if (filled) {
	first++;
    }
    if (objc - first < 2) {
	Tcl_WrongNumArgs(interp, 1, objv,
		"?-filled? generic interface ?arg ...?");
	return TCL_ERROR;
    }
    int slot = Morvane_InterfaceGetSlot(Tcl_GetString(objv[first + 1]));
    std::vector<Tcl_Obj *> words(2, filled ? objv[0] : nullptr);
    words.insert(words.end(), objv + first + 2, objv + objc);
    int result = Morvane_InvokeGenericObjInterface(interp, objv[first], slot,
	    static_cast<int>(words.size()), words.data());
    if (words[0] || words[1]) {
	Tcl_SetResult(interp, const_cast<char *>("leading words not cleared"),
		TCL_STATIC);
	return TCL_ERROR;
    }
    return result;
}

int
InitGeneric(Tcl_Interp *interp)
{
    Tcl_CreateObjCommand(interp, "client::genericinvoke", GenericInvokeCmd,
	    nullptr, nullptr);
    return TCL_OK;
}

ClientPart part("generic", InitGeneric);

} // namespace
