/*
 * vectorCommand.cc --
 *
 *	The command morvane::vector: creates vectors, adds elements at the
 *	end, the front or anywhere, takes them from either end, copies
 *	ranges, lists, reverses, sorts and searches the contents and tells
 *	vector values apart. Single elements, lengths and walks go through
 *	the container commands.
 */

#include "vectorInt.h"
#include "vectorListOps.h"
#include "objRef.h"
#include "core/indexForm.h"
#include "core/subCommand.h"

#include <algorithm>
#include <vector>

namespace {

/* "-contents": take each argument's elements rather than the argument. */
constexpr int CONTENTS = 1;

const Morvane_Option options[] = {
    {"-contents", CONTENTS, CONTENTS},
    {nullptr, 0, 0},
};

using morvane::Call;

/* A vector argument: a vector value, or the name of a live vector. */
constexpr auto GetVector = MorvaneGetVector;

/*
 * Whether the word after the fixed ones is plainly no option: a string
 * that does not begin with "-", or a non-negative integer without one.
 * Most calls have no options; this spares them the option parser, which
 * decides every other case.
 */
inline bool
PlainlyNoOption(Tcl_Obj *objPtr)
{
    static const Tcl_ObjType *intTypePtr = morvane::IntObjType();
    if (objPtr->bytes) {
	return objPtr->bytes[0] != '-';
    }
    return objPtr->typePtr == intTypePtr && objPtr->internalRep.longValue >= 0;
}

/*
 * Reads the options from word `first` on: the arguments left start at
 * *argsPtr, and *flagsPtr holds the options seen.
 */
bool
ParseOptions(const Call &call, Tcl_Size first, Tcl_Size *argsPtr, int *flagsPtr)
{
    Tcl_Size index = 0;
    int flags = 0;
    if (first < call.objc && !PlainlyNoOption(call.objv[first])
	    && Morvane_ParseOptions(call.interp, call.objc - first,
		    call.objv + first, options, "flag", 0, &index, &flags)
		    != TCL_OK) {
	return false;
    }
    *argsPtr = first + index;
    *flagsPtr = flags;
    return true;
}

/* The elements an argument contributes with -contents. */
int
ContentsOf(Tcl_Interp *interp, Tcl_Obj *argPtr, Tcl_Size *objcPtr,
	Tcl_Obj ***objvPtr)
{
    if (MorvaneIsVector(argPtr)) {
	return Morvane_VectorObjGetElements(interp, argPtr, objcPtr, objvPtr);
    }
    return Tcl_ListObjGetElements(interp, argPtr, objcPtr, objvPtr);
}

/* Whether the argument is a value of the target's own record. */
bool
IsSameVector(Tcl_Obj *argPtr, Tcl_Obj *vectorObj)
{
    return MorvaneIsVector(argPtr)
	    && MorvaneVectorOf(argPtr) == MorvaneVectorOf(vectorObj);
}

/*
 * First pass over -contents arguments, before any change: none may be
 * the target itself (message `selfMessage`), every list must parse. The
 * total element count is left in *totalPtr.
 */
bool
CheckContents(const Call &call, Tcl_Size first, Tcl_Obj *vectorObj,
	const char *selfMessage, Tcl_Size *totalPtr)
{
    Tcl_WideInt total = 0;
    for (Tcl_Size i = first; i < call.objc; i++) {
	Tcl_Size count;
	Tcl_Obj **elements;
	if (vectorObj && IsSameVector(call.objv[i], vectorObj)) {
	    Tcl_SetResult(call.interp, const_cast<char *>(selfMessage),
		    TCL_STATIC);
	    return false;
	}
	if (ContentsOf(call.interp, call.objv[i], &count, &elements)
		!= TCL_OK) {
	    return false;
	}
	total += count;
    }
    if (total > MORVANE_VECTOR_MAX) {
	Tcl_SetObjResult(call.interp, Tcl_ObjPrintf(
		"max length of a vector (%" TCL_SIZE_MODIFIER "d elements) exceeded",
		MORVANE_VECTOR_MAX));
	return false;
    }
    *totalPtr = static_cast<Tcl_Size>(total);
    return true;
}

/*
 * Adds the contents of each argument from word `first` on with `add`
 * (append or prepend), in the order given or, for prepending, from the
 * last argument to the first so that the groups keep the order given.
 */
int
AddContents(const Call &call, Tcl_Size first, Tcl_Obj *vectorObj,
	int (*add)(Tcl_Interp *, Tcl_Obj *, Tcl_Size, Tcl_Obj *const[]),
	bool lastFirst)
{
    for (Tcl_Size n = 0; n < call.objc - first; n++) {
	Tcl_Size i = lastFirst ? call.objc - 1 - n : first + n;
	Tcl_Size count;
	Tcl_Obj **elements;
	if (ContentsOf(call.interp, call.objv[i], &count, &elements) != TCL_OK
		|| add(call.interp, vectorObj, count, elements) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/*
 * The index of an insertion, in the form Morvane_VectorObjInsert reads.
 * Integers and "end" are passed on as they are, so that an index out of
 * range is reported as written; end-N and M+N forms are resolved here, as
 * linsert resolves them ("end" is the place after the last element), and
 * one that falls outside the vector is refused with the word itself.
 */
bool
InsertionIndex(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Obj *indexObj,
	Tcl_Size *indexPtr)
{
    morvane::IndexForm form;
    if (morvane::ReadIndexForm(interp, indexObj, &form) != TCL_OK) {
	return false;
    }
    if (form.base == morvane::IndexForm::INTEGER
	    || (form.base == morvane::IndexForm::END && form.offset == 0)) {
	*indexPtr = morvane::IndexFormToInt(form);
	return true;
    }
    Tcl_Size n = MorvaneVectorOf(vectorObj)->length;
    Tcl_WideInt at = morvane::ResolveIndexForm(form, n, n);
    if (at < 0 || at > n) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("index \"%s\" out of range",
		Tcl_GetString(indexObj)));
	return false;
    }
    *indexPtr = static_cast<Tcl_Size>(at);
    return true;
}

/*
 * The elements first .. last of a removal, resolved and clamped as
 * lreplace does: first below 0 is 0, first past the end is the length,
 * last past the end is the last element; nothing is removed when last is
 * before first. *firstPtr is then the place of an insertion.
 */
bool
RemovalRange(Tcl_Interp *interp, Tcl_Obj *vectorObj, Tcl_Obj *firstObj,
	Tcl_Obj *lastObj, Tcl_Size *firstPtr, Tcl_Size *countPtr)
{
    morvane::IndexForm firstForm, lastForm;
    if (morvane::ReadIndexForm(interp, firstObj, &firstForm) != TCL_OK) {
	return false;
    }
    if (lastObj == firstObj) {
	lastForm = firstForm;	/* One element: the word is read once. */
    } else if (morvane::ReadIndexForm(interp, lastObj, &lastForm) != TCL_OK) {
	return false;
    }
    Tcl_Size n = MorvaneVectorOf(vectorObj)->length;
    Tcl_WideInt first = std::clamp<Tcl_WideInt>(
	    morvane::ResolveIndexForm(firstForm, n, n - 1), 0, n);
    Tcl_WideInt last = std::min<Tcl_WideInt>(
	    morvane::ResolveIndexForm(lastForm, n, n - 1), n - 1);
    *firstPtr = static_cast<Tcl_Size>(first);
    *countPtr = first <= last ? static_cast<Tcl_Size>(last - first + 1) : 0;
    return true;
}

/* --- Sub-commands ------------------------------------------------------ */

/* The words of the sub-commands that take the vector alone. */
bool
VectorOnly(const Call &call)
{
    if (call.objc != 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "<vector>");
	return false;
    }
    return GetVector(call.interp, call.objv[2]);
}

/*
 * The words of append and prepend: the vector, then options, then the
 * arguments, which start at *argsPtr.
 */
bool
VectorAndOptions(const Call &call, Tcl_Obj **vectorObjPtr, Tcl_Size *argsPtr,
	int *flagsPtr)
{
    if (call.objc < 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> ?-contents? ?--? ?<arg> ...?");
	return false;
    }
    *vectorObjPtr = call.objv[2];
    return GetVector(call.interp, *vectorObjPtr)
	    && ParseOptions(call, 3, argsPtr, flagsPtr);
}

int
VectorAppend(const Call &call)
{
    if (call.objc == 4 && MorvaneIsVector(call.objv[2])
	    && PlainlyNoOption(call.objv[3])) {
	/* One value and no option: most calls, without the parser. */
	return Morvane_VectorObjAppend(call.interp, call.objv[2], 1,
		call.objv + 3);
    }
    Tcl_Obj *vectorObj;
    Tcl_Size args;
    int flags;
    if (!VectorAndOptions(call, &vectorObj, &args, &flags)) {
	return TCL_ERROR;
    }
    if (args == call.objc) {
	return TCL_OK;
    }
    if (!(flags & CONTENTS)) {
	return Morvane_VectorObjAppend(call.interp, vectorObj,
		call.objc - args, call.objv + args);
    }
    Tcl_Size total;
    if (!CheckContents(call, args, vectorObj,
	    "cannot append contents of a vector to itself", &total)
	    || Morvane_VectorObjAppend(call.interp, vectorObj, total, nullptr)
		    != TCL_OK) {
	return TCL_ERROR;
    }
    return AddContents(call, args, vectorObj, Morvane_VectorObjAppend, false);
}

int
VectorContents(const Call &call)
{
    if (!VectorOnly(call)) {
	return TCL_ERROR;
    }
    /* The list shares the elements until the vector next changes. */
    Tcl_SetObjResult(call.interp,
	    MorvaneVectorShare(MorvaneVectorOf(call.objv[2])));
    return TCL_OK;
}

int
VectorCreate(const Call &call)
{
    Tcl_Size args;
    int flags;
    if (!ParseOptions(call, 2, &args, &flags)) {
	return TCL_ERROR;
    }
    if (!(flags & CONTENTS) || args == call.objc) {
	Tcl_Obj *vectorObj = MorvaneAttemptVectorObj(call.interp,
		call.objc - args, call.objv + args);
	if (vectorObj == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(call.interp, vectorObj);
	return TCL_OK;
    }
    Tcl_Size total;
    if (!CheckContents(call, args, nullptr, nullptr, &total)) {
	return TCL_ERROR;
    }
    Tcl_Obj *vectorObj = MorvaneAttemptVectorObj(call.interp, total, nullptr);
    if (vectorObj == nullptr) {
	return TCL_ERROR;
    }
    Tcl_IncrRefCount(vectorObj);
    int code = AddContents(call, args, vectorObj, Morvane_VectorObjAppend,
	    false);
    if (code == TCL_OK) {
	Tcl_SetObjResult(call.interp, vectorObj);
    }
    Tcl_DecrRefCount(vectorObj);
    return code;
}

int
VectorInsert(const Call &call)
{
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> <index> ?-contents? ?--? ?<arg> ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *vectorObj = call.objv[2];
    Tcl_Size index, args;
    int flags;
    if (!GetVector(call.interp, vectorObj)
	    || !InsertionIndex(call.interp, vectorObj, call.objv[3], &index)
	    || !ParseOptions(call, 4, &args, &flags)) {
	return TCL_ERROR;
    }
    if (args == call.objc) {
	return TCL_OK;
    }
    if (!(flags & CONTENTS)) {
	return Morvane_VectorObjInsert(call.interp, vectorObj, index,
		call.objc - args, call.objv + args);
    }
    for (Tcl_Size i = args; i < call.objc; i++) {
	if (IsSameVector(call.objv[i], vectorObj)) {
	    Tcl_SetResult(call.interp, const_cast<char *>(
		    "cannot insert contents of a vector into itself"),
		    TCL_STATIC);
	    return TCL_ERROR;
	}
    }
    /*
     * Each group goes directly after the one before it. Until something
     * has been inserted the index is passed as given, so that a bad index
     * is reported as the user wrote it.
     */
    Tcl_Size at = index;
    bool resolved = false;
    for (Tcl_Size i = args; i < call.objc; i++) {
	Tcl_Size count, before;
	Tcl_Obj **elements;
	if (ContentsOf(call.interp, call.objv[i], &count, &elements) != TCL_OK
		|| Morvane_VectorObjLength(call.interp, vectorObj, &before)
			!= TCL_OK
		|| Morvane_VectorObjInsert(call.interp, vectorObj, at, count,
			elements) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (index == MORVANE_INDEX_END || count == 0) {
	    continue;
	}
	if (!resolved) {
	    at = index < 0 ? index + before : index;
	    resolved = true;
	}
	at += count;
    }
    return TCL_OK;
}

int
VectorIsa(const Call &call)
{
    if (call.objc != 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "vector");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, Tcl_NewIntObj(MorvaneIsVector(call.objv[2])));
    return TCL_OK;
}

int
VectorNarrow(const Call &)
{
    return TCL_OK;
}

int
VectorPrepend(const Call &call)
{
    Tcl_Obj *vectorObj;
    Tcl_Size args;
    int flags;
    if (!VectorAndOptions(call, &vectorObj, &args, &flags)) {
	return TCL_ERROR;
    }
    if (args == call.objc) {
	return TCL_OK;
    }
    if (!(flags & CONTENTS)) {
	return Morvane_VectorObjPrepend(call.interp, vectorObj,
		call.objc - args, call.objv + args);
    }
    Tcl_Size total;
    if (!CheckContents(call, args, vectorObj,
	    "cannot prepend contents of a vector to itself", &total)) {
	return TCL_ERROR;
    }
    return AddContents(call, args, vectorObj, Morvane_VectorObjPrepend, true);
}

int
VectorRange(const Call &call)
{
    if (call.objc != 5) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> <start index> <end index>");
	return TCL_ERROR;
    }
    Tcl_Size first, last;
    if (!GetVector(call.interp, call.objv[2])
	    || Morvane_ContainerGetIndexFromObj(call.interp, call.objv[3],
		    &first) != TCL_OK
	    || Morvane_ContainerGetIndexFromObj(call.interp, call.objv[4],
		    &last) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *rangePtr =
	    Morvane_VectorObjRange(call.interp, call.objv[2], first, last);
    if (rangePtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, rangePtr);
    return TCL_OK;
}

/* remove <vector> <first> ?<last>?: the elements first .. last go. */
int
VectorRemove(const Call &call)
{
    if (call.objc != 4 && call.objc != 5) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> <first> ?<last>?");
	return TCL_ERROR;
    }
    Tcl_Obj *vectorObj = call.objv[2];
    Tcl_Size first, count;
    if (!GetVector(call.interp, vectorObj)
	    || !RemovalRange(call.interp, vectorObj, call.objv[3],
		    call.objv[call.objc - 1], &first, &count)) {
	return TCL_ERROR;
    }
    return Morvane_VectorObjReplace(call.interp, vectorObj, first, count, 0,
	    nullptr);
}

/*
 * replace <vector> <first> <last> ?-contents? ?--? ?<arg> ...?: the
 * elements first .. last give way to the arguments or, with -contents,
 * to their elements, all checked and gathered before the one change.
 */
int
VectorReplace(const Call &call)
{
    if (call.objc < 5) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> <first> <last> ?-contents? ?--? ?<arg> ...?");
	return TCL_ERROR;
    }
    Tcl_Obj *vectorObj = call.objv[2];
    Tcl_Size first, count, args;
    int flags;
    if (!GetVector(call.interp, vectorObj)
	    || !RemovalRange(call.interp, vectorObj, call.objv[3], call.objv[4],
		    &first, &count)
	    || !ParseOptions(call, 5, &args, &flags)) {
	return TCL_ERROR;
    }
    if (!(flags & CONTENTS)) {
	return Morvane_VectorObjReplace(call.interp, vectorObj, first, count,
		call.objc - args, call.objv + args);
    }
    Tcl_Size total;
    if (!CheckContents(call, args, vectorObj,
	    "cannot replace elements of a vector with its own contents",
	    &total)) {
	return TCL_ERROR;
    }
    std::vector<Tcl_Obj *> values;
    values.reserve(static_cast<size_t>(total));
    for (Tcl_Size i = args; i < call.objc; i++) {
	Tcl_Size objc;
	Tcl_Obj **objv;
	ContentsOf(call.interp, call.objv[i], &objc, &objv);
	values.insert(values.end(), objv, objv + objc);
    }
    return Morvane_VectorObjReplace(call.interp, vectorObj, first, count,
	    total, values.data());
}

/* clear <vector>: every element goes. */
int
VectorClear(const Call &call)
{
    Tcl_Size length;
    if (!VectorOnly(call) || Morvane_VectorObjLength(call.interp,
	    call.objv[2], &length) != TCL_OK) {
	return TCL_ERROR;
    }
    return Morvane_VectorObjReplace(call.interp, call.objv[2], 0, length, 0,
	    nullptr);
}

/*
 * Removes the last element (pop) or the first (shift) and makes it the
 * result; an empty vector is an error that names it.
 */
int
TakeElement(const Call &call, bool last, const char *verb)
{
    if (!VectorOnly(call)) {
	return TCL_ERROR;
    }
    Morvane_Vector *vectorPtr = MorvaneVectorOf(call.objv[2]);
    if (vectorPtr->length == 0) {
	Tcl_SetObjResult(call.interp, Tcl_ObjPrintf(
		"cannot %s an empty vector \"%s\"", verb,
		Tcl_GetString(call.objv[2])));
	Tcl_SetErrorCode(call.interp, "MORVANE", "VECTOR", "EMPTY",
		(char *) nullptr);
	return TCL_ERROR;
    }
    Tcl_Obj *elementPtr = MorvaneVectorTake(call.interp, vectorPtr, last);
    if (elementPtr == nullptr) {
	return TCL_ERROR;
    }
    /* The vector is whole: letting go of the old result may run code. */
    Tcl_SetObjResult(call.interp, elementPtr);
    Tcl_DecrRefCount(elementPtr);
    return TCL_OK;
}

int
VectorPop(const Call &call)
{
    return TakeElement(call, true, "pop");
}

int
VectorShift(const Call &call)
{
    return TakeElement(call, false, "shift");
}

/* reverse <vector>: the elements in the opposite order, in place. */
int
VectorReverse(const Call &call)
{
    Tcl_Size count;
    Tcl_Obj **elements;
    if (!VectorOnly(call) || Morvane_VectorObjGetElements(call.interp,
	    call.objv[2], &count, &elements) != TCL_OK) {
	return TCL_ERROR;
    }
    std::reverse(elements, elements + count);
    return TCL_OK;
}

/* In the order of the choices in Tcl's bad-choice message. */
const morvane::SubCommand subCommands[] = {
    {"append", VectorAppend},
    {"clear", VectorClear},
    {"contents", VectorContents},
    {"create", VectorCreate},
    {"insert", VectorInsert},
    {"isa", VectorIsa},
    {"narrow", VectorNarrow},
    {"pop", VectorPop},
    {"prepend", VectorPrepend},
    {"range", VectorRange},
    {"remove", VectorRemove},
    {"replace", VectorReplace},
    {"reverse", VectorReverse},
    {"search", MorvaneVectorSearch},
    {"shift", VectorShift},
    {"sort", MorvaneVectorSort},
    {nullptr, nullptr},
};

} // namespace

int
Morvane_VectorObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return morvane::DispatchSubCommand(subCommands, interp, objc, objv);
}
