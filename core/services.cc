/*
 * services.cc --
 *
 *	Small services of the core: the wrong-type error, name lookup over
 *	tables of records (caching its answer exactly as Tcl's own lookup
 *	does, so that both share the cache) and leading-option parsing.
 */

#include "coreInt.h"
#include "core/tclPrivate.h"

#include <cstddef>
#include <cstring>

namespace {

/* Tcl keeps a resolved index behind the first pointer of the value. */
typedef MorvaneIndexRep IndexRep;

inline const char *
NameAt(const void *tablePtr, Tcl_Size offset, int i)
{
    return *reinterpret_cast<const char *const *>(
	    static_cast<const char *>(tablePtr) + 
	    static_cast<std::ptrdiff_t>(i) * offset);
}

} // namespace

extern "C" {

void
Morvane_WrongTypeError(Tcl_Interp *interp, const Tcl_ObjType *actualTypePtr,
	const Tcl_ObjType *expectedTypePtr)
{
    if (interp == nullptr) {
	return;
    }
    const char *actual = actualTypePtr ? actualTypePtr->name : "<null>";
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "object is a \"", actual, "\" not a \"",
	    expectedTypePtr->name, "\"", (char *) nullptr);
    Tcl_SetErrorCode(interp, "MORVANE", "WRONG TYPE", actual,
	    expectedTypePtr->name, (char *) nullptr);
}

/*
 * Morvane_GetIndexFromObjStruct --
 *
 *	Looks the value's string up among the names of a table of records
 *	(`offset` bytes apart, ended by a NULL name); a unique abbreviation is
 *	accepted unless flags hold TCL_EXACT.
 *
 * Side effects:
 *	On success the value caches the answer as Tcl's "index" type. On
 *	failure, with an interpreter, the message is appended to its result.
 */
int
Morvane_GetIndexFromObjStruct(Tcl_Interp *interp, Tcl_Obj *objPtr,
	const void *tablePtr, Tcl_Size offset, const char *msg, int flags,
	int *indexPtr)
{
    if (objPtr->typePtr == morvaneIndexObjType) {
	IndexRep *repPtr =
		static_cast<IndexRep *>(objPtr->internalRep.twoPtrValue.ptr1);
	if (repPtr->tablePtr == tablePtr && repPtr->offset == offset) {
	    *indexPtr = static_cast<int>(repPtr->index);
	    return TCL_OK;
	}
    }

    const char *key = Tcl_GetString(objPtr);
    int index = -1, abbreviations = 0;
    for (int i = 0; NameAt(tablePtr, offset, i) != nullptr; i++) {
	const char *name = NameAt(tablePtr, offset, i);
	const char *k = key;
	const char *n = name;
	while (*k != '\0' && *k == *n) {
	    k++;
	    n++;
	}
	if (*k == '\0') {
	    if (*n == '\0') {
		index = i;
		abbreviations = 0;
		goto found;
	    }
	    abbreviations++;
	    index = i;
	}
    }
    if ((flags & TCL_EXACT) || abbreviations != 1) {
	if (interp) {
	    Tcl_Obj *resultPtr = Tcl_GetObjResult(interp);
	    if (Tcl_IsShared(resultPtr)) {
		resultPtr = Tcl_DuplicateObj(resultPtr);
		Tcl_SetObjResult(interp, resultPtr);
	    }
	    Tcl_AppendStringsToObj(resultPtr,
		    abbreviations > 1 ? "ambiguous " : "bad ", msg, " \"", key,
		    "\": must be ", NameAt(tablePtr, offset, 0), (char *) nullptr);
	    for (int i = 1; NameAt(tablePtr, offset, i) != nullptr; i++) {
		bool last = NameAt(tablePtr, offset, i + 1) == nullptr;
		Tcl_AppendStringsToObj(resultPtr,
			last ? (i > 1 ? ", or " : " or ") : ", ",
			NameAt(tablePtr, offset, i), (char *) nullptr);
	    }
	}
	return TCL_ERROR;
    }

  found:
    if (objPtr->typePtr == morvaneIndexObjType) {
	IndexRep *repPtr =
		static_cast<IndexRep *>(objPtr->internalRep.twoPtrValue.ptr1);
	repPtr->tablePtr = tablePtr;
	repPtr->offset = offset;
	repPtr->index = index;
    } else {
	/* Keep the string: it is all the cache is made from. */
	Tcl_GetString(objPtr);
	if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	    objPtr->typePtr->freeIntRepProc(objPtr);
	}
	IndexRep *repPtr =
		reinterpret_cast<IndexRep *>(Tcl_Alloc(sizeof(IndexRep)));
	repPtr->tablePtr = tablePtr;
	repPtr->offset = offset;
	repPtr->index = index;
	objPtr->internalRep.twoPtrValue.ptr1 = repPtr;
	objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
	objPtr->typePtr = morvaneIndexObjType;
    }
    *indexPtr = index;
    return TCL_OK;
}

/*
 * Morvane_ParseOptions --
 *
 *	Reads leading option words ("-name", ended by "--" or by the first
 *	word that does not begin with "-") and accumulates their flags. On
 *	success stores the index of the first word after the options and the
 *	flags; on failure writes neither.
 */
int
Morvane_ParseOptions(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const Morvane_Option *optionTable, const char *msg, int flags,
	Tcl_Size *argIndexPtr, int *optionFlagsPtr)
{
    int optionFlags = 0;
    Tcl_Size i = 0;
    /* An argument that is a list or a number keeps its form: no string
     * is made for it to see that it is no option. */
    while (i < objc && MorvaneStringBeginsWith(objv[i], '-')) {
	const char *word = Tcl_GetString(objv[i]);
	if (std::strcmp(word, "--") == 0) {
	    i++;
	    break;
	}
	int index;
	if (Morvane_GetIndexFromObjStruct(interp, objv[i], optionTable,
		sizeof(Morvane_Option), msg, flags, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	optionFlags = (optionFlags & optionTable[index].keepMask)
		| optionTable[index].setMask;
	i++;
    }
    *argIndexPtr = i;
    *optionFlagsPtr = optionFlags;
    return TCL_OK;
}

} // extern "C"
