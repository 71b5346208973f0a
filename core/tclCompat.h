/*
 * tclCompat.h --
 *
 *	The one place that knows which Tcl the library is built for. The same
 *	source builds for Tcl 8.6 and for Tcl 9.0 (two binaries: their stub
 *	tables differ); everything that differs between the two, other than
 *	the layout of Tcl's private records (tclPrivate.h), is decided here.
 */

#ifndef MORVANE_TCL_COMPAT_H
#define MORVANE_TCL_COMPAT_H

#include <tcl.h>

#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#define MORVANE_TCL9 (TCL_MAJOR_VERSION >= 9)
#define MORVANE_TCL86 (TCL_MAJOR_VERSION == 8 && TCL_MINOR_VERSION == 6)

/* As in morvane.h, whichever comes first: 8.6 has no Tcl_Size. */
#ifndef TCL_SIZE_MAX
typedef int Tcl_Size;
#   define TCL_SIZE_MAX ((int) (((unsigned int) -1) >> 1))
#   define TCL_SIZE_MODIFIER ""
#endif

/*
 * An object type record ends with its version (and the list procedures of
 * an abstract list) in 9.0: TCL_OBJTYPE_V0 after the five procedures.
 */
#ifndef TCL_OBJTYPE_V0
#   define TCL_OBJTYPE_V0
#   define TCL_OBJTYPE_V2(a, b, c, d, e, f, g, h)
#endif

/* What Tcl_Alloc takes: 64-bit sizes in 9.0. */
#if MORVANE_TCL9
typedef size_t MorvaneAllocSize;
#else
typedef unsigned int MorvaneAllocSize;
#endif

namespace morvane {

/*
 * Whether the running Tcl reads values through their list procedures
 * soundly. Tcl 9.0.0 and 9.0.1 crash in lindex on any abstract list given
 * nested indices or an index past its end (their own lseq too; mended in
 * 9.0.2), so there the library's types keep their list procedures to
 * themselves: a type record whose version is V0 offers none.
 */
inline void
OfferListProceduresWhereSound(Tcl_ObjType *typePtr)
{
#if MORVANE_TCL9
    int major, minor, patch, type;
    Tcl_GetVersion(&major, &minor, &patch, &type);
    if (major == 9 && minor == 0 && patch < 2) {
	typePtr->version = 0;
    }
#else
    (void) typePtr;
#endif
}

/* The largest block Tcl_Alloc hands out. */
constexpr size_t kAllocMax = MORVANE_TCL9 ? static_cast<size_t>(TCL_SIZE_MAX)
	: static_cast<size_t>(static_cast<unsigned int>(-1));

/* A block of bytes from Tcl's allocator (9.0's Tcl_Alloc returns void *). */
inline char *
AllocBytes(size_t size)
{
    return static_cast<char *>(Tcl_Alloc(static_cast<MorvaneAllocSize>(size)));
}

/* The same for a size a script chose: NULL when there is no such block
 * (beyond what Tcl_Alloc takes, or no memory), instead of a panic. */
inline char *
AttemptBytes(size_t size)
{
    return size > kAllocMax ? nullptr : static_cast<char *>(
	    Tcl_AttemptAlloc(static_cast<MorvaneAllocSize>(size)));
}

/* count * size in bytes, or SIZE_MAX when that does not fit. */
inline size_t
ArrayBytes(uint64_t count, size_t size)
{
    size_t bytes;
    return __builtin_mul_overflow(count, size, &bytes) ? SIZE_MAX : bytes;
}

/* A length, count or index as a new value (9.0's Tcl_NewIntObj is 32-bit). */
inline Tcl_Obj *
NewSizeObj(Tcl_Size value)
{
#if MORVANE_TCL9
    return Tcl_NewWideIntObj(value);
#else
    return Tcl_NewIntObj(value);
#endif
}

inline void
SetSizeObj(Tcl_Obj *objPtr, Tcl_Size value)
{
#if MORVANE_TCL9
    Tcl_SetWideIntObj(objPtr, value);
#else
    Tcl_SetIntObj(objPtr, value);
#endif
}

/*
 * Whether a count of words fits the int of Tcl's command procedures,
 * which 9.0 keeps (always, in 8.6).
 */
inline bool
FitsCommandWords(Tcl_Size count)
{
#if MORVANE_TCL9
    return count <= static_cast<Tcl_Size>(INT_MAX);
#else
    (void) count;
    return true;
#endif
}

/* Reads a length or count (an int in 8.6). */
inline int
GetSizeFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Tcl_Size *sizePtr)
{
#if MORVANE_TCL9
    return Tcl_GetSizeIntFromObj(interp, objPtr, sizePtr);
#else
    return Tcl_GetIntFromObj(interp, objPtr, sizePtr);
#endif
}

/*
 * Binds to Tcl's stub table. 8.6 takes any 8.x; a 9.0 build accepts only
 * 9.x, which "8" would refuse.
 */
inline const char *
InitTclStubs(Tcl_Interp *interp)
{
#if MORVANE_TCL9
    return Tcl_InitStubs(interp, "9.0", 0);
#else
    return Tcl_InitStubs(interp, "8", 0);
#endif
}

/* Binds to Tcl's big-number functions, which 9.0 carries as 9.0. */
#define MORVANE_TOMMATH_VERSION (MORVANE_TCL9 ? "9.0" : "8.5")

/*
 * Sub-packages are static packages of the library in 8.6 ("load {}
 * Morvanevector"); 9.0 refuses static packages from an extension (and a
 * second prefix for a file it loaded), so there the core's loader calls
 * their entry points (safeInterp.cc).
 */
constexpr bool kStaticPackages = !MORVANE_TCL9;

/* Tcl's "int" type: 9.0 no longer registers it by name. */
inline const Tcl_ObjType *
IntObjType()
{
#if MORVANE_TCL9
    Tcl_Obj *objPtr = Tcl_NewWideIntObj(0);
    Tcl_IncrRefCount(objPtr);
    const Tcl_ObjType *typePtr = objPtr->typePtr;
    Tcl_DecrRefCount(objPtr);
    return typePtr;
#else
    return Tcl_GetObjType("int");
#endif
}

/*
 * The library's panic: the message to standard error as formatted and exit
 * status 9. In 8.6 it is the panic procedure of the whole process
 * (installed by Morvane_Init), so Tcl_Panic reaches it; 9.0 refuses a
 * panic procedure from an extension, so the library's own panics come
 * here directly and Tcl's stay Tcl's.
 */
[[noreturn]] inline void
PanicVA(const char *format, va_list args)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
    std::exit(9);
}

} // namespace morvane

#if MORVANE_TCL9
[[noreturn]] inline void
MorvanePanic(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    morvane::PanicVA(format, args);
}
#else
#   define MorvanePanic Tcl_Panic
#endif

#endif /* MORVANE_TCL_COMPAT_H */
