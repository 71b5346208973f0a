# Helpers shared by the tcltest files.

# Tcl 8.6 or 9.0: the library is built for one of them.
testConstraint tcl86 [string match 8.6* [info patchlevel]]
testConstraint tcl9 [package vsatisfies [info patchlevel] 9]
# Where Tcl's list commands read the library's values through their list
# procedures (not on 9.0.0 and 9.0.1, whose lindex crashes on such lists).
testConstraint abstractLists [package vsatisfies [info patchlevel] 9.0.2-]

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
    execChild child $script [info nameofexecutable]
}

# Writes the script to a file of its own, runs the command with the file's
# name appended, and returns {exit-status output} (-1: no exit status).
proc execChild {name script args} {
    set f [::tcltest::makeFile $script $name[pid]-[incr ::childCounter].tcl]
    set status 0
    if {[catch {exec {*}$args $f 2>@1} output options]} {
        regsub {\n?child process exited abnormally$} $output {} output
        set code [dict get $options -errorcode]
        set status [expr {[lindex $code 0] eq "CHILDSTATUS"
                ? [lindex $code 2] : -1}]
    }
    ::tcltest::removeFile $f
    return [list $status $output]
}

# Whether a child process can be held to a memory cap: the sanitizers
# reserve their own address space, so under them no cap is set.
testConstraint memoryCap [expr {![info exists ::env(ASAN_OPTIONS)]}]

# Runs a script in a fresh tclsh under a memory cap (in kilobytes, when
# the sanitizers allow one) and a time limit; {exit-status output}, as
# runChild.
proc runCappedChild {script {cap 1500000}} {
    if {![testConstraint memoryCap]} {
        set cap unlimited
    }
    execChild capped $script sh -c {ulimit -v $1; exec timeout 60 "$2" "$3"} \
        sh $cap [info nameofexecutable]
}
