# Reads the CSV that bench/c's Google Benchmark run writes and prints, for
# each benchmark, the library's median time beside Tcl's and their ratio:
#     tclsh8.6 bench/cratios.tcl results.csv
# Benchmarks are named Family<Engine>/size; each library engine is paired
# with the Tcl engine below.

set counterpart {
    MorvaneStrings TclStrings MorvaneObjs TclObjs MorvaneMap TclDict MorvaneHash TclDict
}

proc csvSplit {line} {
    set fields {}
    while {$line ne ""} {
	if {[string index $line 0] eq "\""} {
	    regexp {^"((?:[^"]|"")*)",?(.*)$} $line -> field line
	    set field [string map {\"\" \"} $field]
	} else {
	    regexp {^([^,]*),?(.*)$} $line -> field line
	}
	lappend fields $field
    }
    return $fields
}

set f [open [lindex $argv 0]]
set lines [split [read $f] \n]
close $f
# Google Benchmark prints its context before the header line.
set start [lsearch -glob $lines name,*]
set header [csvSplit [lindex $lines $start]]
set nameCol [lsearch $header name]
set timeCol [lsearch $header real_time]
set unitCol [lsearch $header time_unit]

set times [dict create]
foreach line [lrange $lines [expr {$start + 1}] end] {
    if {$line eq ""} {
	continue
    }
    set row [csvSplit $line]
    set name [lindex $row $nameCol]
    # With repetitions, keep the medians only.
    if {[regsub {_median$} $name {} name] == 0 && [string match *_* $name]} {
	continue
    }
    if {[regexp {^(\w+)<(\w+)>/(\d+)} $name -> family engine size]} {
	set scale [dict get {ns 1.0 us 1e3 ms 1e6 s 1e9} [lindex $row $unitCol]]
	dict set times $family $size $engine [expr {[lindex $row $timeCol] * $scale}]
    }
}

set rows {}
dict for {family bySize} $times {
    dict for {size engines} $bySize {
	dict for {engine ns} $engines {
	    if {![dict exists $counterpart $engine]} {
		continue
	    }
	    set other [dict get $counterpart $engine]
	    if {[dict exists $engines $other]} {
		lappend rows [list $family $engine $size $ns [dict get $engines $other]]
	    }
	}
    }
}
# Random interleaving shuffles the file: sort by family, engine, size
# (lsort is stable).
set rows [lsort -integer -index 2 $rows]
set rows [lsort -index 1 $rows]
set rows [lsort -index 0 $rows]
set format "%-8s %-16s %9s %14s %14s %7s"
puts [format $format family engine size library tcl ratio]
foreach row $rows {
    lassign $row family engine size ns tclNs
    puts [format $format $family $engine $size [format %.1f $ns] \
	    [format %.1f $tclNs] [format %.3f [expr {$ns / $tclNs}]]]
}
