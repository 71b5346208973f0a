#!/usr/bin/env bash
# Instructions per operation of the library's hot commands against the
# same work done by Tcl's own commands, counted by callgrind (they do not
# depend on the machine's load). Builds the release library as bench.sh
# does, runs bench/instructions.tcl once per case and side, and prints,
# per operation: the library's command, the dispatch alone (the same words
# sent to a do-nothing C command), the library's part beyond it, and core
# Tcl's (compiled).
#     scripts/instructions.sh [case-pattern]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || {
    echo "valgrind missing (apt-get install valgrind)" >&2; exit 2; }
pattern="${1:-*}"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
    -DMORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j"${MORVANE_JOBS:-$(nproc)}" >/dev/null
floor=build-bench/bench/libbenchfloor.so
count=20000
cases=$(sed -n 's/^    \([a-z][a-z.]*\) {{.*/\1/p' bench/instructions.tcl)
# Total instructions of one run.
measure() {
    TCLLIBPATH="$PWD/build-bench" valgrind --tool=callgrind \
        --callgrind-out-file=/dev/null tclsh8.6 bench/instructions.tcl \
        "$1" "$2" "$3" "$floor" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
printf "%-20s %10s %10s %12s %10s\n" case library dispatch "beyond it" core
for c in $cases; do
    # shellcheck disable=SC2053
    [[ $c == $pattern ]] || continue
    empty=$(measure "$c" empty $count)
    for side in lib nop core; do
        total=$(measure "$c" $side $count)
        eval "$side=$(( (total - empty) / count ))"
    done
    printf "%-20s %10d %10d %12d %10d\n" "$c" "$lib" "$nop" $((lib - nop)) "$core"
done
