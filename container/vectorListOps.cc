/*
 * vectorListOps.cc --
 *
 *	vector sort and vector search: Tcl's own lsort and lsearch run on a
 *	list that shares the vector's elements (no copy), so that both have
 *	exactly the options, order and errors of the core commands. A sort
 *	then puts the sorted elements back into the vector.
 *
 *	A short call costs little more than the core command's own work, so
 *	what the sub-commands add is kept small: the core command's object
 *	procedure is called directly, every word given to it is made once
 *	per thread, and the list on the elements is one value kept from one
 *	call to the next.
 */

#include "vectorListOps.h"
#include "objRef.h"
#include "core/opaqueRecord.h"
#include "core/valueRep.h"

#include <vector>

namespace {

using morvane::Call;
using morvane::ObjRef;

/* The core commands the sub-commands run. */
enum CoreCommand { LSORT, LSEARCH, CORE_COMMANDS };

const char *const coreNames[CORE_COMMANDS] = {"::lsort", "::lsearch"};

/*
 * lsort's options but -indices, which has no meaning for a sort in
 * place; each option that takes a value says so.
 */
struct SortOption {
    const char *name;
    bool takesValue;
};

const SortOption sortOptions[] = {
    {"-ascii", false},
    {"-command", true},
    {"-decreasing", false},
    {"-dictionary", false},
    {"-increasing", false},
    {"-index", true},
    {"-integer", false},
    {"-nocase", false},
    {"-real", false},
    {"-stride", true},
    {"-unique", false},
    {nullptr, false},
};

constexpr int kSortOptions = sizeof(sortOptions) / sizeof(sortOptions[0]) - 1;

/*
 * Per thread (values never cross threads), kept until the thread ends:
 *
 * - the words given to the core commands: the command names keep their
 *   resolution (Tcl resolves a name again when commands are renamed or
 *   made, or when another interpreter of the thread asks), lsort's option
 *   words the answer of lsort's own lookup of them. Nothing frees them
 *   during a call, so a call needs no hold of its own on them.
 * - idleList: the value lent as the list of a vector's elements for one
 *   call, between calls (see LentList).
 */
struct ThreadWords {
    bool made;
    Tcl_Obj *names[CORE_COMMANDS];
    Tcl_Obj *sortOptions[kSortOptions];
    Tcl_Obj *idleList;
};

thread_local ThreadWords threadWords;

void
ReleaseThreadWords(ClientData)
{
    ThreadWords &words = threadWords;
    for (Tcl_Obj *wordPtr : words.names) {
	Tcl_DecrRefCount(wordPtr);
    }
    for (Tcl_Obj *wordPtr : words.sortOptions) {
	Tcl_DecrRefCount(wordPtr);
    }
    if (words.idleList) {
	Tcl_DecrRefCount(words.idleList);
    }
    words = ThreadWords();
}

inline Tcl_Obj *
KeptWord(const char *text)
{
    Tcl_Obj *wordPtr = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(wordPtr);
    return wordPtr;
}

/*
 * The thread's words, made at the first call. Not inlined: its callers
 * then find the thread's record once, not at every use.
 */
[[gnu::noinline]] ThreadWords &
Words()
{
    ThreadWords &words = threadWords;
    if (!words.made) {
	for (int i = 0; i < CORE_COMMANDS; i++) {
	    words.names[i] = KeptWord(coreNames[i]);
	}
	for (int i = 0; i < kSortOptions; i++) {
	    words.sortOptions[i] = KeptWord(sortOptions[i].name);
	}
	words.idleList = nullptr;
	words.made = true;
	Tcl_CreateThreadExitHandler(ReleaseThreadWords, nullptr);
    }
    return words;
}

/*
 * The list that shares the vector's elements for one call of a core
 * command. Making and freeing a value for it would be most of what the
 * sub-command adds to a short call, so the thread keeps one value from
 * call to call: lent on the vector's block, and given back empty, without
 * a representation (no one else sees it then). A call made while it is
 * out (from a -command script) or after a command kept it has a value of
 * its own.
 */
class LentList {
public:
    LentList(ThreadWords &words, Morvane_Vector *vectorPtr)
	    : words_(words), listPtr_(words.idleList) {
	words_.idleList = nullptr;
	if (listPtr_ == nullptr) {
	    listPtr_ = Tcl_NewObj();
	    Tcl_IncrRefCount(listPtr_);
	}
	MorvaneVectorShare(vectorPtr, listPtr_);
    }
    ~LentList() { GiveBack(); }
    LentList(const LentList &) = delete;
    LentList &operator=(const LentList &) = delete;

    Tcl_Obj *Get() const { return listPtr_; }

    /* Lets go of the block, and of the value unless it can be kept. */
    void GiveBack() {
	if (listPtr_ == nullptr) {
	    return;
	}
	if (listPtr_->refCount == 1 && words_.idleList == nullptr) {
	    Tcl_InvalidateStringRep(listPtr_);
	    if (listPtr_->typePtr && listPtr_->typePtr->freeIntRepProc) {
		listPtr_->typePtr->freeIntRepProc(listPtr_);
	    }
	    listPtr_->typePtr = nullptr;
	    words_.idleList = listPtr_;
	} else {
	    Tcl_DecrRefCount(listPtr_);
	}
	listPtr_ = nullptr;
    }

private:
    ThreadWords &words_;
    Tcl_Obj *listPtr_;
};

/*
 * Holds the vector's record while a script may run (an lsort -command may
 * change or drop every value of it).
 */
using RecordHold = MorvaneRecordHold<Morvane_Vector, MorvaneReleaseVector>;

/*
 * A value of the record to change it through: the word that named it
 * while it still is one (a script may have made it a list meanwhile),
 * else a new value, held by `keep`.
 */
Tcl_Obj *
ValueOf(Morvane_Vector *vectorPtr, Tcl_Obj *wordPtr, ObjRef &keep)
{
    if (MorvaneIsVector(wordPtr) && MorvaneVectorOf(wordPtr) == vectorPtr) {
	return wordPtr;
    }
    vectorPtr->refCount++;
    keep.Reset(morvane::NewValueOf(&morvaneVectorObjType.objType, vectorPtr));
    return keep.Get();
}

/*
 * The words of a call: the command's name (set by RunCore), then the
 * arguments, at most `capacity` in all. Short calls, the most, need no
 * allocation. Every word is held by someone else for the call: the
 * caller's words by the caller, the others by the thread or a LentList.
 */
class CallWords {
public:
    explicit CallWords(int capacity)
	    : many_(capacity > kFew ? static_cast<size_t>(capacity) : 0) {}
    void Add(Tcl_Obj *wordPtr) { Data()[count_++] = wordPtr; }
    void Add(int objc, Tcl_Obj *const objv[]) {
	for (int i = 0; i < objc; i++) {
	    Add(objv[i]);
	}
    }
    Tcl_Obj **Data() { return many_.empty() ? few_ : many_.data(); }
    int Count() const { return count_; }

private:
    static constexpr int kFew = 8;
    Tcl_Obj *few_[kFew] = {};
    std::vector<Tcl_Obj *> many_;
    int count_ = 1;
};

/*
 * Runs the interpreter's core command with the words, called as Tcl would
 * call it in place of the vector command: in the caller's frame, with the
 * interpreter's result as it was (nothing has touched it), the error
 * trace that of the vector command (whose words are short, where the list
 * is not). The name is resolved at every call, so the interpreter's own
 * command of that name runs.
 */
int
RunCore(Tcl_Interp *interp, const ThreadWords &threadWords,
	CoreCommand which, CallWords &words)
{
    Tcl_Obj **objv = words.Data();
    objv[0] = threadWords.names[which];
    Tcl_Command command = Tcl_GetCommandFromObj(interp, objv[0]);
    Tcl_CmdInfo info;
    if (command == nullptr || !Tcl_GetCommandInfoFromToken(command, &info)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"invalid command name \"%s\"", coreNames[which]));
	return TCL_ERROR;
    }
    return info.objProc(info.objClientData, interp, words.Count(), objv);
}

/*
 * Reads the options from word `first` on into words, each option spelled
 * out (lsort would find a prefix such as -ind ambiguous with -indices)
 * and each value as given: the user's words keep the answer of this
 * lookup, the words given to lsort that of lsort's. A value missing at
 * the end is left for lsort to report.
 */
bool
SortWords(const Call &call, const ThreadWords &threadWords, int first,
	CallWords &words)
{
    for (int i = first; i < call.objc; i++) {
	int index;
	if (Tcl_GetIndexFromObjStruct(call.interp, call.objv[i], sortOptions,
		sizeof(SortOption), "option", 0, &index) != TCL_OK) {
	    return false;
	}
	words.Add(threadWords.sortOptions[index]);
	if (sortOptions[index].takesValue && i + 1 < call.objc) {
	    words.Add(call.objv[++i]);
	}
    }
    return true;
}

} // namespace

/* sort <vector> ?<option> ...?: lsort's order, in place. */
int
MorvaneVectorSort(const Call &call)
{
    if (call.objc < 3) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> ?<option> ...?");
	return TCL_ERROR;
    }
    if (!MorvaneGetVector(call.interp, call.objv[2])) {
	return TCL_ERROR;
    }
    ThreadWords &threadWords = Words();
    CallWords words(call.objc);	/* lsort, the options, the list */
    if (!SortWords(call, threadWords, 3, words)) {
	return TCL_ERROR;
    }
    Morvane_Vector *vectorPtr = MorvaneVectorOf(call.objv[2]);
    RecordHold hold(vectorPtr);
    LentList list(threadWords, vectorPtr);
    words.Add(list.Get());
    int code = RunCore(call.interp, threadWords, LSORT, words);
    if (code != TCL_OK) {
	return code;
    }
    /*
     * The sorted list, the result, holds its elements. The vector takes
     * its block when the result alone holds it (lsort's own list), which
     * leaves the result empty; else the elements, in one splice. Its own
     * block is its own again once the lent list lets go of it. What a
     * -command script did to the vector meanwhile is replaced.
     */
    list.GiveBack();
    if (MorvaneVectorTakeList(vectorPtr, Tcl_GetObjResult(call.interp))) {
	return TCL_OK;
    }
    ObjRef sorted(Tcl_GetObjResult(call.interp));
    Tcl_ResetResult(call.interp);
    Tcl_Size count;
    Tcl_Obj **elements;
    if (Tcl_ListObjGetElements(call.interp, sorted.Get(), &count, &elements)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ObjRef keep;
    return Morvane_VectorObjReplace(call.interp,
	    ValueOf(vectorPtr, call.objv[2], keep), 0, vectorPtr->length,
	    count, elements);
}

/*
 * search <vector> ?<option> ...? <pattern>: lsearch's answer for the
 * elements; every option of lsearch is read by lsearch itself.
 */
int
MorvaneVectorSearch(const Call &call)
{
    if (call.objc < 4) {
	Tcl_WrongNumArgs(call.interp, 2, call.objv,
		"<vector> ?<option> ...? <pattern>");
	return TCL_ERROR;
    }
    if (!MorvaneGetVector(call.interp, call.objv[2])) {
	return TCL_ERROR;
    }
    ThreadWords &threadWords = Words();
    CallWords words(call.objc);	/* lsearch, the options, list, pattern */
    words.Add(call.objc - 4, call.objv + 3);
    LentList list(threadWords, MorvaneVectorOf(call.objv[2]));
    words.Add(list.Get());
    words.Add(call.objv[call.objc - 1]);
    return RunCore(call.interp, threadWords, LSEARCH, words);
}
