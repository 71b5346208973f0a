/*
 * subCommand.cc --
 *
 *	Sub-command words that remember their table and position
 *	(subCommand.h).
 */

#include "core/subCommand.h"

#include "morvane.h"
#include "core/tclCompat.h"

#include <cstring>

namespace {

/*
 * ptr1 the table, ptr2 the position in it. The table is only compared
 * with the one asked about, never read through the word. The string is
 * the word as written, always present.
 */
Morvane_ObjType subCommandWord = {
    {
	const_cast<char *>("morvane::subCommand"),
	nullptr,		/* Nothing held. */
	nullptr,		/* A copy remembers the same. */
	nullptr,		/* Never without its string. */
	nullptr,
	TCL_OBJTYPE_V0
    },
    MORVANE_OBJTYPE_MAGIC,	/* The library's types all carry it. */
    0,
    {0, nullptr}
};

/* Tcl's matching: the exact name wins, else the one entry it begins. */
int
FindName(const char *key, const void *table, size_t entrySize)
{
    int found = -1;
    int prefixes = 0;
    const char *entry = static_cast<const char *>(table);
    for (int i = 0;; i++, entry += entrySize) {
	const char *name = *reinterpret_cast<const char *const *>(entry);
	if (name == nullptr) {
	    break;
	}
	const char *p = key;
	const char *q = name;
	while (*p == *q && *p != '\0') {
	    p++;
	    q++;
	}
	if (*p == '\0') {
	    if (*q == '\0') {
		return i;
	    }
	    prefixes++;
	    found = i;
	}
    }
    return (key[0] != '\0' && prefixes == 1) ? found : -1;
}

} // namespace

namespace morvane {

const Tcl_ObjType &subCommandWordType = subCommandWord.objType;

int
LookUpSubCommand(Tcl_Interp *interp, Tcl_Obj *wordPtr, const void *table,
	size_t entrySize, const char *what, int *indexPtr)
{
    int index = FindName(Tcl_GetString(wordPtr), table, entrySize);
    if (index < 0) {
	/* Tcl's own lookup fails the same way, with its message. */
	return Tcl_GetIndexFromObjStruct(interp, wordPtr, table,
		static_cast<int>(entrySize), what, 0, indexPtr);
    }
    const Tcl_ObjType *oldType = wordPtr->typePtr;
    if (oldType != nullptr && oldType->freeIntRepProc) {
	oldType->freeIntRepProc(wordPtr);
    }
    wordPtr->internalRep.twoPtrValue.ptr1 = const_cast<void *>(table);
    wordPtr->internalRep.twoPtrValue.ptr2 =
	    reinterpret_cast<void *>(static_cast<intptr_t>(index));
    wordPtr->typePtr = &subCommandWordType;
    *indexPtr = index;
    return TCL_OK;
}

} // namespace morvane
