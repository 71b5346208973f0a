#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer with LeakSanitizer against
# a Tcl whose allocator is plain malloc, so that a leaked Tcl_Obj reference or
# Tcl_Alloc block shows as a leak (Debian's Tcl keeps freed blocks in pools of
# its own, where no sanitizer sees them). Everything lives in build-leak/: the
# Tcl build (built once, then reused) and the library with its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/purifytcl.sh
jobs=${MORVANE_JOBS:-$(nproc)}

MORVANE_JOBS=$jobs morvane_purify_tcl build-leak/tcl gcc
tclsh=$MORVANE_TCL_PREFIX/bin/tclsh8.6

# The check must see Tcl's own allocations: `exit` in mid-script leaves the
# words of the command being run behind, which Tcl allocated.
echo 'set x [string repeat x 9]; exit 0' >build-leak/selfcheck.tcl
if ASAN_OPTIONS=detect_leaks=1 "$tclsh" build-leak/selfcheck.tcl \
    >/dev/null 2>build-leak/selfcheck.log ||
    ! grep -q 'Tcl_NewStringObj' build-leak/selfcheck.log; then
    echo "leak check is blind to Tcl's allocations (see build-leak/selfcheck.log)" >&2
    exit 1
fi

# The installed Thread package (it binds to Tcl through stubs), so that the
# thread tests run here too and the ends of threads are leak-checked.
thread_dir=$(echo 'foreach d $auto_path {
    foreach f [glob -nocomplain -directory $d thread*/pkgIndex.tcl] {
        puts [file dirname $f]; exit
    }
}' | tclsh8.6)

cmake -S . -B build-leak/lib -DMORVANE_TESTS=ON -DMORVANE_SANITIZE=ON \
    -DMORVANE_TEST_TCLLIBPATH="$thread_dir" \
    -DMORVANE_LEAKCHECK=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-DPURIFY \
    -DTCL_INCLUDE_DIR="$MORVANE_TCL_PREFIX/include" \
    -DTCL_PRIVATE_DIR="$MORVANE_TCL_SRC" \
    -DTCL_LIBRARY="$MORVANE_TCL_PREFIX/lib/libtcl8.6.so" \
    -DTCL_STUB_LIBRARY="$MORVANE_TCL_PREFIX/lib/libtclstub8.6.a" \
    -DTCLSH="$tclsh" >/dev/null
cmake --build build-leak/lib -j"$jobs"
# loop-list.6 meets a reference cycle of Tcl's own, left out of this run: a
# literal that is both a local variable's name and a script run in the same
# procedure leaks in plain Tcl too (proc w {} {set x 1; eval x}; w; rename w {}).
MORVANE_TEST_SKIP="loop-list.6" \
LSAN_OPTIONS=suppressions=$PWD/scripts/leakcheck.supp:print_suppressions=0 \
    ctest --test-dir build-leak/lib --output-on-failure -j"$jobs"
