/*
 * object.cc --
 *
 *	Opaque objects: records whose values print as a generated name. The
 *	registry maps each name back to its record for as long as the record
 *	lives, so a name that went through string operations becomes the value
 *	again (Morvane_ConvertToOpaqueType).
 *
 *	A name is "<type 0x...>" around a number of the process-wide serial,
 *	which only grows: a stale name never leads to a newer record, and
 *	names show no addresses. Records belong to the thread that made them,
 *	as Tcl values do, so each thread has its own registry: a name made in
 *	one thread names nothing in another. A record made while a safe
 *	interpreter's command runs belongs to that interpreter's domain (see
 *	safeInterp.cc); its name converts only there and in trusted code of
 *	its thread, and the names of other records convert nowhere in that
 *	safe interpreter.
 */

#include "coreInt.h"
#include "core/tclCompat.h"
#include "core/valueRep.h"
#include "core/opaqueName.h"

#include <cstring>

namespace {

inline Morvane_OpaqueInterface *
OpaqueInterfaceOf(const Tcl_ObjType *typePtr)
{
    return static_cast<Morvane_OpaqueInterface *>(
	    Morvane_InterfaceGetFromObjType(nullptr, typePtr,
		    morvaneOpaqueInterfaceSlot));
}

/* A serial number as a hash key: one word where a word holds 64 bits. */
constexpr bool kWordKeys = sizeof(void *) >= sizeof(uint64_t);
constexpr int kSerialKeys = kWordKeys ? TCL_ONE_WORD_KEYS
	: static_cast<int>(sizeof(uint64_t) / sizeof(int));

struct SerialKey {
    uint64_t serial;
    const char *get() const
    {
	return kWordKeys ? reinterpret_cast<const char *>(
		static_cast<uintptr_t>(serial))
		: reinterpret_cast<const char *>(&serial);
    }
};

uint64_t
SerialOfEntry(Tcl_HashTable *tablePtr, Tcl_HashEntry *hPtr)
{
    const char *key = static_cast<const char *>(Tcl_GetHashKey(tablePtr, hPtr));
    if (kWordKeys) {
	return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    }
    uint64_t serial;
    std::memcpy(&serial, key, sizeof(serial));
    return serial;
}

/*
 * The registry of one thread. It lives in the thread's own storage (plain
 * data, no destructor) and is emptied when Tcl ends the thread: records
 * that something still holds then lose their names, so that freeing them
 * later touches no table.
 */
struct Registry {
    bool ready;			/* The tables are made. */
    bool ended;			/* Tcl has ended the thread. */
    Tcl_HashTable names;	/* Serial -> Morvane_OpaqueObject. */
    Tcl_HashTable domains;	/* Morvane_OpaqueObject -> domain, for the
				 * records of safe interpreters only. */
    int domainCount;		/* Entries in domains. */
};
thread_local Registry registry;

void
EndRegistry(ClientData)
{
    Registry &r = registry;
    if (!r.ready) {
	return;
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&r.names, &search); hPtr;
	    hPtr = Tcl_NextHashEntry(&search)) {
	static_cast<Morvane_OpaqueObject *>(Tcl_GetHashValue(hPtr))->hPtr =
		nullptr;
    }
    Tcl_DeleteHashTable(&r.names);
    Tcl_DeleteHashTable(&r.domains);
    r.domainCount = 0;
    r.ready = false;
    r.ended = true;
}

/* This thread's registry, made on first use; NULL once the thread ended. */
Registry *
ThisRegistry()
{
    Registry &r = registry;
    if (!r.ready) {
	if (r.ended) {
	    return nullptr;
	}
	Tcl_InitHashTable(&r.names, kSerialKeys);
	Tcl_InitHashTable(&r.domains, TCL_ONE_WORD_KEYS);
	r.domainCount = 0;
	r.ready = true;
	Tcl_CreateThreadExitHandler(EndRegistry, nullptr);
    }
    return &r;
}

/* The domain of a record: 0 unless a safe interpreter made it. */
int
DomainOfRecord(Registry *r, Morvane_OpaqueObject *opaque)
{
    if (r->domainCount == 0) {
	return 0;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&r->domains,
	    reinterpret_cast<const char *>(opaque));
    return hPtr ? static_cast<int>(reinterpret_cast<intptr_t>(
	    Tcl_GetHashValue(hPtr))) : 0;
}

/*
 * Reads a generated name: "<", a type name, " 0x", eight to sixteen
 * lower-case hexadecimal digits (no leading zero beyond eight), ">", and
 * no NUL byte. Anything else is no name.
 */
bool
ParseName(const char *name, Tcl_Size length, uint64_t *serialPtr,
	Tcl_Size *typeLengthPtr)
{
    if (length < 2 || name[0] != '<' || name[length - 1] != '>'
	    || std::strlen(name) != static_cast<size_t>(length)) {
	return false;
    }
    Tcl_Size end = length - 1;
    Tcl_Size start = end;
    while (start > 0 && ((name[start - 1] >= '0' && name[start - 1] <= '9')
	    || (name[start - 1] >= 'a' && name[start - 1] <= 'f'))) {
	start--;
    }
    Tcl_Size digits = end - start;
    if (digits < 8 || digits > 16 || (digits > 8 && name[start] == '0')
	    || start < 5 || std::strncmp(name + start - 3, " 0x", 3) != 0) {
	return false;
    }
    uint64_t serial = 0;
    for (Tcl_Size i = start; i < end; i++) {
	char c = name[i];
	serial = (serial << 4) | static_cast<uint64_t>(
		c <= '9' ? c - '0' : c - 'a' + 10);
    }
    *serialPtr = serial;
    *typeLengthPtr = start - 4;
    return true;
}

} // namespace

/*
 * The current domain is that of the interpreter whose library command
 * runs in this thread, innermost first: 0 for a trusted interpreter, else
 * a safe interpreter's own (set by safeInterp.cc around every command of
 * the library and wherever code enters an interpreter's domain). Outside
 * all of them it is MORVANE_NO_DOMAIN: nobody is known to be asking.
 */
#if defined(__GNUC__)
__thread MorvaneDomainState morvaneDomains = {MORVANE_NO_DOMAIN, 0};
#else
thread_local MorvaneDomainState morvaneDomains = {MORVANE_NO_DOMAIN, 0};
#endif

extern "C" {

int
Morvaneobject_Init(Tcl_Interp *interp)
{
    if (morvane::InitTclStubs(interp) == nullptr) {
	return TCL_ERROR;
    }
    /* The slot is the interface table's own, made once with it; the
     * registry is made per thread on first use. */
    return TCL_OK;
}

/*
 * The live record that the value's string names and that the domain may
 * see, or NULL. Trusted code (domain 0) sees every record of its thread;
 * a safe interpreter's domain sees only its own; MORVANE_NO_DOMAIN sees
 * none.
 */
Morvane_OpaqueObject *
MorvaneFindNamedRecord(Tcl_Obj *objPtr, int domain)
{
    Tcl_Size length;
    const char *name = Tcl_GetStringFromObj(objPtr, &length);
    uint64_t serial;
    Tcl_Size typeLength;
    if (domain == MORVANE_NO_DOMAIN
	    || !ParseName(name, length, &serial, &typeLength)) {
	return nullptr;
    }
    Registry &r = registry;
    if (!r.ready) {
	return nullptr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&r.names, SerialKey{serial}.get());
    if (hPtr == nullptr) {
	return nullptr;
    }
    Morvane_OpaqueObject *opaque =
	    static_cast<Morvane_OpaqueObject *>(Tcl_GetHashValue(hPtr));
    const char *typeName = opaque->typePtr->name;
    if (std::strncmp(typeName, name + 1, typeLength) != 0
	    || typeName[typeLength] != '\0'
	    || (domain != DomainOfRecord(&r, opaque) && domain != 0)) {
	return nullptr;
    }
    return opaque;
}

/* Whether the value's string has the exact form of a generated name. */
int
MorvaneHasNameForm(Tcl_Obj *objPtr)
{
    Tcl_Size length;
    const char *name = Tcl_GetStringFromObj(objPtr, &length);
    uint64_t serial;
    Tcl_Size typeLength;
    return ParseName(name, length, &serial, &typeLength);
}

/*
 * After a lookup found nothing: whether the value's string has the exact
 * form of a generated name. Such a string is never taken as a plain
 * value; the error names it and says the same whatever the reason (the
 * object is gone, is another thread's or another domain's, or its name
 * was never registered), so that no script learns of objects it cannot
 * reach.
 */
int
MorvaneReportDeadName(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (!MorvaneHasNameForm(objPtr)) {
	return 0;
    }
    if (interp) {
	const char *name = Tcl_GetString(objPtr);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no object named \"%s\"", name));
	Tcl_SetErrorCode(interp, "MORVANE", "LOOKUP", "OBJECT", name,
		(char *) nullptr);
    }
    return 1;
}

/* The domain of a record: 0 unless a safe interpreter made it. */
int
MorvaneRecordDomain(Morvane_OpaqueObject *opaque)
{
    Registry &r = registry;
    return r.ready ? DomainOfRecord(&r, opaque) : 0;
}

/*
 * MorvaneRequesterDomain --
 *
 *	The one decision of who is asking for a name: the interpreter's own
 *	domain when one is given, else the domain of the interpreter whose
 *	command of the library runs (or that code entered). In a thread with
 *	no safe interpreter everybody is trusted. Where nobody is known to be
 *	asking, in a thread with safe interpreters, no name converts: the
 *	code may run on behalf of any of them.
 */
int
MorvaneRequesterDomain(Tcl_Interp *interp)
{
    const MorvaneDomainState &state = morvaneDomains;
    if (state.safeCount == 0) {
	return 0;
    }
    return interp ? MorvaneInterpDomain(interp) : state.current;
}

/*
 * The domain a new record belongs to: that of the interpreter whose
 * command of the library runs. Records made outside every such command
 * (by a C extension's own command, say) are trusted code's.
 */
static inline int
CreatorDomain()
{
    int current = morvaneDomains.current;
    return current > 0 ? current : 0;
}

void
Morvane_InitOpaqueObject(Morvane_OpaqueObject *opaque,
	const Tcl_ObjType *typePtr)
{
    opaque->typePtr = typePtr;
    opaque->hPtr = nullptr;
    MorvaneTrackRecord(opaque);
    int domain = CreatorDomain();
    if (domain != 0) {
	Registry *r = ThisRegistry();
	if (r) {
	    int isNew;
	    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&r->domains,
		    reinterpret_cast<const char *>(opaque), &isNew);
	    Tcl_SetHashValue(hPtr, reinterpret_cast<ClientData>(
		    static_cast<intptr_t>(domain)));
	    r->domainCount += isNew;
	}
    }
}

void
Morvane_FreeOpaqueObject(Morvane_OpaqueObject *opaque)
{
    if (opaque->hPtr) {
	Morvane_DeregisterOpaqueObject(opaque);
    }
    MorvaneUntrackRecord(opaque);
    Registry &r = registry;
    if (r.domainCount > 0) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&r.domains,
		reinterpret_cast<const char *>(opaque));
	if (hPtr) {
	    Tcl_DeleteHashEntry(hPtr);
	    r.domainCount--;
	}
    }
}

/*
 * Morvane_RegisterOpaqueObject --
 *
 *	Registers the value's string as the record's name. A value with no
 *	string yet (the library's own types call this from their string
 *	procedures) is given its name first: the record's own when it has
 *	one, else a new number of the serial.
 */
void
Morvane_RegisterOpaqueObject(Tcl_Obj *objPtr, Morvane_OpaqueObject *opaque)
{
    Registry *r = ThisRegistry();
    uint64_t serial;
    if (objPtr->bytes == nullptr) {
	serial = (r && opaque->hPtr) ? SerialOfEntry(&r->names, opaque->hPtr)
		: morvane::NextSerial();
	morvane::SetOpaqueName(objPtr, opaque->typePtr->name, serial);
	if (r == nullptr || opaque->hPtr) {
	    return;
	}
    } else {
	Tcl_Size typeLength;
	if (!ParseName(objPtr->bytes, objPtr->length, &serial, &typeLength)) {
	    MorvanePanic("'%s' is not a generated name", objPtr->bytes);
	}
	if (r == nullptr) {
	    return;
	}
    }
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&r->names,
	    SerialKey{serial}.get(), &isNew);
    if (isNew) {
	Tcl_SetHashValue(hPtr, opaque);
	opaque->hPtr = hPtr;
    } else if (Tcl_GetHashValue(hPtr) != opaque) {
	MorvanePanic("'%s' is already registered as a opaque.", objPtr->bytes);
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
 *	The live record named by the value's string, or NULL. Only generated
 *	names are looked up, in this thread's registry, as seen by the
 *	interpreter whose command runs (see MorvaneRequesterDomain).
 */
Morvane_OpaqueObject *
Morvane_IsOpaqueObject(Tcl_Obj *objPtr)
{
    return MorvaneFindNamedRecord(objPtr, MorvaneRequesterDomain(nullptr));
}

/*
 * Morvane_NameLeadsNowhere --
 *
 *	Whether the value is a string of the form of a generated name that
 *	leads to no object the code now running may reach (with the error
 *	when an interpreter is given). A value of the library's types is its
 *	object, and a string that only contains a name is a plain value: for
 *	them the answer is 0.
 */
int
Morvane_NameLeadsNowhere(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    static const Tcl_ObjType *const listType = Tcl_GetObjType("list");
    if (Morvane_IsOpaqueObjType(nullptr, objPtr->typePtr)
	    || !morvane::MayNameOpaque(objPtr, listType)
	    || MorvaneFindNamedRecord(objPtr, MorvaneRequesterDomain(interp))) {
	return 0;
    }
    return MorvaneReportDeadName(interp, objPtr);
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
	    ? nullptr : MorvaneFindNamedRecord(objPtr,
		    MorvaneRequesterDomain(interp));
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
	MorvanePanic("type \"%s\" does not support opaque interface",
		opaque->typePtr->name);
    }
    return opaquePtr->setObjFromOpaqueProc(interp, objPtr, opaque);
}

} // extern "C"
