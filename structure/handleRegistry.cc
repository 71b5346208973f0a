/*
 * handleRegistry.cc --
 *
 *	The process-wide handle registry: names made of a prefix and a number,
 *	numbers allocated per prefix from 1 and reused once a handle has gone.
 *	Numbers are given back from the top down while the records there are
 *	free; a free record below a number still in use waits in its prefix's
 *	free list and is reused oldest first.
 *
 *	Handles hold values, and values belong to their thread, so each
 *	thread has its own registry, shared by the interpreters of that
 *	thread; a safe interpreter has one of its own, which the handle
 *	command uses while it runs there (MorvaneHandleScope). A registry
 *	lives until its owner (the thread, the safe interpreter) has ended
 *	and no value holds any of its handles.
 */

#include "structure/handleInt.h"

#include <cstdio>
#include <cstring>

namespace {

const char defaultPrefix[] = "morvane::handle";

/* The registry of this thread, and the one the running command uses. */
thread_local MorvaneHandleRegistry threadRegistry;
thread_local MorvaneHandleRegistry *currentRegistry = nullptr;

void EndThreadRegistry(ClientData);

void
InitRegistry(MorvaneHandleRegistry *registryPtr)
{
    Tcl_InitHashTable(&registryPtr->prefixTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&registryPtr->nameTable, TCL_STRING_KEYS);
    registryPtr->ready = 1;
    registryPtr->ended = 0;
    registryPtr->allocated = 0;
}

/* The registry that registrations and look-ups of the running code use. */
MorvaneHandleRegistry *
CurrentRegistry()
{
    MorvaneHandleRegistry *registryPtr = currentRegistry;
    if (registryPtr) {
	return registryPtr;
    }
    registryPtr = &threadRegistry;
    if (!registryPtr->ready) {
	/* Also after the thread's end, should a handle be made then. */
	InitRegistry(registryPtr);
	Tcl_CreateThreadExitHandler(EndThreadRegistry, nullptr);
    }
    return registryPtr;
}

/* A registry whose owner has ended and that nothing uses any more goes. */
void
TidyRegistry(MorvaneHandleRegistry *registryPtr)
{
    if (!registryPtr->ended || registryPtr->prefixTable.numEntries > 0
	    || !registryPtr->ready) {
	return;
    }
    Tcl_DeleteHashTable(&registryPtr->prefixTable);
    Tcl_DeleteHashTable(&registryPtr->nameTable);
    registryPtr->ready = 0;
    if (registryPtr->allocated) {
	Tcl_Free(reinterpret_cast<char *>(registryPtr));
    }
}

inline bool
IsCounted(const Morvane_Handle *handlePtr)
{
    return handlePtr->valuePtr != nullptr || handlePtr->refCount > 0;
}

inline bool
InFreeList(const HandlePrefix *prefixPtr, const Morvane_Handle *handlePtr)
{
    return handlePtr->prevPtr != nullptr
	    || prefixPtr->firstFreePtr == handlePtr;
}

void
AppendToFreeList(HandlePrefix *prefixPtr, Morvane_Handle *handlePtr)
{
    handlePtr->nextPtr = nullptr;
    handlePtr->prevPtr = prefixPtr->lastFreePtr;
    if (prefixPtr->lastFreePtr != nullptr) {
	prefixPtr->lastFreePtr->nextPtr = handlePtr;
    } else {
	prefixPtr->firstFreePtr = handlePtr;
    }
    prefixPtr->lastFreePtr = handlePtr;
}

void
UnlinkFromFreeList(HandlePrefix *prefixPtr, Morvane_Handle *handlePtr)
{
    if (handlePtr->prevPtr != nullptr) {
	handlePtr->prevPtr->nextPtr = handlePtr->nextPtr;
    } else {
	prefixPtr->firstFreePtr = handlePtr->nextPtr;
    }
    if (handlePtr->nextPtr != nullptr) {
	handlePtr->nextPtr->prevPtr = handlePtr->prevPtr;
    } else {
	prefixPtr->lastFreePtr = handlePtr->prevPtr;
    }
    handlePtr->nextPtr = handlePtr->prevPtr = nullptr;
}

/*
 * Called when a handle has lost a count or its registration. A handle that
 * nothing holds any more goes to its prefix's free list; the top number is
 * given back, and with it every free number below it down to the next one
 * in use. A prefix whose last number is given back is removed.
 */
void
TidyHandle(Morvane_Handle *handlePtr)
{
    while (!IsCounted(handlePtr)) {
	HandlePrefix *prefixPtr = handlePtr->prefixPtr;
	if (prefixPtr != nullptr) {
	    if (handlePtr->number != prefixPtr->lastNumber) {
		if (!InFreeList(prefixPtr, handlePtr)) {
		    AppendToFreeList(prefixPtr, handlePtr);
		}
		return;
	    }
	    if (InFreeList(prefixPtr, handlePtr)) {
		UnlinkFromFreeList(prefixPtr, handlePtr);
	    }
	    prefixPtr->handles[handlePtr->number] = nullptr;
	    handlePtr->prefixPtr = nullptr;
	}
	Tcl_Free(reinterpret_cast<char *>(handlePtr));
	if (prefixPtr == nullptr) {
	    return;
	}
	if (--prefixPtr->lastNumber == 0) {
	    MorvaneHandleRegistry *registryPtr = prefixPtr->registryPtr;
	    Tcl_DeleteHashEntry(prefixPtr->hPtr);
	    Tcl_Free(reinterpret_cast<char *>(prefixPtr->handles));
	    Tcl_Free(reinterpret_cast<char *>(prefixPtr));
	    TidyRegistry(registryPtr);
	    return;
	}
	handlePtr = prefixPtr->handles[prefixPtr->lastNumber];
    }
}

HandlePrefix *
FindOrCreatePrefix(MorvaneHandleRegistry *registryPtr, const char *key)
{
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&registryPtr->prefixTable, key,
	    &isNew);
    if (!isNew) {
	return static_cast<HandlePrefix *>(Tcl_GetHashValue(hPtr));
    }
    HandlePrefix *prefixPtr = reinterpret_cast<HandlePrefix *>(
	    Tcl_Alloc(sizeof(HandlePrefix)));
    prefixPtr->handles = nullptr;
    prefixPtr->numSlots = 0;
    prefixPtr->firstFreePtr = prefixPtr->lastFreePtr = nullptr;
    prefixPtr->lastNumber = 0;
    prefixPtr->hPtr = hPtr;
    prefixPtr->registryPtr = registryPtr;
    Tcl_SetHashValue(hPtr, prefixPtr);
    return prefixPtr;
}

/* A record for the prefix: the oldest free one, else the next number. */
Morvane_Handle *
TakeRecord(HandlePrefix *prefixPtr)
{
    Morvane_Handle *handlePtr = prefixPtr->firstFreePtr;
    if (handlePtr != nullptr) {
	UnlinkFromFreeList(prefixPtr, handlePtr);
	return handlePtr;
    }

    handlePtr = reinterpret_cast<Morvane_Handle *>(
	    Tcl_Alloc(sizeof(Morvane_Handle)));
    handlePtr->refCount = 0;
    handlePtr->number = ++prefixPtr->lastNumber;
    if (handlePtr->number >= prefixPtr->numSlots) {
	int numSlots = prefixPtr->numSlots ? 2 * prefixPtr->numSlots : 8;
	size_t bytes = numSlots * sizeof(Morvane_Handle *);
	Morvane_Handle **handles = reinterpret_cast<Morvane_Handle **>(
		Tcl_Alloc(static_cast<unsigned int>(bytes)));
	std::memset(handles, 0, bytes);
	if (prefixPtr->handles != nullptr) {
	    std::memcpy(handles, prefixPtr->handles,
		    prefixPtr->numSlots * sizeof(Morvane_Handle *));
	    Tcl_Free(reinterpret_cast<char *>(prefixPtr->handles));
	}
	prefixPtr->handles = handles;
	prefixPtr->numSlots = numSlots;
    }
    prefixPtr->handles[handlePtr->number] = handlePtr;
    return handlePtr;
}

/*
 * The owner of the registry has ended: every handle is deregistered (its
 * value dropped), and the registry goes once no value holds its handles.
 */
void
EndRegistry(MorvaneHandleRegistry *registryPtr)
{
    if (!registryPtr->ready || registryPtr->ended) {
	return;
    }
    /* Not ended yet while handles go: the registry must outlive this loop. */
    Tcl_HashSearch search;
    Tcl_HashEntry *hPtr;
    while ((hPtr = Tcl_FirstHashEntry(&registryPtr->nameTable, &search))) {
	Morvane_DeregisterHandle(
		static_cast<Morvane_Handle *>(Tcl_GetHashValue(hPtr)));
    }
    registryPtr->ended = 1;
    if (currentRegistry == registryPtr) {
	currentRegistry = nullptr;
    }
    TidyRegistry(registryPtr);
}

void
EndThreadRegistry(ClientData)
{
    EndRegistry(&threadRegistry);
}

} // namespace

extern "C" {

/* A registry of its own, for a safe interpreter. */
MorvaneHandleRegistry *
MorvaneNewHandleRegistry(void)
{
    MorvaneHandleRegistry *registryPtr =
	    reinterpret_cast<MorvaneHandleRegistry *>(
		    Tcl_Alloc(sizeof(MorvaneHandleRegistry)));
    InitRegistry(registryPtr);
    registryPtr->allocated = 1;
    return registryPtr;
}

void
MorvaneEndHandleRegistry(MorvaneHandleRegistry *registryPtr)
{
    EndRegistry(registryPtr);
}

/* A safe interpreter's registry ends with the interpreter. */
static void
EndInterpRegistry(ClientData clientData, Tcl_Interp *)
{
    EndRegistry(static_cast<MorvaneHandleRegistry *>(clientData));
}

MorvaneHandleRegistry *
MorvaneInterpHandleRegistry(Tcl_Interp *interp)
{
    static const char key[] = "morvane::handleRegistry";
    if (!Tcl_IsSafe(interp)) {
	return nullptr;
    }
    MorvaneHandleRegistry *registryPtr = static_cast<MorvaneHandleRegistry *>(
	    Tcl_GetAssocData(interp, key, nullptr));
    if (registryPtr == nullptr) {
	registryPtr = MorvaneNewHandleRegistry();
	Tcl_SetAssocData(interp, key, EndInterpRegistry, registryPtr);
    }
    return registryPtr;
}

MorvaneHandleRegistry *
MorvaneUseHandleRegistry(MorvaneHandleRegistry *registryPtr)
{
    MorvaneHandleRegistry *savedPtr = currentRegistry;
    currentRegistry = registryPtr;
    return savedPtr;
}

/*
 * The name of a handle that still has its number: the prefix string (with
 * its separator) and the number, in a block from Tcl_Alloc that the caller
 * owns. Also right for a deregistered handle that values still hold.
 */
char *
MorvaneFormatHandleName(const Morvane_Handle *handlePtr, Tcl_Size *lengthPtr)
{
    HandlePrefix *prefixPtr = handlePtr->prefixPtr;
    const char *prefix = static_cast<const char *>(
	    Tcl_GetHashKey(&prefixPtr->registryPtr->prefixTable,
		    prefixPtr->hPtr));
    size_t size = std::strlen(prefix) + TCL_INTEGER_SPACE;
    char *bytes = morvane::AllocBytes(size);
    *lengthPtr = std::snprintf(bytes, size, "%s%d", prefix, handlePtr->number);
    return bytes;
}

/*
 * Morvane_RegisterHandle --
 *
 *	Registers the value (one reference) under a new name: the prefix
 *	("morvane::handle" for NULL), a "-" when the prefix ends in a digit,
 *	and the number. The handle's count is 0 until something holds it.
 */
Morvane_Handle *
Morvane_RegisterHandle(const char *prefix, Tcl_Obj *valuePtr)
{
    if (prefix == nullptr) {
	prefix = defaultPrefix;
    }
    size_t length = std::strlen(prefix);
    Tcl_DString name;
    Tcl_DStringInit(&name);
    Tcl_DStringAppend(&name, prefix, static_cast<int>(length));
    if (length > 0 && prefix[length - 1] >= '0' && prefix[length - 1] <= '9') {
	Tcl_DStringAppend(&name, "-", 1);
    }

    MorvaneHandleRegistry *registryPtr = CurrentRegistry();
    HandlePrefix *prefixPtr = FindOrCreatePrefix(registryPtr,
	    Tcl_DStringValue(&name));
    Morvane_Handle *handlePtr = TakeRecord(prefixPtr);
    handlePtr->nextPtr = handlePtr->prevPtr = nullptr;
    Tcl_IncrRefCount(valuePtr);
    handlePtr->valuePtr = valuePtr;
    handlePtr->prefixPtr = prefixPtr;

    char digits[TCL_INTEGER_SPACE];
    int numDigits = std::snprintf(digits, sizeof(digits), "%d",
	    handlePtr->number);
    Tcl_DStringAppend(&name, digits, numDigits);
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&registryPtr->nameTable,
	    Tcl_DStringValue(&name), &isNew);
    if (!isNew) {
	MorvanePanic("RegisterHandle");
    }
    Tcl_SetHashValue(hPtr, handlePtr);
    handlePtr->hPtr = hPtr;
    Tcl_DStringFree(&name);
    return handlePtr;
}

/*
 * Morvane_DeregisterHandle --
 *
 *	Forgets the name and drops the value. Values that still hold the
 *	handle keep its number reserved until they let go. Nothing happens
 *	for a handle that is already deregistered.
 */
void
Morvane_DeregisterHandle(Morvane_Handle *handlePtr)
{
    Tcl_Obj *valuePtr = handlePtr->valuePtr;
    if (valuePtr == nullptr) {
	return;
    }
    Tcl_DeleteHashEntry(handlePtr->hPtr);
    handlePtr->hPtr = nullptr;
    handlePtr->valuePtr = nullptr;

    /*
     * Freeing the value may free values that hold this very handle: keep
     * the record until the value is gone, then tidy it.
     */
    handlePtr->refCount++;
    Tcl_DecrRefCount(valuePtr);
    Morvane_ReleaseHandle(handlePtr);
}

/*
 * Morvane_ReleaseHandle --
 *
 *	Drops one count; a handle that is neither counted nor registered any
 *	more is freed or waits for reuse of its number.
 */
void
Morvane_ReleaseHandle(Morvane_Handle *handlePtr)
{
    handlePtr->refCount--;
    TidyHandle(handlePtr);
}

Morvane_Handle *
Morvane_PreserveHandle(Morvane_Handle *handlePtr)
{
    handlePtr->refCount++;
    return handlePtr;
}

/* The registered handle of that name, or NULL. */
Morvane_Handle *
Morvane_FindHandle(const char *name)
{
    MorvaneHandleRegistry *registryPtr = CurrentRegistry();
    if (!registryPtr->ready) {
	return nullptr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&registryPtr->nameTable, name);
    return hPtr ? static_cast<Morvane_Handle *>(Tcl_GetHashValue(hPtr))
	    : nullptr;
}

/* The registered value (no reference added), NULL once deregistered. */
Tcl_Obj *
Morvane_GetHandleValue(Morvane_Handle *handlePtr)
{
    return handlePtr->valuePtr;
}

/* The handle's name, owned by the registry; NULL once deregistered. */
const char *
Morvane_GetHandleName(Morvane_Handle *handlePtr)
{
    if (handlePtr->hPtr == nullptr) {
	return nullptr;
    }
    return static_cast<const char *>(Tcl_GetHashKey(
	    &handlePtr->prefixPtr->registryPtr->nameTable, handlePtr->hPtr));
}

/*
 * Morvane_SetHandleValue --
 *
 *	Replaces the registered value. A deregistered handle has no value to
 *	replace and stays as it is: storing one would register it without a
 *	name.
 */
void
Morvane_SetHandleValue(Morvane_Handle *handlePtr, Tcl_Obj *valuePtr)
{
    Tcl_Obj *oldValuePtr = handlePtr->valuePtr;
    if (oldValuePtr == nullptr) {
	return;
    }
    Tcl_IncrRefCount(valuePtr);
    handlePtr->valuePtr = valuePtr;
    Tcl_DecrRefCount(oldValuePtr);
}

/*
 * Morvane_QuoteHandle --
 *
 *	A new value (reference count 0) holding "[handle get <name>]", the
 *	name quoted as a list element needs: a script that fetches the value
 *	where the command is reachable as "handle".
 */
Tcl_Obj *
Morvane_QuoteHandle(Morvane_Handle *handlePtr)
{
    static const char head[] = "[handle get ";
    const int headLength = sizeof(head) - 1;
    Tcl_Size nameLength;
    char *name = MorvaneFormatHandleName(handlePtr, &nameLength);
    int flags;
    Tcl_Size quotedLength = Tcl_ScanCountedElement(name, nameLength, &flags);

    Tcl_Obj *scriptObj = Tcl_NewObj();
    Tcl_SetObjLength(scriptObj, headLength + quotedLength + 1);
    char *bytes = Tcl_GetString(scriptObj);
    std::memcpy(bytes, head, headLength);
    int length = headLength;
    length += Tcl_ConvertCountedElement(name, nameLength, bytes + length,
	    flags);
    bytes[length++] = ']';
    Tcl_SetObjLength(scriptObj, length);
    Tcl_Free(name);
    return scriptObj;
}

} // extern "C"
