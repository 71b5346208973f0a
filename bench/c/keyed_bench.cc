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
    using Keys = BenchObjs;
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
    /* Each key is stored as its own value. */
    void Add(Tcl_Obj *key) { set(nullptr, container, key, key); }
    Tcl_Obj *Find(Tcl_Obj *key) { return get(nullptr, container, key); }
};

using MorvaneMap =
	MorvaneKeyed<Morvane_NewMapObj, Morvane_MapObjSet, Morvane_MapObjGet>;
using MorvaneHash = MorvaneKeyed<Morvane_NewHashObj, Morvane_HashObjSet,
	Morvane_HashObjGet>;

struct TclDict {
    using Keys = BenchObjs;
    Tcl_Obj *container = nullptr;
    static void Load() { BenchInterp(); }
    void Init() {
	container = Tcl_NewDictObj();
	Tcl_IncrRefCount(container);
    }
    void Delete() { Tcl_DecrRefCount(container); }
    void Add(Tcl_Obj *key) { Tcl_DictObjPut(nullptr, container, key, key); }
    Tcl_Obj *Find(Tcl_Obj *key) {
	Tcl_Obj *value = nullptr;
	Tcl_DictObjGet(nullptr, container, key, &value);
	return value;
    }
};

BENCHMARK_TEMPLATE(Fill, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Fill, TclDict) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneMap) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, MorvaneHash) BENCH_SIZES;
BENCHMARK_TEMPLATE(Find, TclDict) BENCH_SIZES;

}  // namespace
