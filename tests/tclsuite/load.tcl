# Loads the core and every sub-package of the library into a process that is
# about to run one test file (Tcl's own or tcllib's): compare.tcl puts a
# command that sources this file in front of the first line of the file's
# copy, so that the tests themselves run exactly as when their suite runs
# them (same frame depth, same line numbers, same script name).
#
# A lambda is then called as a command, so that the dispatcher exists and the
# replaced "cmdName" procedures have already run before the tests start. What
# loaded and what failed is written to the file "loading" in the working
# directory; a package that fails to load is recorded and the tests run
# without it. With MORVANE_LOAD_IMPORT in the environment, ::morvane::import
# is set to it first (0: the packages import nothing).

apply {{} {
    set notes {}
    if {[info exists ::env(MORVANE_LOAD_IMPORT)]} {
	namespace eval ::morvane [list variable import $::env(MORVANE_LOAD_IMPORT)]
	lappend notes "imports: $::env(MORVANE_LOAD_IMPORT)"
    }
    foreach package {
	Morvane Morvane::Command Morvane::Compare Morvane::Container
	Morvane::Curry Morvane::Generic Morvane::Handle Morvane::Hash
	Morvane::Lambda Morvane::Map Morvane::Override Morvane::Sequence
	Morvane::Structure Morvane::Vector
    } {
	if {[catch {package require $package} message]} {
	    lappend notes "package $package FAILED: [lindex [split $message \n] 0]"
	} else {
	    lappend notes "package $package $message"
	}
    }
    if {[catch {
	set double [::morvane::lambda x {expr {$x * 2}}]
	set result [$double 21]
	if {$result != 42} {
	    error "a lambda called as a command returned \"$result\""
	}
    } message]} {
	lappend notes "warm-up FAILED: [lindex [split $message \n] 0]"
    }
    set chan [open loading w]
    puts $chan [join $notes \n]
    close $chan
}}
