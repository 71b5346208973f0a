#!/usr/bin/env bash
# Runs a selection of Tcl 8.6's own test files once without and once with
# every package of the library loaded, and fails on any test that passes
# only without them. The tests come from Debian's tcl8.6 source package,
# fetched into build/tcl-src/ when missing (set MORVANE_TCL_SOURCE to an
# unpacked source tree to use that instead).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

tests=${MORVANE_TCL_SOURCE:+$MORVANE_TCL_SOURCE/tests}
if [ -z "$tests" ]; then
    tests=$(ls -d build/tcl-src/tcl8.6-*/tests 2>/dev/null | head -1 || true)
fi
if [ -z "$tests" ]; then
    if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources &&
	! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
    then
	[ "$(id -u)" = 0 ] || {
	    echo "enable deb-src in apt's sources (as root) or set MORVANE_TCL_SOURCE" >&2
	    exit 1
	}
	sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
	apt-get update -qq
    fi
    command -v dpkg-source >/dev/null || apt-get install -y -qq dpkg-dev >/dev/null
    mkdir -p build/tcl-src
    (cd build/tcl-src && apt-get source -qq tcl8.6 >/dev/null)
    tests=$(ls -d build/tcl-src/tcl8.6-*/tests | head -1)
fi

cmake -S . -B build -DMORVANE_TESTS=ON -DMORVANE_TCL_TESTS_DIR="$PWD/$tests" >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" -R '^tcl86\.'
