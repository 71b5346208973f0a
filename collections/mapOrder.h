/*
 * mapOrder.h --
 *
 *	The key orders a map can be made with (morvane::map create -order),
 *	besides the library's string order that maps have by default. Each is
 *	a class with the shape of the tree's default comparison: made for one
 *	key, it checks that the key fits the order (Ready), compares it with
 *	node keys (Compare), tells whether a comparison may run code
 *	(RunsNoCode) and gives the word a new node keeps (Prefix). The
 *	numeric orders keep the key's number in that word, so that comparing
 *	with a node never reads the node's key object.
 */

#ifndef MORVANE_MAP_ORDER_H
#define MORVANE_MAP_ORDER_H

#include "collections/mapInt.h"

#include <cmath>
#include <cstring>

namespace morvane {

/* Code-point order of the UTF-8 text, as lsort -ascii. */
class AsciiOrder {
public:
    AsciiOrder(Tcl_Interp *, Tcl_Obj *keyPtr)
    {
	bytes_ = Tcl_GetStringFromObj(keyPtr, &length_);
	prefix_ = PrefixOf(bytes_, length_);
    }

    int Ready() const { return TCL_OK; }
    bool RunsNoCode() const { return true; }
    uint64_t Prefix() const { return prefix_; }

    int Compare(const Morvane_MapNode *node, int *orderPtr) const
    {
	if (prefix_ != node->keyPrefix) {
	    *orderPtr = prefix_ < node->keyPrefix ? -1 : 1;
	    return TCL_OK;
	}
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(node->key, &length);
	*orderPtr = BytesOrder(bytes_, length_, bytes, length);
	return TCL_OK;
    }

    /* Unsigned bytes, a proper prefix first. */
    static int BytesOrder(const char *a, Tcl_Size lengthA, const char *b,
	    Tcl_Size lengthB)
    {
	int c = std::memcmp(a, b, lengthA < lengthB ? lengthA : lengthB);
	if (c != 0) {
	    return c < 0 ? -1 : 1;
	}
	return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
    }

private:
    /* The first eight bytes, big-endian; missing bytes count as 0. */
    static uint64_t PrefixOf(const char *bytes, Tcl_Size length)
    {
	uint64_t word = 0;
	for (int i = 0; i < 8; i++) {
	    word = (word << 8) | (i < length ? static_cast<unsigned char>(
		    bytes[i]) : 0u);
	}
	return word;
    }

    const char *bytes_;
    Tcl_Size length_;
    uint64_t prefix_;
};

/*
 * The order of lsort -dictionary: case is ignored and runs of digits
 * compare as numbers (x9y before x10y). Keys that this leaves equal
 * ("a" and "A", "x1" and "x01") are told apart by their plain text, so
 * they stay different keys.
 */
class DictionaryOrder {
public:
    DictionaryOrder(Tcl_Interp *, Tcl_Obj *keyPtr)
    {
	bytes_ = Tcl_GetStringFromObj(keyPtr, &length_);
    }

    int Ready() const { return TCL_OK; }
    bool RunsNoCode() const { return true; }
    uint64_t Prefix() const { return 0; }

    int Compare(const Morvane_MapNode *node, int *orderPtr) const
    {
	Tcl_Size length;
	const char *bytes = Tcl_GetStringFromObj(node->key, &length);
	*orderPtr = Order(bytes_, length_, bytes, length);
	return TCL_OK;
    }

    static int Order(const char *a, Tcl_Size lengthA, const char *b,
	    Tcl_Size lengthB)
    {
	Tcl_Size i = 0, j = 0;
	while (i < lengthA && j < lengthB) {
	    if (IsDigit(a[i]) && IsDigit(b[j])) {
		int c = NumberOrder(a, lengthA, &i, b, lengthB, &j);
		if (c != 0) {
		    return c;
		}
		continue;
	    }
	    Tcl_UniChar ca = 0, cb = 0;
	    i += Tcl_UtfToUniChar(a + i, &ca);
	    j += Tcl_UtfToUniChar(b + j, &cb);
	    ca = Tcl_UniCharToLower(ca);
	    cb = Tcl_UniCharToLower(cb);
	    if (ca != cb) {
		return ca < cb ? -1 : 1;
	    }
	}
	if (i < lengthA || j < lengthB) {
	    return i < lengthA ? 1 : -1;
	}
	return AsciiOrder::BytesOrder(a, lengthA, b, lengthB);
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    /* Compares the digit runs at *iPtr and *jPtr and steps over them. */
    static int NumberOrder(const char *a, Tcl_Size lengthA, Tcl_Size *iPtr,
	    const char *b, Tcl_Size lengthB, Tcl_Size *jPtr)
    {
	Tcl_Size i = *iPtr, j = *jPtr;
	while (i < lengthA && a[i] == '0') {
	    i++;
	}
	while (j < lengthB && b[j] == '0') {
	    j++;
	}
	Tcl_Size startA = i, startB = j;
	while (i < lengthA && IsDigit(a[i])) {
	    i++;
	}
	while (j < lengthB && IsDigit(b[j])) {
	    j++;
	}
	*iPtr = i;
	*jPtr = j;
	if (i - startA != j - startB) {
	    return i - startA < j - startB ? -1 : 1;
	}
	int c = std::memcmp(a + startA, b + startB, i - startA);
	return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    const char *bytes_;
    Tcl_Size length_;
};

/*
 * The numeric orders. A key is its number: "1", "01" and "0x1" are one
 * key in an integer map (the first spelling stays). The number is kept in
 * the node's word, turned so that unsigned order is numeric order, and a
 * comparison reads nothing else.
 */
class NumberOrder {
public:
    int Ready() const { return ready_; }
    bool RunsNoCode() const { return true; }
    uint64_t Prefix() const { return prefix_; }

    int Compare(const Morvane_MapNode *node, int *orderPtr) const
    {
	*orderPtr = prefix_ == node->keyPrefix ? 0
		: (prefix_ < node->keyPrefix ? -1 : 1);
	return TCL_OK;
    }

protected:
    int ready_ = TCL_ERROR;
    uint64_t prefix_ = 0;
};

class IntegerOrder : public NumberOrder {
public:
    IntegerOrder(Tcl_Interp *interp, Tcl_Obj *keyPtr)
    {
	Tcl_WideInt value = 0;
	ready_ = Tcl_GetWideIntFromObj(interp, keyPtr, &value);
	prefix_ = static_cast<uint64_t>(value) ^ (uint64_t(1) << 63);
    }
};

class RealOrder : public NumberOrder {
public:
    RealOrder(Tcl_Interp *interp, Tcl_Obj *keyPtr)
    {
	double value = 0.0;
	ready_ = Tcl_GetDoubleFromObj(interp, keyPtr, &value);
	if (ready_ == TCL_OK && std::isnan(value)) {
	    if (interp) {
		Tcl_SetObjResult(interp, Tcl_ObjPrintf(
			"a map of real keys cannot hold \"%s\"",
			Tcl_GetString(keyPtr)));
	    }
	    ready_ = TCL_ERROR;
	}
	if (value == 0.0) {
	    value = 0.0;		/* -0.0 is the key 0.0 */
	}
	uint64_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	prefix_ = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    }
};

} // namespace morvane

#endif /* MORVANE_MAP_ORDER_H */
