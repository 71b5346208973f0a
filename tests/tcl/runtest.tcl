# Runs one tcltest file and exits non-zero when any of its cases failed (or
# when it ran none), so that each file counts as one ctest test.

package require tcltest 2.2
namespace import ::tcltest::*

# Under the leak check this process must end normally: `exit` in mid-script
# leaves the words of the running command behind, allocated by Tcl itself.
# Children (runChild) exist to end in mid-script (exit, panics), so they are
# not leak-checked.
if {[info exists env(ASAN_OPTIONS)]} {
    set env(ASAN_OPTIONS) [string map {detect_leaks=1 detect_leaks=0} \
	    $env(ASAN_OPTIONS)]
}

set file [lindex $argv 0]
configure -verbose {error skip} -singleproc 1 -testdir [file dirname $file]
# Cases a special build cannot run (see scripts/leakcheck.sh).
if {[info exists env(MORVANE_TEST_SKIP)]} {
    configure -skip $env(MORVANE_TEST_SKIP)
}

# Shared helpers for the test files.
source [file join [file dirname [info script]] common.tcl]

# cleanupTests resets the counters, so read them in its hook.
set ::summary {}
proc ::tcltest::cleanupTestsHook {} {
    variable numTests
    set ::summary [list $numTests(Total) $numTests(Failed)]
}
if {[catch {uplevel #0 [list source $file]} message options]} {
    puts stderr "error sourcing $file: $message"
    puts stderr [dict get $options -errorinfo]
    exit 1
}
if {$::summary eq {}} {
    ::tcltest::cleanupTests
}
lassign $::summary total failed
# An error at the top level ends tclsh with status 1; success falls off the end.
if {$failed != 0 || $total == 0} {
    error "$failed of $total cases failed"
}
