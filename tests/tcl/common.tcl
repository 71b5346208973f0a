# Helpers shared by the tcltest files.

# Tcl 8.6 or 9.0: the library is built for one of them.
testConstraint tcl86 [string match 8.6* [info patchlevel]]
testConstraint tcl9 [package vsatisfies [info patchlevel] 9]

# A script that loads sub-packages with "load {} Morvane<name>": as it is
# where the core registers them as static packages (8.6), else through the
# core's hidden loader, as the package index does.
proc subLoad {script} {
    if {[testConstraint tcl86]} {
        return $script
    }
    string map {{load {} } {interp invokehidden {} _morvaneLoadPackage_ }} $script
}

# Loads the core into the current interpreter (once).
proc loadMorvane {} {
    if {[catch {package present Morvane}]} {
        package require Morvane 0.1
    }
}

# Runs a script in a fresh tclsh and returns {exit-status output}; for
# behaviour that ends the process (panics) or needs a pristine interpreter.
# The script file is named per process: test files run in parallel.
proc runChild {script} {
    set f [::tcltest::makeFile $script child[pid]-[incr ::childCounter].tcl]
    set status 0
    if {[catch {exec [info nameofexecutable] $f 2>@1} output options]} {
        regsub {\n?child process exited abnormally$} $output {} output
        set code [lindex [dict get $options -errorcode] 0]
        if {$code eq "CHILDSTATUS"} {
            set status [lindex [dict get $options -errorcode] 2]
        } else {
            set status -1
        }
    }
    ::tcltest::removeFile $f
    return [list $status $output]
}
