/*
 * stubLib.cc --
 *
 *	The binding functions of the stub mechanism. Each binary that calls
 *	the library (its own sub-packages, and every extension linked with the
 *	static stub library) compiles this file and so has its own table
 *	pointers, bound through Tcl's package mechanism.
 */

#include "morvane.h"

extern "C" {
const Morvane_CoreStubs *morvaneStubsPtr = nullptr;
const Morvane_HashAPIStubs *morvaneHashAPIStubsPtr = nullptr;
const Morvane_CommandStubs *morvaneCommandStubsPtr = nullptr;
const Morvane_CompareStubs *morvaneCompareStubsPtr = nullptr;
const Morvane_ContainerStubs *morvaneContainerStubsPtr = nullptr;
const Morvane_CurryStubs *morvaneCurryStubsPtr = nullptr;
const Morvane_HandleStubs *morvaneHandleStubsPtr = nullptr;
const Morvane_HashStubs *morvaneHashStubsPtr = nullptr;
const Morvane_MapStubs *morvaneMapStubsPtr = nullptr;
const Morvane_StructureStubs *morvaneStructureStubsPtr = nullptr;
const Morvane_VectorStubs *morvaneVectorStubsPtr = nullptr;
const Morvane_OverrideStubs *morvaneOverrideStubsPtr = nullptr;
}

namespace {

/*
 * Every interpreter that loads a package binds again, from any thread,
 * while other threads call through the pointer: it is written only when it
 * changes (the first time), under a lock that every binding takes, so
 * that each thread's first call is ordered after the write.
 */
TCL_DECLARE_MUTEX(bindMutex)

/*
 * Requires the package and stores the table it was provided with. Returns
 * the version provided, or NULL: Tcl's message when the package is missing,
 * "<package> does not support stubs" when it was provided without a table.
 */
template <typename Table>
const char *
BindStubs(Tcl_Interp *interp, const char *package, const char *message,
	const char *version, int exact, const Table **tablePtrPtr)
{
    void *clientData = nullptr;
    const char *actual =
	    Tcl_PkgRequireEx(interp, package, version, exact, &clientData);
    if (actual == nullptr) {
	return nullptr;
    }
    if (clientData == nullptr) {
	Tcl_SetResult(interp, const_cast<char *>(message), TCL_STATIC);
	return nullptr;
    }
    const Table *tablePtr = static_cast<const Table *>(clientData);
    Tcl_MutexLock(&bindMutex);
    if (*tablePtrPtr != tablePtr) {
	*tablePtrPtr = tablePtr;
    }
    Tcl_MutexUnlock(&bindMutex);
    return actual;
}

} // namespace

#define MORVANE_BINDING(function, package, pointer)			\
    extern "C" const char *						\
    function(Tcl_Interp *interp, const char *version, int exact)	\
    {									\
	return BindStubs(interp, package,				\
		package " does not support stubs", version, exact, &pointer); \
    }

MORVANE_BINDING(Morvane_InitStubs, "Morvane", morvaneStubsPtr)
MORVANE_BINDING(Morvane_InitCommandStubs, "Morvane::Command",
	morvaneCommandStubsPtr)
MORVANE_BINDING(Morvane_InitCompareStubs, "Morvane::Compare",
	morvaneCompareStubsPtr)
MORVANE_BINDING(Morvane_InitContainerStubs, "Morvane::Container",
	morvaneContainerStubsPtr)
MORVANE_BINDING(Morvane_InitHashAPIStubs, "Morvane::HashAPI",
	morvaneHashAPIStubsPtr)
MORVANE_BINDING(Morvane_InitOverrideStubs, "Morvane::Override",
	morvaneOverrideStubsPtr)
MORVANE_BINDING(Morvane_InitCurryStubs, "Morvane::Curry",
	morvaneCurryStubsPtr)
MORVANE_BINDING(Morvane_InitHandleStubs, "Morvane::Handle",
	morvaneHandleStubsPtr)
MORVANE_BINDING(Morvane_InitHashStubs, "Morvane::Hash", morvaneHashStubsPtr)
MORVANE_BINDING(Morvane_InitMapStubs, "Morvane::Map", morvaneMapStubsPtr)
MORVANE_BINDING(Morvane_InitStructureStubs, "Morvane::Structure",
	morvaneStructureStubsPtr)
MORVANE_BINDING(Morvane_InitVectorStubs, "Morvane::Vector",
	morvaneVectorStubsPtr)
