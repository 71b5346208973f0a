/*
 * opaqueName.h --
 *
 *	The string form of an opaque record: "<", the type name, " 0x", the
 *	record's address in at least eight lower-case hexadecimal digits and
 *	">". The whole address is written (not only its low 32 bits), so that
 *	two live records can never share a name.
 */

#ifndef MORVANE_OPAQUE_NAME_H
#define MORVANE_OPAQUE_NAME_H

#include <tcl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace morvane {

/* Gives the value the name of the record, in one Tcl_Alloc block. */
inline void
SetOpaqueName(Tcl_Obj *objPtr, const char *typeName, const void *record)
{
    size_t size = std::strlen(typeName) + 32;
    char *bytes = Tcl_Alloc(static_cast<unsigned>(size));
    int length = std::snprintf(bytes, size, "<%s 0x%08" PRIxPTR ">", typeName,
	    reinterpret_cast<uintptr_t>(record));
    objPtr->bytes = bytes;
    objPtr->length = length;
}

} // namespace morvane

#endif /* MORVANE_OPAQUE_NAME_H */
