/*
 * sequenceInt.h --
 *
 *	Declarations shared by the source files of the Morvane::Sequence
 *	package: the immutable sequence record and its object type.
 */

#ifndef MORVANE_SEQUENCE_INT_H
#define MORVANE_SEQUENCE_INT_H

#define MORVANE_BUILD_SEQUENCE
#include "morvane.h"
#include "core/tclCompat.h"
#include "core/walkInterface.h"

enum { SEQUENCE_REPEAT = 0, SEQUENCE_SERIES = 1 };

/*
 * One value repeated count times, or the series start, start + increment,
 * ... of count wide integers, every one of which fits 64 bits (the
 * command refuses any other series). Never changes once made, so values
 * and walks share it.
 */
typedef struct Morvane_Sequence {
    int refCount;		/* Values and iterators that hold it. */
    int kind;			/* SEQUENCE_REPEAT or SEQUENCE_SERIES. */
    Tcl_Size count;		/* Number of elements, never negative. */
    union {
	Tcl_Obj *value;		/* Repeat: the value (one reference). */
	Tcl_WideInt start;	/* Series: the first element. */
    };
    Tcl_WideInt increment;	/* Series: the step. */
} Morvane_Sequence;

extern Morvane_ObjType morvaneSequenceObjType;
extern Morvane_ContainerInterface morvaneSequenceContainer;
/* The start of a loop over a sequence (core/walkInterface.h). */
extern struct MorvaneWalkInterface morvaneSequenceWalk;

/* A new sequence value (reference count 0) on a new record. */
Tcl_Obj *MorvaneNewRepeat(Tcl_Size count, Tcl_Obj *valuePtr);
Tcl_Obj *MorvaneNewSeries(Tcl_WideInt start, Tcl_Size count,
	Tcl_WideInt increment);
/* The new value as the result, or Tcl's error when its string could not
 * be a Tcl value. */
int MorvaneSetSequenceResult(Tcl_Interp *interp, Tcl_Obj *objPtr);

/*
 * Whether every element of the series fits a wide integer: the series is
 * monotonic, so its last element decides.
 */
bool MorvaneSeriesFits(Tcl_WideInt start, Tcl_Size count,
	Tcl_WideInt increment);

inline Tcl_WideInt
MorvaneSeriesElement(const Morvane_Sequence *sequencePtr, Tcl_Size i)
{
    return MorvaneSeriesAt(sequencePtr->start, sequencePtr->increment, i);
}

int Morvane_SequenceObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

#endif /* MORVANE_SEQUENCE_INT_H */
