/*
 * valueRep.h --
 *
 *	Helpers for the values of the library's own types: a new value that
 *	points at a record, and the generated name of an opaque record.
 */

#ifndef MORVANE_VALUE_REP_H
#define MORVANE_VALUE_REP_H

#include "core/tclCompat.h"

#include <atomic>
#include <cinttypes>
#include <cstdint>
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
 * The next number of the process-wide serial that names opaque records:
 * it only grows, so a name is never given twice and a stale name can
 * never lead to a newer record. One counter for the whole library (an
 * inline function's static is one object per loaded image).
 */
inline uint64_t
NextSerial()
{
    static std::atomic<uint64_t> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

/*
 * Gives the value a generated name, in one Tcl_Alloc block: "<", the type
 * name, " 0x", the serial number in at least eight lower-case hexadecimal
 * digits, ">". Names carry no addresses.
 */
inline void
SetOpaqueName(Tcl_Obj *objPtr, const char *typeName, uint64_t serial)
{
    size_t size = std::strlen(typeName) + 32;
    char *bytes = morvane::AllocBytes(size);
    int length = std::snprintf(bytes, size, "<%s 0x%08" PRIx64 ">", typeName,
	    serial);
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
    Tcl_Size length;
    const char *bytes = Tcl_GetStringFromObj(objPtr, &length);
    return std::strlen(bytes) != static_cast<size_t>(length)
	    || std::strstr(bytes, "\xC0\x80") != nullptr;
}

} // namespace morvane

#endif /* MORVANE_VALUE_REP_H */
