/*
 * vectorListOps.h --
 *
 *	The sub-commands of morvane::vector that run Tcl's own list commands
 *	on a vector's elements (vectorListOps.cc).
 */

#ifndef MORVANE_VECTOR_LIST_OPS_H
#define MORVANE_VECTOR_LIST_OPS_H

#include "vectorInt.h"
#include "core/subCommand.h"

/* sort <vector> ?<option> ...?: in place, with lsort's options. */
int MorvaneVectorSort(const morvane::Call &call);

/* search <vector> ?<option> ...? <pattern>: lsearch's answer. */
int MorvaneVectorSearch(const morvane::Call &call);

#endif /* MORVANE_VECTOR_LIST_OPS_H */
