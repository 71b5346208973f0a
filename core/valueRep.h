/*
 * valueRep.h --
 *
 *	Helpers for the values of the library's own types: a new value that
 *	points at a record, and the generated name of an opaque record.
 */

#ifndef MORVANE_VALUE_REP_H
#define MORVANE_VALUE_REP_H

#include <tcl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace morvane {

/*
 * A new value (reference count 0, no string yet) of the type, pointing at
 * the record. The caller counts the new holder on its record.
 */
inline Tcl_Obj *
NewValueOf(const Tcl_ObjType *typePtr, void *record)
{
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.twoPtrValue.ptr1 = record;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = typePtr;
    return objPtr;
}

/*
 * Gives the value the name of the record, in one Tcl_Alloc block: "<",
 * the type name, " 0x", the record's address in at least eight lower-case
 * hexadecimal digits, ">". The whole address is written (not only its low
 * 32 bits), so that two live records can never share a name.
 */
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

/*
 * Whether a value's string holds a NUL character: a raw NUL byte (from C)
 * or the two bytes C0 80 by which Tcl keeps the character U+0000.
 */
inline bool
HoldsNul(Tcl_Obj *objPtr)
{
    int length;
    const char *bytes = Tcl_GetStringFromObj(objPtr, &length);
    return std::strlen(bytes) != static_cast<size_t>(length)
	    || std::strstr(bytes, "\xC0\x80") != nullptr;
}

} // namespace morvane

#endif /* MORVANE_VALUE_REP_H */
