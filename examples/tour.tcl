# A tour of the Morvane library. Run it with the build folder on TCLLIBPATH
# (scripts/tour.sh does that). Each chapter is a file in tour/, read in order.

package require Morvane 0.1

proc chapter {title} {
    puts ""
    puts "== $title"
}

# Shows a command and what it returns.
proc show {script} {
    set result [uplevel 1 $script]
    puts "% [string trim $script]"
    if {$result ne ""} {
        puts $result
    }
    return $result
}

foreach file [lsort [glob -nocomplain -directory [file join [file dirname [info script]] tour] *.tcl]] {
    source $file
}
