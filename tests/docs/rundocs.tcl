# Runs the Tcl examples of one Markdown page and checks what they show.
#
#   tclsh rundocs.tcl <page> ?<name shown in messages>?
#
# Every fenced block whose info string is `tcl` runs in a fresh tclsh (the
# packages are found as the tests find them). The conventions a page
# follows are described in README.md beside this file. Exits 1 when a block
# fails, naming the page, the block and its line.

set here [file dirname [file normalize [info script]]]
source [file join $here matches.tcl]
lassign $argv page shown
if {$shown eq ""} {set shown $page}

# Splits the page into its fenced blocks: a list of dicts with the first
# line of the contents, the language, the other words of the info string
# and the contents.
proc pageBlocks {text} {
    set blocks {}
    set lines [split $text \n]
    set n [llength $lines]
    for {set i 0} {$i < $n} {incr i} {
        set line [lindex $lines $i]
        if {![regexp {^(\s*)```\s*([^`]*)$} $line -> indent info]} continue
        set words [regexp -all -inline {\S+} $info]
        set body {}
        set start [expr {$i + 2}]
        for {incr i} {$i < $n} {incr i} {
            set line [lindex $lines $i]
            if {[regexp {^\s*```\s*$} $line]} break
            # The contents are indented as the fence is (a block in a list).
            if {[string range $line 0 [string length $indent]-1] eq $indent} {
                set line [string range $line [string length $indent] end]
            }
            lappend body $line
        }
        lappend blocks [dict create line $start lang [lindex $words 0] \
            flags [lrange $words 1 end] text [join $body \n] end $i]
    }
    return $blocks
}

# The output a block shows: a `text` block that follows it with nothing
# but blank lines between.
proc shownOutput {text blocks index} {
    set next [lindex $blocks $index+1]
    if {$next eq "" || [dict get $next lang] ne "text"} {return {0 {}}}
    set lines [split $text \n]
    set from [expr {[dict get [lindex $blocks $index] end] + 1}]
    set to [expr {[dict get $next line] - 3}]
    foreach line [lrange $lines $from $to] {
        if {[string trim $line] ne ""} {return {0 {}}}
    }
    return [list 1 [dict get $next text]]
}

set chan [open $page]
fconfigure $chan -encoding utf-8
set text [read $chan]
close $chan
set blocks [pageBlocks $text]

set tclsh [info nameofexecutable]
set tmp [file join [pwd] rundocs.[pid]]
file mkdir $tmp
set failures 0
set ran 0
set number 0
foreach block $blocks {
    incr number
    if {[dict get $block lang] ne "tcl" || "norun" in [dict get $block flags]} {
        continue
    }
    incr ran
    set where "$shown block $number (line [dict get $block line])"
    set script [file join $tmp block$number.tcl]
    set report [file join $tmp block$number.report]
    set chan [open $script w]
    fconfigure $chan -encoding utf-8
    puts -nonewline $chan [dict get $block text]
    close $chan
    file delete $report
    set code [catch {
        exec $tclsh [file join $here runblock.tcl] $script $report \
            [dict get $block line] 2>@1
    } output opts]
    set problems {}
    if {[file exists $report]} {
        set chan [open $report]
        fconfigure $chan -encoding utf-8
        set problems [split [string trimright [read $chan] \n] \n]
        close $chan
        if {[lindex $problems end] in {ok stopped}} {
            set problems [lrange $problems 0 end-1]
        } else {
            lappend problems "the block ended its process before its end"
        }
    } else {
        lappend problems "the block's process ended without a report"
    }
    if {$code && [dict get $opts -errorcode] ne "NONE"} {
        lappend problems "its process failed: [dict get $opts -errorcode]"
    }
    lassign [shownOutput $text $blocks [expr {$number - 1}]] shows expected
    if {$shows} {
        if {![shownMatches [string trimright $expected] [string trimright $output]]} {
            lappend problems "it wrote:\n[string trimright $output]\nthe page shows:\n[string trimright $expected]"
        }
    }
    if {[llength $problems]} {
        incr failures
        puts "FAIL $where"
        foreach problem $problems {puts "    $problem"}
        if {!$shows && [string trim $output] ne ""} {
            puts "    its output:\n[string trimright $output]"
        }
    }
}
file delete -force $tmp
puts "$shown: $ran blocks run, $failures failed"
# An error, not exit: under the leak check the process must end normally.
if {$failures} {
    error "$failures of $ran blocks failed"
}
