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

} // namespace morvane

#endif /* MORVANE_RECORD_ALLOC_H */
