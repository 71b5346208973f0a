/*
 * hashCmd.cc --
 *
 *	The "morvane::hash" command: create a hash object, list its entries or
 *	keys, store (key, value) pairs in it, update one value as dict incr,
 *	append and lappend do, and filter it into a new hash as dict filter
 *	does. Single elements are read and written with the container
 *	commands (getx, setx, unsetx, exists).
 */

#include "collections/hashInt.h"
#include "collections/listOfText.h"
#include "core/attemptList.h"
#include "core/subCommand.h"
#include "core/valueUpdate.h"

#include <cstring>

namespace {

/*
 * A (key, value) list argument, read before anything is created or
 * changed (from a copy of its text, held here, when it is an opaque
 * value).
 */
class PairList {
public:
    /*
     * Reads the list; an odd number of elements is an error. A value that
     * holds an opaque object is read from a copy of its text, so that its
     * record stays (listOfText.h).
     */
    int Read(Tcl_Interp *interp, Tcl_Obj *listPtr)
    {
	return morvane::GetPairListOfText(interp, listPtr, list_, &objc_,
		&objv_);
    }

    /* Stores the pairs in list order; the first failure ends the walk. */
    int Store(Tcl_Interp *interp, Tcl_Obj *hashPtr) const
    {
	for (Tcl_Size i = 0; i < objc_; i += 2) {
	    if (Morvane_HashObjSet(interp, hashPtr, objv_[i], objv_[i + 1])
		    != TCL_OK) {
		return TCL_ERROR;
	    }
	}
	return TCL_OK;
    }

private:
    morvane::ObjRef list_;
    Tcl_Size objc_ = 0;
    Tcl_Obj **objv_ = nullptr;
};

/* A hash argument: a value of the type, or a string that names a live one. */
int
GetHashArgument(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    if (objPtr->typePtr == &morvaneHashObjType.objType) {
	return TCL_OK;
    }
    return Morvane_ConvertToOpaqueType(interp, objPtr,
	    &morvaneHashObjType.objType);
}

/*
 * A new list of the hash's entries in walk order: key, value, key, value
 * ... or, with withValues false, the keys alone. The list holds the stored
 * objects themselves. NULL, with Tcl's message, when there is no memory
 * for it.
 */
Tcl_Obj *
ListEntries(Tcl_Interp *interp, Tcl_Obj *hashPtr, bool withValues)
{
    Morvane_HashTable *tablePtr = &MorvaneHashRecord(hashPtr)->table;
    uint64_t count = uint64_t(tablePtr->numEntries) * (withValues ? 2 : 1);
    if (count == 0) {
	return Tcl_NewObj();
    }
    size_t bytes = morvane::ArrayBytes(count, sizeof(Tcl_Obj *));
    if (morvane::CheckListLength(interp, count) != TCL_OK) {
	return nullptr;
    }
    Tcl_Obj **objv = reinterpret_cast<Tcl_Obj **>(morvane::AttemptBytes(
	    bytes));
    if (objv == nullptr) {
	morvane::ReportNoMemory(interp, bytes);
	return nullptr;
    }
    Tcl_Obj **nextPtr = objv;
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr = Morvane_FirstHashEntry(tablePtr, &search);
	    entryPtr != nullptr; entryPtr = Morvane_NextHashEntry(&search)) {
	*nextPtr++ = entryPtr->key.objPtr;
	if (withValues) {
	    *nextPtr++ = static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr));
	}
    }
    Tcl_Obj *listPtr = morvane::AttemptNewList(interp,
	    static_cast<Tcl_Size>(count), objv);
    Tcl_Free(reinterpret_cast<char *>(objv));
    return listPtr;
}

using morvane::Call;

/* create ?<(key,value) list>?: nothing is made when the list is refused. */
int
CreateCmd(const Call &call)
{
    if (call.objc > 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "?<(key,value) list>?");
	return TCL_ERROR;
    }
    PairList pairs;
    if (call.objc == 3 && pairs.Read(call.interp, call.objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *hashPtr = Morvane_NewHashObj();
    Tcl_SetObjResult(call.interp, hashPtr);
    return pairs.Store(call.interp, hashPtr);
}

/* get <hash object> and names <hash object>. */
int
ListCmd(const Call &call, bool withValues)
{
    if (call.objc != 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv, "<hash object>");
	return TCL_ERROR;
    }
    if (GetHashArgument(call.interp, call.objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *listPtr = ListEntries(call.interp, call.objv[2], withValues);
    if (listPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, listPtr);
    return TCL_OK;
}

int
GetCmd(const Call &call)
{
    return ListCmd(call, true);
}

int
NamesCmd(const Call &call)
{
    return ListCmd(call, false);
}

/* set <hash object> <(key, value) list>: the pairs go into the hash itself. */
int
SetCmd(const Call &call)
{
    if (call.objc != 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<hash object> <(key, value) list>");
	return TCL_ERROR;
    }
    /*
     * The hash first: once it is one, reading the list argument (even the
     * same value) leaves it alone.
     */
    PairList pairs;
    if (GetHashArgument(call.interp, call.objv[2]) != TCL_OK
	    || pairs.Read(call.interp, call.objv[3]) != TCL_OK) {
	return TCL_ERROR;
    }
    return pairs.Store(call.interp, call.objv[2]);
}

/* The value stored under the key (borrowed), or NULL when it is absent. */
Tcl_Obj *
StoredValue(Tcl_Obj *hashPtr, Tcl_Obj *keyPtr)
{
    Morvane_HashEntry *entryPtr =
	    Morvane_FindHashEntry(&MorvaneHashRecord(hashPtr)->table, keyPtr);
    return entryPtr ? static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr))
	    : nullptr;
}

/*
 * Stores the new value (reference count 0) under the key objv[3] and
 * leaves it as the result; a null value is an error already reported.
 */
int
StoreAsResult(const Call &call, Tcl_Obj *valuePtr)
{
    if (valuePtr == nullptr) {
	return TCL_ERROR;
    }
    morvane::ObjRef value(valuePtr);
    if (Morvane_HashObjSet(call.interp, call.objv[2], call.objv[3], valuePtr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(call.interp, valuePtr);
    return TCL_OK;
}

/* A hash argument that may be written now: no walk over it is running. */
bool
WritableHash(Tcl_Interp *interp, Tcl_Obj *hashPtr)
{
    return GetHashArgument(interp, hashPtr) == TCL_OK
	    && MorvaneHashWritable(interp, MorvaneHashRecord(hashPtr));
}

/*
 * incr <hash object> <key> ?<increment>?: as dict incr, a missing key
 * starts at 0. The result is the new value; nothing changes on an error.
 * As dict incr does, the key is looked up once and a count that only the
 * hash holds is changed in place.
 */
int
IncrCmd(const Call &call)
{
    if (call.objc != 4 && call.objc != 5) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<hash object> <key> ?<increment>?");
	return TCL_ERROR;
    }
    if (!WritableHash(call.interp, call.objv[2])) {
	return TCL_ERROR;
    }
    Morvane_HashTable *tablePtr = &MorvaneHashRecord(call.objv[2])->table;
    int isNew;
    Morvane_HashEntry *entryPtr =
	    Morvane_CreateHashEntry(tablePtr, call.objv[3], &isNew);
    Tcl_Obj *valuePtr = isNew ? nullptr
	    : static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr));
    Tcl_Obj *countPtr = morvane::IncrementedCount(call.interp, valuePtr,
	    call.objc == 5 ? call.objv[4] : nullptr);
    if (countPtr == nullptr) {
	if (isNew) {
	    Morvane_DeleteHashEntry(entryPtr);
	}
	return TCL_ERROR;
    }
    if (countPtr != valuePtr) {
	Tcl_IncrRefCount(countPtr);
	Morvane_SetHashValue(entryPtr, countPtr);
	if (valuePtr) {
	    Tcl_DecrRefCount(valuePtr);
	}
    }
    Tcl_SetObjResult(call.interp, countPtr);
    return TCL_OK;
}

/*
 * append <hash object> <key> ?<string> ...?: as dict append, a missing
 * key starts empty. A value that nothing else holds grows in place, so
 * that appending in a loop is not quadratic. The result is the new value.
 */
int
AppendCmd(const Call &call)
{
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<hash object> <key> ?<string> ...?");
	return TCL_ERROR;
    }
    if (!WritableHash(call.interp, call.objv[2])) {
	return TCL_ERROR;
    }
    return StoreAsResult(call, morvane::AppendedValue(
	    StoredValue(call.objv[2], call.objv[3]), call.objc - 4,
	    call.objv + 4));
}

/*
 * lappend <hash object> <key> ?<value> ...?: as dict lappend, a missing key
 * starts as an empty list. The result is the new value; a stored value
 * that is no list is refused and stays as it is.
 */
int
LappendCmd(const Call &call)
{
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<hash object> <key> ?<value> ...?");
	return TCL_ERROR;
    }
    if (!WritableHash(call.interp, call.objv[2])) {
	return TCL_ERROR;
    }
    return StoreAsResult(call, morvane::ListAppendedValue(call.interp,
	    StoredValue(call.objv[2], call.objv[3]), call.objc - 4,
	    call.objv + 4));
}

/* Whether the string matches one of the glob patterns. */
bool
MatchesAny(Tcl_Obj *objPtr, int count, Tcl_Obj *const patterns[])
{
    const char *string = Tcl_GetString(objPtr);
    for (int i = 0; i < count; i++) {
	if (Tcl_StringMatch(string, Tcl_GetString(patterns[i]))) {
	    return true;
	}
    }
    return false;
}

/*
 * The entries whose key (or value) matches one of the patterns, into the
 * new hash. A single key without glob characters is looked up.
 */
int
FilterByPattern(const Call &call, Tcl_Obj *resultPtr, bool byKey)
{
    int count = call.objc - 4;
    Tcl_Obj *const *patterns = call.objv + 4;
    Morvane_HashTable *tablePtr = &MorvaneHashRecord(call.objv[2])->table;
    if (byKey && count == 1) {
	const char *pattern = Tcl_GetString(patterns[0]);
	if (std::strpbrk(pattern, "*?[\\") == nullptr) {
	    Morvane_HashEntry *entryPtr = Morvane_FindHashEntry(tablePtr,
		    patterns[0]);
	    return entryPtr == nullptr ? TCL_OK : Morvane_HashObjSet(
		    call.interp, resultPtr, entryPtr->key.objPtr,
		    static_cast<Tcl_Obj *>(Morvane_GetHashValue(entryPtr)));
	}
    }
    Morvane_HashSearch search;
    for (Morvane_HashEntry *entryPtr = Morvane_FirstHashEntry(tablePtr,
	    &search); entryPtr; entryPtr = Morvane_NextHashEntry(&search)) {
	Tcl_Obj *valuePtr = static_cast<Tcl_Obj *>(
		Morvane_GetHashValue(entryPtr));
	if (MatchesAny(byKey ? entryPtr->key.objPtr : valuePtr, count,
		patterns) && Morvane_HashObjSet(call.interp, resultPtr,
		entryPtr->key.objPtr, valuePtr) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/*
 * The entries for which the script, run with the key and the value in the
 * two variables, gives a true result, into the new hash. The script walks
 * a list of the entries made first, so that it may change the hash. As in
 * dict filter: break ends the filter with the entries kept so far,
 * continue drops the entry, any other code ends it with that code.
 */
int
FilterByScript(const Call &call, Tcl_Obj *resultPtr)
{
    Tcl_Interp *interp = call.interp;
    Tcl_Size nameCount;
    Tcl_Obj **names;
    if (call.objc != 6) {
	Tcl_WrongNumArgs(interp, 2, call.objv,
		"<hash object> script {<key variable> <value variable>} <script>");
	return TCL_ERROR;
    }
    if (Tcl_ListObjGetElements(interp, call.objv[4], &nameCount, &names)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (nameCount != 2) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"must have exactly two variable names", -1));
	return TCL_ERROR;
    }
    Tcl_Obj *listPtr = ListEntries(interp, call.objv[2], true);
    if (listPtr == nullptr) {
	return TCL_ERROR;
    }
    morvane::ObjRef keyName(names[0]), valueName(names[1]);
    morvane::ObjRef entries(listPtr);
    Tcl_Size count;
    Tcl_Obj **objv;
    Tcl_ListObjGetElements(nullptr, entries.Get(), &count, &objv);
    for (Tcl_Size i = 0; i < count; i += 2) {
	if (Tcl_ObjSetVar2(interp, keyName.Get(), nullptr, objv[i],
		TCL_LEAVE_ERR_MSG) == nullptr
		|| Tcl_ObjSetVar2(interp, valueName.Get(), nullptr,
		objv[i + 1], TCL_LEAVE_ERR_MSG) == nullptr) {
	    return TCL_ERROR;
	}
	int code = Tcl_EvalObjEx(interp, call.objv[5], 0);
	int keep = 0;
	switch (code) {
	case TCL_OK:
	    if (Tcl_GetBooleanFromObj(interp, Tcl_GetObjResult(interp), &keep)
		    != TCL_OK) {
		return TCL_ERROR;
	    }
	    break;
	case TCL_CONTINUE:
	    break;
	case TCL_BREAK:
	    Tcl_ResetResult(interp);
	    return TCL_OK;
	case TCL_ERROR:
	    Tcl_AppendObjToErrorInfo(interp, Tcl_ObjPrintf(
		    "\n    (\"morvane::hash filter\" filter script line %d)",
		    Tcl_GetErrorLine(interp)));
	    return TCL_ERROR;
	default:
	    return code;
	}
	if (keep && Morvane_HashObjSet(interp, resultPtr, objv[i],
		objv[i + 1]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/*
 * filter <hash object> key ?<pattern> ...?
 * filter <hash object> value ?<pattern> ...?
 * filter <hash object> script {<key variable> <value variable>} <script>
 *
 * As dict filter: a new hash of the entries that pass, with the same key
 * and value objects; the hash itself does not change.
 */
int
FilterCmd(const Call &call)
{
    static const char *const kinds[] = {"key", "script", "value", nullptr};
    enum { KEY, SCRIPT, VALUE };
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<hash object> <filter type> ?<arg> ...?");
	return TCL_ERROR;
    }
    int kind;
    if (GetHashArgument(call.interp, call.objv[2]) != TCL_OK
	    || Tcl_GetIndexFromObj(call.interp, call.objv[3], kinds,
		    "filterType", 0, &kind) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Held here: the script may drop the interpreter's result. */
    morvane::ObjRef result(Morvane_NewHashObj());
    int code = kind == SCRIPT ? FilterByScript(call, result.Get())
	    : FilterByPattern(call, result.Get(), kind == KEY);
    if (code == TCL_OK) {
	Tcl_SetObjResult(call.interp, result.Get());
    }
    return code;
}

/* In the order of the choices in Tcl's bad-choice message. */
const morvane::SubCommand subCommands[] = {
    {"append", AppendCmd},
    {"create", CreateCmd},
    {"filter", FilterCmd},
    {"get", GetCmd},
    {"incr", IncrCmd},
    {"lappend", LappendCmd},
    {"names", NamesCmd},
    {"set", SetCmd},
    {nullptr, nullptr},
};

} // namespace

/*
 * Morvane_HashObjCmd --
 *
 *	morvane::hash append <hash object> <key> ?<string> ...?
 *	morvane::hash create ?<(key,value) list>?
 *	morvane::hash filter <hash object> key|value ?<pattern> ...?
 *	morvane::hash filter <hash object> script {<key var> <value var>} <script>
 *	morvane::hash get <hash object>
 *	morvane::hash incr <hash object> <key> ?<increment>?
 *	morvane::hash lappend <hash object> <key> ?<value> ...?
 *	morvane::hash names <hash object>
 *	morvane::hash set <hash object> <(key, value) list>
 */
extern "C" int
Morvane_HashObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    /* This command's own usage text; the table does the rest. */
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "<sub command> ?arg ...?");
	return TCL_ERROR;
    }
    return morvane::DispatchSubCommand(subCommands, interp, objc, objv);
}
