#!/usr/bin/env bash
# Runs tcllib's own test files, a real client of Tcl that the library must
# live beside, once as plain Tcl and once with every package of the library
# loaded, each file in a fresh tclsh8.6, and compares them test by test: a
# test that passes plain and not with the packages, or a file that stops
# early with them only, fails the check.
#
#   bash scripts/tcllib.sh                 the files in tests/tcllib/files.txt
#   bash scripts/tcllib.sh math/bigfloat.test ...   the files named
#   bash scripts/tcllib.sh --all           every test file of tcllib's modules
#
# Options, before the file names:
#   --declined   the packages are loaded with ::morvane::import 0: they
#                import nothing, and no difference at all is allowed;
#   --default    the packages import their commands as usual: the only
#                differences allowed are import clashes (a tcllib module
#                that cannot import a name the library imported first),
#                which are listed;
#   both (the default when neither is given) runs the two comparisons.
#
# The test files come from Debian's tcllib source package (the version of
# the installed tcllib, else apt's), fetched once into build/tcllib/source
# (as root); MORVANE_TCLLIB_SOURCE may name an unpacked tcllib tree instead.
# Each run has MORVANE_TCLLIB_TIMEOUT seconds (default 300);
# MORVANE_TCLLIB_JOBS runs go in parallel (default: the number of
# processors). The reports stay in build/tcllib/work-{declined,default}.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/debsource.sh
root=$(pwd)
cache=$root/build/tcllib
jobs=${MORVANE_TCLLIB_JOBS:-$(nproc)}
modes=()
while [ $# -gt 0 ]; do
    case $1 in
        --declined) modes+=(declined) ;;
        --default) modes+=(default) ;;
        *) break ;;
    esac
    shift
done
[ ${#modes[@]} -gt 0 ] || modes=(declined default)

cmake -S . -B build >/dev/null
cmake --build build -j"$jobs" --target morvane

if [ -n "${MORVANE_TCLLIB_SOURCE:-}" ]; then
    modules=$MORVANE_TCLLIB_SOURCE/modules
else
    modules=$(debian_source_folder tcllib "$cache/source" 'tcllib-*/modules' \
        devtools/testutilities.tcl)
fi
if [ ! -f "${modules:-}/devtools/testutilities.tcl" ]; then
    echo "no tcllib modules folder at ${modules:-$cache/source}" >&2
    exit 1
fi

if [ "${1:-}" = --all ]; then
    files=()
    for path in "$modules"/*/*.test; do
        files+=("${path#"$modules"/}")
    done
elif [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tests/tcllib/files.txt)
fi
echo "tcllib's tests: $modules (${#files[@]} files); tclsh8.6: $(echo 'puts [info patchlevel]' | tclsh8.6)"

# The names the packages import by default: their clashes are allowed.
names=$(TCLLIBPATH=$root/build tclsh8.6 <<'TCL'
source tests/tclsuite/load.tcl
puts [lsort [lmap name [info commands ::*] {
    if {![string match ::morvane::* [namespace origin $name]]} continue
    namespace tail $name
}]]
TCL
)
rm -f loading

status=0
for mode in "${modes[@]}"; do
    echo
    echo "With the packages loaded, imports $mode:"
    import=()
    clashes=()
    if [ "$mode" = declined ]; then
        import=(MORVANE_LOAD_IMPORT=0)
    else
        clashes=(-clashes "$names")
    fi
    env TCLLIBPATH="$root/build" "${import[@]}" tclsh8.6 tests/tclsuite/compare.tcl \
        -testdir "$modules" -workdir "$cache/work-$mode" -jobs "$jobs" \
        -timeout "${MORVANE_TCLLIB_TIMEOUT:-300}" -prelude tests/tcllib/prelude.tcl \
        -optional 1 -suite "tcllib's tests" "${clashes[@]}" "${files[@]}" || status=1
done
exit $status
