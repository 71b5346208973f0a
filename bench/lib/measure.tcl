# Measuring a pair: an operation of the library (side "lib") beside its
# nearest core-Tcl equivalent (side "core"), in the same process.
#
# Each side's body is compiled into a procedure of the namespace
# ::bench::data, so its variables are compiled locals and its commands are
# dispatched exactly as in a user's procedure. The two sides run
# interleaved (lib, core, loop, lib, core, loop ...), where "loop" is the
# same driver loop with an empty body; its time is taken off both sides, so
# a figure is the cost of the body alone. A single operation also runs
# beside its floor: the same words sent to a C command that does nothing.

namespace eval bench {
    # Registered pairs, in order: id -> option dictionary.
    variable pairs [dict create]
    # Measurement settings, changed by run.tcl's options.
    variable settings [dict create reps 7 batchMs 20 keys 10000 \
	    sizes {10 1000 100000 1000000}]
}

# bench::pair id ?-option value ...?
#	Registers a pair. Options:
#	-title text	what the table shows
#	-requires pkgs	packages the pair needs; missing ones skip it
#	-sizes bool	1: run at every size ($n in the scripts), 0: once
#	-maxsize n	largest size worth running (a slow side)
#	-minsize n	smallest size worth running (a whole workload)
#	-vars names	namespace variables the scripts share
#	-setup script	run once per size, untimed, with $n set
#	-reset script	run before every timed batch, untimed
#	-keys script	returns the list each batch walks as $k; without it
#			a batch is a counted loop
#	-per script	elements one operation handles ($n for a whole
#			walk): figures are then per element
#	-minrounds script  the fewest rounds a batch may have (so that a batch
#			that grows a container pays its share of growth)
#	-verify {lib core}  two scripts run once after the setup, untimed,
#			whose results must be equal (or the pair fails)
#	-lib body	the library's operation (also its label)
#	-core body	core Tcl's nearest equivalent
proc bench::pair {id args} {
    variable pairs
    set spec [dict merge {-title {} -requires {} -sizes 0 -maxsize {}
	-minsize {} -vars {} -setup {} -reset {} -keys {} -per {}
	-minrounds {} -verify {}} $args]
    foreach side {-lib -core} {
	if {![dict exists $spec $side]} {
	    error "pair $id: $side is missing"
	}
    }
    dict set pairs $id $spec
}

# Builds the timed procedure of one side in ::bench::data. It takes the
# number of driver rounds and returns the elapsed microseconds.
proc bench::MakeTimedProc {name spec body} {
    set decl ""
    foreach var [concat [dict get $spec -vars] __keys] {
	append decl "variable [list $var]\n"
    }
    if {[dict get $spec -keys] ne ""} {
	set loop "foreach k \$__keys [list $body]"
    } else {
	set loop $body
    }
    proc ::bench::data::$name {rounds} [string map [list @DECL@ $decl \
	    @LOOP@ $loop] {
	@DECL@
	set t0 [clock microseconds]
	for {set r 0} {$r < $rounds} {incr r} {
	    @LOOP@
	}
	expr {[clock microseconds] - $t0}
    }]
}

# Runs a script of the pair in ::bench::data with the pair's variables
# linked, so that setup scripts fill them and can define helper procs.
proc bench::RunScript {spec script n} {
    if {$script eq ""} {
	return
    }
    set decl ""
    foreach var [concat [dict get $spec -vars] __keys] {
	append decl "variable [list $var]\n"
    }
    proc ::bench::data::__script {n} "$decl\n$script"
    ::bench::data::__script $n
}

# One batch of a side: reset, then time `rounds` rounds. Returns microseconds.
proc bench::Batch {spec name rounds n} {
    RunScript $spec [dict get $spec -reset] $n
    ::bench::data::$name $rounds
}

# Finds the number of rounds whose batch takes about batchMs milliseconds.
proc bench::Calibrate {spec name n} {
    variable settings
    set target [expr {[dict get $settings batchMs] * 1000.0}]
    set rounds 1
    while 1 {
	set us [Batch $spec $name $rounds $n]
	if {$us >= $target / 4 || $rounds >= (1 << 30)} {
	    break
	}
	set rounds [expr {$us < 50 ? $rounds * 16 : $rounds * 2}]
    }
    expr {max(1, int(ceil($rounds * $target / max($us, 1))))}
}

proc bench::Median {values} {
    set s [lsort -real $values]
    set m [llength $s]
    if {$m % 2} {
	return [lindex $s [expr {$m / 2}]]
    }
    expr {([lindex $s [expr {$m / 2 - 1}]] + [lindex $s [expr {$m / 2}]]) / 2.0}
}

# Relative spread of a sample: (3rd quartile - 1st quartile) / median, in
# per cent (nearest-rank quartiles).
proc bench::Spread {values} {
    set s [lsort -real $values]
    set m [llength $s]
    set q1 [lindex $s [expr {int(floor(($m - 1) * 0.25))}]]
    set q3 [lindex $s [expr {int(ceil(($m - 1) * 0.75))}]]
    set med [Median $s]
    if {$med == 0} {
	return 0.0
    }
    expr {100.0 * ($q3 - $q1) / abs($med)}
}

# Measures one pair at one size; returns a result dictionary, or an empty
# one with a reason when the pair cannot run.
proc bench::MeasureOne {id spec n} {
    variable settings
    namespace eval ::bench::data {}
    set ::bench::data::__keys {}
    try {
	RunScript $spec [dict get $spec -setup] $n
	if {[dict get $spec -keys] ne ""} {
	    proc ::bench::data::__keyscript {n} \
		    "[list set __count [dict get $settings keys]]\n[dict get $spec -keys]"
	    set ::bench::data::__keys [::bench::data::__keyscript $n]
	}
	if {[dict get $spec -verify] ne ""} {
	    Verify $spec $n
	}
	set perOp 1
	if {[dict get $spec -per] ne ""} {
	    proc ::bench::data::__perscript {n} [dict get $spec -per]
	    set perOp [::bench::data::__perscript $n]
	}
	set opsPerRound [expr {[dict get $spec -keys] ne ""
		? [llength $::bench::data::__keys] : 1}]
	MakeTimedProc __lib $spec [dict get $spec -lib]
	MakeTimedProc __core $spec [dict get $spec -core]
	MakeTimedProc __loop $spec {}
	set sides {__lib __core}
	# Single operations also run their own floor: the same words sent to
	# the do-nothing command, in the same interleaving.
	if {[dict get $spec -per] eq "" && $id ne "floor"} {
	    MakeTimedProc __floor $spec \
		    [regsub {^\S+} [dict get $spec -lib] bench::nop]
	    lappend sides __floor
	}

	# Compile and warm every side once before calibrating.
	foreach name $sides {
	    Batch $spec $name 1 $n
	}
	::bench::data::__loop 1
	set rounds [dict create]
	set samples [dict create ratios {}]
	set minRounds 1
	if {[dict get $spec -minrounds] ne ""} {
	    proc ::bench::data::__minscript {n} [dict get $spec -minrounds]
	    set minRounds [::bench::data::__minscript $n]
	}
	foreach name $sides {
	    dict set rounds $name [expr {max($minRounds,
		    [Calibrate $spec $name $n])}]
	    dict set samples $name {}
	}
	for {set rep 0} {$rep < [dict get $settings reps]} {incr rep} {
	    foreach name $sides {
		set nr [dict get $rounds $name]
		set us [Batch $spec $name $nr $n]
		# The empty loop touches no data: no reset needed.
		set loopUs [::bench::data::__loop $nr]
		set ns($name) [expr {1000.0 * max(0, $us - $loopUs)
			/ ($nr * $opsPerRound * double($perOp))}]
		dict lappend samples $name $ns($name)
	    }
	    dict lappend samples ratios [expr {$ns(__core) > 0
		    ? $ns(__lib) / $ns(__core) : Inf}]
	}
    } on error {message} {
	namespace delete ::bench::data
	return [dict create id $id size $n error $message]
    }
    namespace delete ::bench::data

    set lib [Median [dict get $samples __lib]]
    set core [Median [dict get $samples __core]]
    set ratios [lsort -real [dict get $samples ratios]]
    set result [dict create id $id size $n \
	unit [expr {[dict get $spec -per] ne "" ? "element" : "op"}] \
	lib $lib core $core \
	ratio [expr {$core > 0 ? $lib / $core : Inf}] \
	ratioMin [lindex $ratios 0] ratioMax [lindex $ratios end] \
	libSpread [Spread [dict get $samples __lib]] \
	coreSpread [Spread [dict get $samples __core]] \
	libRounds [dict get $rounds __lib] coreRounds [dict get $rounds __core] \
	opsPerRound $opsPerRound]
    if {"__floor" in $sides} {
	dict set result floor [Median [dict get $samples __floor]]
    }
    return $result
}

# Runs the two -verify scripts (each after the reset) and fails unless
# their results are equal: a faster wrong program proves nothing.
proc bench::Verify {spec n} {
    lassign [dict get $spec -verify] libScript coreScript
    RunScript $spec [dict get $spec -reset] $n
    set libResult [RunScript $spec $libScript $n]
    RunScript $spec [dict get $spec -reset] $n
    set coreResult [RunScript $spec $coreScript $n]
    if {$libResult ne $coreResult} {
	error "results differ: library [string range $libResult 0 59],\
		core [string range $coreResult 0 59]"
    }
}

# Is every package the pair needs present or loadable?
proc bench::Available {spec} {
    foreach pkg [dict get $spec -requires] {
	if {[catch {package require $pkg}]} {
	    return $pkg
	}
    }
    return ""
}

# Whether a result's floor lies more than 30% above the reference floor.
proc bench::Disturbed {result} {
    variable referenceFloor
    expr {[info exists referenceFloor] && [dict exists $result floor]
	    && [dict get $result floor] > 1.3 * $referenceFloor}
}

# Measures one pair at one size, again while it looks disturbed, and keeps
# the reference floor up to date.
proc bench::MeasureSteady {id spec n} {
    variable referenceFloor
    set result [MeasureOne $id $spec $n]
    # A pair whose own floor came out far above the reference ran while
    # the machine was busy: measure it again.
    for {set retry 0} {$retry < 2 && [Disturbed $result]} {incr retry} {
	set result [MeasureOne $id $spec $n]
	dict set result retries [expr {$retry + 1}]
    }
    # The reference is the lowest floor seen: the start may be busy too.
    foreach key {lib floor} {
	if {($id eq "floor" || $key eq "floor") && [dict exists $result $key]} {
	    set value [dict get $result $key]
	    if {![info exists referenceFloor] || $value < $referenceFloor} {
		set referenceFloor $value
	    }
	}
    }
    if {![dict get $spec -sizes]} {
	dict set result size -
    }
    return $result
}

# Measures the pairs whose id matches the pattern; calls `report` with each
# result dictionary as it is made and returns the list of them all, in the
# order of the pairs and sizes. All pairs run at one size before any runs
# at the next, smallest first: small containers built after a big one was
# freed lie scattered over its memory and would measure the heap's age.
proc bench::MeasureAll {pattern report} {
    variable pairs
    variable settings
    set sizes [lsort -integer [dict get $settings sizes]]
    set results [dict create]
    foreach n [linsert $sizes 0 -] {
	dict for {id spec} $pairs {
	    if {![string match $pattern $id]
		    || ([dict get $spec -sizes] != ($n ne "-"))} {
		continue
	    }
	    set max [dict get $spec -maxsize]
	    set min [dict get $spec -minsize]
	    if {$n ne "-" && (($max ne "" && $n > $max)
		    || ($min ne "" && $n < $min))} {
		continue
	    }
	    set missing [Available $spec]
	    if {$missing ne ""} {
		if {![dict exists $results $id]} {
		    set result [dict create id $id size - error "needs $missing"]
		    {*}$report $result
		    dict set results $id - $result
		}
		continue
	    }
	    set result [MeasureSteady $id $spec $n]
	    {*}$report $result
	    dict set results $id $n $result
	}
    }
    set ordered {}
    dict for {id spec} $pairs {
	if {[dict exists $results $id]} {
	    dict for {n result} [dict get $results $id] {
		lappend ordered $result
	    }
	}
    }
    return $ordered
}
