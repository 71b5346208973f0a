# The benchmark suite: every operation of the library beside its nearest
# core-Tcl equivalent, in one process, interleaved and repeated; then peak
# memory per element in child processes; then the targets.
#
#     tclsh8.6 bench/run.tcl ?-quick? ?-reps n? ?-batch ms? ?-sizes list?
#         ?-only pattern? ?-out dir? ?-floor file? ?-nomemory?
#
# scripts/bench.sh builds the library in release mode and runs this with
# the build folder on TCLLIBPATH and the floor extension given.

namespace eval bench {
    variable dir [file dirname [file normalize [info script]]]
}
foreach file {measure pairs workloads memory targets report} {
    source [file join $bench::dir lib $file.tcl]
}

proc bench::Usage {} {
    puts stderr "usage: [file tail [info script]] ?-quick? ?-reps n? ?-batch ms?\
	    ?-sizes list? ?-only pattern? ?-out dir? ?-floor file? ?-nomemory?"
    exit 2
}

proc bench::Main {argv} {
    variable settings
    set options [dict create -only * -out [file join [pwd] bench-results] \
	    -floor "" -memory 1]
    while {[llength $argv]} {
	set argv [lassign $argv option]
	switch -- $option {
	    -quick {
		dict set settings reps 3
		dict set settings batchMs 5
		dict set settings keys 2000
		dict set settings sizes {10 1000 100000}
	    }
	    -reps - -batch - -sizes - -only - -out - -floor {
		if {![llength $argv]} {
		    Usage
		}
		set argv [lassign $argv value]
		switch -- $option {
		    -reps {dict set settings reps $value}
		    -batch {dict set settings batchMs $value}
		    -sizes {dict set settings sizes $value}
		    default {dict set options $option $value}
		}
	    }
	    -nomemory {
		dict set options -memory 0
	    }
	    default {
		Usage
	    }
	}
    }
    set out [dict get $options -out]
    file mkdir $out

    # The floor extension, and the core package every pair builds on.
    set floorLib [dict get $options -floor]
    if {$floorLib eq "" && [info exists ::env(MORVANE_BENCH_FLOOR)]} {
	set floorLib $::env(MORVANE_BENCH_FLOOR)
    }
    if {$floorLib eq ""} {
	puts stderr "no floor extension: give -floor or MORVANE_BENCH_FLOOR"
	exit 2
    }
    load $floorLib Benchfloor
    catch {package require Morvane 0.1}
    expr {srand(20261222)}

    set f [open /proc/loadavg]
    set load [lrange [read $f] 0 2]
    close $f
    puts "Morvane benchmarks: Tcl [info patchlevel], [exec uname -srm],\
	    [clock format [clock seconds] -format {%Y-%m-%d %H:%M UTC} -gmt 1],\
	    load average $load"
    puts "[dict get $settings reps] interleaved repetitions of ~[dict get $settings batchMs] ms\
	    batches per side; median per operation; ratio = library / core"
    puts ""
    puts stderr "measuring (library, core, ratio):"
    set results [MeasureAll [dict get $options -only] bench::Progress]

    foreach r $results {
	if {[dict get $r id] eq "floor" && ![dict exists $r error]} {
	    puts "floor: [Ns [dict get $r lib]] for a do-nothing C command called by\
		    name, [Ns [dict get $r core]] through a variable; each single\
		    operation below also ran beside its own floor"
	    puts ""
	}
    }
    PrintTable {pair size library core per library core ratio ratio-range spread {floor, lib/core above it}} \
	    [TimeRows $results]

    set memory {}
    if {[dict get $options -memory]} {
	puts stderr "measuring memory in child processes"
	set memory [MeasureMemory 1000000 100000]
	puts ""
	PrintTable {container elements peak-bytes/elem steady-bytes/elem peak-ratio steady-ratio} \
		[MemoryRows $memory]
    }

    puts ""
    puts "Targets (reported, not enforced):"
    PrintTable {operation {compared with} target measured worst-at verdict} \
	    [JudgeTargets $results $memory]

    set csv [file join $out bench.csv]
    WriteCsv $csv $results $memory
    puts ""
    puts "CSV: $csv"
    set png [Plot $out $results]
    if {$png ne ""} {
	puts "plot: $png"
    }
}

bench::Main $argv
