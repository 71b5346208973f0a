/*
 * subCommand.cc --
 *
 *	Sub-command words that remember their table and position
 *	(subCommand.h).
 */

#include "core/subCommand.h"

#include "morvane.h"
#include "core/tclCompat.h"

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

} // namespace

namespace morvane {

const Tcl_ObjType &subCommandWordType = subCommandWord.objType;

int
LookUpSubCommand(Tcl_Interp *interp, Tcl_Obj *wordPtr, const void *table,
	size_t entrySize, const char *what, int *indexPtr)
{
    /* Tcl's own lookup decides the match and gives the message. */
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, wordPtr, table,
	    static_cast<int>(entrySize), what, 0, &index) != TCL_OK) {
	return TCL_ERROR;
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
