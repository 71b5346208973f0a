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

/* Times fill(): making a container of n keys and freeing it again. */
template <typename Fill>
void
BenchFills(benchmark::State &state, int n, Fill fill)
{
    for (auto _ : state) {
	fill();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

/* Times probe(i) for indices i in [0, n) taken in a random order. */
template <typename Probe>
void
BenchRandomProbes(benchmark::State &state, int n, Probe probe)
{
    std::vector<int> order = BenchRandomIndices(1 << 16, n);
    size_t next = 0;
    for (auto _ : state) {
	benchmark::DoNotOptimize(probe(order[next]));
	next = (next + 1) & (order.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

/* The sizes every size-dependent benchmark runs at. */
#define BENCH_SIZES ->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)

#endif
