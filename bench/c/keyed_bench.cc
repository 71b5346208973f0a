/*
 * keyed_bench.cc --
 *
 *	Ordered maps and hash objects against Tcl's dicts, through their C
 *	functions: inserting n keys into a new container (and freeing it), and
 *	finding random keys in a container of n keys. Lookups use objects
 *	other than the stored keys, with the same strings.
 */

#include "benchInterp.h"
#include "morvane.h"

namespace {

/* A map or a hash object through its package's functions. */
template <Tcl_Obj *(*newObj)(),
	int (*set)(Tcl_Interp *, Tcl_Obj *, Tcl_Obj *, Tcl_Obj *),
	Tcl_Obj *(*get)(Tcl_Interp *, Tcl_Obj *, Tcl_Obj *)>
struct MorvaneKeyed {
    Tcl_Obj *container = nullptr;
    static void Load() {
	BenchInterp({"Morvanecontainer", "Morvanecompare", "Morvanemap",
		"Morvanehash"});
    }
    void Init() {
	container = newObj();
	Tcl_IncrRefCount(container);
    }
    void Delete() { Tcl_DecrRefCount(container); }
    void Set(Tcl_Obj *key, Tcl_Obj *value) {
	set(nullptr, container, key, value);
    }
    Tcl_Obj *Get(Tcl_Obj *key) { return get(nullptr, container, key); }
};

using MorvaneMap =
	MorvaneKeyed<Morvane_NewMapObj, Morvane_MapObjSet, Morvane_MapObjGet>;
using MorvaneHash = MorvaneKeyed<Morvane_NewHashObj, Morvane_HashObjSet,
	Morvane_HashObjGet>;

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
    BenchFills(state, n, [&] {
	container.Init();
	for (int i = 0; i < n; i++) {
	    container.Set(keys[i], keys[i]);
	}
	container.Delete();
    });
}

template <typename Container>
void
Find(benchmark::State &state)
{
    Container::Load();
    const int n = (int) state.range(0);
    BenchObjs stored(BenchKeys(n));
    BenchObjs probes(BenchKeys(n));
    Container container;
    container.Init();
    for (int i = 0; i < n; i++) {
	container.Set(stored[i], stored[i]);
    }
    BenchRandomProbes(state, n, [&](int i) { return container.Get(probes[i]); });
    container.Delete();
}

BENCHMARK_TEMPLATE(Insert, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Insert, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Insert, TclDict) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, TclDict) BENCH_SIZES;

}  // namespace
