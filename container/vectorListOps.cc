/*
 * vectorListOps.cc --
 *
 *	vector sort and vector search: Tcl's own lsort and lsearch run on a
 *	list that shares the vector's elements (no copy), so that both have
 *	exactly the options, order and errors of the core commands. A sort
 *	then puts the sorted elements back into the vector.
 */

#include "vectorListOps.h"
#include "objRef.h"
#include "core/valueRep.h"

#include <vector>

namespace {

using morvane::Call;
using morvane::ObjRef;

/*
 * A private value on the vector's record, holding it while a script runs
 * (an lsort -command may change or drop every other value of it).
 */
Tcl_Obj *
HoldRecord(Tcl_Obj *vectorObj)
{
    Morvane_Vector *vectorPtr = MorvaneVectorOf(vectorObj);
    vectorPtr->refCount++;
    return morvane::NewValueOf(&morvaneVectorObjType.objType, vectorPtr);
}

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
 * Per interpreter, the words the sub-commands give the core commands, as
 * values kept from one call to the next: the command names keep their
 * resolution (Tcl resolves them again when commands are renamed or
 * made), the option words the answer of lsort's own lookup of them.
 */
struct CoreWords {
    Tcl_Obj *names[CORE_COMMANDS];
    Tcl_Obj *sortOptions[kSortOptions];
};

int coreWordsSlot;

void
CoreWordsDeleted(ClientData clientData, Tcl_Interp *)
{
    CoreWords *wordsPtr = static_cast<CoreWords *>(clientData);
    if (wordsPtr == nullptr) {
	return;
    }
    for (Tcl_Obj *wordPtr : wordsPtr->names) {
	Tcl_DecrRefCount(wordPtr);
    }
    for (Tcl_Obj *wordPtr : wordsPtr->sortOptions) {
	Tcl_DecrRefCount(wordPtr);
    }
    delete wordsPtr;
}

inline Tcl_Obj *
KeptWord(const char *text)
{
    Tcl_Obj *wordPtr = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(wordPtr);
    return wordPtr;
}

CoreWords *
CoreWordsOf(Tcl_Interp *interp)
{
    CoreWords *wordsPtr = static_cast<CoreWords *>(
	    Morvane_GetInterpData(interp, coreWordsSlot));
    if (wordsPtr == nullptr) {
	wordsPtr = new CoreWords;
	for (int i = 0; i < CORE_COMMANDS; i++) {
	    wordsPtr->names[i] = KeptWord(coreNames[i]);
	}
	for (int i = 0; i < kSortOptions; i++) {
	    wordsPtr->sortOptions[i] = KeptWord(sortOptions[i].name);
	}
	Morvane_SetInterpData(interp, coreWordsSlot, wordsPtr);
    }
    return wordsPtr;
}

/*
 * The words of a call: the command's name (set by RunCore), then the
 * arguments, at most `capacity` in all. Short calls, the most, need no
 * allocation.
 */
class Words {
public:
    explicit Words(int capacity)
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
 * Runs the interpreter's core command with the words, called as the
 * command that runs it is called: in the caller's frame, the error trace
 * that of the vector command (whose words are short, where the list is
 * not). Every word is counted for the call and released after it.
 */
int
RunCore(Tcl_Interp *interp, CoreCommand which, Words &words)
{
    Tcl_Obj **objv = words.Data();
    objv[0] = CoreWordsOf(interp)->names[which];
    for (int i = 0; i < words.Count(); i++) {
	Tcl_IncrRefCount(objv[i]);
    }
    Tcl_Command command = Tcl_GetCommandFromObj(interp, objv[0]);
    Tcl_CmdInfo info;
    int code = TCL_ERROR;
    if (command && Tcl_GetCommandInfoFromToken(command, &info)) {
	Tcl_ResetResult(interp);
	code = info.objProc(info.objClientData, interp, words.Count(), objv);
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"invalid command name \"%s\"", coreNames[which]));
    }
    for (int i = 0; i < words.Count(); i++) {
	Tcl_DecrRefCount(objv[i]);
    }
    return code;
}

/*
 * Reads the options from word `first` on into words, each option spelled
 * out (lsort would find a prefix such as -ind ambiguous with -indices)
 * and each value as given: the user's words keep the answer of this
 * lookup, the words given to lsort that of lsort's. A value missing at
 * the end is left for lsort to report.
 */
bool
SortWords(const Call &call, int first, Words &words)
{
    Tcl_Obj *const *optionWords = CoreWordsOf(call.interp)->sortOptions;
    for (int i = first; i < call.objc; i++) {
	int index;
	if (Tcl_GetIndexFromObjStruct(call.interp, call.objv[i], sortOptions,
		sizeof(SortOption), "option", 0, &index) != TCL_OK) {
	    return false;
	}
	words.Add(optionWords[index]);
	if (sortOptions[index].takesValue && i + 1 < call.objc) {
	    words.Add(call.objv[++i]);
	}
    }
    return true;
}

} // namespace

void
MorvaneVectorListOpsInit()
{
    coreWordsSlot = Morvane_CreateInterpDataSlot(nullptr, CoreWordsDeleted);
}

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
    Words words(call.objc);	/* lsort, the options, the list */
    if (!SortWords(call, 3, words)) {
	return TCL_ERROR;
    }
    ObjRef held(HoldRecord(call.objv[2]));
    Morvane_Vector *vectorPtr = MorvaneVectorOf(held.Get());
    ObjRef listRef(MorvaneVectorShare(vectorPtr));
    words.Add(listRef.Get());
    int code = RunCore(call.interp, LSORT, words);
    if (code != TCL_OK) {
	return code;
    }
    /*
     * The sorted list holds its elements; the vector's block is its own
     * again once the shared list goes, and takes them in one splice. What
     * a -command script did to the vector meanwhile is replaced.
     */
    ObjRef sorted(Tcl_GetObjResult(call.interp));
    listRef.Reset(nullptr);
    Tcl_Size count;
    Tcl_Obj **elements;
    if (Tcl_ListObjGetElements(call.interp, sorted.Get(), &count, &elements)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(call.interp);
    return Morvane_VectorObjReplace(call.interp, held.Get(), 0,
	    vectorPtr->length, count, elements);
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
    Words words(call.objc);	/* lsearch, the options, list, pattern */
    words.Add(call.objc - 4, call.objv + 3);
    words.Add(MorvaneVectorShare(MorvaneVectorOf(call.objv[2])));
    words.Add(call.objv[call.objc - 1]);
    return RunCore(call.interp, LSEARCH, words);
}
