# Runs one example block command by command, at the global level of a
# fresh interpreter, and checks the results it
# marks (see README.md beside this file).
#
#   tclsh runblock.tcl <script> <report> <first line on the page>
#
# Writes each problem as a line of the report, then "ok" when the block
# ran to its end or "stopped" when a command failed unexpectedly.

source [file join [file dirname [info script]] matches.tcl]
namespace eval ::rundocs {}

proc ::rundocs::run {script report first} {
    set chan [open $script]
    fconfigure $chan -encoding utf-8
    set lines [split [read $chan] \n]
    close $chan
    set out [open $report w]
    fconfigure $out -encoding utf-8 -buffering line
    # The block runs in an interpreter of its own, so that what it changes
    # (an override of puts ...) leaves this script alone.
    set interp [interp create]
    set marker {;#\s*(error\s+)?->\s?(.*)$}
    set command {}
    set end ok
    set lineno $first
    set start $first
    foreach line $lines {
        if {$command eq ""} {set start $lineno}
        append command $line \n
        incr lineno
        if {![info complete $command]} continue
        set last [expr {$lineno - 1}]
        # A mark is checked on the last line of a command only.
        set body [lrange [split [string trimright $command \n] \n] 0 end-1]
        foreach inner $body {
            if {[regexp $marker $inner]} {
                puts $out "line $start: a result mark inside a command is not checked; put it on the command's last line"
            }
        }
        set wanted [regexp -inline $marker $line]
        set code [catch {interp eval $interp $command} result]
        set text [string trim $command]
        if {[string length $text] > 60} {set text [string range $text 0 56]...}
        if {[llength $wanted]} {
            lassign $wanted -> isError expected
            set expected [string trimright $expected]
            if {$isError ne "" && $code != 1} {
                puts $out "line $last: `$text` succeeded with \"$result\", the page shows the error \"$expected\""
            } elseif {$isError eq "" && $code == 1} {
                puts $out "line $last: `$text` failed with \"$result\", the page shows \"$expected\""
            } elseif {![shownMatches $expected $result]} {
                puts $out "line $last: `$text` gave \"$result\", the page shows \"$expected\""
            }
        } elseif {$code == 1} {
            puts $out "line $start: `$text` failed: $result"
            set end stopped
            break
        }
        set command {}
    }
    if {$end eq "ok" && $command ne ""} {
        puts $out "line $start: the block ends inside an unfinished command"
    }
    puts $out $end
    close $out
    interp delete $interp
}

::rundocs::run {*}$argv
