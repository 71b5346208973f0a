#!/usr/bin/env bash
# Builds the library and the benchmarks in release mode (build-bench/) and
# runs the benchmark suite: bench/run.tcl (the library against core Tcl:
# table on stdout, CSV and PNG in build-bench/results/), then the C-level
# benchmarks of the hash engine and the map (ratios in the same form).
#     scripts/bench.sh [--no-c] [options of bench/run.tcl ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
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
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
    -DMORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j"${MORVANE_JOBS:-$(nproc)}" >/dev/null
TCLLIBPATH="$PWD/build-bench" tclsh8.6 bench/run.tcl \
    -floor build-bench/bench/libbenchfloor.so -out build-bench/results "$@"
if [ "$run_c" = 1 ] && [ -x build-bench/bench/morvane_cbench ]; then
    echo
    echo "C-level benchmarks (Google Benchmark, median of $c_reps runs in random order;"
    echo "ns per iteration: a Fill makes a container of n keys and frees it, a Find finds one key):"
    build-bench/bench/morvane_cbench --benchmark_repetitions=$c_reps \
        --benchmark_filter="$c_filter" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_out=build-bench/results/cbench.csv \
        --benchmark_out_format=csv > build-bench/results/cbench.txt 2>&1
    tclsh8.6 bench/cratios.tcl build-bench/results/cbench.csv
    echo "(full output: build-bench/results/cbench.txt)"
fi
