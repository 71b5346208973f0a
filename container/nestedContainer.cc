/*
 * nestedContainer.cc --
 *
 *	Telling the library's containers from other values inside nested
 *	containers (nestedContainer.h).
 */

#include "nestedContainer.h"

#include <cstring>

namespace morvane {

namespace {

// The scan ends at the null entry, so each table passed in must finish with one.
bool
NameIn(const char *name, const char *const *names)
{
    for (const char *const *namePtr = names; *namePtr; namePtr++) {
	if (std::strcmp(name, *namePtr) == 0) {
	    return true;
	}
    }
    return false;
}

// A null type, as an untyped value has, gives false here, so callers may pass one. The 9 is the
// length of "morvane::".
bool
IsLibraryOpaqueType(const Tcl_ObjType *typePtr)
{
    return typePtr != nullptr && typePtr->name != nullptr
	    && std::strncmp(typePtr->name, "morvane::", 9) == 0
	    && Morvane_IsOpaqueObjType(nullptr, typePtr);
}

} // namespace

NestedKind
NestedKindOfType(const Tcl_ObjType *typePtr)
{
    static const char *const positional[] = {
	"morvane::vector", "morvane::sequence", nullptr
    };
    static const char *const keyed[] = {
	"morvane::map", "morvane::hash", "morvane::structure", nullptr
    };
    if (!IsLibraryOpaqueType(typePtr)) {
	return NestedKind::PLAIN;
    }
    if (NameIn(typePtr->name, positional)) {
	return NestedKind::POSITIONAL;
    }
    if (NameIn(typePtr->name, keyed)) {
	return NestedKind::KEYED;
    }
    return NestedKind::PLAIN;
}

// The PLAIN test has to come first: it rules out a null type or name before strcmp reads the name.
bool
NestedIsMutable(const Tcl_ObjType *typePtr)
{
    /* A sequence is made of its parameters and never changes. */
    return NestedKindOfType(typePtr) != NestedKind::PLAIN
	    && std::strcmp(typePtr->name, "morvane::sequence") != 0;
}

// The result is either objPtr itself or a fresh copy, so a caller takes its own reference and
// later drops it, which suits both; PlainWalk::Push does so.
Tcl_Obj *
NestedContainerFor(Tcl_Obj *objPtr, NestedKind *kindPtr)
{
    *kindPtr = NestedKindOfType(objPtr->typePtr);
    if (*kindPtr != NestedKind::PLAIN) {
	return objPtr;
    }
    // Looks only at a string that already exists, so none is generated for this test; an empty one
    // fails on its NUL.
    if (objPtr->bytes == nullptr || objPtr->bytes[0] != '<') {
	return nullptr;
    }
    Morvane_OpaqueObject *opaque = Morvane_IsOpaqueObject(objPtr);
    if (opaque == nullptr || (*kindPtr = NestedKindOfType(opaque->typePtr))
	    == NestedKind::PLAIN) {
	*kindPtr = NestedKind::PLAIN;
	return nullptr;
    }
    Tcl_Obj *copyPtr = Tcl_NewStringObj(objPtr->bytes, objPtr->length);
    if (Morvane_ConvertToOpaqueType(nullptr, copyPtr, opaque->typePtr)
	    != TCL_OK) {
	// The copy still has count 0, so this decrement frees it.
	Tcl_DecrRefCount(copyPtr);
	*kindPtr = NestedKind::PLAIN;
	return nullptr;
    }
    return copyPtr;
}

} // namespace morvane
