/*
 * stringOrder.h --
 *
 *	The string order of the library: bytes compared as signed 8-bit
 *	values (so bytes from 0x80 up sort before ASCII), a proper prefix
 *	before the longer string. Morvane::Compare orders strings with it,
 *	and the map, whose keys are mostly compared as strings, uses it on
 *	its lookup path without a call per comparison, first on the prefix
 *	word each node keeps.
 */

#ifndef MORVANE_STRING_ORDER_H
#define MORVANE_STRING_ORDER_H

#include "core/tclCompat.h"

#include <cstdint>
#include <cstring>

/* Returns -1, 0 or 1 as a is before, equal to or after b. */
inline int
MorvaneStringOrder(const char *a, Tcl_Size lengthA, const char *b,
	Tcl_Size lengthB)
{
    const signed char *x = reinterpret_cast<const signed char *>(a);
    const signed char *y = reinterpret_cast<const signed char *>(b);
    Tcl_Size common = lengthA < lengthB ? lengthA : lengthB;

    for (Tcl_Size i = 0; i < common; i++) {
	if (x[i] != y[i]) {
	    return x[i] < y[i] ? -1 : 1;
	}
    }
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

/*
 * The first eight bytes of a string as one word whose unsigned order is
 * the string order: when the words of two strings differ, they decide;
 * when they are equal, only the whole strings do. Each byte is flipped in
 * its top bit (signed order becomes unsigned order), and missing bytes
 * count as 0, which no flipped byte is below.
 */
inline uint64_t
MorvaneStringPrefix(const char *bytes, Tcl_Size length)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (length >= 8) {
	uint64_t word;
	std::memcpy(&word, bytes, sizeof word);
	return __builtin_bswap64(word) ^ UINT64_C(0x8080808080808080);
    }
#endif
    uint64_t word = 0;
    for (int i = 0; i < 8 && i < length; i++) {
	word |= uint64_t(static_cast<unsigned char>(bytes[i]) ^ 0x80u)
		<< (56 - 8 * i);
    }
    return word;
}

#endif /* MORVANE_STRING_ORDER_H */
