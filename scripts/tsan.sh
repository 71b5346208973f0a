#!/usr/bin/env bash
# Builds the library and the tests with ThreadSanitizer in build-tsan/ and
# runs the tests that use threads (the Thread package's workers, safe
# interpreters). Tcl's own library stays uninstrumented: its races are
# invisible here, and the library locks around every shared Tcl table.
#     scripts/tsan.sh [ctest -R pattern]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-tsan -DMORVANE_TESTS=ON -DMORVANE_TSAN=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$(nproc)"
ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" \
    -R "${1:-^tcl\.(threads|safe)$}"
