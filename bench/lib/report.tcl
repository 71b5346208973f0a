# Reporting: the table on standard output, the CSV file and the plot.

namespace eval bench {}

# Prints rows as a table whose columns are as wide as their widest cell.
proc bench::PrintTable {header rows} {
    set widths {}
    foreach cell $header {
	lappend widths [string length $cell]
    }
    foreach row $rows {
	set i 0
	foreach cell $row {
	    lset widths $i [expr {max([lindex $widths $i], [string length $cell])}]
	    incr i
	}
    }
    set format [join [lmap w $widths {format "%%-%ds" $w}] "  "]
    puts [string trimright [format $format {*}$header]]
    puts [join [lmap w $widths {string repeat - $w}] "  "]
    foreach row $rows {
	puts [string trimright [format $format {*}$row]]
    }
}

proc bench::Ns {value} {
    if {$value >= 1e6} {
	return [format "%.2f ms" [expr {$value / 1e6}]]
    } elseif {$value >= 1e4} {
	return [format "%.1f us" [expr {$value / 1e3}]]
    }
    format "%.1f ns" $value
}

# Prints one result line as it arrives (progress on standard error).
proc bench::Progress {result} {
    if {[dict exists $result error]} {
	puts stderr [format "  %-16s %-8s skipped: %s" [dict get $result id] \
		[dict get $result size] [dict get $result error]]
    } else {
	puts stderr [format "  %-16s %-8s %10s %10s  %.3f" [dict get $result id] \
		[dict get $result size] [Ns [dict get $result lib]] \
		[Ns [dict get $result core]] [dict get $result ratio]]
    }
}

# The time table: one row per pair and size.
proc bench::TimeRows {results} {
    variable pairs
    set rows {}
    foreach r $results {
	set id [dict get $r id]
	set spec [dict get $pairs $id]
	if {[dict exists $r error]} {
	    lappend rows [list $id [dict get $r size] [dict get $spec -lib] \
		    "skipped: [dict get $r error]" {} {} {} {} {} {} {}]
	    continue
	}
	set above -
	if {[dict exists $r floor]} {
	    set above [format "%s %+.1f/%+.1f" [Ns [dict get $r floor]] \
		    [expr {[dict get $r lib] - [dict get $r floor]}] \
		    [expr {[dict get $r core] - [dict get $r floor]}]]
	    if {[dict exists $r retries]} {
		append above " (retried [dict get $r retries]x)"
	    }
	}
	lappend rows [list $id [dict get $r size] [dict get $spec -lib] \
		[dict get $spec -core] [dict get $r unit] \
		[Ns [dict get $r lib]] [Ns [dict get $r core]] \
		[format "%.3f" [dict get $r ratio]] \
		[format "%.2f-%.2f" [dict get $r ratioMin] [dict get $r ratioMax]] \
		[format "%.0f/%.0f%%" [dict get $r libSpread] [dict get $r coreSpread]] \
		$above]
    }
    return $rows
}

proc bench::MemoryRows {memory} {
    set rows {}
    foreach r $memory {
	if {[dict exists $r error]} {
	    lappend rows [list [dict get $r label] [dict get $r size] \
		    "failed: [dict get $r error]" {} {} {}]
	    continue
	}
	set ratio -
	set steadyRatio -
	if {[dict exists $r ratio]} {
	    set ratio [format "%.3f (vs %s)" [dict get $r ratio] [dict get $r against]]
	    set steadyRatio [format "%.3f" [dict get $r steadyRatio]]
	}
	lappend rows [list [dict get $r label] [dict get $r size] \
		[format "%.1f" [dict get $r peak]] \
		[format "%.1f" [dict get $r steady]] $ratio $steadyRatio]
    }
    return $rows
}

proc bench::CsvField {value} {
    if {[regexp {[",\n]} $value]} {
	return "\"[string map {\" \"\"} $value]\""
    }
    return $value
}

# One CSV file for both kinds of figures; times in nanoseconds, memory in
# bytes per element.
proc bench::WriteCsv {file results memory} {
    variable pairs
    set f [open $file w]
    puts $f "kind,id,size,unit,library,core,library_ns,core_ns,ratio,ratio_min,ratio_max,library_spread_pct,core_spread_pct,floor_ns,library_above_floor_ns,core_above_floor_ns,library_rounds,core_rounds,ops_per_round,retries"
    foreach r $results {
	if {[dict exists $r error]} {
	    continue
	}
	set spec [dict get $pairs [dict get $r id]]
	set floor {}
	set above {}
	set coreAbove {}
	if {[dict exists $r floor]} {
	    set floor [format %.2f [dict get $r floor]]
	    set above [format %.2f [expr {[dict get $r lib] - $floor}]]
	    set coreAbove [format %.2f [expr {[dict get $r core] - $floor}]]
	}
	set row [list time [dict get $r id] [dict get $r size] [dict get $r unit] \
		[dict get $spec -lib] [dict get $spec -core] \
		[format %.2f [dict get $r lib]] [format %.2f [dict get $r core]] \
		[format %.4f [dict get $r ratio]] [format %.4f [dict get $r ratioMin]] \
		[format %.4f [dict get $r ratioMax]] \
		[format %.1f [dict get $r libSpread]] \
		[format %.1f [dict get $r coreSpread]] $floor $above $coreAbove \
		[dict get $r libRounds] [dict get $r coreRounds] \
		[dict get $r opsPerRound] \
		[expr {[dict exists $r retries] ? [dict get $r retries] : 0}]]
	puts $f [join [lmap v $row {CsvField $v}] ,]
    }
    puts $f ""
    puts $f "kind,id,size,peak_bytes_per_element,steady_bytes_per_element,compared_with,peak_ratio,steady_ratio"
    foreach r $memory {
	if {[dict exists $r error]} {
	    continue
	}
	set row [list memory [dict get $r id] [dict get $r size] \
		[format %.2f [dict get $r peak]] [format %.2f [dict get $r steady]]]
	if {[dict exists $r ratio]} {
	    lappend row [dict get $r against] [format %.4f [dict get $r ratio]] \
		    [format %.4f [dict get $r steadyRatio]]
	} else {
	    lappend row {} {} {}
	}
	puts $f [join [lmap v $row {CsvField $v}] ,]
    }
    close $f
}

# A PNG with one panel per size-dependent pair: time per operation (or per
# element) against size, both axes logarithmic, with the floor of single
# operations dashed. Returns the file written,
# or "" when there is nothing to plot or no gnuplot.
proc bench::Plot {dir results} {
    variable pairs
    set series [dict create]
    foreach r $results {
	if {[dict exists $r error] || [dict get $r size] eq "-"} {
	    continue
	}
	set floor NaN
	if {[dict exists $r floor]} {
	    set floor [dict get $r floor]
	}
	dict lappend series [dict get $r id] \
		[list [dict get $r size] [dict get $r lib] [dict get $r core] $floor]
    }
    set ids [lmap id [dict keys $series] {
	expr {[llength [dict get $series $id]] > 1 ? $id : [continue]}
    }]
    if {![llength $ids] || [auto_execok gnuplot] eq ""} {
	return ""
    }
    set columns [expr {min(3, [llength $ids])}]
    set rowsN [expr {([llength $ids] + $columns - 1) / $columns}]
    set png [file join $dir bench.png]
    set script "set terminal pngcairo size [expr {520 * $columns}],[expr {380 * $rowsN}] font ',9'\n"
    append script "set output '$png'\n"
    append script "set multiplot layout $rowsN,$columns title 'time per operation against size (median of interleaved runs)'\n"
    append script "set logscale xy\nset grid\nset key top left Left reverse\nset format x '10^{%L}'\nset format y '%g'\n"
    foreach id $ids {
	set data [file join $dir plot-$id.dat]
	set f [open $data w]
	foreach point [lsort -integer -index 0 [dict get $series $id]] {
	    puts $f [join $point " "]
	}
	close $f
	set spec [dict get $pairs $id]
	set unit [expr {[dict get $spec -per] ne "" ? "ns per element" : "ns per op"}]
	# A title is one line: scripts of several lines are joined.
	set lib [string map {' ''} [regsub -all {\s+} [string trim [dict get $spec -lib]] " "]]
	set core [string map {' ''} [regsub -all {\s+} [string trim [dict get $spec -core]] " "]]
	append script "set title '$id: [dict get $spec -title]' noenhanced\n"
	append script "set xlabel 'elements'\nset ylabel '$unit'\n"
	append script "plot '$data' using 1:2 with linespoints lw 2 title '$lib' noenhanced, "
	append script "'$data' using 1:3 with linespoints lw 2 title '$core' noenhanced"
	if {[dict get $spec -per] eq ""} {
	    append script ", '$data' using 1:4 with lines dt 2 lc 'gray40' title 'floor'"
	}
	append script "\n"
    }
    append script "unset multiplot\n"
    set gp [file join $dir bench.gnuplot]
    set f [open $gp w]
    puts -nonewline $f $script
    close $f
    if {[catch {exec gnuplot $gp 2>@1} message]} {
	puts stderr "gnuplot failed: $message"
	return ""
    }
    return $png
}
