/*
 * sequenceObj.cc --
 *
 *	The sequence type: an immutable list that stores only its parameters
 *	(a value repeated, or an arithmetic series of integers). Its string
 *	form, built only when asked for and in one allocation, is the list of
 *	its elements; walks produce the elements one at a time.
 */

#include "sequenceInt.h"
#include "positionalIterator.h"
#include "core/recordAlloc.h"
#include "core/valueLimits.h"
#include "core/valueRep.h"
#include "core/walkInterface.h"

#include <algorithm>
#include <climits>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

inline Morvane_Sequence *
SequenceOf(Tcl_Obj *objPtr)
{
    return static_cast<Morvane_Sequence *>(
	    objPtr->internalRep.twoPtrValue.ptr1);
}

void
ReleaseSequence(Morvane_Sequence *sequencePtr)
{
    if (--sequencePtr->refCount > 0) {
	return;
    }
    if (sequencePtr->kind == SEQUENCE_REPEAT) {
	Tcl_DecrRefCount(sequencePtr->value);
    }
    morvane::FreeRecord(sequencePtr);
}

Morvane_Sequence *
NewSequence(int kind, Tcl_Size count)
{
    Morvane_Sequence *sequencePtr = static_cast<Morvane_Sequence *>(
	    morvane::AllocRecord(sizeof(Morvane_Sequence)));
    sequencePtr->refCount = 0;
    sequencePtr->kind = kind;
    sequencePtr->count = count;
    sequencePtr->start = 0;
    sequencePtr->increment = 0;
    return sequencePtr;
}

Tcl_Obj *
NewSequenceValue(Morvane_Sequence *sequencePtr)
{
    sequencePtr->refCount++;
    return morvane::NewValueOf(&morvaneSequenceObjType.objType, sequencePtr);
}

/* a * b, or UINT64_MAX when that does not fit. */
inline uint64_t
SaturatedProduct(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

/* Number of characters of the decimal form, the minus sign included. */
int
DecimalWidth(int64_t value)
{
    uint64_t magnitude = value < 0
	    ? static_cast<uint64_t>(-(value + 1)) + 1
	    : static_cast<uint64_t>(value);
    int width = value < 0 ? 2 : 1;
    for (; magnitude >= 10; magnitude /= 10) {
	width++;
    }
    return width;
}

/* The widest decimal form of an element of the series: the series is
 * monotonic and never wraps, so that of the wider end. */
int
SeriesWidth(const Morvane_Sequence *sequencePtr)
{
    return std::max(DecimalWidth(sequencePtr->start), DecimalWidth(
	    MorvaneSeriesElement(sequencePtr, sequencePtr->count - 1)));
}

/*
 * The bytes the string form is built in (its terminating NUL included):
 * every element in its widest form, each followed by a separator.
 */
uint64_t
BlockSizeForWidth(const Morvane_Sequence *sequencePtr, uint64_t width)
{
    uint64_t count = static_cast<uint64_t>(sequencePtr->count);
    if (count == 0) {
	return 1;
    }
    return SaturatedProduct(count, width + 1);
}

uint64_t
StringBlockSize(const Morvane_Sequence *sequencePtr)
{
    uint64_t width;
    if (sequencePtr->kind == SEQUENCE_REPEAT) {
	Tcl_Size length;
	int flags = 0;
	const char *string = Tcl_GetStringFromObj(sequencePtr->value, &length);
	width = static_cast<uint64_t>(Tcl_ScanCountedElement(string, length,
		&flags));
    } else {
	width = static_cast<uint64_t>(SeriesWidth(sequencePtr));
    }
    return BlockSizeForWidth(sequencePtr, width);
}

/*
 * A block for the string form. A sequence whose string could not be a
 * Tcl value is never made (MorvaneSetSequenceResult), so a size beyond
 * Tcl's limit here is a broken invariant.
 */
char *
AllocString(uint64_t size)
{
    if (size - 1 > morvane::kStringMax) {
	MorvanePanic("max size for a Tcl value (%" TCL_SIZE_MODIFIER
		"d bytes) exceeded", TCL_SIZE_MAX);
    }
    return morvane::AllocBytes(size);
}

/* count copies of the value's list-element form, separated by spaces. */
void
RepeatString(Tcl_Obj *objPtr, const Morvane_Sequence *sequencePtr)
{
    Tcl_Size length;
    int flags = 0;
    const char *string = Tcl_GetStringFromObj(sequencePtr->value, &length);
    uint64_t width = static_cast<uint64_t>(Tcl_ScanCountedElement(string,
	    length, &flags));
    uint64_t count = static_cast<uint64_t>(sequencePtr->count);
    char *bytes = AllocString(BlockSizeForWidth(sequencePtr, width));
    Tcl_Size elementLength = Tcl_ConvertCountedElement(string, length, bytes,
	    flags);
    char *p = bytes + elementLength;
    for (uint64_t i = 1; i < count; i++) {
	*p++ = ' ';
	std::memcpy(p, bytes, elementLength);
	p += elementLength;
    }
    *p = '\0';
    objPtr->bytes = bytes;
    objPtr->length = static_cast<Tcl_Size>(p - bytes);
}

/* The series in decimal, separated by spaces. */
void
SeriesString(Tcl_Obj *objPtr, const Morvane_Sequence *sequencePtr)
{
    Tcl_Size count = sequencePtr->count;
    uint64_t size = StringBlockSize(sequencePtr);
    char *bytes = AllocString(size);
    char *p = bytes;
    for (Tcl_Size i = 0; i < count; i++) {
	if (i > 0) {
	    *p++ = ' ';
	}
	p += std::snprintf(p, size - (p - bytes), "%" PRId64,
		static_cast<int64_t>(MorvaneSeriesElement(sequencePtr, i)));
    }
    *p = '\0';
    objPtr->bytes = bytes;
    objPtr->length = static_cast<Tcl_Size>(p - bytes);
}

/* --- Type procedures --------------------------------------------------- */

void
FreeSequenceInternalRep(Tcl_Obj *objPtr)
{
    Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    objPtr->typePtr = nullptr;
    objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    ReleaseSequence(sequencePtr);
}

/* Records never change, so copies share them. */
void
DupSequenceInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr)
{
    Morvane_Sequence *sequencePtr = SequenceOf(srcPtr);
    copyPtr->internalRep.twoPtrValue.ptr1 = sequencePtr;
    copyPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    copyPtr->typePtr = &morvaneSequenceObjType.objType;
    sequencePtr->refCount++;
}

void
UpdateStringOfSequence(Tcl_Obj *objPtr)
{
    const Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    if (sequencePtr->count <= 0) {
	objPtr->bytes = morvane::AllocBytes(1);
	objPtr->bytes[0] = '\0';
	objPtr->length = 0;
    } else if (sequencePtr->kind == SEQUENCE_REPEAT) {
	RepeatString(objPtr, sequencePtr);
    } else {
	SeriesString(objPtr, sequencePtr);
    }
}

int
SetSequenceFromAny(Tcl_Interp *interp, Tcl_Obj *)
{
    if (interp) {
	Tcl_AppendResult(interp, "\"", morvaneSequenceObjType.objType.name,
		"\" objects cannot be created from other types",
		(char *) nullptr);
    }
    return TCL_ERROR;
}

/* --- Walks ------------------------------------------------------------- */

/* The length of a walk is the sequence's count. */
struct SequenceIterator {
    morvane::PositionalIterator position;
    Morvane_Sequence *sequencePtr;	/* One hold on the record. */
};

inline SequenceIterator *
SequenceIteratorOf(Morvane_Iterator *it)
{
    return reinterpret_cast<SequenceIterator *>(it);
}

/* Repeat: the value, borrowed. Series: a new integer (reference count 0). */
Tcl_Obj *
SequenceIteratorRead(Morvane_Iterator *it)
{
    SequenceIterator *sequenceIt = SequenceIteratorOf(it);
    const Morvane_Sequence *sequencePtr = sequenceIt->sequencePtr;
    if (sequencePtr->kind == SEQUENCE_REPEAT) {
	return sequencePtr->value;
    }
    return Tcl_NewWideIntObj(MorvaneSeriesElement(sequencePtr,
	    sequenceIt->position.index));
}

void
SequenceIteratorFree(Morvane_Iterator *it)
{
    ReleaseSequence(SequenceIteratorOf(it)->sequencePtr);
    morvane::FreeRecord(it);
}

const Morvane_IteratorInterface sequenceIteratorInterface = {
    MORVANE_ITERATOR_FLAGS,
    morvane::PositionNext,
    morvane::PositionPrevious,
    morvane::PositionForward,
    morvane::PositionBackward,
    SequenceIteratorRead,
    nullptr,
    SequenceIteratorFree,
    morvane::PositionEqual,
    morvane::PositionIndex,
};

int
SequenceContainerLength(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size *lengthPtr)
{
    *lengthPtr = SequenceOf(objPtr)->count;
    return TCL_OK;
}

Morvane_Iterator *
SequenceContainerBegin(Tcl_Interp *, Tcl_Obj *objPtr)
{
    Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    SequenceIterator *it = morvane::NewPositionalIterator<SequenceIterator>(
	    &sequenceIteratorInterface, sequencePtr->count);
    it->sequencePtr = sequencePtr;
    sequencePtr->refCount++;
    return &it->position.base;
}

/*
 * --- The list procedures ---------------------------------------------------
 *
 * Where Tcl reads values as abstract lists (9.0), a sequence answers
 * llength, lindex, lrange, lreverse, foreach and "in" itself, element by
 * element, without its string. Anything else (lset, lsort ...) makes a
 * list of it, still without the string. 8.6 has no such procedures: there
 * they are unused.
 */

[[maybe_unused]] Tcl_Size
SequenceListLength(Tcl_Obj *objPtr)
{
    return SequenceOf(objPtr)->count;
}

/* Element index: the repeated value (borrowed) or a new integer; beyond
 * the ends a new empty value, which is what Tcl's lindex gives (it takes
 * a reference to the element without looking for none). */
[[maybe_unused]] int
SequenceListIndex(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size index,
	Tcl_Obj **elementPtr)
{
    const Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    if (index < 0 || index >= sequencePtr->count) {
	*elementPtr = Tcl_NewObj();
    } else if (sequencePtr->kind == SEQUENCE_REPEAT) {
	*elementPtr = sequencePtr->value;
    } else {
	*elementPtr = Tcl_NewWideIntObj(MorvaneSeriesElement(sequencePtr,
		index));
    }
    return TCL_OK;
}

/* Elements from .. to (clamped to the sequence) as a new sequence. */
[[maybe_unused]] int
SequenceListSlice(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Size from, Tcl_Size to,
	Tcl_Obj **resultPtr)
{
    const Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    from = std::max<Tcl_Size>(from, 0);
    to = std::min<Tcl_Size>(to, sequencePtr->count - 1);
    Tcl_Size count = to >= from ? to - from + 1 : 0;
    if (sequencePtr->kind == SEQUENCE_REPEAT) {
	*resultPtr = MorvaneNewRepeat(count, sequencePtr->value);
    } else {
	*resultPtr = MorvaneNewSeries(count ? MorvaneSeriesElement(sequencePtr,
		from) : 0, count, sequencePtr->increment);
    }
    return TCL_OK;
}

/* The elements in reverse order: a series that counts back. */
[[maybe_unused]] int
SequenceListReverse(Tcl_Interp *, Tcl_Obj *objPtr, Tcl_Obj **resultPtr)
{
    const Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    if (sequencePtr->kind == SEQUENCE_REPEAT || sequencePtr->count == 0) {
	*resultPtr = Tcl_DuplicateObj(objPtr);
    } else {
	*resultPtr = MorvaneNewSeries(MorvaneSeriesElement(sequencePtr,
		sequencePtr->count - 1), sequencePtr->count,
		static_cast<Tcl_WideInt>(Tcl_WideUInt(0)
			- static_cast<Tcl_WideUInt>(sequencePtr->increment)));
    }
    return TCL_OK;
}

} // namespace

Morvane_ObjType morvaneSequenceObjType = {
    {
	const_cast<char *>("morvane::sequence"),
	FreeSequenceInternalRep,	/* Drops the hold on the record. */
	DupSequenceInternalRep,		/* Shares the record. */
	UpdateStringOfSequence,		/* The list of the elements. */
	SetSequenceFromAny,		/* Refuses: lists stay lists. */
	TCL_OBJTYPE_V2(SequenceListLength, SequenceListIndex,
		SequenceListSlice, SequenceListReverse, nullptr, nullptr,
		nullptr, nullptr)
    },
    MORVANE_OBJTYPE_MAGIC,
    1,
    {0, nullptr}
};

Morvane_ContainerInterface morvaneSequenceContainer = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    SequenceContainerLength,
    SequenceContainerBegin,
    nullptr,
};

namespace {

/* A loop over a sequence computes its elements as it goes. */
void
SequenceWalkSeries(Tcl_Obj *containerPtr, MorvaneWalkSeries *seriesPtr)
{
    const Morvane_Sequence *sequencePtr = SequenceOf(containerPtr);
    seriesPtr->count = sequencePtr->count;
    if (sequencePtr->kind == SEQUENCE_REPEAT) {
	seriesPtr->value = sequencePtr->value;
	seriesPtr->start = seriesPtr->increment = 0;
    } else {
	seriesPtr->value = nullptr;
	seriesPtr->start = sequencePtr->start;
	seriesPtr->increment = sequencePtr->increment;
    }
}

} // namespace

MorvaneWalkInterface morvaneSequenceWalk = {
    nullptr,
    SequenceWalkSeries,
    0,
    nullptr,
};

Tcl_Obj *
MorvaneNewRepeat(Tcl_Size count, Tcl_Obj *valuePtr)
{
    Morvane_Sequence *sequencePtr = NewSequence(SEQUENCE_REPEAT, count);
    sequencePtr->value = valuePtr;
    Tcl_IncrRefCount(valuePtr);
    return NewSequenceValue(sequencePtr);
}

bool
MorvaneSeriesFits(Tcl_WideInt start, Tcl_Size count, Tcl_WideInt increment)
{
    if (count <= 1) {
	return true;
    }
    /* Exact: the product alone may pass 64 bits while the sum fits. */
    __int128 last = __int128(start) + __int128(increment) * (count - 1);
    return last >= INT64_MIN && last <= INT64_MAX;
}

Tcl_Obj *
MorvaneNewSeries(Tcl_WideInt start, Tcl_Size count, Tcl_WideInt increment)
{
    Morvane_Sequence *sequencePtr = NewSequence(SEQUENCE_SERIES, count);
    sequencePtr->start = start;
    sequencePtr->increment = increment;
    return NewSequenceValue(sequencePtr);
}

/*
 * MorvaneSetSequenceResult --
 *
 *	Makes a new sequence value the interpreter's result, unless its
 *	string form (which is also how Tcl reads it as a list) could not be a
 *	Tcl value: then it fails as Tcl's own commands do for such a request,
 *	and the value goes.
 */
int
MorvaneSetSequenceResult(Tcl_Interp *interp, Tcl_Obj *objPtr)
{
    Tcl_IncrRefCount(objPtr);
    const Morvane_Sequence *sequencePtr = SequenceOf(objPtr);
    int result = morvane::CheckStringSize(interp,
	    StringBlockSize(sequencePtr) - 1);
    if (result == TCL_OK) {
	Tcl_SetObjResult(interp, objPtr);
    }
    Tcl_DecrRefCount(objPtr);
    return result;
}
