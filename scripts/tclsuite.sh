#!/usr/bin/env bash
# Runs Tcl's own tests once as plain Tcl and once with every package of the
# library loaded, with the installed tclsh8.6, and fails when a test that
# passes without the packages does not pass with them.
#
#   bash scripts/tclsuite.sh              the files in tests/tclsuite/files.txt
#   bash scripts/tclsuite.sh proc.test    the files named
#   bash scripts/tclsuite.sh --all        every file that runs on Linux
#
# Options, before the file names:
#   --test-shell  the comparison runs a second time with Tcl's own test shell
#                 (the tcltest program, which has Tcl's test-only commands
#                 such as testcmdtoken), built from the same source into
#                 build/tclsuite/test-shell;
#   --sanitize    the library comes from build-asan/ (built with
#                 AddressSanitizer and UndefinedBehaviorSanitizer, which are
#                 preloaded into both runs), and a sanitizer report in a
#                 loaded run fails the check; with --test-shell, the test
#                 shell is built with AddressSanitizer and with malloc as
#                 Tcl's allocator (build/tclsuite/test-shell-asan).
#
# The test files come from Debian's tcl8.6 source package, fetched once into
# build/tclsuite/source (as root: deb-src is enabled when it is missing);
# MORVANE_TCL_SOURCE may name an unpacked Tcl source tree instead. Each run
# has MORVANE_TCLSUITE_TIMEOUT seconds (default 300); MORVANE_TCLSUITE_JOBS
# runs (and compile jobs) go in parallel (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/debsource.sh
root=$(pwd)
cache=$root/build/tclsuite
jobs=${MORVANE_TCLSUITE_JOBS:-$(nproc)}
test_shell=0
sanitize=0
while [ $# -gt 0 ]; do
    case $1 in
        --test-shell) test_shell=1 ;;
        --sanitize) sanitize=1 ;;
        *) break ;;
    esac
    shift
done

library=$root/build
skip=
preload=()
if [ $sanitize = 1 ]; then
    library=$root/build-asan
    cmake -S . -B build-asan -DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
    preload=(LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
        ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1)
    # It runs a child in a small address space, where AddressSanitizer hangs.
    skip=cmdIL-5.7
else
    cmake -S . -B build >/dev/null
fi
cmake --build "$library" -j"$jobs" --target morvane

if [ -n "${MORVANE_TCL_SOURCE:-}" ]; then
    tests=$MORVANE_TCL_SOURCE/tests
else
    tests=$(debian_source_folder tcl8.6 "$cache/source" 'tcl8.6-*/tests' all.tcl)
fi
if [ ! -f "$tests/all.tcl" ]; then
    echo "no Tcl test folder at $tests" >&2
    exit 1
fi
echo "Tcl's tests: $tests; tclsh8.6: $(echo 'puts [info patchlevel]' | tclsh8.6)"

if [ "${1:-}" = --all ]; then
    files=()
    for path in "$tests"/*.test; do
        case ${path##*/} in
            # Windows, macOS, the network, and the file that ends the suite
            win*|macOSX*|registry.test|http*|socket.test|aaa_exit.test) ;;
            *) files+=("${path##*/}") ;;
        esac
    done
elif [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tests/tclsuite/files.txt)
fi

# Runs the comparison with the shell given and the environment before it.
compare() {
    env TCLLIBPATH="$library" "${preload[@]}" "$@" tests/tclsuite/compare.tcl \
        -testdir "$tests" -workdir "$work" -jobs "$jobs" -skip "$skip" \
        -timeout "${MORVANE_TCLSUITE_TIMEOUT:-300}" "${files[@]}"
}

status=0
work=$cache/work
compare tclsh8.6 || status=1
if [ $test_shell = 1 ]; then
    shell=$cache/test-shell
    build_env=()
    if [ $sanitize = 1 ]; then
        # Tcl itself instrumented, its allocator plain malloc: the sanitizer
        # then sees every Tcl_Obj and block the library touches.
        shell=$cache/test-shell-asan
        build_env=(CFLAGS="-g -O1 -DPURIFY -fsanitize=address -fno-omit-frame-pointer"
            LDFLAGS=-fsanitize=address ASAN_OPTIONS=detect_leaks=0)
    fi
    if [ ! -x "$shell/tcltest" ]; then
        echo "building Tcl's test shell in $shell"
        rm -rf "$shell"
        mkdir -p "$shell"
        (cd "$shell" && env "${build_env[@]}" "$tests/../unix/configure" \
            --enable-shared >configure.log \
            && env "${build_env[@]}" make -j"$jobs" tcltest >make.log 2>&1) || {
            echo "Tcl's test shell did not build: see $shell/*.log" >&2
            exit 1
        }
    fi
    echo
    echo "With Tcl's test shell:"
    work=$cache/work-test-shell
    compare LD_LIBRARY_PATH="$shell" TCL_LIBRARY="$tests/../library" \
        "$shell/tcltest" || status=1
fi
exit $status
