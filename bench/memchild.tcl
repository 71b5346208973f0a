# Builds one container of n elements and prints, in bytes, the resident
# size before and after and the high-water marks before and after:
#     tclsh memchild.tcl vector|list|map|hash|dict n
# Run by bench/run.tcl, one process per container, so that each figure
# starts from a fresh heap.

lassign $argv kind n

# VmRSS and VmHWM of this process, in bytes.
proc memory {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    foreach field {VmRSS VmHWM} {
	regexp -line "^$field:\\s+(\\d+) kB" $status -> kb
	lappend result [expr {$kb * 1024}]
    }
    return $result
}

# Positional containers grow by chunks of fresh integers, the same way for
# both; keyed ones take n keys k0 ... with integer values.
proc build {kind n} {
    switch -- $kind {
	list - vector {
	    if {$kind eq "vector"} {
		set v [morvane::vector create]
	    } else {
		set l {}
	    }
	    set before [memory]
	    for {set i 0} {$i < $n} {} {
		set chunk {}
		for {set j 0} {$j < 1000 && $i < $n} {incr j} {
		    lappend chunk $i
		    incr i
		}
		if {$kind eq "vector"} {
		    morvane::vector append $v -contents $chunk
		} else {
		    lappend l {*}$chunk
		}
	    }
	    unset chunk
	}
	dict {
	    set d [dict create]
	    set before [memory]
	    for {set i 0} {$i < $n} {incr i} {
		dict set d k$i $i
	    }
	}
	map - hash {
	    set c [morvane::$kind create]
	    set before [memory]
	    for {set i 0} {$i < $n} {incr i} {
		morvane::setx $c k$i $i
	    }
	}
	default {
	    error "unknown kind $kind"
	}
    }
    set after [memory]
    concat $before $after
}

switch -- $kind {
    vector {package require Morvane::Vector}
    map {package require Morvane::Map}
    hash {package require Morvane::Hash}
}
puts [build $kind $n]
