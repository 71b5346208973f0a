# Builds one container of n elements and prints, in bytes, the resident
# size before and after and the high-water marks before and after:
#     tclsh memchild.tcl vector|vector-contents|list|map|map-nodes|hash|dict|
#         pair-lists|records|struct-list|list-records n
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
# both (vector-contents appends each chunk with -contents instead of
# expanding it); keyed ones take n keys k0 ... with integer values.
proc build {kind n} {
    switch -- $kind {
	list - vector - vector-contents {
	    if {$kind eq "list"} {
		set l {}
	    } else {
		set v [morvane::vector create]
	    }
	    set before [memory]
	    for {set i 0} {$i < $n} {} {
		set chunk {}
		for {set j 0} {$j < 1000 && $i < $n} {incr j} {
		    lappend chunk $i
		    incr i
		}
		switch -- $kind {
		    list {lappend l {*}$chunk}
		    vector {morvane::vector append $v {*}$chunk}
		    vector-contents {morvane::vector append $v -contents $chunk}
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
	map - map-nodes - hash {
	    set c [morvane::[string map {-nodes {}} $kind] create]
	    set before [memory]
	    for {set i 0} {$i < $n} {incr i} {
		morvane::setx $c k$i $i
	    }
	}
	pair-lists {
	    # The same pairs as a list of {key value} lists.
	    set c {}
	    set before [memory]
	    for {set i 0} {$i < $n} {incr i} {
		lappend c [list k$i $i]
	    }
	}
	records - struct-list - list-records {
	    # Records of 4 fields: a vector of structures, a list of
	    # structures, a list of lists.
	    if {$kind eq "records"} {
		set c [morvane::vector create]
	    } else {
		set c {}
	    }
	    if {$kind ne "list-records"} {
		morvane::struct define memRecord {name age score city}
	    }
	    set before [memory]
	    for {set i 0} {$i < $n} {incr i} {
		set fields [list r$i [expr {$i % 90}] [expr {$i * 3}] c[expr {$i % 50}]]
		switch -- $kind {
		    records {
			morvane::vector append $c \
				[morvane::struct create memRecord $fields]
		    }
		    struct-list {
			lappend c [morvane::struct create memRecord $fields]
		    }
		    list-records {lappend c $fields}
		}
	    }
	    unset fields
	}
	series-walk {
	    # The walk itself is measured: its peak against a list of the
	    # same n elements.
	    proc walkSeries {n} {
		morvane::loop {i e} [morvane::sequence series 0 $n] {}
	    }
	    set before [memory]
	    walkSeries $n
	}
	default {
	    error "unknown kind $kind"
	}
    }
    set after [memory]
    concat $before $after
}

switch -- $kind {
    vector - vector-contents {package require Morvane::Vector}
    map - map-nodes {package require Morvane::Map}
    hash {package require Morvane::Hash}
    series-walk {package require Morvane::Container; package require Morvane::Sequence}
    records {package require Morvane::Vector; package require Morvane::Structure}
    struct-list {package require Morvane::Structure}
}
puts [build $kind $n]
