#!/usr/bin/env bash
# Builds the library and the benchmarks in release mode (build-bench/) and
# runs the benchmark suite: bench/run.tcl (the library against core Tcl:
# table on stdout, CSV and PNG in build-bench/results/), then the C-level
# benchmarks of the hash engine and the map (ratios in the same form).
#     scripts/bench.sh [--release X.Y.Z] [--no-c] [options of bench/run.tcl ...]
# --release runs it against one of the Tcl releases of scripts/tclmatrix.sh
# (which prepares it), in build-bench-X.Y.Z/; the default is the machine's
# own Tcl.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
bench_dir=build-bench
tcl_options=()
tclsh=tclsh8.6
if [ "${1:-}" = "--release" ]; then
    release=$2
    shift 2
    bash scripts/tclmatrix.sh --release "$release" --prepare >/dev/null
    if [ -d "build-tcl/$release/tcl" ]; then
        version=${release%.*}
        tcl=$PWD/build-tcl/$release/tcl
        bench_dir=build-bench-$release
        tclsh=$tcl/bin/tclsh$version
        export TCL_LIBRARY=$tcl/lib/tcl$version
        tcl_options=(-DMORVANE_TCL="$version" -DMORVANE_TCL_PREFIX="$tcl"
            -DTCL_LIBRARY="$tcl/lib/libtcl$version.so" -DTCLSH="$tclsh")
    fi
fi
if ! command -v gnuplot >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        echo "installing: gnuplot-nox"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq gnuplot-nox >/dev/null \
            || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
                 apt-get install -y -qq gnuplot-nox >/dev/null; } \
            || echo "gnuplot unavailable: no plot" >&2
    else
        echo "gnuplot missing (install gnuplot-nox as root): no plot" >&2
    fi
fi
# tcllib's modules are a third side for some workloads (skipped without).
if ! echo 'package require struct::prioqueue' | tclsh8.6 >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        echo "installing: tcllib"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq tcllib >/dev/null \
            || echo "tcllib unavailable: its rows are skipped" >&2
    else
        echo "tcllib missing (install tcllib as root): its rows are skipped" >&2
    fi
fi
run_c=1
if [ "${1:-}" = "--no-c" ]; then
    run_c=0
    shift
fi
# -quick also shortens the C part: two runs, sizes up to 100,000.
c_reps=5
c_filter=.
for arg in "$@"; do
    if [ "$arg" = "-quick" ]; then
        c_reps=2
        c_filter=-/1000000$
    fi
done
cmake -S . -B "$bench_dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
    -DMORVANE_BENCH=ON ${tcl_options[@]+"${tcl_options[@]}"} >/dev/null
cmake --build "$bench_dir" -j"${MORVANE_JOBS:-$(nproc)}" >/dev/null
TCLLIBPATH="$PWD/$bench_dir" "$tclsh" bench/run.tcl \
    -floor "$bench_dir"/bench/libbenchfloor.so -out "$bench_dir"/results "$@"
if [ "$run_c" = 1 ] && [ -x "$bench_dir"/bench/morvane_cbench ]; then
    echo
    echo "C-level benchmarks (Google Benchmark, median of $c_reps runs in random order;"
    echo "ns per iteration: a Fill makes a container of n keys and frees it, a Find finds one key):"
    "$bench_dir"/bench/morvane_cbench --benchmark_repetitions=$c_reps \
        --benchmark_filter="$c_filter" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$bench_dir"/results/cbench.csv \
        --benchmark_out_format=csv > "$bench_dir"/results/cbench.txt 2>&1
    "$tclsh" bench/cratios.tcl "$bench_dir"/results/cbench.csv
    echo "(full output: $bench_dir/results/cbench.txt)"
fi
