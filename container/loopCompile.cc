/*
 * loopCompile.cc --
 *
 *	The compile procedure of morvane::loop and everything in the library
 *	that knows Tcl's byte code. A loop inside a procedure,
 *
 *	    loop {i x} $container {body}
 *
 *	is handed to the compile procedure of Tcl's own foreach as
 *
 *	    foreach {x i} $container {body}
 *
 *	so that the body is compiled inline exactly as foreach compiles it
 *	(line numbers, errorInfo and -errorline included), and the code it
 *	produces is then taken apart at three places and given what turns
 *	the container into the chunks it walks (loopSource.h), asking the
 *	loop command for them:
 *
 *	    push ::morvane::loop; push <start 2>; <container>
 *	    push {i x}; push {body}; invokeStk1 5   -> {walk chunk}
 *	  top:
 *	    dup; listIndexImm 0; reverse 2; listIndexImm 1
 *	    foreach_start ... body ... pop; foreach_step
 *	    foreach_end                         (the chunk is done)
 *	    dup; listLength; jumpFalse4 out     (the walk is done)
 *	    push ::morvane::loop; push <next>; over 2
 *	    invokeStk1 3; reverse 2; pop; jump4 top
 *	    foreach_end                         (break lands here)
 *	  out:
 *	    pop; push ""
 *
 *	(A container walked live, which the body may change, is walked by
 *	the command itself in that first call, which then answers that
 *	nothing is left.) The shape of foreach's code is checked before anything is changed,
 *	and anything unexpected leaves the loop to the command. The whole is
 *	written for the byte code of Tcl 8.6, 9.0 and 9.1 (9.1 has only the
 *	four-byte forms of push, jump and invokeStk), and checked when the
 *	package loads against the instructions of the running Tcl, which
 *	must be the release of the headers built with; under any other the
 *	loop is never compiled.
 */

#include "loopCompile.h"
#include "core/tclCompat.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace morvane {

namespace {

/* The first words of the calls compiled loops make; no script writes them. */
const char kStartOne[] = "\xC0\x80loop start 1";
const char kStartTwo[] = "\xC0\x80loop start 2";
const char kNext[] = "\xC0\x80loop next";
const char kLmapStartOne[] = "\xC0\x80lmap start 1";
const char kLmapStartTwo[] = "\xC0\x80lmap start 2";

} // namespace

bool
IsCompiledLoopCall(Tcl_Obj *wordPtr, int *withIndexPtr, bool *lmapStartPtr)
{
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(wordPtr, &length);
    if (length < 2 || word[0] != '\xC0' || word[1] != '\x80') {
	return false;
    }
    auto is = [&](const char *known, size_t size) {
	return static_cast<size_t>(length) == size - 1
		&& std::memcmp(word, known, size - 1) == 0;
    };
    *lmapStartPtr = false;
    if (is(kStartOne, sizeof(kStartOne))) {
	*withIndexPtr = 0;
    } else if (is(kStartTwo, sizeof(kStartTwo))) {
	*withIndexPtr = 1;
    } else if (is(kLmapStartOne, sizeof(kLmapStartOne))) {
	*withIndexPtr = 0;
	*lmapStartPtr = true;
    } else if (is(kLmapStartTwo, sizeof(kLmapStartTwo))) {
	*withIndexPtr = 1;
	*lmapStartPtr = true;
    } else if (is(kNext, sizeof(kNext))) {
	*withIndexPtr = -1;
    } else {
	return false;
    }
    return true;
}

} // namespace morvane

#include "core/tclPrivate.h"
#include "core/once.h"
#include <tclCompile.h>

namespace morvane {

namespace {

/* Found once per process: foreach's and lmap's compile procedures, or NULL. */
CompileProc *foreachCompile = nullptr;
CompileProc *lmapCompile = nullptr;
bool tclKnown = false;
Once checkOnce;

/*
 * The instructions with a four-byte operand the loop's code is made of:
 * 9.1 names them without the "4" and calls with a four-byte count (its
 * one-byte forms are kept for old byte code only).
 */
#define MORVANE_WIDE_CODE \
    (TCL_MAJOR_VERSION > 9 || (TCL_MAJOR_VERSION == 9 && TCL_MINOR_VERSION >= 1))
#if MORVANE_WIDE_CODE
constexpr int kPush = INST_PUSH;
constexpr int kJump = INST_JUMP;
constexpr int kJumpFalse = INST_JUMP_FALSE;
constexpr int kInvoke = INST_INVOKE_STK;
constexpr int kInvokeBytes = 5;
#   define MORVANE_NAME4(name) name
#else
constexpr int kPush = INST_PUSH4;
constexpr int kJump = INST_JUMP4;
constexpr int kJumpFalse = INST_JUMP_FALSE4;
constexpr int kInvoke = INST_INVOKE_STK1;
constexpr int kInvokeBytes = 2;
#   define MORVANE_NAME4(name) name "4"
#endif

/* The instructions used or looked for, as the instruction table names them. */
struct KnownInstruction {
    int opcode;
    const char *name;
    int numBytes;
};
const KnownInstruction knownInstructions[] = {
#if !MORVANE_WIDE_CODE
    {INST_PUSH1, "push1", 2},
#endif
    {kPush, MORVANE_NAME4("push"), 5},
    {INST_POP, "pop", 1},
    {INST_DUP, "dup", 1},
    {kInvoke, kInvokeBytes == 5 ? "invokeStk" : "invokeStk1", kInvokeBytes},
    {kJump, MORVANE_NAME4("jump"), 5},
    {kJumpFalse, MORVANE_NAME4("jumpFalse"), 5},
    {INST_LIST_LENGTH, "listLength", 1},
    {INST_OVER, "over", 5},
    {INST_LIST_INDEX_IMM, "listIndexImm", 5},
    {INST_REVERSE, "reverse", 5},
    {INST_FOREACH_START, "foreach_start", 5},
    {INST_FOREACH_STEP, "foreach_step", 1},
    {INST_FOREACH_END, "foreach_end", 1},
    {INST_LIST, "list", 5},
    {INST_LIST_CONCAT, "listConcat", 1},
    {INST_LMAP_COLLECT, "lmap_collect", 1},
};

const InstructionDesc *
Instructions()
{
    return static_cast<const InstructionDesc *>(TclGetInstructionTable());
}

/*
 * Whether this Tcl has the instructions the code below was written for:
 * the release of the headers it was built with (every patch of 8.6, 9.0
 * and 9.1 has them, which the table confirms; the shape of each foreach
 * is checked again where it is compiled). Finds foreach's compile
 * procedure in a new interpreter, where no script can have replaced
 * foreach.
 */
bool
CheckTcl()
{
    const char *setting = std::getenv("MORVANE_COMPILED_LOOP");
    if (setting && std::strcmp(setting, "0") == 0) {
	return false;
    }
    int major, minor;
    Tcl_GetVersion(&major, &minor, nullptr, nullptr);
    if (major != TCL_MAJOR_VERSION || minor != TCL_MINOR_VERSION) {
	return false;
    }
    const InstructionDesc *table = Instructions();
    for (const KnownInstruction &known : knownInstructions) {
	if (std::strcmp(table[known.opcode].name, known.name) != 0
		|| table[known.opcode].numBytes != known.numBytes) {
	    return false;
	}
    }
    Tcl_Interp *freshPtr = Tcl_CreateInterp();
    Command *cmdPtr = reinterpret_cast<Command *>(Tcl_FindCommand(freshPtr,
	    "::foreach", nullptr, TCL_GLOBAL_ONLY));
    foreachCompile = cmdPtr ? cmdPtr->compileProc : nullptr;
    cmdPtr = reinterpret_cast<Command *>(Tcl_FindCommand(freshPtr,
	    "::lmap", nullptr, TCL_GLOBAL_ONLY));
    lmapCompile = cmdPtr ? cmdPtr->compileProc : nullptr;
    Tcl_DeleteInterp(freshPtr);
    return foreachCompile != nullptr;
}

bool
TclIsKnown()
{
    checkOnce.Run([] { tclKnown = CheckTcl(); });
    return tclKnown;
}

inline int
CodeOffset(CompileEnv *envPtr)
{
    return static_cast<int>(envPtr->codeNext - envPtr->codeStart);
}

/* Byte code being put together for insertion. */
class Code {
public:
    void Op(int opcode) { bytes_.push_back(static_cast<unsigned char>(opcode)); }
    void Op1(int opcode, int operand) {
	Op(opcode);
	bytes_.push_back(static_cast<unsigned char>(operand));
    }
    void Op4(int opcode, int operand) {
	Op(opcode);
	unsigned value = static_cast<unsigned>(operand);
	for (int shift = 24; shift >= 0; shift -= 8) {
	    bytes_.push_back(static_cast<unsigned char>(value >> shift));
	}
    }
    int Size() const { return static_cast<int>(bytes_.size()); }
    const unsigned char *Bytes() const { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

/* The target of a relative jump at pc, or -1 when it is no jump. */
int
JumpTarget(const unsigned char *codeStart, int pc)
{
    const InstructionDesc &desc = Instructions()[codeStart[pc]];
    if (desc.numOperands < 1) {
	return -1;
    }
    if (desc.opTypes[0] == OPERAND_OFFSET1) {
	return pc + TclGetInt1AtPtr(codeStart + pc + 1);
    }
    if (desc.opTypes[0] == OPERAND_OFFSET4) {
	return pc + TclGetInt4AtPtr(codeStart + pc + 1);
    }
    return -1;
}

/*
 * A place where code is inserted: the offset at, and whether what points
 * exactly there goes with the code that moves (a break landing on the
 * instruction there) or stays to reach the inserted code (a jump to the
 * end of the container word).
 */
struct Place {
    int at;
    bool pointedMoves;

    bool Moves(int offset) const {
	return pointedMoves ? offset >= at : offset > at;
    }
};

/* Whether a short jump of the loop's code would have to change. */
bool
ShortJumpChanges(CompileEnv *envPtr, int first, Place place)
{
    const unsigned char *codeStart = envPtr->codeStart;
    int end = CodeOffset(envPtr);
    for (int pc = first; pc < end; pc += Instructions()[codeStart[pc]].numBytes) {
	int target = JumpTarget(codeStart, pc);
	if (target >= 0 && (pc >= place.at) != place.Moves(target)
		&& Instructions()[codeStart[pc]].opTypes[0] == OPERAND_OFFSET1) {
	    return true;
	}
    }
    return false;
}

/*
 * Inserts code at a place, an instruction boundary after first, the start
 * of the loop's code: everything from there on moves, and so do the code
 * offsets of the compile environment that point there (command map,
 * exception ranges, pending break and continue jumps); the relative jumps
 * of the loop's code whose source or target moves alone are mended. No
 * short jump may be among them (ShortJumpChanges).
 */
void
InsertCode(CompileEnv *envPtr, int first, Place place, const Code &code)
{
    int at = place.at;
    int size = code.Size();
    int end = CodeOffset(envPtr);
    unsigned char *codeStart = envPtr->codeStart;
    for (int pc = first; pc < end; pc += Instructions()[codeStart[pc]].numBytes) {
	int target = JumpTarget(codeStart, pc);
	bool sourceMoves = pc >= at;
	if (target >= 0 && sourceMoves != place.Moves(target)) {
	    TclStoreInt4AtPtr(TclGetInt4AtPtr(codeStart + pc + 1)
		    + (sourceMoves ? -size : size), codeStart + pc + 1);
	}
    }

    while (envPtr->codeNext + size > envPtr->codeEnd) {
	TclExpandCodeArray(envPtr);
    }
    codeStart = envPtr->codeStart;
    std::memmove(codeStart + at + size, codeStart + at, end - at);
    std::memcpy(codeStart + at, code.Bytes(), size);
    envPtr->codeNext += size;

    auto moved = [place, size](auto &offset) {
	if (offset >= 0 && place.Moves(offset)) {
	    offset += size;
	}
    };
    auto spanned = [place, size](auto offset, auto &length) {
	if (length > 0 && !place.Moves(offset) && place.Moves(offset + length)
		&& offset + length > place.at) {
	    length += size;
	}
    };
    for (int i = 0; i < envPtr->numCommands; i++) {
	CmdLocation &location = envPtr->cmdMapPtr[i];
	spanned(location.codeOffset, location.numCodeBytes);
	moved(location.codeOffset);
    }
    for (int i = 0; i < envPtr->exceptArrayNext; i++) {
	ExceptionRange &range = envPtr->exceptArrayPtr[i];
	spanned(range.codeOffset, range.numCodeBytes);
	moved(range.codeOffset);
	moved(range.breakOffset);
	moved(range.continueOffset);
	moved(range.catchOffset);
	ExceptionAux &aux = envPtr->exceptAuxArrayPtr[i];
	for (int j = 0; j < aux.numBreakTargets; j++) {
	    if (aux.breakTargets[j] >= static_cast<unsigned>(at)) {
		aux.breakTargets[j] += size;
	    }
	}
	for (int j = 0; j < aux.numContinueTargets; j++) {
	    if (aux.continueTargets[j] >= static_cast<unsigned>(at)) {
		aux.continueTargets[j] += size;
	    }
	}
    }
}

/* What the compile environment held before foreach's compile procedure. */
struct Saved {
    Tcl_Size numCommands;
    Tcl_Size numLocations;
};

/*
 * Takes back the commands foreach compiled into the body; Tcl itself
 * takes back the code, exception ranges, auxiliary data and stack depth
 * of a compile procedure that fails.
 */
void
TakeBack(CompileEnv *envPtr, const Saved &saved)
{
    envPtr->numCommands = saved.numCommands;
    ExtCmdLoc *mapPtr = envPtr->extCmdMapPtr;
    for (Tcl_Size i = saved.numLocations; i < mapPtr->nuloc; i++) {
	ckfree(mapPtr->loc[i].line);
	ckfree(mapPtr->loc[i].next);
    }
    mapPtr->nuloc = saved.numLocations;
}

/* Where foreach's code has the places the loop's code goes. */
struct ForeachShape {
    int start;		/* foreach_start. */
    int step;		/* foreach_step; foreach_end follows. */
};

/*
 * Checks that the code from first on is foreach's (or, collecting, lmap's)
 * for one list of varCount variables, made with the auxiliary data at
 * auxIndex and the exception ranges from rangeIndex on, and finds its
 * places.
 */
bool
FindForeachShape(CompileEnv *envPtr, int first, int auxIndex, int rangeIndex,
	int varCount, bool collect, ForeachShape *shapePtr)
{
    const unsigned char *code = envPtr->codeStart;
    int end = CodeOffset(envPtr);
    std::vector<bool> boundary(end - first + 1, false);
    shapePtr->start = -1;
    int pc = first;
    while (pc < end) {
	boundary[pc - first] = true;
	if (code[pc] > LAST_INST_OPCODE) {
	    return false;
	}
	if (shapePtr->start < 0 && code[pc] == INST_FOREACH_START
		&& static_cast<int>(TclGetUInt4AtPtr(code + pc + 1)) == auxIndex) {
	    shapePtr->start = pc;
	}
	int numBytes = Instructions()[code[pc]].numBytes;
	if (numBytes <= 0) {
	    return false;
	}
	pc += numBytes;
    }
    if (pc != end || shapePtr->start < 0 || auxIndex >= envPtr->auxDataArrayNext) {
	return false;
    }
    boundary[end - first] = true;

    AuxData &aux = envPtr->auxDataArrayPtr[auxIndex];
    if (aux.type == nullptr || std::strcmp(aux.type->name, "NewForeachInfo") != 0) {
	return false;
    }
    ForeachInfo *infoPtr = static_cast<ForeachInfo *>(aux.clientData);
    if (infoPtr->numLists != 1 || infoPtr->varLists[0]->numVars != varCount) {
	return false;
    }

    int body = shapePtr->start + 5;
    const ExceptionRange *loopPtr = nullptr;
    for (int i = rangeIndex; i < envPtr->exceptArrayNext; i++) {
	const ExceptionRange &range = envPtr->exceptArrayPtr[i];
	if (range.type == LOOP_EXCEPTION_RANGE && range.codeOffset == body) {
	    loopPtr = &range;
	    break;
	}
    }
    if (loopPtr == nullptr) {
	return false;
    }
    int step = loopPtr->continueOffset;
    auto at = [&](int offset, int opcode) {
	return offset >= first && offset < end && boundary[offset - first]
		&& code[offset] == opcode;
    };
    if (step <= body || !at(step - 1, collect ? INST_LMAP_COLLECT : INST_POP)
	    || loopPtr->codeOffset + loopPtr->numCodeBytes != step - 1
	    || !at(step, INST_FOREACH_STEP)
	    || loopPtr->breakOffset != step + 1
	    || !at(step + 1, INST_FOREACH_END)
	    || infoPtr->loopCtTemp != -(step - body)) {
	return false;
    }

    /* lmap leaves its list; foreach pushes the empty result, and no more. */
    int tail = step + 2;
    shapePtr->step = step;
    if (collect) {
	return tail == end;
    }
    int literal;
#if !MORVANE_WIDE_CODE
    if (at(tail, INST_PUSH1) && tail + 2 == end) {
	literal = TclGetUInt1AtPtr(code + tail + 1);
    } else
#endif
    if (at(tail, kPush) && tail + 5 == end) {
	literal = static_cast<int>(TclGetUInt4AtPtr(code + tail + 1));
    } else {
	return false;
    }
    if (literal >= envPtr->literalArrayNext) {
	return false;
    }
    Tcl_Size length;
    Tcl_GetStringFromObj(envPtr->literalArrayPtr[literal].objPtr, &length);
    return length == 0;
}

/* A push of a literal that the code registers for itself. */
int
Literal(CompileEnv *envPtr, const char *bytes, int length)
{
    return TclRegisterLiteral(envPtr, const_cast<char *>(bytes), length, 0);
}

void
AddPush(Code &code, int literal)
{
    code.Op4(kPush, literal);
}

/* A call of the count words on the stack. */
void
AddInvoke(Code &code, int count)
{
    if (kInvokeBytes == 5) {
	code.Op4(kInvoke, count);
    } else {
	code.Op1(kInvoke, count);
    }
}

/* The token after a word and its components. */
inline Tcl_Token *
NextWord(Tcl_Token *tokenPtr)
{
    return tokenPtr + tokenPtr->numComponents + 1;
}

/* The literals the code of a compiled walk pushes. */
struct WalkLiterals {
    int name;		/* The command's own name. */
    int next;		/* The word of the call for the next chunk. */
    int names;		/* The variable names. */
    int body;
};

void InsertLoopWalk(CompileEnv *envPtr, int first, const ForeachShape &shape,
	const WalkLiterals &literals, int depth);
void InsertLmapWalk(CompileEnv *envPtr, int first, const ForeachShape &shape,
	const WalkLiterals &literals, int depth);

/*
 * The compile procedure of morvane::loop, or with collect of morvane::lmap
 * (handed to lmap's compile procedure instead of foreach's). TCL_ERROR
 * leaves the walk to the command: outside procedures, for other word
 * counts, {*}, names that are not known or not plain locals, and any code
 * foreach or lmap does not give in the expected shape.
 */
int
CompileWalk(Tcl_Interp *interp, Tcl_Parse *parsePtr, Command *cmdPtr,
	CompileEnv *envPtr, bool collect)
{
    CompileProc *coreCompile = collect ? lmapCompile : foreachCompile;
    if (parsePtr->numWords != 4 || envPtr->procPtr == nullptr
	    || coreCompile == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Token *words[4];
    words[0] = parsePtr->tokenPtr;
    for (int i = 1; i < 4; i++) {
	words[i] = NextWord(words[i - 1]);
    }
    Tcl_Token *namesPtr = words[1];
    if (namesPtr->type != TCL_TOKEN_SIMPLE_WORD
	    || words[3]->type != TCL_TOKEN_SIMPLE_WORD) {
	return TCL_ERROR;
    }
    std::string namesText(namesPtr[1].start, namesPtr[1].size);
    Tcl_Size varCount;
    const char **names;
    if (Tcl_SplitList(nullptr, namesText.c_str(), &varCount, &names) != TCL_OK) {
	return TCL_ERROR;
    }

    /*
     * Two names are given to foreach value first: it sets its variables
     * in order, and the value variable is set before the index.
     */
    std::vector<Tcl_Token> tokens;
    Tcl_Parse parse;
    Tcl_Parse *foreachParsePtr = parsePtr;
    char *swapped = nullptr;
    if (varCount == 2) {
	const char *valueFirst[2] = {names[1], names[0]};
	swapped = Tcl_Merge(2, valueFirst);
	int count = static_cast<int>(NextWord(words[3]) - words[0]);
	tokens.assign(words[0], words[0] + count);
	Tcl_Token *wordPtr = &tokens[words[1] - words[0]];
	if (wordPtr->numComponents != 1) {
	    Tcl_Free(swapped);
	    Tcl_Free(reinterpret_cast<char *>(names));
	    return TCL_ERROR;
	}
	wordPtr[0].start = wordPtr[1].start = swapped;
	wordPtr[0].size = wordPtr[1].size = static_cast<int>(std::strlen(swapped));
	std::memcpy(&parse, parsePtr, sizeof(Tcl_Parse));
	parse.tokenPtr = tokens.data();
	parse.numTokens = parse.tokensAvailable = count;
	foreachParsePtr = &parse;
    }
    Tcl_Free(reinterpret_cast<char *>(names));
    if (varCount != 1 && varCount != 2) {
	return TCL_ERROR;
    }

    /* The loop command's own name, which the code calls for its chunks. */
    Tcl_Obj *namePtr = Tcl_NewObj();
    Tcl_IncrRefCount(namePtr);
    Tcl_Command originalPtr =
	    TclGetOriginalCommand(reinterpret_cast<Tcl_Command>(cmdPtr));
    Tcl_GetCommandFullName(interp, originalPtr ? originalPtr
	    : reinterpret_cast<Tcl_Command>(cmdPtr), namePtr);
    Tcl_Size nameLength;
    const char *name = Tcl_GetStringFromObj(namePtr, &nameLength);
    int nameLiteral = Literal(envPtr, name, nameLength);
    Tcl_DecrRefCount(namePtr);
    const char *startWord = collect ? (varCount == 2 ? kLmapStartTwo
	    : kLmapStartOne) : (varCount == 2 ? kStartTwo : kStartOne);
    int startLiteral = Literal(envPtr, startWord,
	    static_cast<int>(std::strlen(startWord)));
    int nextLiteral = Literal(envPtr, kNext, static_cast<int>(std::strlen(kNext)));
    int namesLiteral = Literal(envPtr, namesText.c_str(),
	    static_cast<int>(namesText.size()));
    Tcl_Token *bodyPtr = words[3];
    int bodyLiteral = Literal(envPtr, bodyPtr[1].start, bodyPtr[1].size);

    int first = CodeOffset(envPtr);
    int depth = envPtr->currStackDepth;
    Saved saved = {envPtr->numCommands, envPtr->extCmdMapPtr->nuloc};
    int auxIndex = envPtr->auxDataArrayNext;
    int rangeIndex = envPtr->exceptArrayNext;

    Code head;
    AddPush(head, nameLiteral);
    AddPush(head, startLiteral);
    while (envPtr->codeNext + head.Size() > envPtr->codeEnd) {
	TclExpandCodeArray(envPtr);
    }
    std::memcpy(envPtr->codeNext, head.Bytes(), head.Size());
    envPtr->codeNext += head.Size();
    envPtr->currStackDepth = depth + 2;
    if (envPtr->maxStackDepth < depth + 2) {
	envPtr->maxStackDepth = depth + 2;
    }
    /* The last instruction is no start of a command any more. */
    if (envPtr->atCmdStart < 2) {
	envPtr->atCmdStart = 0;
    }

    int code = coreCompile(interp, foreachParsePtr, cmdPtr, envPtr);
    if (swapped) {
	Tcl_Free(swapped);
    }
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    /* lmap first makes its list, which stays under the walk. */
    int shapeFirst = first + head.Size();
    const unsigned char *codeStart = envPtr->codeStart;
    if (collect && (CodeOffset(envPtr) < shapeFirst + 5
	    || codeStart[shapeFirst] != INST_LIST
	    || TclGetUInt4AtPtr(codeStart + shapeFirst + 1) != 0)) {
	TakeBack(envPtr, saved);
	return TCL_ERROR;
    }
    ForeachShape shape;
    if (!FindForeachShape(envPtr, shapeFirst, auxIndex, rangeIndex,
	    varCount, collect, &shape)
	    || ShortJumpChanges(envPtr, first, {shape.start, false})
	    || ShortJumpChanges(envPtr, first, {shape.step + 1, true})
	    || ShortJumpChanges(envPtr, first, {shape.step + 2, true})) {
	TakeBack(envPtr, saved);
	return TCL_ERROR;
    }

    WalkLiterals literals = {nameLiteral, nextLiteral, namesLiteral,
	bodyLiteral};
    if (collect) {
	InsertLmapWalk(envPtr, first, shape, literals, depth);
    } else {
	InsertLoopWalk(envPtr, first, shape, literals, depth);
    }
    return TCL_OK;
}

/* The code a walk adds before foreach_start, and where its refill returns. */
struct StartCode {
    const Code &code;
    int top;		/* The offset in it the refill jumps back to. */
};

/* The code after each chunk, with the offsets of its two jumps in it. */
struct RefillCode {
    const Code &code;
    int outJump;	/* To the tail, when the walk is done. */
    int topJump;	/* Back to the start's top, for the next chunk. */
};

/*
 * Puts a walk's code into foreach's (or lmap's): the start before
 * foreach_start, the refill before foreach_end, the tail after it, from
 * the back, so that the places found stay where they are; then points the
 * refill's jumps. The container word may end with a jump to its end (past
 * the handlers of a break in a command substitution): it must reach the
 * call that follows the word. A break lands on foreach_end, which moves on.
 */
void
PlaceWalkCode(CompileEnv *envPtr, int first, const ForeachShape &shape,
	StartCode start, RefillCode refill, const Code &tail)
{
    int step = shape.step;
    InsertCode(envPtr, first, {step + 2, true}, tail);
    InsertCode(envPtr, first, {step + 1, true}, refill.code);
    InsertCode(envPtr, first, {shape.start, false}, start.code);
    int refillAt = step + 1 + start.code.Size();
    int outAt = step + 2 + start.code.Size() + refill.code.Size();
    unsigned char *codeStart = envPtr->codeStart;
    TclStoreInt4AtPtr(outAt - (refillAt + refill.outJump),
	    codeStart + refillAt + refill.outJump + 1);
    TclStoreInt4AtPtr(shape.start + start.top - (refillAt + refill.topJump),
	    codeStart + refillAt + refill.topJump + 1);
}

/*
 * Makes foreach's code the loop's (see the top of the file): the start
 * call, the refill after each chunk and the pop of the walk at the end.
 */
void
InsertLoopWalk(CompileEnv *envPtr, int first, const ForeachShape &shape,
	const WalkLiterals &literals, int depth)
{
    Code tail;
    tail.Op(INST_POP);
    Code refill;
    refill.Op(INST_FOREACH_END);
    refill.Op(INST_DUP);
    refill.Op(INST_LIST_LENGTH);
    const int outJump = refill.Size();
    refill.Op4(kJumpFalse, 0);
    AddPush(refill, literals.name);
    AddPush(refill, literals.next);
    refill.Op4(INST_OVER, 2);
    AddInvoke(refill, 3);
    refill.Op4(INST_REVERSE, 2);
    refill.Op(INST_POP);
    const int topJump = refill.Size();
    refill.Op4(kJump, 0);
    Code start;
    AddPush(start, literals.names);
    AddPush(start, literals.body);
    AddInvoke(start, 5);
    const int top = start.Size();
    start.Op(INST_DUP);
    start.Op4(INST_LIST_INDEX_IMM, 0);
    start.Op4(INST_REVERSE, 2);
    start.Op4(INST_LIST_INDEX_IMM, 1);

    PlaceWalkCode(envPtr, first, shape, {start, top}, {refill, outJump, topJump},
	    tail);

    /* The walk sits under what foreach keeps on the stack. */
    if (envPtr->maxStackDepth < depth + 5) {
	envPtr->maxStackDepth = depth + 5;
    }
    envPtr->currStackDepth = depth + 1;
}

/*
 * Makes lmap's code the compiled lmap's. lmap's own list, made before the
 * container word, goes with the start call as a word the command ignores;
 * the list that collects is made once the call has answered, joined with
 * what a walk run by the command collected (its answer's third element),
 * and kept between the walk and each chunk, where lmap_collect finds it:
 *
 *	push ::morvane::lmap; push <start>; list 0; <container>
 *	push {i x}; push {body}; invokeStk1 6   -> {walk chunk ?list?}
 *	dup; listIndexImm 0; reverse 2
 *	list 0; over 1; listIndexImm 2; listConcat; reverse 2
 *	listIndexImm 1                           -> walk list chunk
 *    top:
 *	foreach_start ... body ... lmap_collect; foreach_step
 *	foreach_end
 *	over 1; listLength; jumpFalse4 out
 *	push ::morvane::lmap; push <next>; over 3; invokeStk1 3
 *	dup; listIndexImm 0; reverse 4; pop; reverse 2; listIndexImm 1
 *	jump4 top				(9.1: jumpFalse, invokeStk, jump)
 *	foreach_end                             (break lands here)
 *    out:
 *	reverse 2; pop                          -> list
 */
void
InsertLmapWalk(CompileEnv *envPtr, int first, const ForeachShape &shape,
	const WalkLiterals &literals, int depth)
{
    Code tail;
    tail.Op4(INST_REVERSE, 2);
    tail.Op(INST_POP);
    Code refill;
    refill.Op(INST_FOREACH_END);
    refill.Op4(INST_OVER, 1);
    refill.Op(INST_LIST_LENGTH);
    const int outJump = refill.Size();
    refill.Op4(kJumpFalse, 0);
    AddPush(refill, literals.name);
    AddPush(refill, literals.next);
    refill.Op4(INST_OVER, 3);
    AddInvoke(refill, 3);
    refill.Op(INST_DUP);
    refill.Op4(INST_LIST_INDEX_IMM, 0);
    refill.Op4(INST_REVERSE, 4);
    refill.Op(INST_POP);
    refill.Op4(INST_REVERSE, 2);
    refill.Op4(INST_LIST_INDEX_IMM, 1);
    const int topJump = refill.Size();
    refill.Op4(kJump, 0);
    Code start;
    AddPush(start, literals.names);
    AddPush(start, literals.body);
    AddInvoke(start, 6);
    start.Op(INST_DUP);
    start.Op4(INST_LIST_INDEX_IMM, 0);
    start.Op4(INST_REVERSE, 2);
    start.Op4(INST_LIST, 0);
    start.Op4(INST_OVER, 1);
    start.Op4(INST_LIST_INDEX_IMM, 2);
    start.Op(INST_LIST_CONCAT);
    start.Op4(INST_REVERSE, 2);
    start.Op4(INST_LIST_INDEX_IMM, 1);

    PlaceWalkCode(envPtr, first, shape, {start, start.Size()},
	    {refill, outJump, topJump}, tail);

    /* The start call's six words are the most the walk adds. */
    if (envPtr->maxStackDepth < depth + 6) {
	envPtr->maxStackDepth = depth + 6;
    }
    envPtr->currStackDepth = depth + 1;
}

int
CompileLoopCmd(Tcl_Interp *interp, Tcl_Parse *parsePtr, Command *cmdPtr,
	CompileEnv *envPtr)
{
    return CompileWalk(interp, parsePtr, cmdPtr, envPtr, false);
}

int
CompileLmapCmd(Tcl_Interp *interp, Tcl_Parse *parsePtr, Command *cmdPtr,
	CompileEnv *envPtr)
{
    return CompileWalk(interp, parsePtr, cmdPtr, envPtr, true);
}

} // namespace

namespace {

/* Gives the command, and the commands that import it, the procedure. */
void
SetCompileProc(Tcl_Command command, CompileProc *compileProc)
{
    Command *cmdPtr = reinterpret_cast<Command *>(command);
    cmdPtr->compileProc = compileProc;
    for (ImportRef *refPtr = cmdPtr->importRefPtr; refPtr;
	    refPtr = refPtr->nextPtr) {
	refPtr->importedCmdPtr->compileProc = compileProc;
    }
}

} // namespace

bool
EnableCompiledLoop(Tcl_Interp *, Tcl_Command loopCommand)
{
    if (loopCommand == nullptr || !TclIsKnown()) {
	return false;
    }
    SetCompileProc(loopCommand, CompileLoopCmd);
    return true;
}

bool
EnableCompiledLmap(Tcl_Interp *, Tcl_Command lmapCommand)
{
    if (lmapCommand == nullptr || !TclIsKnown() || lmapCompile == nullptr) {
	return false;
    }
    SetCompileProc(lmapCommand, CompileLmapCmd);
    return true;
}

} // namespace morvane
