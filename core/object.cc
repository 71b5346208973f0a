/*
 * object.cc --
 *
 *	Opaque objects: records whose values print as a generated name. The
 *	registry maps each name back to its record for as long as the record
 *	lives, so a name that went through string operations becomes the value
 *	again (Morvane_ConvertToOpaqueType).
 */

#include "coreInt.h"

#include <cstring>

namespace {

int initialised = 0;
Tcl_HashTable registry;		/* Name -> Morvane_OpaqueObject. */

inline Morvane_OpaqueInterface *
OpaqueInterfaceOf(const Tcl_ObjType *typePtr)
{
    return static_cast<Morvane_OpaqueInterface *>(
	    Morvane_InterfaceGetFromObjType(nullptr, typePtr,
		    morvaneOpaqueInterfaceSlot));
}

} // namespace

extern "C" {

int
Morvaneobject_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8", 0) == nullptr) {
	return TCL_ERROR;
    }
    if (!initialised) {
	initialised = 1;
	morvaneOpaqueInterfaceSlot = Morvane_InterfaceGetSlot("morvane::opaque");
	Tcl_InitHashTable(&registry, TCL_STRING_KEYS);
    }
    return TCL_OK;
}

void
Morvane_InitOpaqueObject(Morvane_OpaqueObject *opaque,
	const Tcl_ObjType *typePtr)
{
    opaque->typePtr = typePtr;
    opaque->hPtr = nullptr;
}

void
Morvane_FreeOpaqueObject(Morvane_OpaqueObject *opaque)
{
    if (opaque->hPtr) {
	Morvane_DeregisterOpaqueObject(opaque);
    }
}

void
Morvane_RegisterOpaqueObject(Tcl_Obj *objPtr, Morvane_OpaqueObject *opaque)
{
    const char *name = Tcl_GetString(objPtr);
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&registry, name, &isNew);
    if (isNew) {
	Tcl_SetHashValue(hPtr, opaque);
	opaque->hPtr = hPtr;
    } else if (Tcl_GetHashValue(hPtr) != opaque) {
	Tcl_Panic("'%s' is already registered as a opaque.", name);
    }
}

void
Morvane_DeregisterOpaqueObject(Morvane_OpaqueObject *opaque)
{
    Tcl_HashEntry *hPtr = opaque->hPtr;
    opaque->hPtr = nullptr;
    if (hPtr) {
	Tcl_DeleteHashEntry(hPtr);
    }
}

/*
 * Morvane_IsOpaqueObject --
 *
 *	The live record named by the value's string, or NULL. Only strings
 *	that begin with "<", end with ">" and hold no NUL byte are looked up.
 */
Morvane_OpaqueObject *
Morvane_IsOpaqueObject(Tcl_Obj *objPtr)
{
    int length;
    const char *name = Tcl_GetStringFromObj(objPtr, &length);
    if (length < 2 || name[0] != '<' || name[length - 1] != '>'
	    || std::strlen(name) != static_cast<size_t>(length)) {
	return nullptr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&registry, name);
    return hPtr ? static_cast<Morvane_OpaqueObject *>(Tcl_GetHashValue(hPtr))
	    : nullptr;
}

/*
 * Morvane_ConvertToOpaqueType --
 *
 *	Makes the value a value of the opaque type (of any opaque type when
 *	typePtr is NULL): a value already of that type is accepted as it is; a
 *	command object turns back into the value it wraps; a string is looked
 *	up in the registry.
 */
int
Morvane_ConvertToOpaqueType(Tcl_Interp *interp, Tcl_Obj *objPtr,
	const Tcl_ObjType *typePtr)
{
    const Tcl_ObjType *currentPtr = objPtr->typePtr;
    bool isOpaque = Morvane_IsOpaqueObjType(nullptr, currentPtr);

    if (typePtr ? currentPtr == typePtr : isOpaque) {
	return TCL_OK;
    }
    if (!isOpaque) {
	Morvane_ObjType *extendedPtr = Morvane_GetExtendedObjType(currentPtr);
	if (extendedPtr) {
	    Morvane_OpaqueInterface *wrapperPtr =
		    static_cast<Morvane_OpaqueInterface *>(
			    Morvane_InterfaceArrayGet(nullptr,
				    &extendedPtr->interfaces,
				    morvaneOpaqueInterfaceSlot));
	    if (wrapperPtr) {
		/* The wrapper is told the wanted type in the third word. */
		return wrapperPtr->setObjFromOpaqueProc(interp, objPtr,
			reinterpret_cast<Morvane_OpaqueObject *>(
				const_cast<Tcl_ObjType *>(typePtr)));
	    }
	}
    }

    /*
     * A value of an opaque type that gives its records no names (a
     * sequence, a structure) names no record either; its string is not
     * made only to be looked up in vain, since it may be very long.
     */
    Morvane_OpaqueObject *opaque = (isOpaque
	    && OpaqueInterfaceOf(currentPtr) == nullptr)
	    ? nullptr : Morvane_IsOpaqueObject(objPtr);
    if (opaque == nullptr) {
	if (interp) {
	    Tcl_SetResult(interp, const_cast<char *>("not an opaque object"),
		    TCL_STATIC);
	}
	return TCL_ERROR;
    }
    if (typePtr && opaque->typePtr != typePtr) {
	if (interp) {
	    Tcl_ResetResult(interp);
	    Tcl_AppendResult(interp, "expecting opaque object of type \"",
		    typePtr->name, "\", found type \"", opaque->typePtr->name,
		    "\"", (char *) nullptr);
	}
	return TCL_ERROR;
    }
    Morvane_OpaqueInterface *opaquePtr = OpaqueInterfaceOf(opaque->typePtr);
    if (opaquePtr == nullptr) {
	Tcl_Panic("type \"%s\" does not support opaque interface",
		opaque->typePtr->name);
    }
    return opaquePtr->setObjFromOpaqueProc(interp, objPtr, opaque);
}

} // extern "C"
