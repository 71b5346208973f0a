/*
 * loopCommand.cc --
 *
 *	morvane::loop: walks any container and runs a body once per element,
 *	with the element (and its index or key) in loop variables; and
 *	morvane::lmap, the same walk collecting the body's results as lmap
 *	does. Inside a procedure both are byte-compiled (loopCompile.cc) and
 *	their code calls the command for the chunks it walks; elsewhere the
 *	command walks the same chunks itself.
 */

#include "containerInt.h"
#include "loopCompile.h"
#include "loopSource.h"
#include "loopVar.h"
#include "objRef.h"
#include "core/recordAlloc.h"

#include "core/tclPrivate.h"
#include <tclCompile.h>

#include <cstring>
#include <new>

namespace {

using morvane::LoopSource;

/*
 * "morvane::loopwalk": the walk a byte-compiled loop keeps on Tcl's stack
 * between two chunks. It never reaches a script.
 */
void
FreeWalkInternalRep(Tcl_Obj *objPtr)
{
    LoopSource *sourcePtr =
	    static_cast<LoopSource *>(objPtr->internalRep.twoPtrValue.ptr1);
    if (sourcePtr) {
	LoopSource::Free(sourcePtr);
    }
    objPtr->typePtr = nullptr;
}

/* A copy is a plain empty value: a walk has one owner. */
void
DupWalkInternalRep(Tcl_Obj *, Tcl_Obj *copyPtr)
{
    copyPtr->typePtr = nullptr;
}

void
UpdateStringOfWalk(Tcl_Obj *objPtr)
{
    objPtr->bytes = static_cast<char *>(Tcl_Alloc(1));
    objPtr->bytes[0] = '\0';
    objPtr->length = 0;
}

const Tcl_ObjType walkObjType = {
    const_cast<char *>("morvane::loopwalk"),
    FreeWalkInternalRep,	/* Ends the walk. */
    DupWalkInternalRep,		/* The copy is no walk. */
    UpdateStringOfWalk,		/* Empty. */
    nullptr,			/* Never made from another value. */
    TCL_OBJTYPE_V0
};

/*
 * The answer to a byte-compiled loop: the list {walk chunk}, where walk is
 * empty once the chunk is the last one and else a one-element list of the
 * walk value, which the code hands back for the next chunk.
 */
Tcl_Obj *
ChunkAnswer(LoopSource *sourcePtr, Tcl_Obj *walkPtr)
{
    Tcl_Obj *chunkPtr = sourcePtr->Next();
    Tcl_Obj *pair[2];
    if (sourcePtr->Done() && (chunkPtr == nullptr || !sourcePtr->Holding())) {
	if (walkPtr) {
	    walkPtr->internalRep.twoPtrValue.ptr1 = nullptr;
	}
	LoopSource::Free(sourcePtr);
	pair[0] = Tcl_NewObj();
    } else {
	if (walkPtr == nullptr) {
	    walkPtr = Tcl_NewObj();
	    Tcl_InvalidateStringRep(walkPtr);
	    walkPtr->internalRep.twoPtrValue.ptr1 = sourcePtr;
	    walkPtr->internalRep.twoPtrValue.ptr2 = nullptr;
	    walkPtr->typePtr = &walkObjType;
	}
	pair[0] = Tcl_NewListObj(1, &walkPtr);
    }
    pair[1] = chunkPtr ? chunkPtr : Tcl_NewObj();
    Tcl_Obj *answerPtr = Tcl_NewListObj(2, pair);
    if (chunkPtr) {
	Tcl_DecrRefCount(chunkPtr);
    }
    return answerPtr;
}

int RunWalk(Tcl_Interp *interp, LoopSource *sourcePtr, Tcl_Size varc,
	Tcl_Obj *const varv[], Tcl_Obj *bodyPtr, Tcl_Size words,
	bool compiled, bool collect);

/*
 * The calls byte-compiled loops make: "loop <start> container names body"
 * and "loop <next> walk"; lmap's start call has one more word before the
 * container, which it ignores ("lmap <start> {} container names body").
 * Returns false when the words are no such call. A live walk is run here,
 * as the command runs it, and answers that nothing is left to walk (and,
 * for lmap, with what it collected as the answer's third element).
 */
bool
CompiledLoopCall(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	bool collect, int *codePtr)
{
    int withIndex;
    bool lmapStart;
    if (!morvane::IsCompiledLoopCall(objv[1], &withIndex, &lmapStart)
	    || (withIndex >= 0 && lmapStart != collect)
	    || objc != (withIndex >= 0 ? (collect ? 6 : 5) : 3)) {
	return false;
    }
    if (withIndex >= 0) {
	Tcl_Obj *const *wordv = objv + (collect ? 3 : 2);
	Tcl_Size varc;
	Tcl_Obj **varv;
	if (Tcl_ListObjGetElements(nullptr, wordv[1], &varc, &varv) != TCL_OK
		|| varc != 1 + withIndex) {
	    return false;
	}
	/*
	 * One chunk of values needs no walk record: foreach's code copies
	 * a shared list before it walks it, so it sees the elements present
	 * now whatever becomes of the container.
	 */
	Tcl_Obj *wholePtr =
		withIndex ? nullptr : LoopSource::WholeValues(wordv[0]);
	if (wholePtr) {
	    Tcl_Obj *pair[2] = {Tcl_NewObj(), wholePtr};
	    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
	    *codePtr = TCL_OK;
	    return true;
	}
	LoopSource *sourcePtr =
		LoopSource::Start(interp, wordv[0], withIndex != 0);
	if (sourcePtr == nullptr) {
	    *codePtr = TCL_ERROR;
	} else if (sourcePtr->Live()) {
	    /* The code was compiled from the command's four words. */
	    *codePtr = RunWalk(interp, sourcePtr, varc, varv, wordv[2], 4,
		    true, collect);
	} else {
	    Tcl_SetObjResult(interp, ChunkAnswer(sourcePtr, nullptr));
	    *codePtr = TCL_OK;
	}
	return true;
    }
    Tcl_Obj *walkPtr = nullptr;
    if (objv[2]->typePtr == morvaneListObjType) {
	Tcl_ListObjIndex(nullptr, objv[2], 0, &walkPtr);
    }
    if (walkPtr == nullptr || walkPtr->typePtr != &walkObjType
	    || walkPtr->internalRep.twoPtrValue.ptr1 == nullptr) {
	return false;
    }
    Tcl_SetObjResult(interp, ChunkAnswer(static_cast<LoopSource *>(
	    walkPtr->internalRep.twoPtrValue.ptr1), walkPtr));
    *codePtr = TCL_OK;
    return true;
}

/*
 * A walk in progress: what the loop holds from one run of the body to the
 * next. Runs of the body go through Tcl's non-recursive evaluation, so a
 * body may yield from a coroutine; the state is released on every way the
 * walk ends.
 */
struct LoopState {
    LoopSource *sourcePtr = nullptr;
    morvane::ObjRef chunk;	/* The chunk being walked. */
    Tcl_Obj **elements = nullptr; /* Its elements. */
    int next = 0;		/* Slot of the next element. */
    Tcl_Size slots = 0;		/* Slots in the chunk. */
    morvane::LoopVar valueVar;
    morvane::LoopVar indexVar;	/* No name without an index variable. */
    morvane::ObjRef body;
    bool compiled = false;	/* Run for compiled code: answers an end. */
    bool collect = false;	/* lmap: the body's results are collected. */
    morvane::ObjRef collected;	/* lmap: the list of them, unshared. */
    bool ranBody = false;	/* The body has been compiled in place. */
    CmdFrame *invokerPtr = nullptr; /* Where the loop command stands. */
    Tcl_Size words = 0;		/* The words of that command. */

    ~LoopState() {
	/* The chunk first: the source keeps it only when nothing shares it. */
	chunk.Reset(nullptr);
	if (sourcePtr) {
	    LoopSource::Free(sourcePtr);
	}
    }
};

void
FreeLoopState(LoopState *statePtr)
{
    statePtr->~LoopState();
    morvane::FreeRecord(statePtr);
}

/*
 * The normal end of a walk: an empty result (lmap: the list collected), or
 * to compiled code no chunk (and lmap's list as a third element).
 */
int
EndWalk(Tcl_Interp *interp, LoopState *statePtr)
{
    bool compiled = statePtr->compiled;
    morvane::ObjRef collected(statePtr->collected.Get());
    FreeLoopState(statePtr);
    if (compiled) {
	Tcl_Obj *answer[3] = {Tcl_NewObj(), Tcl_NewObj(), collected.Get()};
	Tcl_SetObjResult(interp, Tcl_NewListObj(collected.Get() ? 3 : 2,
		answer));
    } else if (collected.Get()) {
	Tcl_SetObjResult(interp, collected.Get());
    } else {
	Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

int LoopStep(ClientData data[], Tcl_Interp *interp, int code);

/*
 * Sets the loop variables for the next element and schedules a run of the
 * body; at the end of the walk (or on a failure) releases the state.
 */
int
LoopIterate(Tcl_Interp *interp, LoopState *statePtr)
{
    while (statePtr->next >= statePtr->slots) {
	/* Let go of the chunk first, so that the source can reuse it. */
	statePtr->chunk.Reset(nullptr);
	Tcl_Obj *chunkPtr = statePtr->sourcePtr->Next();
	if (chunkPtr == nullptr) {
	    return EndWalk(interp, statePtr);
	}
	statePtr->chunk.Reset(chunkPtr);
	Tcl_DecrRefCount(chunkPtr);
	Tcl_ListObjGetElements(nullptr, chunkPtr, &statePtr->slots,
		&statePtr->elements);
	statePtr->next = 0;
    }
    Tcl_Obj **elementPtr = statePtr->elements + statePtr->next;
    bool indexed = statePtr->indexVar.Name() != nullptr;
    statePtr->next += indexed ? 2 : 1;
    if (!statePtr->valueVar.Set(interp, elementPtr[0])
	    || (indexed && !statePtr->indexVar.Set(interp, elementPtr[1]))) {
	FreeLoopState(statePtr);
	return TCL_ERROR;
    }
    Tcl_NRAddCallback(interp, LoopStep, statePtr, nullptr, nullptr, nullptr);

    /*
     * The first run tells Tcl where the body stands in the script, so that
     * its byte code counts lines as foreach's does; later runs use that
     * byte code without looking the place up again.
     */
    Interp *iPtr = reinterpret_cast<Interp *>(interp);
    bool first = !statePtr->ranBody;
    statePtr->ranBody = true;
    if (first) {
	statePtr->invokerPtr = iPtr->cmdFramePtr;
    }
    return TclNREvalObjEx(interp, statePtr->body.Get(), 0,
	    first ? iPtr->cmdFramePtr : nullptr, first ? 3 : 0);
}

/*
 * An error in the body of a loop run as a command reads as in the loop's
 * compiled form: the error line becomes the failing command's line in the
 * script that holds the loop, and the error information is marked complete
 * so that Tcl adds no "invoked from within" for the loop command. This
 * needs the body to be a literal word of byte code (a procedure, a lambda,
 * a sourced file...), which is where Tcl knows the lines of words; any
 * other error is left as Tcl made it.
 */
void
PlaceBodyError(Tcl_Interp *interp, const LoopState *statePtr)
{
    Interp *iPtr = reinterpret_cast<Interp *>(interp);
    CmdFrame *invokerPtr = statePtr->invokerPtr;
    int bodyLine = Tcl_GetErrorLine(interp);
    if (invokerPtr == nullptr || invokerPtr != iPtr->cmdFramePtr
	    || invokerPtr->type != TCL_LOCATION_BC || bodyLine < 1) {
	return;
    }
    const ByteCode *codePtr =
	    static_cast<const ByteCode *>(invokerPtr->data.tebc.codePtr);
    CmdFrame where = *invokerPtr;
    TclGetSrcInfoForPc(&where);
    if (where.type == TCL_LOCATION_SOURCE) {
	/* The file name's reference the look-up made for us. */
	Tcl_DecrRefCount(where.data.eval.path);
    }
    /* A word count that differs from the command's is an expansion. */
    const char *cmd = where.cmd;
    if (cmd == nullptr || cmd < codePtr->source
	    || cmd > codePtr->source + codePtr->numSrcBytes
	    || where.nline != statePtr->words
	    || where.line[0] < 0 || where.line[3] < where.line[0]) {
	return;
    }
    int line = 1;
    for (const char *p = codePtr->source; p < cmd; p++) {
	line += (*p == '\n');
    }
    line += where.line[3] - where.line[0] + bodyLine - 1;

    /* Options with -errorinfo mark the information complete; the stack
     * Tcl keeps is left as it is. */
    morvane::ObjRef options(Tcl_GetReturnOptions(interp, TCL_ERROR));
    morvane::ObjRef stackKey(Tcl_NewStringObj("-errorstack", -1));
    morvane::ObjRef lineKey(Tcl_NewStringObj("-errorline", -1));
    Tcl_DictObjRemove(nullptr, options.Get(), stackKey.Get());
    Tcl_DictObjPut(nullptr, options.Get(), lineKey.Get(),
	    Tcl_NewWideIntObj(line));
    Tcl_SetReturnOptions(interp, options.Get());
}

/* After a run of the body: go on, or end the walk with the body's code. */
int
LoopStep(ClientData data[], Tcl_Interp *interp, int code)
{
    LoopState *statePtr = static_cast<LoopState *>(data[0]);
    switch (code) {
    case TCL_OK:
	if (statePtr->collect) {
	    Tcl_ListObjAppendElement(nullptr, statePtr->collected.Get(),
		    Tcl_GetObjResult(interp));
	}
	return LoopIterate(interp, statePtr);
    case TCL_CONTINUE:
	return LoopIterate(interp, statePtr);
    case TCL_BREAK:
	return EndWalk(interp, statePtr);
    case TCL_ERROR:
	/* lmap's command adds its body line as Tcl's lmap command does; a
	 * loop's error keeps the information its body gave it, and nothing
	 * more, as in the compiled form. */
	if (statePtr->collect) {
	    Tcl_AppendObjToErrorInfo(interp, Tcl_ObjPrintf(
		    "\n    (\"lmap\" body line %d)", Tcl_GetErrorLine(interp)));
	} else {
	    PlaceBodyError(interp, statePtr);
	}
	break;
    }
    FreeLoopState(statePtr);
    return code;
}

/*
 * The command form of loop and lmap: checks the words, starts the walk and
 * runs it, collecting for lmap.
 */
int
WalkCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	bool collect)
{
    int code;
    if ((objc == 3 || objc == (collect ? 6 : 5))
	    && CompiledLoopCall(interp, objc, objv, collect, &code)) {
	return code;
    }
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "varNameList object body");
	return TCL_ERROR;
    }
    Tcl_Size varc;
    Tcl_Obj **varv;
    if (Tcl_ListObjGetElements(interp, objv[1], &varc, &varv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (varc != 1 && varc != 2) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(collect
		? "lmap only allows up to 2 variables to be specified"
		: "loop only allows up to 2 variable to be specified", -1));
	return TCL_ERROR;
    }
    LoopSource *sourcePtr = LoopSource::Start(interp, objv[2], varc == 2);
    if (sourcePtr == nullptr) {
	return TCL_ERROR;
    }
    return RunWalk(interp, sourcePtr, varc, varv, objv[3], objc, false,
	    collect);
}

/*
 * morvane::loop varNameList object body --
 *
 *	Runs the body once per element the container has when the walk
 *	begins, with the value (and the index or key, when two names are
 *	given) in the loop variables. The result is empty, as foreach's.
 */
int
LoopNRObjCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    return WalkCommand(interp, objc, objv, false);
}

/*
 * morvane::lmap varNameList object body --
 *
 *	The same walk; the result is the list of what the body's runs gave,
 *	as lmap's: a run ended by continue adds nothing, break ends the walk
 *	with the list made so far.
 */
int
LmapNRObjCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    return WalkCommand(interp, objc, objv, true);
}

/*
 * Walks the source (which it takes over), running the body per element;
 * words is the count of words the loop command was written with.
 */
int
RunWalk(Tcl_Interp *interp, LoopSource *sourcePtr, Tcl_Size varc,
	Tcl_Obj *const varv[], Tcl_Obj *bodyPtr, Tcl_Size words,
	bool compiled, bool collect)
{
    /* The names are held: the list may lose its form (e.g. as the body). */
    LoopState *statePtr = new (morvane::AllocRecord(sizeof(LoopState))) LoopState;
    statePtr->sourcePtr = sourcePtr;
    statePtr->valueVar.Reset(varv[varc - 1]);
    statePtr->indexVar.Reset(varc == 2 ? varv[0] : nullptr);
    statePtr->body.Reset(bodyPtr);
    statePtr->words = words;
    statePtr->compiled = compiled;
    statePtr->collect = collect;
    if (collect) {
	statePtr->collected.Reset(Tcl_NewListObj(0, nullptr));
    }
    return LoopIterate(interp, statePtr);
}

} // namespace

int
Morvane_LoopObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return Tcl_NRCallObjProc(interp, LoopNRObjCmd, clientData, objc, objv);
}

Tcl_ObjCmdProc *const morvaneLoopNRObjCmd = LoopNRObjCmd;

int
Morvane_LmapObjCmd(ClientData clientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return Tcl_NRCallObjProc(interp, LmapNRObjCmd, clientData, objc, objv);
}

Tcl_ObjCmdProc *const morvaneLmapNRObjCmd = LmapNRObjCmd;
