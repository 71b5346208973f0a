#!/usr/bin/env bash
# Builds the libFuzzer harness of tests/fuzz/ with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, against a Tcl whose
# allocator is plain malloc (so that freed and leaked Tcl values are seen),
# and runs it from the seed corpus for a bounded time (MORVANE_FUZZ_SECONDS,
# 60 by default). Everything lives in build-fuzz/; new inputs gather in
# build-fuzz/corpus and crashing ones in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/purifytcl.sh
jobs=${MORVANE_JOBS:-$(nproc)}
seconds=${MORVANE_FUZZ_SECONDS:-60}

# clang with its libFuzzer and sanitizer runtimes.
mkdir -p build-fuzz
echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, long) { return 0; }' \
    >build-fuzz/probe.cc
if ! clang++-14 -fsanitize=fuzzer,address,undefined build-fuzz/probe.cc \
    -o build-fuzz/probe >/dev/null 2>&1; then
    morvane_apt_install clang-14 libclang-rt-14-dev
fi

MORVANE_JOBS=$jobs morvane_purify_tcl build-fuzz/tcl clang-14

cmake -S . -B build-fuzz/lib -DMORVANE_TESTS=OFF -DMORVANE_SANITIZE=ON \
    -DMORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS=-DPURIFY -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DTCL_INCLUDE_DIR="$MORVANE_TCL_PREFIX/include" \
    -DTCL_PRIVATE_DIR="$MORVANE_TCL_SRC" \
    -DTCL_LIBRARY="$MORVANE_TCL_PREFIX/lib/libtcl8.6.so" \
    -DTCL_STUB_LIBRARY="$MORVANE_TCL_PREFIX/lib/libtclstub8.6.a" \
    -DTCLSH="$MORVANE_TCL_PREFIX/bin/tclsh8.6" >/dev/null
cmake --build build-fuzz/lib -j"$jobs" --target morvane_fuzz

mkdir -p build-fuzz/corpus build-fuzz/artifacts
fuzzer=build-fuzz/lib/tests/fuzz/morvane_fuzz
echo "fuzzing for ${seconds}s"
log=build-fuzz/fuzz.log
# Leaks are looked for once, at exit: a check after every input that keeps
# something for the process (a handle, say) would cost more than the run.
status=0
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -detect_leaks=0 -max_total_time="$seconds" -max_len=512 \
	-len_control=0 -timeout=20 -rss_limit_mb=4096 -close_fd_mask=1 \
	-print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
	build-fuzz/corpus tests/fuzz/corpus 2>"$log" || status=$?
if [ "$status" != 0 ]; then
    # A value stored in itself (a vector holding itself, say) makes a
    # reference cycle that no reference count frees; LeakSanitizer reports
    # the blocks of a cycle as indirect leaks only. Anything else is a fault.
    if [ "$(grep -c '^==[0-9]*==ERROR' "$log")" = 1 ] &&
	grep -q 'ERROR: LeakSanitizer' "$log" && ! grep -q '^Direct leak' "$log"
    then
	echo "left at exit: reference cycles only" \
	    "($(grep -c '^Indirect leak' "$log") blocks)"
    else
	tail -n 80 "$log" >&2
	echo "the fuzzer found a fault; to see the program of an input:" >&2
	echo "  MORVANE_FUZZ_PRINT=1 $fuzzer build-fuzz/artifacts/<file>" >&2
	echo "a leak at exit names no input; to find it:" >&2
	echo "  $fuzzer -runs=0 -detect_leaks=1 build-fuzz/corpus" >&2
	exit 1
    fi
fi
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$log" | tac | awk '!seen[$1]++' | tac || true
echo "corpus: $(ls tests/fuzz/corpus | wc -l) seeds," \
    "$(ls build-fuzz/corpus | wc -l) inputs found"
