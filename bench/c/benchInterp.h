/*
 * benchInterp.h --
 *
 *	The interpreter shared by the C-level benchmarks. The library's
 *	objects reach Tcl through its stub table, which Morvane_Init binds, so
 *	every benchmark asks for the interpreter before touching the library.
 */

#ifndef MORVANE_BENCH_INTERP_H
#define MORVANE_BENCH_INTERP_H

#include <benchmark/benchmark.h>
#include <tcl.h>

#include <string>
#include <vector>

/* The interpreter, made once with the core and the given static packages
 * loaded ("Morvanecontainer" ...); aborts when one fails to load. */
Tcl_Interp *BenchInterp(const std::vector<std::string> &packages = {});

/* The keys k0 ... k<n-1>. */
std::vector<std::string> BenchKeys(int n);

/* `count` indices in [0, n), in a fixed pseudo-random order. */
std::vector<int> BenchRandomIndices(int count, int n);

/* Holds one reference to each object of a vector of new objects. */
class BenchObjs {
  public:
    explicit BenchObjs(const std::vector<std::string> &strings);
    ~BenchObjs();
    BenchObjs(const BenchObjs &) = delete;
    BenchObjs &operator=(const BenchObjs &) = delete;
    Tcl_Obj *operator[](size_t i) const { return objs_[i]; }
    size_t size() const { return objs_.size(); }

  private:
    std::vector<Tcl_Obj *> objs_;
};

/*
 * The two measurements of every container, for a wrapper with Init(),
 * Delete(), Add(key) and Find(key) and key sets indexed 0 ... n-1.
 */

/* Making a container of the n keys and freeing it again. */
template <typename Container, typename Keys>
void
BenchFill(benchmark::State &state, int n, Container &container,
	const Keys &keys)
{
    for (auto _ : state) {
	container.Init();
	for (int i = 0; i < n; i++) {
	    container.Add(keys[i]);
	}
	container.Delete();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

/* Finding probes (equal to the stored keys, other objects) in a random
 * order in a container of the n stored keys. */
template <typename Container, typename Keys>
void
BenchFind(benchmark::State &state, int n, Container &container,
	const Keys &stored, const Keys &probes)
{
    container.Init();
    for (int i = 0; i < n; i++) {
	container.Add(stored[i]);
    }
    std::vector<int> order = BenchRandomIndices(1 << 16, n);
    size_t next = 0;
    for (auto _ : state) {
	benchmark::DoNotOptimize(container.Find(probes[order[next]]));
	next = (next + 1) & (order.size() - 1);
    }
    container.Delete();
    state.SetItemsProcessed(state.iterations());
}

/* The keys k0 ... k<n-1> as C strings. */
class BenchStrings {
  public:
    explicit BenchStrings(const std::vector<std::string> &strings)
	: strings_(strings) {}
    const char *operator[](size_t i) const { return strings_[i].c_str(); }

  private:
    std::vector<std::string> strings_;
};

/*
 * The benchmarks themselves, for a container wrapper C with a static
 * Load() (readies the interpreter), a key set type C::Keys made from
 * BenchKeys(n), and the members above. Registered per wrapper with
 * BENCHMARK_TEMPLATE(Fill, C) and BENCHMARK_TEMPLATE(Find, C).
 */
template <typename C>
void
Fill(benchmark::State &state)
{
    C::Load();
    const int n = (int) state.range(0);
    typename C::Keys keys(BenchKeys(n));
    C container;
    BenchFill(state, n, container, keys);
}

template <typename C>
void
Find(benchmark::State &state)
{
    C::Load();
    const int n = (int) state.range(0);
    typename C::Keys stored(BenchKeys(n));
    typename C::Keys probes(BenchKeys(n));
    C container;
    BenchFind(state, n, container, stored, probes);
}

/* The sizes every size-dependent benchmark runs at. */
#define BENCH_SIZES ->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)

#endif
