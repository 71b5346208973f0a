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
    Morvane_HashTable table;
    void Init() { Morvane_InitHashTable(&table, MORVANE_STRING_KEYS); }
    void Delete() { Morvane_DeleteHashTable(&table); }
    void *Create(const char *key) {
	int isNew;
	return Morvane_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(const char *key) { return Morvane_FindHashEntry(&table, key); }
};

struct TclStrings {
    Tcl_HashTable table;
    void Init() { Tcl_InitHashTable(&table, TCL_STRING_KEYS); }
    void Delete() { Tcl_DeleteHashTable(&table); }
    void *Create(const char *key) {
	int isNew;
	return Tcl_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(const char *key) { return Tcl_FindHashEntry(&table, key); }
};

struct MorvaneObjs {
    Morvane_HashTable table;
    void Init() { Morvane_InitHashTable(&table, MORVANE_OBJ_KEYS); }
    void Delete() { Morvane_DeleteHashTable(&table); }
    void *Create(Tcl_Obj *key) {
	int isNew;
	return Morvane_CreateHashEntry(&table, key, &isNew);
    }
    void *Find(Tcl_Obj *key) { return Morvane_FindHashEntry(&table, key); }
};

struct TclObjs {
    Tcl_HashTable table;
    void Init() { Tcl_InitObjHashTable(&table); }
    void Delete() { Tcl_DeleteHashTable(&table); }
    void *Create(Tcl_Obj *key) {
	int isNew;
	return Tcl_CreateHashEntry(&table, (const char *) key, &isNew);
    }
    void *Find(Tcl_Obj *key) {
	return Tcl_FindHashEntry(&table, (const char *) key);
    }
};

/* The keys of a benchmark in the form its engine takes. */
template <typename Engine> struct Keys;

template <> struct Keys<MorvaneStrings> {
    explicit Keys(int n) : strings(BenchKeys(n)) {}
    const char *operator[](size_t i) const { return strings[i].c_str(); }
    std::vector<std::string> strings;
};
template <> struct Keys<TclStrings> : Keys<MorvaneStrings> {
    using Keys<MorvaneStrings>::Keys;
};

template <> struct Keys<MorvaneObjs> {
    explicit Keys(int n) : objs(BenchKeys(n)) {}
    Tcl_Obj *operator[](size_t i) const { return objs[i]; }
    BenchObjs objs;
};
template <> struct Keys<TclObjs> : Keys<MorvaneObjs> {
    using Keys<MorvaneObjs>::Keys;
};

template <typename Engine>
void
Fill(benchmark::State &state)
{
    BenchInterp();
    const int n = (int) state.range(0);
    Keys<Engine> keys(n);
    Engine engine;
    BenchFills(state, n, [&] {
	engine.Init();
	for (int i = 0; i < n; i++) {
	    benchmark::DoNotOptimize(engine.Create(keys[i]));
	}
	engine.Delete();
    });
}

template <typename Engine>
void
Lookup(benchmark::State &state)
{
    BenchInterp();
    const int n = (int) state.range(0);
    Keys<Engine> stored(n);
    Keys<Engine> probes(n);
    Engine engine;
    engine.Init();
    for (int i = 0; i < n; i++) {
	engine.Create(stored[i]);
    }
    BenchRandomProbes(state, n, [&](int i) { return engine.Find(probes[i]); });
    engine.Delete();
}

BENCHMARK_TEMPLATE(Fill, MorvaneStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, TclStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Lookup, MorvaneStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Lookup, TclStrings) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, MorvaneObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, TclObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Lookup, MorvaneObjs) BENCH_SIZES;
BENCHMARK_TEMPLATE(Lookup, TclObjs) BENCH_SIZES;

}  // namespace

