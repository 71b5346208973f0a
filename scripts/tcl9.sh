#!/usr/bin/env bash
# Builds the library for Tcl 9.0 in build-tcl9/ and runs the whole suite
# with it (ctest), then again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Arguments go to ctest (for example -R
# tcl.vector).
#
# Tcl 9.0 comes from Debian 13's packages. On a release that has them the
# script installs them (as root); on Debian 12 it fetches them with
# apt-get download through an apt configuration of its own in
# build-tcl9/apt (made from the machine's Debian sources entry with the
# release name changed; the machine's own configuration is left as it is)
# and unpacks them in build-tcl9/tcl. Debian 13's shared library needs a
# newer C library than Debian 12's, so the test shell and a shared
# libtcl9.0 are linked there from the static library of tcl9.0-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
jobs=${MORVANE_JOBS:-$(nproc)}
top=$PWD/build-tcl9
packages=(tcl9.0-dev libtcl9.0 tcl9.0 libtommath1 tcl9.0-thread)
multiarch=$(gcc -print-multiarch)

# The Debian release of the machine, and the first one with Tcl 9.0.
. /etc/os-release
tcl9_release=trixie

morvane_private_apt() {
    local dir=$top/apt
    mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" \
        "$dir/sources.list.d" "$dir/debs"
    : >"$dir/state/status"
    # The machine's main entry (not its security one), for the newer release.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk -v rel="$tcl9_release" 'BEGIN { RS = ""; ORS = "\n\n" }
            /Suites:/ && !/-security/ {
                sub(/Suites:[^\n]*/, "Suites: " rel " " rel "-updates")
                sub(/Types:[^\n]*/, "Types: deb")
                print
            }' /etc/apt/sources.list.d/debian.sources \
            >"$dir/sources.list.d/tcl9.sources"
    else
        grep -E '^deb ' /etc/apt/sources.list | grep -v -- '-security' |
            sed -E "s/ $VERSION_CODENAME(-updates)? / $tcl9_release\1 /" \
            >"$dir/sources.list.d/tcl9.list"
    fi
    local opts=(-o "Dir::State=$dir/state" -o "Dir::State::status=$dir/state/status"
        -o "Dir::Cache=$dir/cache" -o "Dir::Etc::SourceList=/dev/null"
        -o "Dir::Etc::SourceParts=$dir/sources.list.d"
        -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" update -qq
    (cd "$dir/debs" && apt-get "${opts[@]}" download -qq "${packages[@]}")
}

# Unpacks the packages and links the shell and the shared library.
morvane_unpack_tcl9() {
    local tcl=$top/tcl root=$top/tcl/root
    rm -rf "$tcl"
    mkdir -p "$root" "$tcl/bin" "$tcl/lib"
    for deb in "$top"/apt/debs/*.deb; do
        dpkg-deb -x "$deb" "$root"
    done
    local usrlib=$root/usr/lib/$multiarch
    cp -P "$usrlib"/libtommath.so.1* "$tcl/lib/"
    gcc -shared -o "$tcl/lib/libtcl9.0.so" -Wl,-soname,libtcl9.0.so \
        -Wl,--whole-archive "$usrlib/libtcl9.0.a" -Wl,--no-whole-archive \
        -L"$tcl/lib" -l:libtommath.so.1 -ldl -lz -lpthread -lm \
        -Wl,-rpath,'$ORIGIN'
    cp "$usrlib/libtclstub9.0.a" "$tcl/lib/"
    # The shell finds its script library at ../lib/tcl9.0, and tcltest in
    # the module folder beside it.
    cp -r "$root/usr/lib/tcl9.0" "$tcl/lib/tcl9.0"
    sed -i "s|/usr/lib/tcl9.0/tcl9|$tcl/lib/tcl9.0/tcl9|" "$tcl/lib/tcl9.0/tm.tcl"
    gcc -o "$tcl/bin/tclsh9.0" -I"$root/usr/include/tcl9.0" \
        "$root/usr/lib/tcl9.0/tclAppInit.c" -L"$tcl/lib" -ltcl9.0 \
        -Wl,-rpath,'$ORIGIN/../lib'
    ln -s "$root/usr/include" "$tcl/include"
    mkdir -p "$tcl/pkgs"
    cp -r "$root"/usr/lib/tcltk/"$multiarch"/thread* "$tcl/pkgs/"
}

case "$VERSION_CODENAME" in
bullseye | bookworm)
    if [ ! -x "$top/tcl/bin/tclsh9.0" ]; then
        morvane_private_apt
        morvane_unpack_tcl9
    fi
    tcl_prefix=$top/tcl
    tcl_library=$top/tcl/lib/libtcl9.0.so
    tclsh=$top/tcl/bin/tclsh9.0
    thread_dir=$(echo "$top"/tcl/pkgs/thread*)
    ;;
*)
    if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
        if [ "$(id -u)" != 0 ]; then
            echo "missing packages (install them as root): ${packages[*]}" >&2
            exit 1
        fi
        export DEBIAN_FRONTEND=noninteractive
        apt-get -o DPkg::Lock::Timeout=600 update -qq
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            "${packages[@]}" >/dev/null
    fi
    tcl_prefix=/usr
    tcl_library=/usr/lib/$multiarch/libtcl9.0.so
    tclsh=/usr/bin/tclsh9.0
    thread_dir=
    ;;
esac

# The suite, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer (as scripts/sanitize.sh runs it for 8.6).
morvane_tcl9_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DMORVANE_TESTS=ON -DMORVANE_TCL=9.0 \
        -DMORVANE_TCL_PREFIX="$tcl_prefix" -DTCL_LIBRARY="$tcl_library" \
        -DTCLSH="$tclsh" -DMORVANE_TEST_TCLLIBPATH="$thread_dir" \
        "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${ctest_args[@]}"
}
ctest_args=("$@")
morvane_tcl9_suite "$top/lib"
morvane_tcl9_suite "$top/asan" -DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
