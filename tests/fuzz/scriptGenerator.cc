/*
 * scriptGenerator.cc --
 *
 *	The grammar of the fuzzer's programs: every byte of the input picks
 *	an operation or an argument from the tables below. Table entries are
 *	Tcl words as they appear in a script.
 */

#include "scriptGenerator.h"

// Turns input bytes into Tcl source, one call of Op for each command. A single cursor runs through
// the input: Op picks a command form and asks Target, Value, Keys and Args for its words, which
// read further bytes from the same place. Two pieces of state outlive a command, the growth count
// and the redirected flag, and they hold back forms that would take too much memory. The prelude
// must run before any program, since it creates the procedures, namespaces and variables that the
// generated words refer to.
const char *const kFuzzPrelude =
    "proc f0 args {return $args}\n"
    "proc f1 {x args} {set ::v7 $x}\n"
    "proc f2 args {error {f2 failed}}\n"
    "proc f3 args {uplevel 1 $args}\n"
    "namespace eval ::ns0 {}\n"
    "namespace eval ::ns1 {}\n"
    "foreach v {v0 v1 v2 v3 v4 v5 v6 v7 d0 d1 d2 d3 H} {set $v {}}\n";

namespace {

/* Index words: good, bad, and at or beyond the limits of int. */
const char *const kIndices[] = {
    "0", "1", "2", "3", "-1", "-2", "-3", "end", "end-1", "end+1", "end-0",
    "end--1", "end-2147483648", "end+2147483647", "2147483647",
    "-2147483648", "2147483648", "-2147483649", "4294967296",
    "99999999999999999999", "0x7fffffff", "1e3", "1.5", "{}", "{ 1}",
    "{1 }", "+1", "-0", "0b11", "abc", "end-", "end+x", "{end 1}",
    "\"1\\x00\"", "\"end\\x00\"", "1+1", "0-1", "2-1", "end-10", "end+-1",
    "9223372036854775807+1",
};

/* Counts for values that may be turned into strings. */
const char *const kSmallCounts[] = {
    "0", "1", "2", "3", "5", "17", "-1", "-5", "-2147483648", "1000",
    "abc", "{}", "99999999999", "1.0",
};

/* Counts whose sequences must never be turned into strings. */
const char *const kHugeCounts[] = {
    "2147483647", "2147483646", "1073741824", "65536", "-2147483648",
    "100000000",
};

/* Starts and increments of series, to wrap around the limits of int. */
const char *const kSeriesInts[] = {
    "0", "1", "-1", "3", "2147483647", "-2147483648", "2147483646",
    "1073741824", "-7",
};

/* Plain hostile strings, and names of objects that never existed. */
const char *const kStrings[] = {
    "{}", "a", "b", "{a b}", "\\{", "\\}", "\\\"", "\\\\", "\"a\\x00b\"",
    "\"\\x00\"", "-contents", "-c", "--", "-", "-5", "-lists", "end",
    "{<morvane::vector 0x00000000>}", "{<morvane::vector 0xdeadbeef>}",
    "{<morvane::map 0x00000001>}", "{<morvane::hash 0x7fffffff>}",
    "{<morvane::lambda 0xffffffff>}", "{<morvane::curried 0x12345678>}",
    "{<morvane::override 0x00000000>}", "{<morvane::generic 0x00000010>}",
    "{<morvane::vector 0x}", "morvane::handle1", "morvane::handle0",
    "x1-1", "file1", "\"\\u00e9\\u4e2d\"", "\"\\xff\\xfe\"", "{ }",
};

/* Lists, well and badly formed, flat and nested. */
const char *const kLists[] = {
    "{}", "{a}", "{a b}", "{a b c d}", "{a 1 b 2}", "{a 1 a 2}", "{b 2 a 1}",
    "{a 1 b}", "{{a b} {c d}}", "{{a {b {c {d}}}}}", "{{{{{{{{x}}}}}}}}",
    "\"{a b} {c\"", "\"a\\\\\"", "{\"a b\"x}", "\"a\\x00b c\"", "{1 2 3}",
    "{01 1 1 2}", "{{} {}}", "{x {y}}", "\"\\{\"", "{a b c d e f g h i j}",
};

/* Words used as commands: procedures, Tcl commands, the library's, and
 * names that resolve to nothing. */
const char *const kCommands[] = {
    "f0", "f1", "f2", "f3", "::f0", "list", "set", "morvane::getx",
    "morvane::vector", "::morvane::_commandObject_", "nosuchcommand", "{}",
    "{f0 a}", "::ns0::f", "morvane::length", "string", "uplevel", "::ns1::g",
    "co0", "unknown", "[morvane::lambda args {return 2}]",
    "[morvane::lambda args {return {a b}}]", "[morvane::lambda args {return $args}]",
    "[morvane::curry list 1]", "{morvane::lambda}",
};

/* Keys that the lists above and the programs put in maps and hashes. */
const char *const kKeys[] = {
    "a", "b", "c", "k", "x", "0", "1", "01", "{}", "\"a\\x00\"",
};

/* Bodies of lambdas, procedures and loops. */
const char *const kBodies[] = {
    "{}", "{return $x}", "{error boom}", "break", "continue",
    "{return -code 7 x}", "{set ::v0 $x}", "{unset -nocomplain ::v0 ::v1}",
    "{incr ::n}", "{::f0 $x}", "{$::v0 $x}", "{$::v1}", "{$::v2 1 2}",
    "{morvane::invoke $::v2 [list $x]}", "{rename ::f0 {}}",
    "{rename ::morvane::_commandObject_ {}}", "{namespace delete ::ns0}",
    "{namespace delete ::ns1}", "{morvane::override restore f0}",
    "{morvane::override restore f1}", "{set ::v3 {}}", "{info level}",
    "{morvane::handle unlock $::v0}", "{uplevel 1 {set v4 up}}",
    "{tailcall list t}", "{morvane::setx $::v0 0 $x}", "{set ::v5 $args}",
    "{morvane::vector append $::v1 $x}", "{morvane::hash set $::v1 {k v}}",
    "{morvane::map set $::v1 {k v}}", "{morvane::map remove $::v1 k}",
    "{unset ::v1}", "{f1 $args}", "{$::v0}", "{info frame 0}",
    "{info frame -1}", "{dict get [info frame 0] cmd}", "{yield $x}",
    "{upvar 1 v0 q; set q 1}", "{morvane::override command f2 $::v3}",
    "{fuzz::deleteinterp; return x}",
};

/* Argument lists of lambdas and procedures, some malformed. */
const char *const kArgSpecs[] = {
    "x", "{x y}", "args", "{x {y 1}}", "{}", "{{}}", "{x x}", "{{a b c}}",
    "{args x}", "{x args}", "\"{\"",
};

/* Variable lists of morvane::loop. */
const char *const kLoopVars[] = {
    "x", "{i x}", "{}", "{a b c}", "arr(x)", "{i i}", "\"{\"", "{::v6}",
    "{i ::v5}",
};

// Words for the operator place of morvane::compare. "-lists" is also the option that Op may write
// before the first value, so it can turn up in both places.
const char *const kOperators[] = {
    "==", "=", "!=", "#", "<", ">", "<=", "!>", ">=", "!<", "compare", "=~",
    "<>", "{}", "comp", "-lists",
};

// The entry with \x00 becomes a word with an embedded NUL: it equals the first entry up to that
// byte, but is longer.
const char *const kInterfaces[] = {
    "morvane::container", "morvane::command", "morvane::compare",
    "morvane::opaque", "morvane::generic", "bogus", "\"morvane::container\\x00\"",
    "{}",
};

// Member lists with duplicates, no members, or names that look like indices. The entry with the
// open brace is one valid Tcl word but a malformed list, so it gets past the script parser and
// fails only when taken as a list. In the last entry the two names differ by a trailing NUL.
const char *const kDefinitions[] = {
    "{a b c}", "{a a}", "{}", "{x}", "\"{a b\"", "{a b c d e f g h}",
    "{0 1 2}", "{\"a\\x00\" a}",
};

// "x1", "file" and "morvane::handle" also begin words in kStrings, so a program can hold both a
// prefix and a made-up name that starts with it.
const char *const kPrefixes[] = {
    "{}", "x1", "file", "{a b}", "\"a\\x00b\"", "9", "morvane::handle", "-",
};

// Non-empty entries end in a space, because callers put the next word directly behind them; a new
// entry without it would run into that word. Op searches for "-c" to find the entries that ask for
// contents, which matches the short and the long spelling.
const char *const kOptions[] = {
    "", "-contents ", "-c ", "-- ", "-bogus ", "-contents -- ", "- ",
    "-contents -contents ",
};

// Serves one input and is then dropped. Nearly every helper moves the cursor, so calling one twice
// gives two different words; where a command needs the same name again, the name is kept in a
// local.
class Generator {
public:
    // The bytes are borrowed, not copied, and must outlive the generator. A size of 0 makes both
    // pointers equal, so Done holds at once.
    Generator(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

    FuzzProgram Run();

private:
    bool Done() const { return p_ >= end_; }
    // Past the end this yields 0 for good, so a command begun on the last byte is still completed,
    // with the first choice everywhere. It also ends the loops and the recursion in the helpers,
    // since a count of 0 stops them and 0 leads Value to a plain string.
    int Byte() { return p_ < end_ ? *p_++ : 0; }
    // n must lie between 1 and 256, or some results could not be reached. The remainder slightly
    // favours small results when n does not divide 256: for n = 14, results 0 to 3 come from 19
    // byte values and the others from 18.
    int Pick(int n) { return Byte() % n; }
    // The size comes from the array type, so a longer table needs no other change here. It does
    // shift what saved inputs mean: byte 9 picks entry 1 of 8 entries, but entry 0 of 9.
    template <typename T, size_t N>
    const char *Choose(T (&table)[N]) { return table[Pick(static_cast<int>(N))]; }

    std::string Digit(int n) { return std::to_string(Pick(n)); }
    // The bare name, for commands that write a variable; Var adds the dollar sign to read it. The
    // prelude lists v0 to v7 by hand, so raising kFuzzVariables beyond 8 needs more names there,
    // or reads of the new ones could fail.
    std::string Name() { return "v" + Digit(kFuzzVariables); }
    std::string Var() { return "$" + Name(); }
    std::string Target();
    std::string Value();
    std::string Keys();
    std::string Args(int most);
    // Brings its own leading space, so that leaving the list out leaves no word behind.
    std::string OptionalList()
    {
	return Pick(2) ? std::string(" ") + Choose(kLists) : std::string();
    }
    std::string Op();
    /* Growth doubles a value at most; the cap keeps every program's
     * memory small. */
    bool Grow() { return ++growth_ <= 8; }

    const uint8_t *p_;
    const uint8_t *end_;
    // Counts requests, refused ones included, and is not reset when the second program begins, so
    // both share the eight. Eight doublings multiply a size by 256 at most.
    int growth_ = 0;
    /* Once a program may send a command somewhere else (an override of a
     * library command, unknown, the library's namespace deleted), the
     * words of H could reach code that turns them into strings: programs
     * then leave H alone. */
    bool redirected_ = false;
};

/* A container, or something that poses as one. */
std::string
Generator::Target()
{
    switch (Pick(12)) {
    case 0: return Choose(kLists);
    // The text of a value, which poses as the object when it spells an object's name.
    case 1: return "[string range " + Var() + " 0 end]";
    // The d variables hold texts saved by Op, some of them names of objects whose variable has
    // since been unset.
    case 2: return "$d" + Digit(4);
    case 3: return Choose(kStrings);
    case 4: return "[lindex " + Var() + " 0]";
    default: return Var();
    }
}

std::string
Generator::Value()
{
    switch (Pick(9)) {
    case 0: return Choose(kStrings);
    case 1: return Choose(kLists);
    case 2: return Choose(kIndices);
    case 3: return "$d" + Digit(4);
    case 4:
	/* Pairs of live values: keys and values of maps and hashes,
	 * members of structures, contents of vectors. */
	if (Grow()) {
	    // The inner Value may come back here, but every level spends one Grow, so these lists nest
	    // at most eight deep. Once the budget is gone the plain variable below is used instead.
	    return "[list " + Var() + " " + Var() + " " + Value() + " " + Var()
		    + "]";
	}
	return Var();
    default: return Var();
    }
}

std::string
Generator::Keys()
{
    switch (Pick(10)) {
    // The expansion turns one word into 200 keys, a path far deeper than the nested values in the
    // tables.
    case 0: return "{*}[lrepeat 200 0]";
    case 1: return "0 0 0 0 0 0 0 0 0 0 0 0";
    case 2: return std::string(Choose(kStrings)) + " " + Choose(kIndices);
    case 3: return std::string(Choose(kKeys)) + " " + Choose(kKeys);
    case 4: return Choose(kKeys);
    // Half of the picks build a path of one to three keys. Bytes 5 7 1 3 1 give "end a": 5 leads
    // here, 7 picks "end", 1 asks for one more key, 3 % 3 is 0 and so selects kStrings, and 1
    // picks "a" there.
    default: {
	std::string keys = Choose(kIndices);
	for (int n = Pick(3); n > 0; n--) {
	    keys += " ";
	    keys += Pick(3) ? Choose(kIndices) : Choose(kStrings);
	}
	return keys;
    }
    }
}

std::string
Generator::Args(int most)
{
    std::string args;
    // The bound is inclusive, hence most + 1: Args(3) gives zero to three words. A space precedes
    // each word, so callers append the result directly to a command.
    for (int n = Pick(most + 1); n > 0; n--) {
	args += " " + Value();
    }
    return args;
}

// Builds one entry of the program, which may hold several commands joined by semicolons. The 32
// forms are equally likely, as 32 divides 256; byte 37, for example, gives 5 and so a setx. Adding
// a form changes the divisor, and with it the meaning of saved inputs.
std::string
Generator::Op()
{
    // Besides full names the tables have wrong ones and abbreviations. The empty entry leaves the
    // subcommand out, so the target moves into its place.
    static const char *const vectorSubs[] = {
	"contents", "range", "isa", "narrow", "remove", "replace", "bogus",
	"c", "ra", "",
    };
    static const char *const hashSubs[] = {
	"get", "names", "set", "bogus", "n", "incr", "append", "i", "a",
    };
    // "r" fits both remove and range, and "f" both first and floor, while "d" and "c" fit one name
    // each.
    static const char *const mapSubs[] = {
	"debug", "get", "names", "remove", "set", "bogus", "r", "d", "first",
	"last", "floor", "ceiling", "range", "f", "c",
    };
    static const char *const mapOrders[] = {
	"", "-order integer ", "-order real ", "-order dictionary ",
	"-order ascii ", "-order bogus ",
    };
    static const char *const handleSubs[] = {
	"get", "set", "deregister", "quote", "lock", "unlock", "bogus",
    };
    static const char *const overrideSubs[] = {
	"command", "get", "original", "restore", "set", "bogus",
    };

    switch (Pick(32)) {
    case 0:
	return "set " + Name() + " [morvane::vector create " + Choose(kOptions)
		+ Args(3) + "]";
    case 1: {
	std::string options = Choose(kOptions);
	// A target appended to itself by contents doubles in size. The test of the option comes first,
	// so plain appends spend no budget; once it is used up the command stays but adds its
	// arguments as single elements.
	if (options.find("-c") != std::string::npos && !Grow()) {
	    options.clear();
	}
	return std::string("morvane::vector ") + (Pick(2) ? "append " : "prepend ")
		+ Target() + " " + options + Args(3);
    }
    case 2:
	return "morvane::vector insert " + Target() + " " + Choose(kIndices) + " "
		+ Choose(kOptions) + Args(3);
    case 3:
	if (Pick(2)) {
	    return "set " + Name() + " [morvane::vector range " + Target() + " "
		    + Choose(kIndices) + " " + Choose(kIndices) + "]";
	}
	return std::string("morvane::vector ") + Choose(vectorSubs) + " "
		+ Target() + Args(2);
    case 4:
	if (Pick(4) == 0) {
	    return std::string(Pick(2) ? "morvane::typeof " : "morvane::plain ")
		    + Target();
	}
	return "morvane::getx " + Target() + " " + Keys();
    case 5:
	return "morvane::setx " + Target() + " " + Keys() + " " + Value();
    case 6:
	return "morvane::unsetx " + Target() + " " + Keys();
    case 7:
	return "morvane::exists " + Target() + " " + Keys();
    case 8: {
	std::string command = "morvane::length";
	for (int n = Pick(4); n > 0; n--) {
	    command += " " + Target();
	}
	return command;
    }
    case 9: {
	std::string loop = std::string("morvane::loop ") + Choose(kLoopVars)
		+ " " + Target() + " " + Choose(kBodies);
	if (Pick(2)) {
	    return loop;
	}
	/* In a lambda's body the loop is byte-compiled. */
	std::string globals = "global";
	// The body of apply has its own scope, so without this declaration $v0 or $d1 inside the loop
	// would be unknown. The newline after it ends the global command.
	for (int i = 0; i < kFuzzVariables; i++) {
	    globals += " v" + std::to_string(i);
	}
	for (int i = 0; i < 4; i++) {
	    globals += " d" + std::to_string(i);
	}
	return "apply {{} {" + globals + "\n" + loop + "}}";
    }
    case 10:
	if (Pick(2)) {
	    return "set " + Name() + " [morvane::map create "
		    + Choose(mapOrders) + OptionalList() + "]";
	}
	return "set " + Name() + " [morvane::hash create" + OptionalList() + "]";
    case 11:
	return std::string("morvane::hash ") + Choose(hashSubs) + " " + Target()
		+ OptionalList();
    case 12: {
	/* Pairs that hold live values, or anything else. */
	bool hash = Pick(2);
	std::string sub = Pick(2) ? "set"
		: hash ? Choose(hashSubs) : Choose(mapSubs);
	return std::string(hash ? "morvane::hash " : "morvane::map ") + sub + " "
		+ Target() + " " + Value();
    }
    case 13:
	if (Pick(2)) {
	    // These keys also occur in kLists, which gives removal a fair chance of finding something.
	    return std::string("morvane::") + (Pick(2) ? "map remove " : "unsetx ")
		    + Target() + " " + Choose(kKeys);
	}
	return std::string("morvane::map ") + Choose(mapSubs) + " " + Target()
		+ (Pick(2) ? " " + Value() : std::string());
    case 14:
	return std::string("morvane::compare ") + (Pick(3) ? "" : "-lists ")
		+ Value() + (Pick(3) ? std::string(" ") + Choose(kOperators) : "")
		+ " " + Value();
    case 15:
	return "morvane::struct define s" + Digit(3) + " " + Choose(kDefinitions);
    case 16:
	// Definitions use s0 to s2, but this picks from s0 to s3, so some creations name a structure
	// that was not defined.
	return "set " + Name() + " [morvane::struct create s" + Digit(4) + " "
		+ (Pick(2) ? std::string(Choose(kLists)) : Value()) + "]";
    case 17:
	return "morvane::struct "
		+ std::string(Pick(4) ? (Pick(2) ? "contents " : "names ") : "bogus ")
		+ Target();
    case 18:
	return "set " + Name() + " [morvane::handle register "
		+ (Pick(2) ? std::string(Choose(kPrefixes)) + " " : "") + Value()
		+ "]";
    case 19:
	return std::string("morvane::handle ") + Choose(handleSubs) + " "
		+ Target() + (Pick(3) ? "" : " " + Value());
    case 20: {
	std::string lambda = std::string("[morvane::lambda ") + Choose(kArgSpecs)
		+ " " + Choose(kBodies) + "]";
	if (Pick(2)) {
	    return "set " + Name() + " " + lambda;
	}
	// The lambda is made inside ::ns0 or ::ns1 and stored in a global. Other commands delete those
	// namespaces, so the value can outlast the place it came from.
	return "namespace eval ::ns" + Digit(2) + " {set ::" + Name() + " "
		+ lambda + "}";
    }
    case 21:
	return Var() + Args(3);
    case 22: {
	std::string command = std::string("morvane::invoke ") + Choose(kCommands);
	for (int n = Pick(3); n > 0; n--) {
	    command += " " + std::string(Pick(2) ? Choose(kLists) : Var());
	}
	return command;
    }
    case 23:
	return "set " + Name() + " [morvane::curry "
		+ (Pick(2) ? std::string(Choose(kCommands)) : Var()) + Args(3) + "]";
    case 24: {
	/* Procedures and the dispatcher first, then library commands. */
	static const char *const targets[] = {
	    "f0", "f1", "f2", "f3", "::ns0::f", "co0", "::morvane::_commandObject_",
	    "morvane::hash", "hash", "morvane::compare", "struct",
	};
	int target = Pick(sizeof(targets) / sizeof(targets[0]));
	// The order of the table matters: index 7 and up are library commands, so index 8 ("hash")
	// sets the flag and index 6 does not. The flag is raised whatever the subcommand turns out to
	// be, and is not lowered again.
	redirected_ |= target >= 7;
	std::string command = std::string("morvane::override ")
		+ Choose(overrideSubs) + " " + targets[target];
	if (Pick(2)) {
	    command += " " + std::string(Pick(2) ? Choose(kCommands) : Var());
	}
	return Pick(2) ? "set " + Name() + " [" + command + "]" : command;
    }
    case 25:
	switch (Pick(4)) {
	case 0:
	    return "set " + Name() + " [morvane::generic create " + Value() + " "
		    + Choose(kCommands) + "]";
	case 3: {
	    /* A generic object that answers at once. */
	    std::string name = Name();
	    // The name is chosen once and used three times, so both additions go to the object just
	    // created.
	    return "set " + name + " [morvane::generic create " + Value() + " "
		    + Choose(kCommands) + "]; morvane::generic add $" + name + " "
		    + Choose(kInterfaces) + " " + Choose(kCommands)
		    + "; morvane::generic add $" + name + " " + Choose(kInterfaces)
		    + " " + Choose(kCommands);
	}
	case 1:
	    return "morvane::generic add " + Target() + " " + Choose(kInterfaces)
		    + " " + (Pick(2) ? std::string(Choose(kCommands)) : Var());
	default:
	    return "morvane::generic " + std::string(Pick(4) ? "remove " : "bogus ")
		    + Target() + " " + Choose(kInterfaces);
	}
    case 26:
	if (Pick(2)) {
	    /* A repeated variable can be long: few copies of it. */
	    return "set " + Name() + " [morvane::sequence repeat "
		    + (Pick(2) ? std::string(Choose(kSmallCounts)) + " "
			    + Choose(kStrings)
			: std::to_string(Pick(4)) + " " + Var()) + "]";
	}
	// The count comes from the small table because the result lands in a v variable, where later
	// commands may ask for its string form.
	return "set " + Name() + " [morvane::sequence series "
		+ Choose(kSeriesInts) + " " + Choose(kSmallCounts)
		+ (Pick(2) ? std::string(" ") + Choose(kSeriesInts) : "") + "]";
    case 27:
	// A harmless command takes the place of the refused one, and H stays as it was.
	if (redirected_) {
	    return "llength {}";
	}
	// H is kept apart from the v variables: Var cannot name it, and no table entry mentions it. Up
	// to 2147483647 elements may stand behind it, so its string form must not be requested. It is
	// not carried over to a second interpreter, where the prelude sets it anew.
	if (Pick(2)) {
	    return std::string("set H [morvane::sequence repeat ")
		    + Choose(kHugeCounts) + " " + Choose(kStrings) + "]";
	}
	return std::string("set H [morvane::sequence series ")
		+ Choose(kSeriesInts) + " " + Choose(kHugeCounts) + " "
		+ Choose(kSeriesInts) + "]";
    case 28:
	if (redirected_) {
	    return "llength {}";
	}
	switch (Pick(7)) {
	case 0: return "morvane::length $H";
	// The break leaves the loop as soon as i exceeds 2; otherwise a huge sequence would be walked
	// and collected in v7.
	case 1: return "morvane::loop {i x} $H {if {$i > 2} break; lappend ::v7 $x}";
	case 2: return std::string("morvane::getx $H ") + Choose(kIndices);
	case 3: return std::string("morvane::exists $H ") + Choose(kIndices);
	case 4: return std::string("morvane::setx $H ") + Choose(kIndices) + " a";
	case 5: return std::string("morvane::unsetx $H ") + Choose(kIndices);
	default: return "morvane::vector isa $H";
	}
    case 29:
	switch (Pick(14)) {
	case 0: return "set " + Name() + " " + Var();
	case 1: return "set " + Name() + " [string range " + Var() + " 0 end]";
	case 2:
	    // The list holds two values that may be the same one, hence the request for budget. A
	    // refusal still reads a variable, so the command remains useful.
	    return Grow() ? "set " + Name() + " [list " + Var() + " " + Var() + "]"
		: "llength " + Var();
	case 3: return "set " + Name() + " [lindex " + Var() + " " + Choose(kIndices) + "]";
	case 4: return "llength " + Var();
	case 5: return "append " + Name() + " x";
	case 6: return Grow() ? "lappend " + Name() + " " + Var() : "llength " + Var();
	case 7: return "unset " + Name();
	case 8: {
	    /* Keep the name of an object, then drop the object. */
	    std::string name = Name();
	    return "set d" + Digit(4) + " [string range $" + name + " 0 end]; unset "
		    + name;
	}
	case 9: return "dict size " + Var();
	case 10: return "string length " + Var();
	case 11: return "expr {" + Var() + " eq " + Var() + "}";
	case 12: return "lsort [list " + Var() + " " + Var() + "]";
	default: return "set d" + Digit(4) + " [string range " + Var() + " 0 end]";
	}
    case 30:
	switch (Pick(14)) {
	case 0: return "namespace delete ::ns" + Digit(2);
	case 1: return "namespace eval ::ns" + Digit(2) + " {}";
	case 2: return "rename f" + Digit(4) + " {}";
	case 3: return "rename f" + Digit(4) + " f" + Digit(4);
	case 4:
	    return "proc f" + Digit(4) + " " + Choose(kArgSpecs) + " " + Choose(kBodies);
	case 5: return "rename ::morvane::_commandObject_ {}";
	case 6: return "rename ::morvane::_commandObject_ ::dispatcher";
	case 7: return "proc ::ns" + Digit(2) + "::f args " + Choose(kBodies);
	case 8:
	    redirected_ = true;
	    return "namespace delete ::morvane";
	case 9:
	    redirected_ = true;
	    return std::string("proc unknown args ") + Choose(kBodies);
	case 10:
	    return "coroutine co" + Digit(2) + " " + Var() + Args(2);
	// One argument at most, as a coroutine suspended by yield accepts no more when it is resumed.
	case 11: return "co" + Digit(2) + Args(1);
	case 12:
	    return "trace add command f" + Digit(4) + " {rename delete} {set ::v6}";
	default:
	    return "trace add execution f" + Digit(4) + " {enter leave} {set ::v6}";
	}
    default:
	/* Calling a value right after taking it apart. */
	return Var() + " " + Value() + "; " + Var();
    }
}

// The lowest bit of the first byte decides whether a second program is possible. Bytes 1 8 30 5
// leave the first program empty: 1 allows the switch, 8 % 8 is 0 and makes it, and 30 with 5 puts
// the removal of _commandObject_ in the second.
FuzzProgram
Generator::Run()
{
    constexpr size_t maxCommands = 32;
    FuzzProgram program;
    bool twoInterps = Byte() & 1;
    std::vector<std::string> *commands = &program.first;
    // The limit applies to the program being filled, so there can be 32 commands in each. If the
    // first one fills up before the switch, the loop ends and the second stays empty.
    while (!Done() && commands->size() < maxCommands) {
	// While a switch is possible, one byte is spent on this question before each command; after
	// it, or without the second interpreter, bytes go straight to Op. Going back to the loop's
	// test matters when the switch used the last byte: the second program is then empty and no
	// second interpreter is made.
	if (twoInterps && commands == &program.first && Pick(8) == 0) {
	    commands = &program.second;
	    continue;
	}
	commands->push_back(Op());
    }
    return program;
}

} // namespace

FuzzProgram
GenerateProgram(const uint8_t *data, size_t size)
{
    // A fresh generator for each call keeps budget and flag from leaking between inputs, so an
    // input that failed can be replayed alone. Empty input gives two empty programs.
    return Generator(data, size).Run();
}
