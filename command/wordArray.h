/*
 * wordArray.h --
 *
 *	The words of a call that the library assembles itself: calls of up
 *	to kFixedWords words need no allocation; longer ones get an array
 *	for the call. A script chooses the length, so an allocation that
 *	fails leaves get() NULL (the caller reports it) rather than ending
 *	the process.
 */

#ifndef MORVANE_WORD_ARRAY_H
#define MORVANE_WORD_ARRAY_H

#include "core/tclCompat.h"

#include <cstdint>

namespace morvane {

class WordArray {
public:
    static constexpr int kFixedWords = 20;

    explicit WordArray(Tcl_Size count)
	: words_(count <= kFixedWords ? fixed_ : reinterpret_cast<Tcl_Obj **>(
		AttemptBytes(ArrayBytes(static_cast<uint64_t>(count),
			sizeof(Tcl_Obj *)))))
    {
    }
    ~WordArray()
    {
	if (words_ && words_ != fixed_) {
	    Tcl_Free(reinterpret_cast<char *>(words_));
	}
    }
    WordArray(const WordArray &) = delete;
    WordArray &operator=(const WordArray &) = delete;
    Tcl_Obj **get() { return words_; }

private:
    Tcl_Obj *fixed_[kFixedWords];
    Tcl_Obj **words_;
};

} // namespace morvane

#endif /* MORVANE_WORD_ARRAY_H */
