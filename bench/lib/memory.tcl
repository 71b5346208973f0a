# Peak memory per element: each container is built in a child process of
# its own (bench/memchild.tcl), which reports its resident size before and
# after, and its high-water mark, from /proc/self/status.

namespace eval bench {
    # kind -> {label, side, the core kind it is compared with}
    variable memoryKinds {
	vector {label "vector"	side lib  against list}
	vector-contents {label "vector (-contents)" side lib against list}
	list   {label "list"	side core against {}}
	map    {label "map"	side lib  against dict}
	map-nodes {label "map (one node per key)" side lib against pair-lists}
	pair-lists {label "list of {key value} lists" side core against {}}
	hash   {label "hash"	side lib  against dict}
	dict   {label "dict"	side core against {}}
	series-walk {label "loop {i x} over a series" side lib against list}
	records {label "vector of structures (4 members)" side lib against list-records}
	struct-list {label "list of structures (4 members)" side lib against list-records}
	list-records {label "list of lists (4 elements)" side core against {}}
    }
}

# Runs one child; returns {rss0 hwm0 rss1 hwm1} in bytes, or an error.
proc bench::MemoryChild {kind n} {
    set child [file join $::bench::dir memchild.tcl]
    exec [info nameofexecutable] $child $kind $n 2>@1
}

# Measures every kind at its size (vector and list at vectorSize, maps,
# hashes and dicts at mapSize). Returns a list of result dictionaries:
# id mem.<kind>, size, steady and peak bytes per element, and for library
# kinds the ratios against their core kind.
proc bench::MeasureMemory {vectorSize mapSize} {
    variable memoryKinds
    set raw [dict create]
    dict for {kind info} $memoryKinds {
	set n [expr {$kind in {vector vector-contents list series-walk}
		? $vectorSize : $mapSize}]
	if {[catch {MemoryChild $kind $n} out]} {
	    set reason [string range [lindex [split $out \n] 0] 0 79]
	    dict set raw $kind [dict create size $n error $reason]
	    continue
	}
	lassign $out rss0 hwm0 rss1 hwm1
	dict set raw $kind [dict create size $n \
	    steady [expr {double($rss1 - $rss0) / $n}] \
	    peak [expr {double(max($hwm1, $rss1) - $rss0) / $n}]]
    }
    set results {}
    dict for {kind info} $memoryKinds {
	set r [dict merge [dict get $raw $kind] [dict create id mem.$kind \
		label [dict get $info label] side [dict get $info side]]]
	set against [dict get $info against]
	if {$against ne "" && ![dict exists $r error]
		&& ![dict exists $raw $against error]} {
	    set other [dict get $raw $against]
	    dict set r against $against
	    dict set r ratio [expr {[dict get $r peak] / [dict get $other peak]}]
	    dict set r steadyRatio \
		    [expr {[dict get $r steady] / [dict get $other steady]}]
	}
	lappend results $r
    }
    return $results
}
