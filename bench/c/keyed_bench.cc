/*
 * keyed_bench.cc --
 *
 *	Ordered maps and hash objects against Tcl's dicts, through their C
 *	functions: inserting n keys into a new container (and freeing it), and
 *	finding random keys in a container of n keys. Lookups use objects
 *	other than the stored keys, with the same strings.
 */

#include <benchmark/benchmark.h>

#include "benchInterp.h"
#include "morvane.h"

namespace {

struct MorvaneMap {
    Tcl_Obj *container = nullptr;
    static void Load() {
	BenchInterp({"Morvanecontainer", "Morvanecompare", "Morvanemap"});
    }
    void Init() {
	container = Morvane_NewMapObj();
	Tcl_IncrRefCount(container);
    }
    void Delete() { Tcl_DecrRefCount(container); }
    void Set(Tcl_Obj *key, Tcl_Obj *value) {
	Morvane_MapObjSet(nullptr, container, key, value);
    }
    Tcl_Obj *Get(Tcl_Obj *key) {
	return Morvane_MapObjGet(nullptr, container, key);
    }
};

struct MorvaneHash {
    Tcl_Obj *container = nullptr;
    static void Load() { BenchInterp({"Morvanecontainer", "Morvanehash"}); }
    void Init() {
	container = Morvane_NewHashObj();
	Tcl_IncrRefCount(container);
    }
    void Delete() { Tcl_DecrRefCount(container); }
    void Set(Tcl_Obj *key, Tcl_Obj *value) {
	Morvane_HashObjSet(nullptr, container, key, value);
    }
    Tcl_Obj *Get(Tcl_Obj *key) {
	return Morvane_HashObjGet(nullptr, container, key);
    }
};

struct TclDict {
    Tcl_Obj *container = nullptr;
    static void Load() { BenchInterp(); }
    void Init() {
	container = Tcl_NewDictObj();
	Tcl_IncrRefCount(container);
    }
    void Delete() { Tcl_DecrRefCount(container); }
    void Set(Tcl_Obj *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, container, key, value);
    }
    Tcl_Obj *Get(Tcl_Obj *key) {
	Tcl_Obj *value = nullptr;
	Tcl_DictObjGet(nullptr, container, key, &value);
	return value;
    }
};

template <typename Container>
void
Insert(benchmark::State &state)
{
    Container::Load();
    const int n = (int) state.range(0);
    BenchObjs keys(BenchKeys(n));
    Container container;
    for (auto _ : state) {
	container.Init();
	for (int i = 0; i < n; i++) {
	    container.Set(keys[i], keys[i]);
	}
	container.Delete();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <typename Container>
void
Find(benchmark::State &state)
{
    Container::Load();
    const int n = (int) state.range(0);
    BenchObjs stored(BenchKeys(n));
    BenchObjs probes(BenchKeys(n));
    std::vector<int> order = BenchRandomIndices(1 << 16, n);
    Container container;
    container.Init();
    for (int i = 0; i < n; i++) {
	container.Set(stored[i], stored[i]);
    }
    size_t next = 0;
    for (auto _ : state) {
	benchmark::DoNotOptimize(container.Get(probes[order[next]]));
	next = (next + 1) & (order.size() - 1);
    }
    container.Delete();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(Insert, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Insert, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Insert, TclDict) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, TclDict) BENCH_SIZES;

}  // namespace
