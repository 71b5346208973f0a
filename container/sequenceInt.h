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

enum { SEQUENCE_REPEAT = 0, SEQUENCE_SERIES = 1 };

/*
 * One value repeated count times, or the series start, start + increment,
 * ... of count integers (in 32-bit arithmetic that wraps). Never changes
 * once made, so values and walks share it.
 */
typedef struct Morvane_Sequence {
    int refCount;		/* Values and iterators that hold it. */
    int kind;			/* SEQUENCE_REPEAT or SEQUENCE_SERIES. */
    Tcl_Size count;		/* Number of elements, never negative. */
    union {
	Tcl_Obj *value;		/* Repeat: the value (one reference). */
	int start;		/* Series: the first element. */
    };
    int increment;		/* Series: the step. */
} Morvane_Sequence;

extern Morvane_ObjType morvaneSequenceObjType;
extern Morvane_ContainerInterface morvaneSequenceContainer;
/* The start of a loop over a sequence (core/walkInterface.h). */
extern struct MorvaneWalkInterface morvaneSequenceWalk;

/* A new sequence value (reference count 0) on a new record. */
Tcl_Obj *MorvaneNewRepeat(Tcl_Size count, Tcl_Obj *valuePtr);
Tcl_Obj *MorvaneNewSeries(int start, Tcl_Size count, int increment);
/* The new value as the result, or Tcl's error when its string could not
 * be a Tcl value. */
int MorvaneSetSequenceResult(Tcl_Interp *interp, Tcl_Obj *objPtr);

/* Element i of a series, wrapping at the limits of int. */
inline int
MorvaneSeriesElement(const Morvane_Sequence *sequencePtr, Tcl_Size i)
{
    return static_cast<int>(static_cast<unsigned>(sequencePtr->start)
	    + static_cast<unsigned>(sequencePtr->increment)
		    * static_cast<unsigned>(i));
}

int Morvane_SequenceObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

#endif /* MORVANE_SEQUENCE_INT_H */
