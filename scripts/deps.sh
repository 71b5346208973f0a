# Installs what the build needs when it is missing (as root, with apt-get).
# Sourced by the other scripts.

morvane_need=()
command -v cmake >/dev/null || morvane_need+=(cmake)
command -v g++ >/dev/null || morvane_need+=(g++)
command -v make >/dev/null || morvane_need+=(make)
command -v tclsh8.6 >/dev/null || morvane_need+=(tcl8.6)
[ -f /usr/include/tcl8.6/tcl-private/generic/tclInt.h ] || morvane_need+=(tcl8.6-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || morvane_need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || morvane_need+=(libbenchmark-dev)
# The Thread package, for the tests that run the library in several threads.
echo 'exit [catch {package require Thread}]' | tclsh8.6 >/dev/null 2>&1 \
    || morvane_need+=(tcl-thread)
if [ ${#morvane_need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        echo "installing: ${morvane_need[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get -o DPkg::Lock::Timeout=600 update -qq \
            && apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
                "${morvane_need[@]}" >/dev/null
    else
        echo "missing packages (install them as root): ${morvane_need[*]}" >&2
        exit 1
    fi
fi
unset morvane_need
