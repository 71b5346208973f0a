/*
 * safeInit.h --
 *
 *	Helpers for safe interpreters: the safe initialisation of a
 *	sub-package (the package as in any interpreter, then its commands
 *	confined to the safe interpreter's own objects and handles), and the
 *	scope in which names are looked up as an interpreter sees them.
 */

#ifndef MORVANE_SAFE_INIT_H
#define MORVANE_SAFE_INIT_H

#include "morvane.h"
#include "core/domainState.h"

namespace morvane {

inline int
SafeInitOf(Tcl_Interp *interp, Tcl_PackageInitProc *initProc)
{
    if (initProc(interp) != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_ConfineCommands(interp);
}

/*
 * For the length of a scope, names are looked up as the interpreter sees
 * them (its own domain when it is safe): for code that Tcl calls on
 * behalf of an interpreter outside the library's commands.
 */
class InterpDomain {
public:
    /* Morvane_EnterInterpDomain and its leave, inline: every call of a
     * command value passes here. */
    explicit InterpDomain(Tcl_Interp *interp)
	: state(MorvaneThreadDomains()), saved(state.current)
    {
	state.current = MorvaneDomainOnBehalfOf(state, interp);
    }
    ~InterpDomain() { state.current = saved; }
    InterpDomain(const InterpDomain &) = delete;
    InterpDomain &operator=(const InterpDomain &) = delete;

private:
    MorvaneDomainState &state;
    int saved;
};

} // namespace morvane

#endif /* MORVANE_SAFE_INIT_H */
