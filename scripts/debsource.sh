# Fetches a Debian source package, unpacked, into a folder (as root: deb-src
# is enabled in apt's sources when it is missing). Sourced by the scripts
# that run other projects' test suites against the library.
#
#   fetch_debian_source <source package> <folder> [<version>]
#
# The version, when given, is tried first (the one of the installed binary
# package, so that the tests match what is installed); else apt's own.
fetch_debian_source() {
    local package=$1 folder=$2 version=${3:-}
    if [ "$(id -u)" != 0 ]; then
        echo "the source package $package is missing: run this as root to" \
            "fetch it into $folder" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ -f "$sources" ] && ! grep -q '^Types:.*deb-src' "$sources"; then
        echo "enabling deb-src in $sources"
        sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
    elif [ ! -f "$sources" ] && [ -f /etc/apt/sources.list ] \
            && ! grep -rqs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d; then
        echo "enabling deb-src in /etc/apt/sources.list.d/deb-src.list"
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list \
            > /etc/apt/sources.list.d/deb-src.list
    fi
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    command -v dpkg-source >/dev/null \
        || apt-get -o DPkg::Lock::Timeout=600 install -y -qq dpkg-dev >/dev/null
    rm -rf "$folder"
    mkdir -p "$folder"
    # apt downloads as its own user when it may write there.
    if id _apt >/dev/null 2>&1; then
        chown _apt "$folder"
    fi
    (cd "$folder" && { { [ -n "$version" ] && apt-get source -qq "$package=$version"; } \
        || apt-get source -qq "$package"; })
}

# Prints the folder of an unpacked source package, a match of the pattern
# (relative to the folder) that holds the marker file; the package is
# fetched first when nothing matches.
#
#   debian_source_folder <source package> <folder> <pattern> <marker file>
debian_source_folder() {
    local package=$1 folder=$2 pattern=$3 marker=$4 dir pass
    for pass in 1 2; do
        for dir in "$folder"/$pattern; do
            if [ -f "$dir/$marker" ]; then
                echo "$dir"
                return
            fi
        done
        if [ $pass = 1 ]; then
            fetch_debian_source "$package" "$folder" \
                "$(dpkg-query -W -f='${source:Version}' "$package" 2>/dev/null || true)" >&2
        fi
    done
}
