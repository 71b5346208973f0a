# Runs one of Tcl's own test files twice, in fresh interpreters, once
# without and once with every package of the library loaded, and fails when
# a test that passes without the packages does not pass with them:
#
#   tclsh compareOwnTest.tcl <file.test>

set file [file normalize [lindex $argv 0]]
set runner [file join [file dirname [file normalize [info script]]] runOwnTest.tcl]

# The names of the tests that passed in one run.
proc passed {withPackages} {
    global file runner
    catch {exec [info nameofexecutable] $runner $withPackages $file 2>@1} output
    set names {}
    foreach line [split $output \n] {
	if {[regexp {^\+\+\+\+ (\S+) PASSED} $line -> name]} {
	    lappend names $name
	}
    }
    return [list $names $output]
}

lassign [passed 0] plain plainOutput
lassign [passed 1] loaded loadedOutput
if {[llength $plain] == 0} {
    puts stderr "no test of [file tail $file] passed without the packages:"
    puts stderr $plainOutput
    exit 1
}
set lost {}
foreach name $plain {
    if {$name ni $loaded} {
	lappend lost $name
    }
}
puts "[file tail $file]: [llength $plain] tests pass without the packages,\
	[llength $loaded] with them"
if {[llength $lost]} {
    puts "passing only without the packages: $lost"
    puts "---- output with the packages:"
    puts $loadedOutput
    exit 1
}
