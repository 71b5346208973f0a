/*
 * recordAlloc.h --
 *
 *	Memory for the library's own records, slot arrays and iterators,
 *	which only the library frees. Sanitizer builds take it
 *	from malloc, because Tcl's threaded allocator hides small blocks from
 *	AddressSanitizer; other builds use Tcl's allocator. Memory that Tcl
 *	frees (string forms) always comes from Tcl_Alloc.
 */

#ifndef MORVANE_RECORD_ALLOC_H
#define MORVANE_RECORD_ALLOC_H

#include "core/tclCompat.h"

#include <cstdio>
#include <cstdlib>

namespace morvane {

inline void *
AllocRecord(size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    void *blockPtr = std::malloc(size ? size : 1);
    if (blockPtr == nullptr) {
	MorvanePanic("unable to alloc %lu bytes", static_cast<unsigned long>(size));
    }
    return blockPtr;
#else
    return Tcl_Alloc(static_cast<unsigned>(size));
#endif
}

inline void
FreeRecord(void *blockPtr)
{
#ifdef __SANITIZE_ADDRESS__
    std::free(blockPtr);
#else
    Tcl_Free(static_cast<char *>(blockPtr));
#endif
}

/*
 * For a block whose size a script chose and that could not be had: Tcl's
 * own message and error code, as its list commands give them, so that the
 * script gets an error instead of the process ending.
 */
inline void
ReportNoMemory(Tcl_Interp *interp, size_t size)
{
    if (interp == nullptr) {
	return;
    }
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%zu", size);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unable to alloc %s bytes",
	    digits));
    Tcl_SetErrorCode(interp, "TCL", "MEMORY", (char *) nullptr);
}

} // namespace morvane

#endif /* MORVANE_RECORD_ALLOC_H */
