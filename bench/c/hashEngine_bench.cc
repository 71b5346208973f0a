/*
 * hashEngine_bench.cc --
 *
 *	The library's hash engine against Tcl's own hash tables, for string
 *	keys and for object keys: filling a table of n keys (and deleting it),
 *	and looking up random keys in a table of n keys. Object-key lookups
 *	use objects other than the stored keys, with the same strings, as a
 *	script's lookups do.
 */

#include "benchInterp.h"
#include "morvane.h"

namespace {

/* The two engines behind one face, for each key kind. */
struct MorvaneStrings {
    using Keys = BenchStrings;
    static void Load() { BenchInterp(); }
    Morvane_HashTable table;
    void Init() { Morvane_InitHashTable(&table, MORVANE_STRING_KEYS); }
    void Delete() { Morvane_DeleteHashTable(&table); }
    void *Add(const char *key) {
	int isNew;
	return Morvane_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(const char *key) { return Morvane_FindHashEntry(&table, key); }
};

struct TclStrings {
    using Keys = BenchStrings;
    static void Load() { BenchInterp(); }
    Tcl_HashTable table;
    void Init() { Tcl_InitHashTable(&table, TCL_STRING_KEYS); }
    void Delete() { Tcl_DeleteHashTable(&table); }
    void *Add(const char *key) {
	int isNew;
	return Tcl_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(const char *key) { return Tcl_FindHashEntry(&table, key); }
};

struct MorvaneObjs {
    using Keys = BenchObjs;
    static void Load() { BenchInterp(); }
    Morvane_HashTable table;
    void Init() { Morvane_InitHashTable(&table, MORVANE_OBJ_KEYS); }
    void Delete() { Morvane_DeleteHashTable(&table); }
    void *Add(Tcl_Obj *key) {
	int isNew;
	return Morvane_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(Tcl_Obj *key) { return Morvane_FindHashEntry(&table, key); }
};

struct TclObjs {
    using Keys = BenchObjs;
    static void Load() { BenchInterp(); }
    Tcl_HashTable table;
    void Init() { Tcl_InitObjHashTable(&table); }
    void Delete() { Tcl_DeleteHashTable(&table); }
    void *Add(Tcl_Obj *key) {
	int isNew;
	return Tcl_CreateHashEntry(&table, (const char *) key, &isNew);
    }
    void *Find(Tcl_Obj *key) {
	return Tcl_FindHashEntry(&table, (const char *) key);
    }
};

BENCHMARK_TEMPLATE(Fill, MorvaneStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, TclStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, TclStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, MorvaneObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, TclObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, TclObjs) BENCH_SIZES;

}  // namespace

