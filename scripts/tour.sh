#!/usr/bin/env bash
# Builds the library and runs the tour: a tclsh with the packages loaded,
# running examples/tour.tcl.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -DMORVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target morvane >/dev/null
TCLLIBPATH="$PWD/build" exec tclsh8.6 examples/tour.tcl
