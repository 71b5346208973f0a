# Runs one of Tcl's own test files in this interpreter, reporting every
# test that passes and every one that fails:
#
#   tclsh runOwnTest.tcl 0|1 <file.test>
#
# With 1, every package of the library is loaded first (which changes Tcl's
# "cmdName" type for the process and imports the commands into ::).

lassign $argv withPackages file
if {$withPackages} {
    foreach package {
	Morvane Morvane::Command Morvane::Lambda Morvane::Curry
	Morvane::Override Morvane::Generic Morvane::Container Morvane::Vector
	Morvane::Sequence Morvane::Hash Morvane::Compare Morvane::Map
	Morvane::Structure Morvane::Handle
    } {
	package require $package
    }
}
set argv [list -verbose pe -singleproc 1]
set argc 2
cd [file dirname $file]
source $file
