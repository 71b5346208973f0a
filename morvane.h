/*
 * morvane.h --
 *
 *	Public interface of the Morvane library: an object model on Tcl values
 *	(extended object types that carry named interfaces, opaque objects with
 *	generated names) and the packages built on it (command objects,
 *	containers, vectors, maps, hashes, structures, handles, comparison).
 *
 *	The records below are shared by the packages of the library and by
 *	other compiled extensions. Every facility is reached through the stub
 *	table of its package: define USE_MORVANE_STUBS, bind with
 *	Morvane_InitStubs (and the sibling binding function of each package
 *	used), link the static stub library, and call the functions by name.
 *
 *	Usable from C and from C++.
 */

#ifndef MORVANE_H_INCLUDED
#define MORVANE_H_INCLUDED

#include <tcl.h>

/*
 * Lengths, counts and indexes are Tcl_Size: 64-bit in Tcl 9.0, int in Tcl
 * 8.6, which has no such type (a library built for 8.6 has the int
 * interface it always had).
 */
#ifndef TCL_SIZE_MAX
typedef int Tcl_Size;
/* Shifting an all-ones unsigned int right by one leaves the largest int, 2147483647 where int has
   32 bits. The guard above tests the macro and not the type, since the preprocessor can't see a
   typedef; the three definitions have to stay together under it. */
#   define TCL_SIZE_MAX ((int) (((unsigned int) -1) >> 1))
/* Empty, so that a format built as "%" TCL_SIZE_MODIFIER "d" joins to plain "%d", which is right
   for the int that Tcl_Size is here. Code that prints a length has to build its format this way to
   stay right where Tcl_Size is wider. */
#   define TCL_SIZE_MODIFIER ""
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A string and not a number, in the form the binding functions below take as their version
   argument. */
#define MORVANE_VERSION "0.1"

#if defined(__GNUC__)
/* Keeps the symbol visible to other binaries even when the library is compiled with hidden
   visibility as its default. An entry point that lost it could then no longer be found by Tcl's
   load. */
#   define MORVANE_EXPORT __attribute__((visibility("default")))
#else
#   define MORVANE_EXPORT
#endif
/* Adds only storage class and visibility. C linkage comes from the surrounding extern "C" block,
   so a declaration moved out of that block would get a C++ mangled name in C++ code and no longer
   match its definition. */
#define MORVANE_EXTERN extern MORVANE_EXPORT

/*
 * Magic words. A stub table starts with MORVANE_STUB_MAGIC; an extended
 * object type record has MORVANE_OBJTYPE_MAGIC after its Tcl fields.
 */

#define MORVANE_STUB_MAGIC	0x7A31C4D5
/* Differs from the stub magic in a single bit, so a type record and a stub table can't pass for
   each other when the whole word is compared. The u suffix matches the unsigned field that holds
   it. */
#define MORVANE_OBJTYPE_MAGIC	0x7A30C4D5u

/*
 * ------------------------------------------------------------------------
 * Hash engine.
 * ------------------------------------------------------------------------
 */

#define MORVANE_STRING_KEYS	0
/* The key is the pointer-sized word itself: it is kept in key.oneWordValue and handed back
   unchanged by Morvane_GetHashKey, so nothing it may point at is part of the entry. */
#define MORVANE_ONE_WORD_KEYS	1
/* Negative, which keeps it apart from 0, from 1 and from a positive number of words for array
   keys. The parentheses keep the minus sign from joining with an operator where the macro is used. */
#define MORVANE_OBJ_KEYS	(-1)

/* The number of buckets built into each table record. Changing it changes the size of
   Morvane_HashTable, and with it the layout of Morvane_SlotTable, which embeds one, so extensions
   compiled against the old value would read the wrong fields. */
#define MORVANE_SMALL_HASH_TABLE 4

/* Both names are declared ahead of their bodies because the records point at each other: an entry
   at its table, and a table at its entries. */
typedef struct Morvane_HashEntry Morvane_HashEntry;
typedef struct Morvane_HashTable Morvane_HashTable;

/* An entry has no fixed size, since its key may run past the declared end. It must therefore not
   be copied by assignment or allocated with a plain sizeof when its key is a long string or an
   array of several words. */
struct Morvane_HashEntry {
    Morvane_HashEntry *nextPtr;		/* Next entry in the same bucket. */
    /* Together with bucketPtr this lets an entry be unlinked without anything else being passed,
       which is why Morvane_DeleteHashEntry takes the entry alone. */
    Morvane_HashTable *tablePtr;	/* The table that holds the entry. */
    /* Points at the slot in the bucket array, not at the first entry. It is right only as long as
       that array stays where it is, so code that replaces the array has to set this again in each
       entry. */
    Morvane_HashEntry **bucketPtr;	/* The bucket slot heading the chain. */
    ClientData clientData;		/* The user's value. */
    /* Has to stay the last member, because string and array keys are stored in place and extend
       beyond it. Which member is valid is told by the table's keyType alone; the entry itself
       carries no mark. */
    union {
	/* Shares its storage with objPtr, so reading it for an object key yields the same Tcl_Obj
	   address. Morvane_GetHashKey relies on this to treat both key types in one branch. */
	char *oneWordValue;		/* One-word and object keys. */
	Tcl_Obj *objPtr;		/* Object keys. */
	/* Declared with one element but indexed up to the table's word count, so the entry must be
	   allocated with room for all the words. */
	int words[1];			/* Array keys (n words). */
	/* With 8-byte pointers a key of up to 7 characters and its NUL fits in the declared array:
	   "abcdefg" takes 8 bytes, while "abcdefgh" takes 9 and needs a larger allocation. */
	char string[sizeof(char *)];	/* String keys (grows as needed). */
    } key;
};

/* A table must stay at the address where it was set up. Its entries point back at it through
   tablePtr, and buckets may point at its own staticBuckets, so a copy made by assignment would
   lead back into the first record. */
struct Morvane_HashTable {
    Morvane_HashEntry **buckets;
    Morvane_HashEntry *staticBuckets[MORVANE_SMALL_HASH_TABLE];
    int numBuckets;
    int numEntries;
    int rebuildSize;
    int downShift;
    int mask;
    /* Chosen when the table is set up and fixed from then on, since the entries already stored are
       laid out by it. Morvane_GetHashKey reads it to decide between returning the stored word and
       the address of the stored key. */
    int keyType;
    /* Called through the record by Morvane_FindHashEntry, so a table needs Morvane_InitHashTable
       before its first lookup; a record that is merely zeroed would lead to a call through a null
       pointer. */
    Morvane_HashEntry *(*findProc)(Morvane_HashTable *tablePtr,
	    const char *key);
    /* Takes the additional newPtr so that the caller can tell an entry just made, whose value
       still has to be set, from one that was there before. */
    Morvane_HashEntry *(*createProc)(Morvane_HashTable *tablePtr,
	    const char *key, int *newPtr);
};

/* Holds the whole position of a walk: Morvane_FirstHashEntry gets the table and this record,
   Morvane_NextHashEntry only this record. Each walk needs its own, so nested walks over one table
   must not share it. */
typedef struct Morvane_HashSearch {
    Morvane_HashTable *tablePtr;
    int nextIndex;
    Morvane_HashEntry *nextEntryPtr;
} Morvane_HashSearch;

/* Lookup and insertion go through the table record, as in Tcl. */
#define Morvane_FindHashEntry(tablePtr, key) \
	(*((tablePtr)->findProc))(tablePtr, (const char *)(key))
/* Expands tablePtr twice, once to find the procedure and once to pass the table, so an argument
   with a side effect would have it twice. The key is cast without a check, so a key of the wrong
   kind for the table compiles silently. */
#define Morvane_CreateHashEntry(tablePtr, key, newPtr) \
	(*((tablePtr)->createProc))(tablePtr, (const char *)(key), newPtr)
#define Morvane_GetHashValue(h) ((h)->clientData)
/* The cast accepts any pointer, and the entry stores just the address. Whatever value was there
   before is overwritten and not freed, so a caller that owns it has to let go of it first. */
#define Morvane_SetHashValue(h, value) ((h)->clientData = (ClientData)(value))
/* For one-word and object keys this is the stored word itself; for string and array keys it is the
   address of the key inside the entry, which is valid only while the entry exists. tablePtr can be
   evaluated twice, and passing a table other than the entry's own may pick the wrong form. */
#define Morvane_GetHashKey(tablePtr, h) \
	((void *) (((tablePtr)->keyType == MORVANE_ONE_WORD_KEYS || \
		    (tablePtr)->keyType == MORVANE_OBJ_KEYS) \
		   ? (h)->key.oneWordValue : (h)->key.string))

/*
 * ------------------------------------------------------------------------
 * Slot tables and slot arrays.
 * ------------------------------------------------------------------------
 */

typedef struct Morvane_TableSlotInfo {
    /* A Morvane_HashEntry of the table's keyIndex, so the key can be reached from the slot just as
       the slot can be reached from the key. It must not be used once that entry is deleted. */
    Morvane_HashEntry *hPtr;	/* Key entry naming the slot, or NULL. */
    /* Guards references against reuse of the slot. A reference {1, 5} fits slot 5 while its
       generation is 1; after a deletion the slot has moved on, and the same reference no longer
       matches whatever occupies it. */
    int generation;		/* 1 when made, advanced at each deletion. */
    /* The field has two meanings, so it says where the slot is only while the slot is live. In a
       free slot it links to another free one, and taking it as the slot's own position would lead
       to a different slot. */
    int index;			/* Own index (live) or next free (free). */
} Morvane_TableSlotInfo;

/* Names a slot by two numbers and holds no pointer, so it can be copied freely and kept after the
   slot is gone. It means something only together with the table it came from, where the generation
   has to be compared before the slot is used. */
typedef struct Morvane_SlotRef {
    int generation;
    int index;
} Morvane_SlotRef;

/* A growable array of untyped words, used both for the records of a slot table and for the
   interfaces of an extended type. The entries carry no type, so the reader has to know from the
   index what each one points at. */
typedef struct Morvane_SlotArray {
    /* This is the bound to check an index against before reading entries. It doesn't tell how many
       of them hold something, so it can't serve as a count of live slots. */
    int count;			/* Entries allocated (not in use). */
    ClientData *entries;
} Morvane_SlotArray;

/* Joins a hash table, which leads from keys to slots, with an array of slot records, which leads
   from slot numbers back to keys. Deleted slots are kept for reuse, and the generation in each
   record tells old references from new ones. */
typedef struct Morvane_SlotTable {
    /* Embedded and not pointed at, so the whole slot table is bound to its address in the same way
       as a hash table: the key entries point back into this field. */
    Morvane_HashTable keyIndex;
    int entrySize;
    /* A packed slot number keeps 16 bits for the generation, so a table whose references are
       packed with MORVANE_SLOT_NUMBER needs a limit of at most 65535. With a higher one,
       generations 1 and 65537 would give the same number. */
    int generationLimit;
    int count;
    /* Where the chain of free slots begins; it goes on through the index field of each free
       Morvane_TableSlotInfo. Changing one without the other would lose free slots or hand out a
       live one. */
    int freeIndex;
    Morvane_SlotArray records;
} Morvane_SlotTable;

/* Slot numbers pack a reference as (generation << 16) | index. */
#define MORVANE_SLOT_NUMBER(generation, index) \
	((int) (((unsigned) (generation) << 16) | ((unsigned) (index) & 0xFFFF)))
/* The mask after the shift is needed because the packed number is a signed int. Generation 65535
   with index 3 packs to -65533; shifting that right by 16 gives -1 with the usual arithmetic
   shift, and the mask turns it back into 65535. For the plain case, generation 1 and index 5 pack
   to 65541, which gives 1 here. */
#define MORVANE_SLOT_GENERATION(slot)	(((slot) >> 16) & 0xFFFF)
/* Sixteen bits hold the indexes 0 to 65535. A larger index is cut when packed, so 65536 would come
   back as 0 and name another slot; a table whose references are packed must stay within that
   range. */
#define MORVANE_SLOT_INDEX(slot)	((slot) & 0xFFFF)

/*
 * ------------------------------------------------------------------------
 * Extended object types, interfaces and opaque objects.
 * ------------------------------------------------------------------------
 */

typedef struct Morvane_ObjType {
    /* Has to be the first member, so that the address of the whole record is also a Tcl_ObjType
       address and can stand in a value's typePtr. Anything placed before it would break the step
       from one to the other. */
    Tcl_ObjType objType;	/* Tcl's five fields; the type itself. */
    /* Tells an extended record from a plain Tcl_ObjType, which ends before this point. It has to
       be compared before isOpaque or interfaces is read, because those fields exist only in
       extended records. */
    unsigned int magic;		/* MORVANE_OBJTYPE_MAGIC. */
    int isOpaque;		/* 1: values are opaque objects. */
    /* The index is the slot number that belongs to an interface name, the number that
       Morvane_InterfaceGetSlot returns. The pointers are untyped, so the name behind the slot
       decides which interface structure the caller casts to. */
    Morvane_SlotArray interfaces; /* Interface records by slot index. */
} Morvane_ObjType;

/* The common part of an opaque record, by which the core can handle it without knowing its type. A
   lookup by name gives a pointer to this part only; the typePtr in it tells which type the record
   belongs to. */
typedef struct Morvane_OpaqueObject {
    /* Kept in the record because the record can be found from text alone, when no value of the
       type is at hand. LibraryTypeName takes the name of the type from here after such a lookup. */
    const Tcl_ObjType *typePtr;	/* The opaque type of the record's values. */
    /* An entry of one of Tcl's own hash tables, not a Morvane_HashEntry, so the functions and
       macros of the hash engine above must not be applied to it. */
    Tcl_HashEntry *hPtr;	/* Entry in the name registry, or NULL. */
} Morvane_OpaqueObject;

/* "morvane::opaque" */
typedef struct Morvane_OpaqueInterface {
    int (*setObjFromOpaqueProc)(Tcl_Interp *interp, Tcl_Obj *objPtr,
	    Morvane_OpaqueObject *opaque);
} Morvane_OpaqueInterface;

/*
 * "morvane::collect": how the cycle collector sees the records of a type
 * that can hold other values. The record is one of the type's; every
 * procedure is called in the record's thread.
 */
typedef void (Morvane_HeldObjProc)(Tcl_Obj *objPtr, void *clientData);
/* Lets a collector compare how many holders a record has with how many references other records
   account for; a record with more holders than that is held from outside. Leaving a reference out
   errs towards keeping, but reporting one that isn't really held, or reporting it twice, could
   make a record in use look unreachable. */
typedef struct Morvane_CollectInterface {
    /* The record's count: the values and calls that hold it. */
    Tcl_Size (*holdersProc)(Morvane_OpaqueObject *opaque);
    /* Calls visitProc once for each reference the record holds on a
     * value and lets go of when it is freed; a reference left out only
     * makes its value look held from outside. */
    void (*heldProc)(Morvane_OpaqueObject *opaque,
	    Morvane_HeldObjProc *visitProc, void *clientData);
    /* Lets go of the values that can lead back to the record (the record
     * stays usable and empty); NULL for a type whose values never change. */
    void (*clearProc)(Morvane_OpaqueObject *opaque);
    /* One more count on the record; one less, freeing it with the last. */
    void (*holdProc)(Morvane_OpaqueObject *opaque);
    /* The record may be gone when this returns, so the pointer must not be used afterwards unless
       another count is still held. Clearing a record can drop the very values that hold it, so a
       caller needs a count from holdProc across clearProc and gives it back here. */
    void (*releaseProc)(Morvane_OpaqueObject *opaque);
} Morvane_CollectInterface;

/* "morvane::generic" */
typedef struct Morvane_GenericInterface {
    /* Asked with the value and not just its type, so two values of one type can answer differently
       for the same slot. The result is untyped, and the caller has to cast it to the structure
       that belongs to the slot it asked for. */
    void *(*getInterfaceProc)(Tcl_Interp *interp, Tcl_Obj *objPtr, int slot);
} Morvane_GenericInterface;

/* "morvane::command" */
typedef struct Morvane_CommandInterface {
    /* Uses Tcl's own command procedure type, whose argument count is an int even where Tcl_Size
       has 64 bits. A caller that counts its words in Tcl_Size has to make sure that they fit
       before calling this. */
    Tcl_ObjCmdProc *invokeProc;
} Morvane_CommandInterface;

/*
 * ------------------------------------------------------------------------
 * Containers and iterators ("morvane::container").
 * ------------------------------------------------------------------------
 */

/* The index "end", stored by Morvane_ContainerGetIndexFromObj: the least
 * Tcl_Size, so -2147483648 in 8.6. */
#define MORVANE_INDEX_END ((Tcl_Size) (-TCL_SIZE_MAX - 1))

#define MORVANE_ITERATOR_FLAGS 0x11

/* Declared ahead of its body because an iterator points at its interface while the procedures of
   the interface take iterators. */
typedef struct Morvane_IteratorInterface Morvane_IteratorInterface;

/* Only the start of a larger record that each container type lays out for itself. Its size isn't
   known here, so an iterator is handled by pointer, is not copied by assignment, and is disposed
   of through its own freeProc. */
typedef struct Morvane_Iterator {
    /* Must be the first member in each container type's record as well, because generic code
       reaches all the procedures through it without knowing the rest. */
    const Morvane_IteratorInterface *interfacePtr;
    /* The rest is private to the container type. */
} Morvane_Iterator;

/* The operations by which generic code walks a container without knowing its layout. The moving
   procedures change the iterator in place and return nothing, so a walk has to notice its end by
   comparing with the end iterator and can't wait for an error. */
struct Morvane_IteratorInterface {
    int flags;
    void (*nextProc)(Morvane_Iterator *it);
    void (*previousProc)(Morvane_Iterator *it);
    /* Moves by count elements in one call, so a container with direct access can jump where
       repeated calls of nextProc would take count steps. */
    void (*forwardProc)(Morvane_Iterator *it, Tcl_Size count);
    void (*backwardProc)(Morvane_Iterator *it, Tcl_Size count);
    /* Gets no interpreter, so it has no place to leave an error message; the position has to be a
       readable one before the call, which the end position of a container is not. */
    Tcl_Obj *(*readProc)(Morvane_Iterator *it);
    /* Stays in the structure although it is reserved: taking it out would move freeProc, equalProc
       and indexProc, and binaries compiled with the present layout would call the wrong procedure. */
    void *writeProc;		/* Reserved: NULL. */
    void (*freeProc)(Morvane_Iterator *it);
    /* Compares positions, not the elements found there. Both iterators have to come from the same
       container type, since the procedure reads the private part of each. */
    int (*equalProc)(Morvane_Iterator *it, Morvane_Iterator *otherPtr);
    /* Gives the place of the current element as a value, so that keyed containers can answer with
       a key of any form where a plain number would not do. */
    Tcl_Obj *(*indexProc)(Morvane_Iterator *it);
};

/* What a type provides so that the generic container functions can work on its values. Each
   procedure here takes a single key, whereas Morvane_ContainerObjGet and its siblings take an
   array of keys with a count. */
typedef struct Morvane_ContainerInterface {
    Tcl_Obj *(*getProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Tcl_Obj *keyPtr);
    /* Changes the container it is given and returns only a status, so the change is seen by
       everything that refers to the same container. */
    int (*setProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
    int (*unsetProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Tcl_Obj *keyPtr);
    /* The answer comes back through existsPtr and the return value is only the status, so that a
       key that is absent can be told from a test that failed. The two must not be mixed up: a
       successful status is 0 in Tcl, whatever the answer. */
    int (*existsProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Tcl_Obj *keyPtr, int *existsPtr);
    /* Writes a Tcl_Size, which may be wider than an int, so passing the address of an int would
       let the call write beyond it in a 64-bit build. */
    int (*lengthProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr,
	    Tcl_Size *lengthPtr);
    /* Together with endProc this bounds a walk: read and advance the first iterator until its
       equalProc says that it has reached the second. For an empty container the two are equal at
       once, so the comparison has to come before the first read. */
    Morvane_Iterator *(*beginProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr);
    /* Makes a separate iterator that marks the place after the last element and is there for
       comparison. It has to be freed like the first one, also when a walk stops early. */
    Morvane_Iterator *(*endProc)(Tcl_Interp *interp, Tcl_Obj *containerPtr);
} Morvane_ContainerInterface;

/*
 * ------------------------------------------------------------------------
 * Comparison ("morvane::compare").
 * ------------------------------------------------------------------------
 */

#define MORVANE_COMPARE_LISTS	1
/* Occupies a different bit from MORVANE_COMPARE_LISTS, so both can be given in one flags argument:
   1 | 2 is 3, from which each can still be tested alone. */
#define MORVANE_COMPARE_STRINGS	2

/* The procedures get no interpreter and return their answer directly, so they can't report an
   error. That differs from the Morvane_Compare functions, which return a status and write the
   answer through resultPtr. */
typedef struct Morvane_CompareInterface {
    int (*equalProc)(Tcl_Obj *a, Tcl_Obj *b);
    int (*lessProc)(Tcl_Obj *a, Tcl_Obj *b);
    int (*compareProc)(Tcl_Obj *a, Tcl_Obj *b);
} Morvane_CompareInterface;

/*
 * ------------------------------------------------------------------------
 * Structures and handles.
 * ------------------------------------------------------------------------
 */

typedef struct Morvane_LazyStructureType {
    /* Makes the data that belongs to one structure. The other procedures here work on such data
       and no longer see the clientData of the type, so whatever they need from it has to be put
       into the data at this point. */
    ClientData (*createProc)(ClientData clientData, Tcl_Obj *objPtr);
    ClientData clientData;
    /* Keeps its place so that freeProc, getProc and setProc stay at the offsets that compiled
       extensions fill in. */
    ClientData reserved;	/* Not read by the library. */
    void (*freeProc)(ClientData data);
    /* Addresses a member by its position, not by its name, so the order in which the member names
       are given when the structure is defined is also the numbering that this procedure and
       setProc have to follow. */
    Tcl_Obj *(*getProc)(Tcl_Interp *interp, ClientData data, Tcl_Size index);
    int (*setProc)(Tcl_Interp *interp, ClientData data, Tcl_Size index,
	    Tcl_Obj *valuePtr);
} Morvane_LazyStructureType;

/* Left without a body in this header, so code outside can hold and pass pointers to a handle but
   can't read its fields, copy it or allocate one. Its contents can then change without breaking
   compiled extensions. */
typedef struct Morvane_Handle Morvane_Handle;

/*
 * ------------------------------------------------------------------------
 * Option tables (Morvane_ParseOptions).
 * ------------------------------------------------------------------------
 */

typedef struct Morvane_Option {
    /* Morvane_ParseOptions gets the table without a length, so the end of the table has to be
       marked in the table itself. */
    const char *name;		/* The option word, with its "-". */
    /* Applied before setMask, which lets one option replace another of the same group. With
       keepMask ~3 and setMask 2, flags of 5 become 5 & ~3 = 4 and then 4 | 2 = 6: the two low bits
       are chosen anew and the rest stays. A keepMask of 0 forgets all earlier options, and -1
       forgets none. */
    int keepMask;		/* Flag bits kept when the option is seen. */
    /* A bit that is set here wins even if keepMask has just cleared it. When options exclude each
       other, the last one on the command line therefore decides. */
    int setMask;		/* Flag bits set when the option is seen. */
} Morvane_Option;

/*
 * ------------------------------------------------------------------------
 * Stub tables. Each starts with the common header; the slots follow in
 * their fixed order.
 * ------------------------------------------------------------------------
 */

typedef struct Morvane_StubTable {
    /* Comes first in every table, so it can be checked through this header type before the real
       type of the table is relied on. */
    int magic;			/* MORVANE_STUB_MAGIC. */
    /* Takes up a pointer in every table, so it has to stay even though it is NULL: with 8-byte
       pointers the magic, its padding and this field put slot 0 at offset 16. */
    void *hooks;		/* NULL. */
} Morvane_StubTable;

/* The order of the slots is a binary interface, because a compiled extension calls by offset and
   not by name. With 8-byte pointers slot 10 lies at 16 + 10 * 8 = 96; a slot inserted before it
   would make old extensions call its neighbour. New functions can only go at the end, and the
   signature of an existing slot has to stay as it is. */
typedef struct Morvane_CoreStubs {
    int magic;
    void *hooks;
    /* 0 */ void (*morvane_WrongTypeError)(Tcl_Interp *interp,
	    const Tcl_ObjType *actualTypePtr, const Tcl_ObjType *expectedTypePtr);
    /* 1 */ int (*morvane_GetIndexFromObjStruct)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr, const void *tablePtr, Tcl_Size offset, const char *msg,
	    int flags, int *indexPtr);
    /* 2 */ int (*morvane_ParseOptions)(Tcl_Interp *interp, Tcl_Size objc,
	    Tcl_Obj *const objv[], const Morvane_Option *optionTable,
	    const char *msg, int flags, Tcl_Size *argIndexPtr, int *optionFlagsPtr);
    /* 3 */ int (*morvane_IsOpaqueObjType)(Tcl_Interp *interp,
	    const Tcl_ObjType *typePtr);
    /* 4 */ Morvane_ObjType *(*morvane_ExtendObjType)(const Tcl_ObjType *typePtr);
    /* 5 */ Morvane_ObjType *(*morvane_GetExtendedObjType)(
	   const Tcl_ObjType *typePtr);
    /* 6 */ void (*morvane_InitOpaqueObject)(Morvane_OpaqueObject *opaque,
	    const Tcl_ObjType *typePtr);
    /* 7 */ void (*morvane_FreeOpaqueObject)(Morvane_OpaqueObject *opaque);
    /* 8 */ void (*morvane_RegisterOpaqueObject)(Tcl_Obj *objPtr,
	    Morvane_OpaqueObject *opaque);
    /* 9 */ void (*morvane_DeregisterOpaqueObject)(Morvane_OpaqueObject *opaque);
    /* 10 */ Morvane_OpaqueObject *(*morvane_IsOpaqueObject)(Tcl_Obj *objPtr);
    /* 11 */ int (*morvane_ConvertToOpaqueType)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr, const Tcl_ObjType *typePtr);
    /* 12 */ int (*morvane_ObjTypeSetInterface)(const Tcl_ObjType *typePtr,
	    const char *interfaceName, void *interfacePtr);
    /* 13 */ int (*morvane_InterfaceArraySet)(Morvane_SlotArray *arrayPtr,
	    const char *interfaceName, void *interfacePtr);
    /* 14 */ void *(*morvane_InterfaceGetFromObj)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr, int slot);
    /* 15 */ void *(*morvane_InterfaceGetFromObjType)(Tcl_Interp *interp,
	    const Tcl_ObjType *typePtr, int slot);
    /* 16 */ void *(*morvane_InterfaceArrayGet)(Tcl_Interp *interp,
	    Morvane_SlotArray *arrayPtr, int slot);
    /* 17 */ void *(*morvane_InterfaceArrayRemove)(Tcl_Interp *interp,
	    Morvane_SlotArray *arrayPtr, int slot);
    /* 18 */ const char *(*morvane_InterfaceGetName)(int slot);
    /* 19 */ int (*morvane_InterfaceGetSlot)(const char *interfaceName);
    /* 20 */ int (*morvane_InterfaceFindSlot)(const char *interfaceName);
    /* 21 */ void (*morvane_InterfaceSetDefaultType)(int slot,
	    const Tcl_ObjType *typePtr);
    /* 22 */ Morvane_ObjType *(*morvane_InterfaceGetDefaultType)(int slot);
    /* 23 */ void (*morvane_InterfaceSetAlternateType)(int slot,
	    const Tcl_ObjType *typePtr);
    /* 24 */ Morvane_ObjType *(*morvane_InterfaceGetAlternateType)(int slot);
    /* 25 */ Morvane_SlotArray *(*morvane_GenericInterfaces)(void);
    /* 26 */ int (*morvane_InvokeGenericObjInterface)(Tcl_Interp *interp,
	    Tcl_Obj *genericObjPtr, int slot, Tcl_Size objc, Tcl_Obj *objv[]);
    /* 27 */ int (*morvane_CreateInterpDataSlot)(const char *name,
	    Tcl_InterpDeleteProc *deleteProc);
    /* 28 */ void (*morvane_DeleteInterpDataSlot)(int slot);
    /* 29 */ int (*morvane_FindInterpDataSlot)(const char *name);
    /* 30 */ ClientData (*morvane_GetInterpData)(Tcl_Interp *interp, int slot);
    /* 31 */ void (*morvane_SetInterpData)(Tcl_Interp *interp, int slot,
	    ClientData value);
    /* 32 */ void (*morvane_InitSlotTable)(Morvane_SlotTable *tablePtr,
	    int entrySize, int generationLimit, int keyType);
    /* 33 */ void (*morvane_DeleteSlotTable)(Morvane_SlotTable *tablePtr);
    /* 34 */ Morvane_TableSlotInfo *(*morvane_CreateSlot)(
	   Morvane_SlotTable *tablePtr, const void *key, int *newPtr);
    /* 35 */ void (*morvane_DeleteSlot)(Morvane_SlotTable *tablePtr,
	    Morvane_SlotRef *refPtr);
    /* 36 */ Morvane_TableSlotInfo *(*morvane_FindSlot)(
	   Morvane_SlotTable *tablePtr, const void *key);
    /* 37 */ void *(*morvane_GetSlotKey)(Morvane_SlotTable *tablePtr,
	    Morvane_SlotRef *refPtr);
    /* 38 */ Morvane_TableSlotInfo *(*morvane_GetSlot)(
	   Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr);
    /* 39 */ void (*morvane_InitSlotArray)(Morvane_SlotArray *arrayPtr);
    /* 40 */ void (*morvane_FreeSlotArray)(Morvane_SlotArray *arrayPtr);
    /* 41 */ ClientData (*morvane_SlotArrayGet)(Morvane_SlotTable *tablePtr,
	    Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr);
    /* 42 */ void (*morvane_SlotArraySet)(Morvane_SlotTable *tablePtr,
	    Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr,
	    ClientData value);
    /* 43 */ void (*morvane_SlotArrayResize)(Morvane_SlotArray *arrayPtr,
	    int count);
    /* 44 */ void (*morvane_DeleteHashEntry)(Morvane_HashEntry *entryPtr);
    /* 45 */ void (*morvane_DeleteHashTable)(Morvane_HashTable *tablePtr);
    /* 46 */ Morvane_HashEntry *(*morvane_FirstHashEntry)(
	   Morvane_HashTable *tablePtr, Morvane_HashSearch *searchPtr);
    /* 47 */ void (*morvane_InitHashTable)(Morvane_HashTable *tablePtr,
	    int keyType);
    /* 48 */ Morvane_HashEntry *(*morvane_NextHashEntry)(
	   Morvane_HashSearch *searchPtr);
    /* 49 */ int (*morvane_ConfineCommands)(Tcl_Interp *interp);
    /* 50 */ ClientData (*morvane_EnterInterpDomain)(Tcl_Interp *interp);
    /* 51 */ void (*morvane_LeaveInterpDomain)(ClientData token);
    /* 52 */ int (*morvane_NameLeadsNowhere)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr);
} Morvane_CoreStubs;

/* Repeats slots 44 to 48 of the core table in the same order, so slot n here matches core slot 44
   + n. Finding and creating entries have no slots, because the macros for them go through the
   procedures in the table record. */
typedef struct Morvane_HashAPIStubs {
    int magic;
    void *hooks;
    /* 0 */ void (*morvane_DeleteHashEntry)(Morvane_HashEntry *entryPtr);
    /* 1 */ void (*morvane_DeleteHashTable)(Morvane_HashTable *tablePtr);
    /* 2 */ Morvane_HashEntry *(*morvane_FirstHashEntry)(
	   Morvane_HashTable *tablePtr, Morvane_HashSearch *searchPtr);
    /* 3 */ void (*morvane_InitHashTable)(Morvane_HashTable *tablePtr,
	    int keyType);
    /* 4 */ Morvane_HashEntry *(*morvane_NextHashEntry)(
	   Morvane_HashSearch *searchPtr);
} Morvane_HashAPIStubs;

/* Slots 1 and 2 belong together: a record from morvane_NewCommandRecord is given back through
   morvane_ReleaseCommandRecord. Neither takes an interpreter, so they can't stand in for Tcl's
   calls that create and delete a named command. */
typedef struct Morvane_CommandStubs {
    int magic;
    void *hooks;
    /* 0 */ int (*morvane_InvokeObjv)(Tcl_Interp *interp, Tcl_Size objc,
	    Tcl_Obj *const objv[], int flags);
    /* 1 */ Tcl_Command (*morvane_NewCommandRecord)(Tcl_ObjCmdProc *objProc,
	    ClientData objClientData);
    /* 2 */ void (*morvane_ReleaseCommandRecord)(Tcl_Command command);
    /* 3 */ void (*morvane_InvalidateCompiledCode)(Tcl_Interp *interp);
} Morvane_CommandStubs;

/* Slots 0 to 6 share one signature, so a pointer to any of them can be chosen at run time and
   called in the same way. Because of that, the compiler won't notice if two of them are swapped
   when the table is filled. */
typedef struct Morvane_CompareStubs {
    int magic;
    void *hooks;
    /* 0 */ int (*morvane_CompareEqual)(Tcl_Interp *interp, Tcl_Obj *a,
	    Tcl_Obj *b, int flags, int *resultPtr);
    /* 1 */ int (*morvane_CompareNotEqual)(Tcl_Interp *interp, Tcl_Obj *a,
	    Tcl_Obj *b, int flags, int *resultPtr);
    /* 2 */ int (*morvane_CompareLess)(Tcl_Interp *interp, Tcl_Obj *a,
	    Tcl_Obj *b, int flags, int *resultPtr);
    /* 3 */ int (*morvane_CompareGreater)(Tcl_Interp *interp, Tcl_Obj *a,
	    Tcl_Obj *b, int flags, int *resultPtr);
    /* 4 */ int (*morvane_CompareGreaterOrEqual)(Tcl_Interp *interp,
	    Tcl_Obj *a, Tcl_Obj *b, int flags, int *resultPtr);
    /* 5 */ int (*morvane_CompareLessOrEqual)(Tcl_Interp *interp,
	    Tcl_Obj *a, Tcl_Obj *b, int flags, int *resultPtr);
    /* 6 */ int (*morvane_CompareObjs)(Tcl_Interp *interp, Tcl_Obj *a,
	    Tcl_Obj *b, int flags, int *resultPtr);
    /* 7 */ Morvane_CompareInterface *(*morvane_GetCompareInterface)(
	   Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags);
} Morvane_CompareStubs;

/* Four of the functions take their keys as a count and an array, while the length function takes
   none. The value to store comes after the keys in morvane_ContainerObjSet, not before them. */
typedef struct Morvane_ContainerStubs {
    int magic;
    void *hooks;
    /* 0 */ int (*morvane_ContainerGetIndexFromObj)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr, Tcl_Size *indexPtr);
    /* 1 */ Tcl_Obj *(*morvane_ContainerObjGet)(Tcl_Interp *interp,
	    Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[]);
    /* 2 */ int (*morvane_ContainerObjSet)(Tcl_Interp *interp,
	    Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[],
	    Tcl_Obj *valuePtr);
    /* 3 */ int (*morvane_ContainerObjUnset)(Tcl_Interp *interp,
	    Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[]);
    /* 4 */ int (*morvane_ContainerObjExists)(Tcl_Interp *interp,
	    Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[],
	    int *existsPtr);
    /* 5 */ int (*morvane_ContainerObjLength)(Tcl_Interp *interp,
	    Tcl_Obj *containerPtr, Tcl_Size *lengthPtr);
} Morvane_ContainerStubs;

/* The only function gets no interpreter, so it can't leave a message there; the words to bind are
   passed separately from the command and objc counts only them. */
typedef struct Morvane_CurryStubs {
    int magic;
    void *hooks;
    /* 0 */ Tcl_Obj *(*morvane_NewCurriedObj)(Tcl_Obj *commandPtr, Tcl_Size objc,
	    Tcl_Obj *const objv[]);
} Morvane_CurryStubs;

/* Handles are reached in two ways here: by the Morvane_Handle pointer and by a Tcl value. Slots 9
   to 12 convert between the two, and only morvane_GetHandleFromObj among them takes an
   interpreter, since it starts from a value that may not name a handle. */
typedef struct Morvane_HandleStubs {
    int magic;
    void *hooks;
    /* 0 */ void (*morvane_ReleaseHandle)(Morvane_Handle *handlePtr);
    /* 1 */ void (*morvane_DeregisterHandle)(Morvane_Handle *handlePtr);
    /* 2 */ Morvane_Handle *(*morvane_FindHandle)(const char *name);
    /* 3 */ Tcl_Obj *(*morvane_GetHandleValue)(Morvane_Handle *handlePtr);
    /* 4 */ const char *(*morvane_GetHandleName)(Morvane_Handle *handlePtr);
    /* 5 */ Morvane_Handle *(*morvane_PreserveHandle)(Morvane_Handle *handlePtr);
    /* 6 */ Tcl_Obj *(*morvane_QuoteHandle)(Morvane_Handle *handlePtr);
    /* 7 */ Morvane_Handle *(*morvane_RegisterHandle)(const char *prefix,
	    Tcl_Obj *valuePtr);
    /* 8 */ void (*morvane_SetHandleValue)(Morvane_Handle *handlePtr,
	    Tcl_Obj *valuePtr);
    /* 9 */ Tcl_Obj *(*morvane_NewHandleObj)(Morvane_Handle *handlePtr);
    /* 10 */ Tcl_Obj *(*morvane_CreateHandleObj)(Morvane_Handle *handlePtr);
    /* 11 */ Morvane_Handle *(*morvane_GetHandleFromObj)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr);
    /* 12 */ void (*morvane_SetHandleObj)(Tcl_Obj *objPtr,
	    Morvane_Handle *handlePtr);
} Morvane_HandleStubs;

/* The last four functions follow the matching procedures of Morvane_ContainerInterface in their
   arguments: interpreter, container, one key, and then the value or the place for the answer. */
typedef struct Morvane_HashStubs {
    int magic;
    void *hooks;
    /* 0 */ Tcl_Obj *(*morvane_NewHashObj)(void);
    /* 1 */ Tcl_Obj *(*morvane_CreateHashObj)(void);
    /* 2 */ void (*morvane_SetHashObj)(Tcl_Obj *objPtr);
    /* 3 */ Tcl_Obj *(*morvane_HashObjGet)(Tcl_Interp *interp,
	    Tcl_Obj *hashPtr, Tcl_Obj *keyPtr);
    /* 4 */ int (*morvane_HashObjSet)(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	    Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
    /* 5 */ int (*morvane_HashObjUnset)(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	    Tcl_Obj *keyPtr);
    /* 6 */ int (*morvane_HashObjExists)(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	    Tcl_Obj *keyPtr, int *existsPtr);
} Morvane_HashStubs;

/* Narrower than the table for hashes: there are no slots for unset and exists. Note that set comes
   before get here, the reverse of Morvane_HashStubs, so a table can't be filled by copying the
   order of the other. */
typedef struct Morvane_MapStubs {
    int magic;
    void *hooks;
    /* 0 */ Tcl_Obj *(*morvane_NewMapObj)(void);
    /* 1 */ Tcl_Obj *(*morvane_CreateMapObj)(void);
    /* 2 */ void (*morvane_SetMapObj)(Tcl_Obj *objPtr);
    /* 3 */ int (*morvane_MapObjSet)(Tcl_Interp *interp, Tcl_Obj *mapPtr,
	    Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
    /* 4 */ Tcl_Obj *(*morvane_MapObjGet)(Tcl_Interp *interp, Tcl_Obj *mapPtr,
	    Tcl_Obj *keyPtr);
} Morvane_MapStubs;

/* Slots 0 and 1 do the same job from different sources for the member names, C strings or Tcl
   values. The lazy type appears in slots 0, 1, 3 and 4 as a pointer, while slot 5 returns plain
   data with nothing to tell its type. */
typedef struct Morvane_StructureStubs {
    int magic;
    void *hooks;
    /* 0 */ int (*morvane_DefineStructure)(Tcl_Interp *interp,
	    Tcl_Obj *nameObj, Tcl_Size numMembers, const char **memberNames,
	    Morvane_LazyStructureType *lazyTypePtr);
    /* 1 */ int (*morvane_DefineStructureObj)(Tcl_Interp *interp,
	    Tcl_Obj *nameObj, Tcl_Size numMembers, Tcl_Obj *const *memberNameObjs,
	    Morvane_LazyStructureType *lazyTypePtr);
    /* 2 */ Tcl_Obj *(*morvane_NewStructureObj)(Tcl_Interp *interp,
	    Tcl_Obj *typeNameObj, Tcl_Size objc, Tcl_Obj *const *objv);
    /* 3 */ Tcl_Obj *(*morvane_NewLazyStructureObj)(Tcl_Interp *interp,
	    Tcl_Obj *typeNameObj, Morvane_LazyStructureType *lazyTypePtr,
	    ClientData data);
    /* 4 */ int (*morvane_CheckStructureObj)(Tcl_Interp *interp,
	    Tcl_Obj *objPtr, Morvane_LazyStructureType *lazyTypePtr);
    /* 5 */ ClientData (*morvane_GetLazyStructureData)(Tcl_Obj *objPtr);
} Morvane_StructureStubs;

/* Nearly all the functions here pass elements as a count followed by an array, with the position
   before both. The position arguments differ: morvane_VectorObjRange takes first and last,
   morvane_VectorObjReplace takes first and count. */
typedef struct Morvane_VectorStubs {
    int magic;
    void *hooks;
    /* 0 */ Tcl_Obj *(*morvane_NewVectorObj)(Tcl_Size objc, Tcl_Obj *const objv[]);
    /* 1 */ Tcl_Obj *(*morvane_VectorObjRange)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size first, Tcl_Size last);
    /* 2 */ Tcl_Obj *(*morvane_CreateVectorObj)(Tcl_Size objc,
	    Tcl_Obj *const objv[]);
    /* 3 */ int (*morvane_VectorObjAppend)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size objc, Tcl_Obj *const objv[]);
    /* 4 */ Tcl_Obj *(*morvane_VectorObjIndex)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size index);
    /* 5 */ int (*morvane_VectorObjGetElements)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size *objcPtr, Tcl_Obj ***objvPtr);
    /* 6 */ int (*morvane_VectorObjInsert)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size index, Tcl_Size objc, Tcl_Obj *const objv[]);
    /* 7 */ int (*morvane_VectorObjLength)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size *lengthPtr);
    /* 8 */ int (*morvane_VectorObjPrepend)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size objc, Tcl_Obj *const objv[]);
    /* 9 */ int (*morvane_VectorObjReplace)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size first, Tcl_Size count, Tcl_Size objc,
	    Tcl_Obj *const objv[]);
    /* 10 */ int (*morvane_VectorObjSetElement)(Tcl_Interp *interp,
	    Tcl_Obj *vectorPtr, Tcl_Size index, Tcl_Obj *valuePtr);
} Morvane_VectorStubs;

/* Packages whose tables have no slots publish the bare header. */
typedef Morvane_StubTable Morvane_GenericStubs;
/* Another name for the same bare type, so the compiler won't object when one of these tables is
   used for another. There is no slot to call; only the magic word and hooks can be read. */
typedef Morvane_StubTable Morvane_LambdaStubs;
typedef Morvane_StubTable Morvane_OverrideStubs;
typedef Morvane_StubTable Morvane_SequenceStubs;

/*
 * The bound tables. Each binary that binds (the library's own packages,
 * and every extension linked with the stub library) has its own copy.
 */

extern const Morvane_CoreStubs *morvaneStubsPtr;
/* The macros below route the five hash engine functions through morvaneStubsPtr, not through this
   pointer. Code that calls them by name therefore needs Morvane_InitStubs first, and binding this
   table alone isn't enough. */
extern const Morvane_HashAPIStubs *morvaneHashAPIStubsPtr;
/* Each package has its own pointer, and binding one leaves the others as they were. A call by name
   into a package that hasn't been bound goes through a pointer nobody has set. */
extern const Morvane_CommandStubs *morvaneCommandStubsPtr;
extern const Morvane_CompareStubs *morvaneCompareStubsPtr;
extern const Morvane_ContainerStubs *morvaneContainerStubsPtr;
extern const Morvane_CurryStubs *morvaneCurryStubsPtr;
extern const Morvane_HandleStubs *morvaneHandleStubsPtr;
extern const Morvane_HashStubs *morvaneHashStubsPtr;
extern const Morvane_MapStubs *morvaneMapStubsPtr;
extern const Morvane_StructureStubs *morvaneStructureStubsPtr;
extern const Morvane_VectorStubs *morvaneVectorStubsPtr;
/* Leads to a table without slots, so nothing can be called through it; binding it serves to
   require the package. */
extern const Morvane_OverrideStubs *morvaneOverrideStubsPtr;

/*
 * Binding functions: each requires its package (with Tcl_PkgRequireEx) and
 * binds the matching pointer above. They return the version provided, or
 * NULL with a message in the interpreter.
 */

const char *Morvane_InitStubs(Tcl_Interp *interp, const char *version,
	int exact);
/* Declared without MORVANE_EXTERN because it is linked into each binary from the static stub
   library and needn't be visible to others. The copy in a binary sets that binary's own pointer,
   so two extensions in one process each have to bind for themselves. A NULL result means that no
   function of the package may be called. */
const char *Morvane_InitCommandStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitCompareStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitContainerStubs(Tcl_Interp *interp,
	const char *version, int exact);
/* The exact argument is the one of Tcl_PkgRequireEx: non-zero accepts only the version named, zero
   also accepts a later one that is compatible. */
const char *Morvane_InitHashAPIStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitOverrideStubs(Tcl_Interp *interp, const char *version,
	int exact);
/* Binding functions for the other tables, for extensions. */
const char *Morvane_InitCurryStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitHandleStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitHashStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitMapStubs(Tcl_Interp *interp, const char *version,
	int exact);
const char *Morvane_InitStructureStubs(Tcl_Interp *interp,
	const char *version, int exact);
const char *Morvane_InitVectorStubs(Tcl_Interp *interp, const char *version,
	int exact);

/*
 * Entry points of the packages.
 */

MORVANE_EXTERN int Morvane_Init(Tcl_Interp *interp);
/* Tcl's load builds the name of an entry point from the package prefix with the first letter in
   upper case and the rest in lower case, then adds _Init. That is why the prefix is written as
   Morvaneobject here and not with a capital in the middle. */
MORVANE_EXTERN int Morvaneobject_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanehashapi_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecommand_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanegeneric_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanelambda_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecurry_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvaneoverride_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecontainer_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanevector_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanesequence_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanehash_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecompare_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanemap_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanestructure_Init(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanehandle_Init(Tcl_Interp *interp);

/*
 * Entry points for safe interpreters (Tcl calls them when loading into a
 * safe interpreter): the same packages, with the commands confined to the
 * interpreter's own objects and handles. Morvane::Override has one that
 * refuses.
 */
MORVANE_EXTERN int Morvane_SafeInit(Tcl_Interp *interp);
/* Tcl looks for this name and not for the plain _Init when it loads into a safe interpreter, and
   refuses the load if the binary has none. Morvaneobject and Morvanehashapi have only their plain
   entry points in this header. */
MORVANE_EXTERN int Morvanecommand_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanegeneric_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanelambda_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecurry_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvaneoverride_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecontainer_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanevector_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanesequence_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanehash_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanecompare_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanemap_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanestructure_SafeInit(Tcl_Interp *interp);
MORVANE_EXTERN int Morvanehandle_SafeInit(Tcl_Interp *interp);

/*
 * ------------------------------------------------------------------------
 * The public functions, by package, in slot order. With USE_MORVANE_STUBS
 * each name is routed through its package's bound table, except inside the
 * package that implements it (MORVANE_BUILD_<PACKAGE>).
 * ------------------------------------------------------------------------
 */

/* Core */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_CORE)
#define Morvane_WrongTypeError \
	(morvaneStubsPtr->morvane_WrongTypeError)
/* The macro has no parameters and expands to the function pointer in the table, so the name can
   also be passed on as a pointer. The table is read each time the name is used, which means that
   the name can't appear in code that runs before binding, nor in a C static initializer. */
#define Morvane_GetIndexFromObjStruct \
	(morvaneStubsPtr->morvane_GetIndexFromObjStruct)
#define Morvane_ParseOptions \
	(morvaneStubsPtr->morvane_ParseOptions)
/* Accepts a null interpreter when only the answer is wanted, as ChangeableValue does to pick out
   opaque values before it decides how to copy. */
#define Morvane_IsOpaqueObjType \
	(morvaneStubsPtr->morvane_IsOpaqueObjType)
#define Morvane_ExtendObjType \
	(morvaneStubsPtr->morvane_ExtendObjType)
#define Morvane_GetExtendedObjType \
	(morvaneStubsPtr->morvane_GetExtendedObjType)
#define Morvane_InitOpaqueObject \
	(morvaneStubsPtr->morvane_InitOpaqueObject)
#define Morvane_FreeOpaqueObject \
	(morvaneStubsPtr->morvane_FreeOpaqueObject)
#define Morvane_RegisterOpaqueObject \
	(morvaneStubsPtr->morvane_RegisterOpaqueObject)
#define Morvane_DeregisterOpaqueObject \
	(morvaneStubsPtr->morvane_DeregisterOpaqueObject)
/* Yields the record and not just a yes or no: LibraryTypeName tests the pointer for null and then
   reads the type from the same result. */
#define Morvane_IsOpaqueObject \
	(morvaneStubsPtr->morvane_IsOpaqueObject)
#define Morvane_ConvertToOpaqueType \
	(morvaneStubsPtr->morvane_ConvertToOpaqueType)
#define Morvane_ObjTypeSetInterface \
	(morvaneStubsPtr->morvane_ObjTypeSetInterface)
#define Morvane_InterfaceArraySet \
	(morvaneStubsPtr->morvane_InterfaceArraySet)
#define Morvane_InterfaceGetFromObj \
	(morvaneStubsPtr->morvane_InterfaceGetFromObj)
#define Morvane_InterfaceGetFromObjType \
	(morvaneStubsPtr->morvane_InterfaceGetFromObjType)
#define Morvane_InterfaceArrayGet \
	(morvaneStubsPtr->morvane_InterfaceArrayGet)
#define Morvane_InterfaceArrayRemove \
	(morvaneStubsPtr->morvane_InterfaceArrayRemove)
#define Morvane_InterfaceGetName \
	(morvaneStubsPtr->morvane_InterfaceGetName)
#define Morvane_InterfaceGetSlot \
	(morvaneStubsPtr->morvane_InterfaceGetSlot)
#define Morvane_InterfaceFindSlot \
	(morvaneStubsPtr->morvane_InterfaceFindSlot)
#define Morvane_InterfaceSetDefaultType \
	(morvaneStubsPtr->morvane_InterfaceSetDefaultType)
#define Morvane_InterfaceGetDefaultType \
	(morvaneStubsPtr->morvane_InterfaceGetDefaultType)
#define Morvane_InterfaceSetAlternateType \
	(morvaneStubsPtr->morvane_InterfaceSetAlternateType)
#define Morvane_InterfaceGetAlternateType \
	(morvaneStubsPtr->morvane_InterfaceGetAlternateType)
#define Morvane_GenericInterfaces \
	(morvaneStubsPtr->morvane_GenericInterfaces)
#define Morvane_InvokeGenericObjInterface \
	(morvaneStubsPtr->morvane_InvokeGenericObjInterface)
#define Morvane_CreateInterpDataSlot \
	(morvaneStubsPtr->morvane_CreateInterpDataSlot)
#define Morvane_DeleteInterpDataSlot \
	(morvaneStubsPtr->morvane_DeleteInterpDataSlot)
#define Morvane_FindInterpDataSlot \
	(morvaneStubsPtr->morvane_FindInterpDataSlot)
#define Morvane_GetInterpData \
	(morvaneStubsPtr->morvane_GetInterpData)
#define Morvane_SetInterpData \
	(morvaneStubsPtr->morvane_SetInterpData)
#define Morvane_InitSlotTable \
	(morvaneStubsPtr->morvane_InitSlotTable)
#define Morvane_DeleteSlotTable \
	(morvaneStubsPtr->morvane_DeleteSlotTable)
#define Morvane_CreateSlot \
	(morvaneStubsPtr->morvane_CreateSlot)
#define Morvane_DeleteSlot \
	(morvaneStubsPtr->morvane_DeleteSlot)
#define Morvane_FindSlot \
	(morvaneStubsPtr->morvane_FindSlot)
#define Morvane_GetSlotKey \
	(morvaneStubsPtr->morvane_GetSlotKey)
#define Morvane_GetSlot \
	(morvaneStubsPtr->morvane_GetSlot)
#define Morvane_InitSlotArray \
	(morvaneStubsPtr->morvane_InitSlotArray)
#define Morvane_FreeSlotArray \
	(morvaneStubsPtr->morvane_FreeSlotArray)
#define Morvane_SlotArrayGet \
	(morvaneStubsPtr->morvane_SlotArrayGet)
#define Morvane_SlotArraySet \
	(morvaneStubsPtr->morvane_SlotArraySet)
#define Morvane_SlotArrayResize \
	(morvaneStubsPtr->morvane_SlotArrayResize)
/* This and the next four names go to the core table, although Morvane_HashAPIStubs has slots for
   the same functions. */
#define Morvane_DeleteHashEntry \
	(morvaneStubsPtr->morvane_DeleteHashEntry)
#define Morvane_DeleteHashTable \
	(morvaneStubsPtr->morvane_DeleteHashTable)
#define Morvane_FirstHashEntry \
	(morvaneStubsPtr->morvane_FirstHashEntry)
#define Morvane_InitHashTable \
	(morvaneStubsPtr->morvane_InitHashTable)
#define Morvane_NextHashEntry \
	(morvaneStubsPtr->morvane_NextHashEntry)
#define Morvane_ConfineCommands \
	(morvaneStubsPtr->morvane_ConfineCommands)
/* Gives back a token that Morvane_LeaveInterpDomain takes, so the two calls have to be paired on
   every way out of the code between them, error returns included. */
#define Morvane_EnterInterpDomain \
	(morvaneStubsPtr->morvane_EnterInterpDomain)
#define Morvane_LeaveInterpDomain \
	(morvaneStubsPtr->morvane_LeaveInterpDomain)
#define Morvane_NameLeadsNowhere \
	(morvaneStubsPtr->morvane_NameLeadsNowhere)
#else
/* The prototypes are in the other branch because they can't stand beside the macros: the
   preprocessor would replace the name inside the declaration. Each one has to agree with the slot
   of the same name in Morvane_CoreStubs, since callers with stubs see only the slot's signature. */
MORVANE_EXTERN void Morvane_WrongTypeError(Tcl_Interp *interp,
	const Tcl_ObjType *actualTypePtr, const Tcl_ObjType *expectedTypePtr);
/* The offset is the distance in bytes from one table entry to the next, as in Tcl's function of
   the same kind, so a table of structures passes the size of its structure. The name has to be the
   first field of each. */
MORVANE_EXTERN int Morvane_GetIndexFromObjStruct(Tcl_Interp *interp,
	Tcl_Obj *objPtr, const void *tablePtr, Tcl_Size offset, const char *msg,
	int flags, int *indexPtr);
/* Two results come back besides the status: the place reached in objv and the flags gathered from
   the option table. The flags are worked out by keepMask and setMask, so options are taken in the
   order in which they are given. */
MORVANE_EXTERN int Morvane_ParseOptions(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], const Morvane_Option *optionTable, const char *msg,
	int flags, Tcl_Size *argIndexPtr, int *optionFlagsPtr);
MORVANE_EXTERN int Morvane_IsOpaqueObjType(Tcl_Interp *interp,
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN Morvane_ObjType *Morvane_ExtendObjType(
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN Morvane_ObjType *Morvane_GetExtendedObjType(
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN void Morvane_InitOpaqueObject(Morvane_OpaqueObject *opaque,
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN void Morvane_FreeOpaqueObject(Morvane_OpaqueObject *opaque);
MORVANE_EXTERN void Morvane_RegisterOpaqueObject(Tcl_Obj *objPtr,
	Morvane_OpaqueObject *opaque);
MORVANE_EXTERN void Morvane_DeregisterOpaqueObject(
	Morvane_OpaqueObject *opaque);
MORVANE_EXTERN Morvane_OpaqueObject *Morvane_IsOpaqueObject(Tcl_Obj *objPtr);
MORVANE_EXTERN int Morvane_ConvertToOpaqueType(Tcl_Interp *interp,
	Tcl_Obj *objPtr, const Tcl_ObjType *typePtr);
MORVANE_EXTERN int Morvane_ObjTypeSetInterface(const Tcl_ObjType *typePtr,
	const char *interfaceName, void *interfacePtr);
/* Works on any slot array, whereas Morvane_ObjTypeSetInterface takes the type that owns one. Both
   take the interface by name, while the matching get and remove functions take its slot number. */
MORVANE_EXTERN int Morvane_InterfaceArraySet(Morvane_SlotArray *arrayPtr,
	const char *interfaceName, void *interfacePtr);
MORVANE_EXTERN void *Morvane_InterfaceGetFromObj(Tcl_Interp *interp,
	Tcl_Obj *objPtr, int slot);
MORVANE_EXTERN void *Morvane_InterfaceGetFromObjType(Tcl_Interp *interp,
	const Tcl_ObjType *typePtr, int slot);
MORVANE_EXTERN void *Morvane_InterfaceArrayGet(Tcl_Interp *interp,
	Morvane_SlotArray *arrayPtr, int slot);
MORVANE_EXTERN void *Morvane_InterfaceArrayRemove(Tcl_Interp *interp,
	Morvane_SlotArray *arrayPtr, int slot);
/* Goes the opposite way from Morvane_InterfaceGetSlot, from the number back to the name, for
   example to word a message about an interface that a value lacks. */
MORVANE_EXTERN const char *Morvane_InterfaceGetName(int slot);
MORVANE_EXTERN int Morvane_InterfaceGetSlot(const char *interfaceName);
MORVANE_EXTERN int Morvane_InterfaceFindSlot(const char *interfaceName);
MORVANE_EXTERN void Morvane_InterfaceSetDefaultType(int slot,
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN Morvane_ObjType *Morvane_InterfaceGetDefaultType(int slot);
MORVANE_EXTERN void Morvane_InterfaceSetAlternateType(int slot,
	const Tcl_ObjType *typePtr);
MORVANE_EXTERN Morvane_ObjType *Morvane_InterfaceGetAlternateType(int slot);
MORVANE_EXTERN Morvane_SlotArray *Morvane_GenericInterfaces(void);
/* The array is not const here, unlike in Morvane_InvokeObjv, so the callee is free to replace its
   elements. A caller that has got a const objv from Tcl needs to pass a copy of the array. */
MORVANE_EXTERN int Morvane_InvokeGenericObjInterface(Tcl_Interp *interp,
	Tcl_Obj *genericObjPtr, int slot, Tcl_Size objc, Tcl_Obj *objv[]);
/* The number returned is what Morvane_GetInterpData and Morvane_SetInterpData take, so it has to
   be kept by the caller or looked up again by name. One slot serves all interpreters, each with
   its own value in it. */
MORVANE_EXTERN int Morvane_CreateInterpDataSlot(const char *name,
	Tcl_InterpDeleteProc *deleteProc);
MORVANE_EXTERN void Morvane_DeleteInterpDataSlot(int slot);
MORVANE_EXTERN int Morvane_FindInterpDataSlot(const char *name);
MORVANE_EXTERN ClientData Morvane_GetInterpData(Tcl_Interp *interp, int slot);
MORVANE_EXTERN void Morvane_SetInterpData(Tcl_Interp *interp, int slot,
	ClientData value);
/* Has to come before the other calls on the table, and Morvane_DeleteSlotTable after the last of
   them. The keyType is one of those of the hash engine and decides how the untyped key pointers of
   Morvane_CreateSlot and Morvane_FindSlot are read. */
MORVANE_EXTERN void Morvane_InitSlotTable(Morvane_SlotTable *tablePtr,
	int entrySize, int generationLimit, int keyType);
MORVANE_EXTERN void Morvane_DeleteSlotTable(Morvane_SlotTable *tablePtr);
/* The generation and index in the record returned are what a caller copies into a Morvane_SlotRef
   to refer to the slot later. Through newPtr the caller learns whether the key was already there,
   in which case the slot may hold data in use. */
MORVANE_EXTERN Morvane_TableSlotInfo *Morvane_CreateSlot(
	Morvane_SlotTable *tablePtr, const void *key, int *newPtr);
/* Takes a reference and not a key, so a caller that has only the key goes through Morvane_FindSlot
   first and builds the reference from what it returns. */
MORVANE_EXTERN void Morvane_DeleteSlot(Morvane_SlotTable *tablePtr,
	Morvane_SlotRef *refPtr);
MORVANE_EXTERN Morvane_TableSlotInfo *Morvane_FindSlot(
	Morvane_SlotTable *tablePtr, const void *key);
MORVANE_EXTERN void *Morvane_GetSlotKey(Morvane_SlotTable *tablePtr,
	Morvane_SlotRef *refPtr);
MORVANE_EXTERN Morvane_TableSlotInfo *Morvane_GetSlot(
	Morvane_SlotTable *tablePtr, Morvane_SlotRef *refPtr);
MORVANE_EXTERN void Morvane_InitSlotArray(Morvane_SlotArray *arrayPtr);
MORVANE_EXTERN void Morvane_FreeSlotArray(Morvane_SlotArray *arrayPtr);
/* Needs the table besides the array because the array holds bare values: the generation against
   which the reference can be checked is in the table's slot record. Several such arrays can thus
   go with one table, each adding a value per slot. */
MORVANE_EXTERN ClientData Morvane_SlotArrayGet(Morvane_SlotTable *tablePtr,
	Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr);
MORVANE_EXTERN void Morvane_SlotArraySet(Morvane_SlotTable *tablePtr,
	Morvane_SlotArray *arrayPtr, Morvane_SlotRef *refPtr, ClientData value);
/* Counts entries, not bytes. The entries may move when the array changes size, so a pointer into
   them must be fetched again after this call. */
MORVANE_EXTERN void Morvane_SlotArrayResize(Morvane_SlotArray *arrayPtr,
	int count);
MORVANE_EXTERN void Morvane_DeleteHashEntry(Morvane_HashEntry *entryPtr);
MORVANE_EXTERN void Morvane_DeleteHashTable(Morvane_HashTable *tablePtr);
MORVANE_EXTERN Morvane_HashEntry *Morvane_FirstHashEntry(
	Morvane_HashTable *tablePtr, Morvane_HashSearch *searchPtr);
MORVANE_EXTERN void Morvane_InitHashTable(Morvane_HashTable *tablePtr,
	int keyType);
MORVANE_EXTERN Morvane_HashEntry *Morvane_NextHashEntry(
	Morvane_HashSearch *searchPtr);
MORVANE_EXTERN int Morvane_ConfineCommands(Tcl_Interp *interp);
MORVANE_EXTERN ClientData Morvane_EnterInterpDomain(Tcl_Interp *interp);
MORVANE_EXTERN void Morvane_LeaveInterpDomain(ClientData token);
MORVANE_EXTERN int Morvane_NameLeadsNowhere(Tcl_Interp *interp,
	Tcl_Obj *objPtr);
#endif

/* Command */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_COMMAND)
#define Morvane_InvokeObjv \
	(morvaneCommandStubsPtr->morvane_InvokeObjv)
#define Morvane_NewCommandRecord \
	(morvaneCommandStubsPtr->morvane_NewCommandRecord)
#define Morvane_ReleaseCommandRecord \
	(morvaneCommandStubsPtr->morvane_ReleaseCommandRecord)
#define Morvane_InvalidateCompiledCode \
	(morvaneCommandStubsPtr->morvane_InvalidateCompiledCode)
#else
MORVANE_EXTERN int Morvane_InvokeObjv(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags);
/* Takes neither an interpreter nor a name, so the record can't be looked up as a command by name
   through this call alone; the caller keeps the token and is the one to release it. */
MORVANE_EXTERN Tcl_Command Morvane_NewCommandRecord(Tcl_ObjCmdProc *objProc,
	ClientData objClientData);
MORVANE_EXTERN void Morvane_ReleaseCommandRecord(Tcl_Command command);
MORVANE_EXTERN void Morvane_InvalidateCompiledCode(Tcl_Interp *interp);
#endif

/* Compare */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_COMPARE)
#define Morvane_CompareEqual \
	(morvaneCompareStubsPtr->morvane_CompareEqual)
#define Morvane_CompareNotEqual \
	(morvaneCompareStubsPtr->morvane_CompareNotEqual)
#define Morvane_CompareLess \
	(morvaneCompareStubsPtr->morvane_CompareLess)
#define Morvane_CompareGreater \
	(morvaneCompareStubsPtr->morvane_CompareGreater)
#define Morvane_CompareGreaterOrEqual \
	(morvaneCompareStubsPtr->morvane_CompareGreaterOrEqual)
#define Morvane_CompareLessOrEqual \
	(morvaneCompareStubsPtr->morvane_CompareLessOrEqual)
#define Morvane_CompareObjs \
	(morvaneCompareStubsPtr->morvane_CompareObjs)
#define Morvane_GetCompareInterface \
	(morvaneCompareStubsPtr->morvane_GetCompareInterface)
#else
/* The return value is the status and the answer is in resultPtr, so a caller has to test the
   status first and read the answer only on success. Testing the return value as if it were the
   answer would take success, which is 0, for "not equal". */
MORVANE_EXTERN int Morvane_CompareEqual(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareNotEqual(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareLess(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareGreater(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareGreaterOrEqual(Tcl_Interp *interp,
	Tcl_Obj *a, Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareLessOrEqual(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
MORVANE_EXTERN int Morvane_CompareObjs(Tcl_Interp *interp, Tcl_Obj *a,
	Tcl_Obj *b, int flags, int *resultPtr);
/* Returns the interface and not a result, which lets a caller that compares many values of the
   same kind look it up once and then call its procedures directly. */
MORVANE_EXTERN Morvane_CompareInterface *Morvane_GetCompareInterface(
	Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int flags);
#endif

/* Container */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_CONTAINER)
#define Morvane_ContainerGetIndexFromObj \
	(morvaneContainerStubsPtr->morvane_ContainerGetIndexFromObj)
#define Morvane_ContainerObjGet \
	(morvaneContainerStubsPtr->morvane_ContainerObjGet)
#define Morvane_ContainerObjSet \
	(morvaneContainerStubsPtr->morvane_ContainerObjSet)
#define Morvane_ContainerObjUnset \
	(morvaneContainerStubsPtr->morvane_ContainerObjUnset)
#define Morvane_ContainerObjExists \
	(morvaneContainerStubsPtr->morvane_ContainerObjExists)
#define Morvane_ContainerObjLength \
	(morvaneContainerStubsPtr->morvane_ContainerObjLength)
#else
/* Can store MORVANE_INDEX_END in place of a position, so the caller has to test for that value
   before using the result as an index. It is negative, which keeps it apart from every real
   position. */
MORVANE_EXTERN int Morvane_ContainerGetIndexFromObj(Tcl_Interp *interp,
	Tcl_Obj *objPtr, Tcl_Size *indexPtr);
MORVANE_EXTERN Tcl_Obj *Morvane_ContainerObjGet(Tcl_Interp *interp,
	Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[]);
MORVANE_EXTERN int Morvane_ContainerObjSet(Tcl_Interp *interp,
	Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[], Tcl_Obj *valuePtr);
MORVANE_EXTERN int Morvane_ContainerObjUnset(Tcl_Interp *interp,
	Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[]);
MORVANE_EXTERN int Morvane_ContainerObjExists(Tcl_Interp *interp,
	Tcl_Obj *containerPtr, Tcl_Size keyc, Tcl_Obj *const keyv[], int *existsPtr);
/* Takes no keys, unlike the four functions before it, so the length of a nested container is found
   by getting that container first. */
MORVANE_EXTERN int Morvane_ContainerObjLength(Tcl_Interp *interp,
	Tcl_Obj *containerPtr, Tcl_Size *lengthPtr);
#endif

/* Curry */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_CURRY)
#define Morvane_NewCurriedObj \
	(morvaneCurryStubsPtr->morvane_NewCurriedObj)
#else
MORVANE_EXTERN Tcl_Obj *Morvane_NewCurriedObj(Tcl_Obj *commandPtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);
#endif

/* Handle */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_HANDLE)
#define Morvane_ReleaseHandle \
	(morvaneHandleStubsPtr->morvane_ReleaseHandle)
#define Morvane_DeregisterHandle \
	(morvaneHandleStubsPtr->morvane_DeregisterHandle)
#define Morvane_FindHandle \
	(morvaneHandleStubsPtr->morvane_FindHandle)
#define Morvane_GetHandleValue \
	(morvaneHandleStubsPtr->morvane_GetHandleValue)
#define Morvane_GetHandleName \
	(morvaneHandleStubsPtr->morvane_GetHandleName)
#define Morvane_PreserveHandle \
	(morvaneHandleStubsPtr->morvane_PreserveHandle)
#define Morvane_QuoteHandle \
	(morvaneHandleStubsPtr->morvane_QuoteHandle)
#define Morvane_RegisterHandle \
	(morvaneHandleStubsPtr->morvane_RegisterHandle)
#define Morvane_SetHandleValue \
	(morvaneHandleStubsPtr->morvane_SetHandleValue)
#define Morvane_NewHandleObj \
	(morvaneHandleStubsPtr->morvane_NewHandleObj)
#define Morvane_CreateHandleObj \
	(morvaneHandleStubsPtr->morvane_CreateHandleObj)
#define Morvane_GetHandleFromObj \
	(morvaneHandleStubsPtr->morvane_GetHandleFromObj)
#define Morvane_SetHandleObj \
	(morvaneHandleStubsPtr->morvane_SetHandleObj)
#else
MORVANE_EXTERN void Morvane_ReleaseHandle(Morvane_Handle *handlePtr);
MORVANE_EXTERN void Morvane_DeregisterHandle(Morvane_Handle *handlePtr);
MORVANE_EXTERN Morvane_Handle *Morvane_FindHandle(const char *name);
MORVANE_EXTERN Tcl_Obj *Morvane_GetHandleValue(Morvane_Handle *handlePtr);
MORVANE_EXTERN const char *Morvane_GetHandleName(Morvane_Handle *handlePtr);
MORVANE_EXTERN Morvane_Handle *Morvane_PreserveHandle(
	Morvane_Handle *handlePtr);
MORVANE_EXTERN Tcl_Obj *Morvane_QuoteHandle(Morvane_Handle *handlePtr);
MORVANE_EXTERN Morvane_Handle *Morvane_RegisterHandle(const char *prefix,
	Tcl_Obj *valuePtr);
MORVANE_EXTERN void Morvane_SetHandleValue(Morvane_Handle *handlePtr,
	Tcl_Obj *valuePtr);
MORVANE_EXTERN Tcl_Obj *Morvane_NewHandleObj(Morvane_Handle *handlePtr);
MORVANE_EXTERN Tcl_Obj *Morvane_CreateHandleObj(Morvane_Handle *handlePtr);
/* Takes an interpreter because the text of the value may name no handle, which is then an error to
   be reported. Morvane_FindHandle starts from a plain C string and has nowhere to leave a message. */
MORVANE_EXTERN Morvane_Handle *Morvane_GetHandleFromObj(Tcl_Interp *interp,
	Tcl_Obj *objPtr);
MORVANE_EXTERN void Morvane_SetHandleObj(Tcl_Obj *objPtr,
	Morvane_Handle *handlePtr);
#endif

/* Hash */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_HASH)
#define Morvane_NewHashObj \
	(morvaneHashStubsPtr->morvane_NewHashObj)
#define Morvane_CreateHashObj \
	(morvaneHashStubsPtr->morvane_CreateHashObj)
#define Morvane_SetHashObj \
	(morvaneHashStubsPtr->morvane_SetHashObj)
#define Morvane_HashObjGet \
	(morvaneHashStubsPtr->morvane_HashObjGet)
#define Morvane_HashObjSet \
	(morvaneHashStubsPtr->morvane_HashObjSet)
#define Morvane_HashObjUnset \
	(morvaneHashStubsPtr->morvane_HashObjUnset)
#define Morvane_HashObjExists \
	(morvaneHashStubsPtr->morvane_HashObjExists)
#else
MORVANE_EXTERN Tcl_Obj *Morvane_NewHashObj(void);
MORVANE_EXTERN Tcl_Obj *Morvane_CreateHashObj(void);
/* Acts on a value that already exists where the two functions above return one. By Tcl's rule for
   changing values, it has to be given a value that nothing else shares, or the other holders would
   see the change. */
MORVANE_EXTERN void Morvane_SetHashObj(Tcl_Obj *objPtr);
MORVANE_EXTERN Tcl_Obj *Morvane_HashObjGet(Tcl_Interp *interp,
	Tcl_Obj *hashPtr, Tcl_Obj *keyPtr);
MORVANE_EXTERN int Morvane_HashObjSet(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
MORVANE_EXTERN int Morvane_HashObjUnset(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	Tcl_Obj *keyPtr);
MORVANE_EXTERN int Morvane_HashObjExists(Tcl_Interp *interp, Tcl_Obj *hashPtr,
	Tcl_Obj *keyPtr, int *existsPtr);
#endif

/* Map */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_MAP)
#define Morvane_NewMapObj \
	(morvaneMapStubsPtr->morvane_NewMapObj)
#define Morvane_CreateMapObj \
	(morvaneMapStubsPtr->morvane_CreateMapObj)
#define Morvane_SetMapObj \
	(morvaneMapStubsPtr->morvane_SetMapObj)
#define Morvane_MapObjSet \
	(morvaneMapStubsPtr->morvane_MapObjSet)
#define Morvane_MapObjGet \
	(morvaneMapStubsPtr->morvane_MapObjGet)
#else
MORVANE_EXTERN Tcl_Obj *Morvane_NewMapObj(void);
MORVANE_EXTERN Tcl_Obj *Morvane_CreateMapObj(void);
MORVANE_EXTERN void Morvane_SetMapObj(Tcl_Obj *objPtr);
MORVANE_EXTERN int Morvane_MapObjSet(Tcl_Interp *interp, Tcl_Obj *mapPtr,
	Tcl_Obj *keyPtr, Tcl_Obj *valuePtr);
MORVANE_EXTERN Tcl_Obj *Morvane_MapObjGet(Tcl_Interp *interp, Tcl_Obj *mapPtr,
	Tcl_Obj *keyPtr);
#endif

/* Structure */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_STRUCTURE)
#define Morvane_DefineStructure \
	(morvaneStructureStubsPtr->morvane_DefineStructure)
#define Morvane_DefineStructureObj \
	(morvaneStructureStubsPtr->morvane_DefineStructureObj)
#define Morvane_NewStructureObj \
	(morvaneStructureStubsPtr->morvane_NewStructureObj)
#define Morvane_NewLazyStructureObj \
	(morvaneStructureStubsPtr->morvane_NewLazyStructureObj)
#define Morvane_CheckStructureObj \
	(morvaneStructureStubsPtr->morvane_CheckStructureObj)
#define Morvane_GetLazyStructureData \
	(morvaneStructureStubsPtr->morvane_GetLazyStructureData)
#else
MORVANE_EXTERN int Morvane_DefineStructure(Tcl_Interp *interp,
	Tcl_Obj *nameObj, Tcl_Size numMembers, const char **memberNames,
	Morvane_LazyStructureType *lazyTypePtr);
/* The same as Morvane_DefineStructure but with the member names as Tcl values; numMembers gives
   the length of the array, which needs no closing null element for that reason. */
MORVANE_EXTERN int Morvane_DefineStructureObj(Tcl_Interp *interp,
	Tcl_Obj *nameObj, Tcl_Size numMembers, Tcl_Obj *const *memberNameObjs,
	Morvane_LazyStructureType *lazyTypePtr);
MORVANE_EXTERN Tcl_Obj *Morvane_NewStructureObj(Tcl_Interp *interp,
	Tcl_Obj *typeNameObj, Tcl_Size objc, Tcl_Obj *const *objv);
/* Takes the data ready-made, so createProc isn't needed to get it, and the members are answered by
   the procedures in lazyTypePtr. The data has to be of the kind that those procedures expect,
   which the compiler can't check. */
MORVANE_EXTERN Tcl_Obj *Morvane_NewLazyStructureObj(Tcl_Interp *interp,
	Tcl_Obj *typeNameObj, Morvane_LazyStructureType *lazyTypePtr,
	ClientData data);
MORVANE_EXTERN int Morvane_CheckStructureObj(Tcl_Interp *interp,
	Tcl_Obj *objPtr, Morvane_LazyStructureType *lazyTypePtr);
/* Gets neither an interpreter nor the lazy type, so it can't confirm whose data it returns. Call
   Morvane_CheckStructureObj with one's own type record first, and cast the result only after that
   has succeeded. */
MORVANE_EXTERN ClientData Morvane_GetLazyStructureData(Tcl_Obj *objPtr);
#endif

/* Vector */
#if defined(USE_MORVANE_STUBS) && !defined(MORVANE_BUILD_VECTOR)
#define Morvane_NewVectorObj \
	(morvaneVectorStubsPtr->morvane_NewVectorObj)
#define Morvane_VectorObjRange \
	(morvaneVectorStubsPtr->morvane_VectorObjRange)
#define Morvane_CreateVectorObj \
	(morvaneVectorStubsPtr->morvane_CreateVectorObj)
#define Morvane_VectorObjAppend \
	(morvaneVectorStubsPtr->morvane_VectorObjAppend)
#define Morvane_VectorObjIndex \
	(morvaneVectorStubsPtr->morvane_VectorObjIndex)
#define Morvane_VectorObjGetElements \
	(morvaneVectorStubsPtr->morvane_VectorObjGetElements)
#define Morvane_VectorObjInsert \
	(morvaneVectorStubsPtr->morvane_VectorObjInsert)
#define Morvane_VectorObjLength \
	(morvaneVectorStubsPtr->morvane_VectorObjLength)
#define Morvane_VectorObjPrepend \
	(morvaneVectorStubsPtr->morvane_VectorObjPrepend)
#define Morvane_VectorObjReplace \
	(morvaneVectorStubsPtr->morvane_VectorObjReplace)
#define Morvane_VectorObjSetElement \
	(morvaneVectorStubsPtr->morvane_VectorObjSetElement)
#else
MORVANE_EXTERN Tcl_Obj *Morvane_NewVectorObj(Tcl_Size objc, Tcl_Obj *const objv[]);
/* The range is given by its two ends, where Morvane_VectorObjReplace takes a start and a count.
   Elements 2 to 4 are first 2 and last 4 here, but first 2 and count 3 there. */
MORVANE_EXTERN Tcl_Obj *Morvane_VectorObjRange(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size first, Tcl_Size last);
MORVANE_EXTERN Tcl_Obj *Morvane_CreateVectorObj(Tcl_Size objc,
	Tcl_Obj *const objv[]);
MORVANE_EXTERN int Morvane_VectorObjAppend(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN Tcl_Obj *Morvane_VectorObjIndex(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size index);
/* Hands back the number of elements and an array of them in one call. The array is reached through
   a pointer that the caller supplies, so its elements should be treated as belonging to the vector
   and not be kept past a change to it without a reference of one's own. */
MORVANE_EXTERN int Morvane_VectorObjGetElements(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size *objcPtr, Tcl_Obj ***objvPtr);
MORVANE_EXTERN int Morvane_VectorObjInsert(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size index, Tcl_Size objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN int Morvane_VectorObjLength(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size *lengthPtr);
MORVANE_EXTERN int Morvane_VectorObjPrepend(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size objc, Tcl_Obj *const objv[]);
/* Two counts stand next to each other: count is the number of elements taken out from first on,
   objc the number put in their place. They have the same type, so swapping them compiles without a
   warning. */
MORVANE_EXTERN int Morvane_VectorObjReplace(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size first, Tcl_Size count, Tcl_Size objc, Tcl_Obj *const objv[]);
MORVANE_EXTERN int Morvane_VectorObjSetElement(Tcl_Interp *interp,
	Tcl_Obj *vectorPtr, Tcl_Size index, Tcl_Obj *valuePtr);
#endif

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_H_INCLUDED */
