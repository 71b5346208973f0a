#!/usr/bin/env bash
# The whole suite built for Tcl 9.0 (Debian 13's 9.0.1), plainly and under
# AddressSanitizer and UndefinedBehaviorSanitizer; arguments go to ctest
# (for example -R tcl.vector). scripts/tclmatrix.sh does the same for
# every release.
exec bash "$(dirname "$0")/tclmatrix.sh" --release 9.0.1 --sanitize "$@"
