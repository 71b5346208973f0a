/*
 * domainState.h --
 *
 *	What the name domains keep per thread (object.cc), in one record, so
 *	that code reaches it with one look-up of the thread's storage. The
 *	commands of the library, which set the current domain around every
 *	run, keep its address instead (an interpreter never leaves its
 *	thread) and reach it with none. (__thread: a constant start, so no
 *	C++ wrapper call before each access.)
 */

#ifndef MORVANE_DOMAIN_STATE_H
#define MORVANE_DOMAIN_STATE_H

#include <tcl.h>

struct MorvaneDomainState {
    int current;		/* The domain of the interpreter whose library
				 * command runs, innermost; MORVANE_NO_DOMAIN
				 * outside all of them. */
    int safeCount;		/* Safe interpreters of the thread that have
				 * the library. */
};
#if defined(__GNUC__)
extern __thread MorvaneDomainState morvaneDomains;
#else
extern thread_local MorvaneDomainState morvaneDomains;
#endif

/*
 * The thread's record, for code that uses it more than once: its address
 * is looked up once and kept (left alone, the compiler repeats the look-up
 * of the thread's storage, a call in a shared library, at every use).
 */
inline MorvaneDomainState &
MorvaneThreadDomains()
{
    MorvaneDomainState *statePtr = &morvaneDomains;
#if defined(__GNUC__)
    __asm__("" : "+r"(statePtr));
#endif
    return *statePtr;
}

/* The domain of the interpreter: its own when it is safe, else 0. */
extern "C" int MorvaneInterpDomain(Tcl_Interp *interp);

/*
 * The domain in which code runs on behalf of the interpreter: with no safe
 * interpreter in the thread all are trusted; with no interpreter the
 * current one stays.
 */
inline int
MorvaneDomainOnBehalfOf(const MorvaneDomainState &state, Tcl_Interp *interp)
{
    if (interp == nullptr) {
	return state.current;
    }
    return state.safeCount == 0 ? 0 : MorvaneInterpDomain(interp);
}

#endif /* MORVANE_DOMAIN_STATE_H */
