# Helpers shared by the tcltest files.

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
