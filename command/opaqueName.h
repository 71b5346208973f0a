/*
 * opaqueName.h --
 *
 *	The generated string form of the command package's opaque values:
 *	"<", the type name, " 0x", the record's address in hexadecimal (at
 *	least eight digits, all of them, so that names of live records never
 *	collide) and ">".
 */

#ifndef MORVANE_OPAQUE_NAME_H
#define MORVANE_OPAQUE_NAME_H

#include <tcl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

inline void
MorvaneSetOpaqueName(Tcl_Obj *objPtr, const char *typeName,
	const void *recordPtr)
{
    size_t size = std::strlen(typeName) + 32;
    char *bytes = Tcl_Alloc(static_cast<unsigned>(size));
    int length = std::snprintf(bytes, size, "<%s 0x%08" PRIxPTR ">", typeName,
	    reinterpret_cast<uintptr_t>(recordPtr));
    objPtr->bytes = bytes;
    objPtr->length = length;
}

#endif /* MORVANE_OPAQUE_NAME_H */
