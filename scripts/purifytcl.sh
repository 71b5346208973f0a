# Builds Tcl 8.6 from Debian's source package with its allocator turned into
# plain malloc (-DPURIFY: no Tcl_Obj free lists, no per-thread block caches),
# so that AddressSanitizer and LeakSanitizer see every Tcl_Obj and every
# Tcl_Alloc block. Sourced by leakcheck.sh and fuzz.sh.
#
#   morvane_purify_tcl DIR CC
#
# builds with the C compiler CC under AddressSanitizer into DIR/install, once:
# a finished build with the same settings (DIR/install/.done) is reused. Sets MORVANE_TCL_SRC (the
# unpacked source, whose generic/ and unix/ hold the private headers) and
# MORVANE_TCL_PREFIX. Set MORVANE_TCL_SOURCE to an unpacked source tree to
# skip the download.

morvane_find_tcl_source() {
    local d
    for d in "$1"/tcl8.6-*/unix; do
	[ -f "$d/configure" ] && { dirname "$d"; return; }
    done
    return 0
}

morvane_tcl_source() {
    local dir=$1
    if [ -n "${MORVANE_TCL_SOURCE:-}" ]; then
	MORVANE_TCL_SRC=$MORVANE_TCL_SOURCE
	return
    fi
    # A source unpacked by an earlier run (this one's, the other build's or
    # that of scripts/tclsuite.sh) serves again.
    local d
    for d in "$dir/src" build-leak/tcl/src build-fuzz/tcl/src build/tclsuite/source; do
	MORVANE_TCL_SRC=$(morvane_find_tcl_source "$d")
	if [ -n "$MORVANE_TCL_SRC" ]; then
	    MORVANE_TCL_SRC=$(cd "$MORVANE_TCL_SRC" && pwd)
	    return
	fi
    done
    command -v dpkg-source >/dev/null || morvane_apt_install dpkg-dev
    if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources &&
	! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
    then
	[ "$(id -u)" = 0 ] || {
	    echo "enable deb-src in apt's sources (as root) or set MORVANE_TCL_SOURCE" >&2
	    exit 1
	}
	echo "enabling deb-src in /etc/apt/sources.list.d/debian.sources"
	sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
	apt-get update -qq
    fi
    mkdir -p "$dir/src"
    (cd "$dir/src" && { apt-get source -qq tcl8.6 2>/dev/null ||
	{ apt-get update -qq && apt-get source -qq tcl8.6; }; }) >/dev/null
    MORVANE_TCL_SRC=$(morvane_find_tcl_source "$dir/src")
    [ -n "$MORVANE_TCL_SRC" ] || { echo "apt-get source tcl8.6 failed" >&2; exit 1; }
}

morvane_apt_install() {
    [ "$(id -u)" = 0 ] || {
	echo "missing packages (install them as root): $*" >&2
	exit 1
    }
    echo "installing: $*"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null ||
	{ apt-get update -qq &&
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null; }
}

morvane_purify_tcl() {
    local dir=$1 cc=$2
    dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
    morvane_tcl_source "$dir"
    MORVANE_TCL_PREFIX=$dir/install
    # Libraries stay loaded at exit, so that what the library keeps for the
    # whole process is still reachable when the leaks are looked for.
    local cflags="-g -O1 -DPURIFY -fsanitize=address -fno-omit-frame-pointer"
    local config=(--prefix="$MORVANE_TCL_PREFIX" --enable-threads
	--enable-shared --disable-dll-unloading --without-tzdata)
    local stamp="$cc $cflags ${config[*]}"
    if [ "$(cat "$MORVANE_TCL_PREFIX/.done" 2>/dev/null)" = "$stamp" ]; then
	return
    fi
    echo "building Tcl with -DPURIFY ($cc, AddressSanitizer) in $dir"
    rm -rf "$dir/obj" "$MORVANE_TCL_PREFIX"
    mkdir -p "$dir/obj"
    if ! (cd "$dir/obj" &&
	CC=$cc CFLAGS=$cflags LDFLAGS="-fsanitize=address" \
	    "$MORVANE_TCL_SRC/unix/configure" "${config[@]}" &&
	ASAN_OPTIONS=detect_leaks=0 make -j"${MORVANE_JOBS:-$(nproc)}" \
	    binaries libraries &&
	ASAN_OPTIONS=detect_leaks=0 make install-binaries install-libraries \
	    install-headers) >"$dir/build.log" 2>&1; then
	tail -n 40 "$dir/build.log" >&2
	echo "building Tcl failed (log: $dir/build.log)" >&2
	exit 1
    fi
    echo "$stamp" >"$MORVANE_TCL_PREFIX/.done"
}
