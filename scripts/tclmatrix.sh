#!/usr/bin/env bash
# Builds the library against each Tcl release users run and runs the whole
# suite with it (ctest):
#
#     8.6.11   Debian 11 (bullseye)
#     8.6.13   the machine's own Tcl (Debian 12)
#     8.6.16   Debian 13 (trixie)
#     9.0.1    Debian 13 (trixie)
#     8.6.18   Debian unstable (sid)
#     9.0.4    Debian unstable (sid)
#     9.1.0    Debian unstable (sid)
#
#     scripts/tclmatrix.sh [--release X.Y.Z ...] [--sanitize] [--tsan]
#                          [--prepare] [--refresh] [ctest arguments ...]
#
# --release picks releases (repeatable; "newest" is the newest 9.x; the
# default is all of them). --sanitize builds and runs the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, --tsan runs the thread
# tests under ThreadSanitizer. --prepare only fetches and links the Tcl and
# says where its shell is. --refresh fetches the packages again.
#
# Every release but the machine's comes as Debian binary packages, fetched
# with apt-get download through an apt configuration of the script's own
# per Debian release (made from the machine's main sources entry with the
# release name changed; the machine's own configuration is left alone) and
# kept in $MORVANE_TCL_CACHE (default ~/.cache/morvane-tcl). They are
# unpacked in build-tcl/<release>/tcl, where a shared libtcl and a test
# shell are linked from the static library of the -dev package: the suites'
# own shared libraries need a newer C library than the machine's. The
# suite's builds go to build-tcl/<release>/{lib,asan,tsan}.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
jobs=${MORVANE_JOBS:-$(nproc)}
cache=${MORVANE_TCL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morvane-tcl}
multiarch=$(gcc -print-multiarch)
newest=9.1.0

# release -> Debian release it comes from ("system": the machine's Tcl).
declare -A suite_of=([8.6.11]=bullseye [8.6.13]=system [8.6.16]=trixie
    [9.0.1]=trixie [8.6.18]=sid [9.0.4]=sid [9.1.0]=sid)
all_releases=(8.6.11 8.6.13 8.6.16 9.0.1 8.6.18 9.0.4 9.1.0)
# The Thread package for 9.x: Debian 13's (unstable has none for 9.x).
thread9_suite=trixie

releases=()
sanitize=0
tsan=0
prepare=0
refresh=0
ctest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --release)
        r=$2
        [ "$r" = newest ] && r=$newest
        if [ -z "${suite_of[$r]:-}" ]; then
            echo "unknown release $r (known: ${all_releases[*]})" >&2
            exit 2
        fi
        releases+=("$r")
        shift 2
        ;;
    --sanitize) sanitize=1; shift ;;
    --tsan) tsan=1; shift ;;
    --prepare) prepare=1; shift ;;
    --refresh) refresh=1; shift ;;
    *) ctest_args+=("$1"); shift ;;
    esac
done
[ ${#releases[@]} -gt 0 ] || releases=("${all_releases[@]}")

# apt-get through the private configuration of one Debian release.
morvane_apt() {
    local suite=$1
    shift
    local dir=$cache/$suite/apt
    apt-get -o "Dir::State=$dir/state" -o "Dir::State::status=$dir/state/status" \
        -o "Dir::Cache=$dir/cache" -o "Dir::Etc::SourceList=/dev/null" \
        -o "Dir::Etc::SourceParts=$dir/sources.list.d" \
        -o "APT::Sandbox::User=root" "$@"
}

morvane_apt_config() {
    local suite=$1 dir=$cache/$1/apt
    . /etc/os-release
    mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" \
        "$dir/sources.list.d"
    : >"$dir/state/status"
    # The machine's main entry (not its security one), for the other release.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk -v rel="$suite" 'BEGIN { RS = ""; ORS = "\n\n" }
            /Suites:/ && !/-security/ {
                sub(/Suites:[^\n]*/, "Suites: " rel)
                sub(/Types:[^\n]*/, "Types: deb")
                print
            }' /etc/apt/sources.list.d/debian.sources \
            >"$dir/sources.list.d/morvane.sources"
    else
        grep -E '^deb ' /etc/apt/sources.list | grep -v -- '-security' |
            grep -v -- '-updates' |
            sed -E "s/ $VERSION_CODENAME / $suite /" \
            >"$dir/sources.list.d/morvane.list"
    fi
}

# Fetches the packages of one Debian release into the cache, once.
morvane_fetch() {
    local suite=$1
    shift
    local debs=$cache/$suite/debs missing=()
    mkdir -p "$debs"
    for package in "$@"; do
        if [ "$refresh" = 1 ] || ! compgen -G "$debs/${package}_*.deb" >/dev/null; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    morvane_apt_config "$suite"
    morvane_apt "$suite" update -qq
    for package in "${missing[@]}"; do
        rm -f "$debs/${package}"_*.deb
    done
    (cd "$debs" && morvane_apt "$suite" download -qq "${missing[@]}")
}

# Unpacks a release's packages (the arguments after its folder) and links
# its shared library and test shell.
morvane_link() {
    local release=$1 suite=$2 version=$3 tcl=$4
    shift 4
    local root=$tcl/root usrlib=$tcl/root/usr/lib/$multiarch
    local major=${version%%.*}
    rm -rf "$tcl"
    mkdir -p "$root" "$tcl/bin" "$tcl/lib" "$tcl/pkgs"
    for package in "$@"; do
        dpkg-deb -x "$cache/$suite/debs/${package}"_*.deb "$root"
    done
    local libs=(-ldl -lz -lpthread -lm)
    if [ "$major" = 9 ]; then
        cp -P "$usrlib"/libtommath.so.1* "$tcl/lib/"
        libs=(-L"$tcl/lib" -l:libtommath.so.1 "${libs[@]}")
    fi
    gcc -O2 -fPIC -c scripts/isoc23.c -o "$tcl/isoc23.o"
    gcc -shared -o "$tcl/lib/libtcl$version.so" -Wl,-soname,libtcl$version.so \
        -Wl,--whole-archive "$usrlib/libtcl$version.a" -Wl,--no-whole-archive \
        "$tcl/isoc23.o" "${libs[@]}" -Wl,-rpath,'$ORIGIN'
    cp "$usrlib/libtclstub$version.a" "$tcl/lib/"
    # The script library, with its module folder where it now is.
    local scripts
    if [ "$major" = 9 ]; then
        scripts=/usr/lib/tcl$version
    else
        scripts=/usr/share/tcltk/tcl$version
    fi
    cp -r "$root$scripts" "$tcl/lib/tcl$version"
    sed -i "s|$scripts/tcl$major|$tcl/lib/tcl$version/tcl$major|" \
        "$tcl/lib/tcl$version/tm.tcl"
    gcc -o "$tcl/bin/tclsh$version" -I"$root/usr/include/tcl$version" \
        "$root$scripts/tclAppInit.c" -L"$tcl/lib" -ltcl$version \
        -Wl,-rpath,'$ORIGIN/../lib'
    ln -s "$root/usr/include" "$tcl/include"
    if [ "$major" = 9 ]; then
        local thread=$tcl/thread
        dpkg-deb -x "$cache/$thread9_suite/debs"/tcl9.0-thread_*.deb "$thread"
        cp -r "$thread"/usr/lib/tcltk/"$multiarch"/thread* "$tcl/pkgs/"
        rm -rf "$thread"
    fi
    echo "$release" >"$tcl/release"
}

# Prepares one release; sets tcl_prefix, tcl_library, tclsh, tcl_scripts
# and thread_dir.
morvane_prepare() {
    local release=$1 suite=${suite_of[$1]}
    local version=${release%.*} major=${release%%.*}
    if [ "$suite" = system ]; then
        tcl_prefix=/usr
        tcl_library=/usr/lib/$multiarch/libtcl$version.so
        tclsh=/usr/bin/tclsh$version
        tcl_scripts=
        thread_dir=
        return
    fi
    local packages=(tcl$version libtcl$version tcl$version-dev)
    [ "$major" = 9 ] && packages+=(libtommath1)
    morvane_fetch "$suite" "${packages[@]}"
    [ "$major" = 9 ] && morvane_fetch "$thread9_suite" tcl9.0-thread
    local tcl=$PWD/build-tcl/$release/tcl
    if [ ! -x "$tcl/bin/tclsh$version" ] || [ "$refresh" = 1 ]; then
        morvane_link "$release" "$suite" "$version" "$tcl" "${packages[@]}"
    fi
    tcl_prefix=$tcl
    tcl_library=$tcl/lib/libtcl$version.so
    tclsh=$tcl/bin/tclsh$version
    tcl_scripts=$tcl/lib/tcl$version
    thread_dir=
    [ "$major" = 9 ] && thread_dir=$(echo "$tcl"/pkgs/thread*)
    # What the suite serves may be a newer patch than the table says.
    local served
    served=$(TCL_LIBRARY=$tcl_scripts "$tclsh" <<<'puts [info patchlevel]')
    if [ "$served" != "$release" ]; then
        echo "note: the $suite packages are Tcl $served (listed as $release)"
    fi
}

# Configures and builds one variant, then runs ctest there.
morvane_suite() {
    local release=$1 dir=$2
    shift 2
    local ctest_extra=("${@:2}")
    cmake -S . -B "$dir" -DMORVANE_TESTS=ON -DMORVANE_TCL="${release%.*}" \
        -DMORVANE_TCL_PREFIX="$tcl_prefix" -DTCL_LIBRARY="$tcl_library" \
        -DTCLSH="$tclsh" -DMORVANE_TEST_TCLLIBPATH="$thread_dir" \
        -DMORVANE_TEST_TCL_LIBRARY="$tcl_scripts" $1 >/dev/null
    cmake --build "$dir" -j"$jobs" >/dev/null
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" \
        "${ctest_extra[@]}" ${ctest_args[@]+"${ctest_args[@]}"}
}

failed=()
for release in "${releases[@]}"; do
    morvane_prepare "$release"
    if [ "$prepare" = 1 ]; then
        echo "Tcl $release: $tclsh${tcl_scripts:+ (with TCL_LIBRARY=$tcl_scripts)}"
        continue
    fi
    top=build-tcl/$release
    echo "=== Tcl $release"
    morvane_suite "$release" "$top/lib" "" || failed+=("$release")
    if [ "$sanitize" = 1 ]; then
        echo "=== Tcl $release, AddressSanitizer and UndefinedBehaviorSanitizer"
        morvane_suite "$release" "$top/asan" \
            "-DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" \
            || failed+=("$release (sanitizers)")
    fi
    if [ "$tsan" = 1 ]; then
        echo "=== Tcl $release, ThreadSanitizer"
        morvane_suite "$release" "$top/tsan" \
            "-DMORVANE_TSAN=ON -DCMAKE_BUILD_TYPE=Debug" \
            -R '^tcl\.(threads|safe)$' || failed+=("$release (threads)")
    fi
done
# A 9.0 build loaded into Tcl 9.1 (as a user who upgrades Tcl has it) must
# refuse, not misread 9.1's records.
morvane_cross_check() {
    local old=build-tcl/$1/lib new=$2
    [ -d "$old" ] && [ -d "build-tcl/$new/tcl" ] || return 0
    morvane_prepare "$new" >/dev/null
    local answer
    answer=$(echo 'puts [list [catch {package require Morvane::Vector} m] $m]' |
        TCL_LIBRARY=$tcl_scripts TCLLIBPATH=$PWD/$old "$tclsh")
    echo "=== Tcl $1's build in Tcl $new: $answer"
    case "$answer" in
    "1 {Morvane 0.1 was built for Tcl ${1%.*} and cannot run in Tcl ${new%.*}:"*) ;;
    *) failed+=("Tcl $1's build in Tcl $new") ;;
    esac
}
if [ "$prepare" = 0 ] && [[ " ${releases[*]} " == *" 9.1.0 "* ]]; then
    morvane_cross_check 9.0.4 9.1.0
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
