# The speed and memory targets: the ratio of the library's median time (or
# memory) to core Tcl's, measured in one run. They are reported, never
# enforced: a missed target is a finding for the owners of the code.
#
# Each row: operation, what it is compared with, kind, pairs, limit, sizes.
#   ratio   the worst median ratio of the pairs at the sizes must be <= limit
#   floor   the worst time of the pairs' library side above its floor (the
#           same words sent to the do-nothing command, measured in the same
#           interleaving) must be <= limit nanoseconds
#   memory  the peak-memory ratio of the memory results must be <= limit
# Sizes "all" means every size measured; "-" a size-independent pair. The
# floor is judged where the data fits in the caches (10 and 1,000 elements):
# beyond, a random access misses the cache on either side, and that latency
# is no overhead of the library.

namespace eval bench {
    variable targets {
	{{morvane::getx $v $i on a vector} {$li $l $i (li = lindex)}
	    ratio vector.getx 1.1 all}
	{{morvane::setx $v $i $x on a vector} {$ls l $i $x (ls = lset)}
	    ratio vector.setx 1.1 all}
	{{morvane::vector append $v $x} {$la l $x (la = lappend)}
	    ratio vector.append 1.1 all}
	{{any single-element operation above} {the floor (ns above it)}
	    floor {vector.getx vector.setx vector.append} 30 {10 1000}}
	{{morvane::loop x $v {}} {foreach x $l {}}
	    ratio vector.loop 1.2 all}
	{{morvane::loop x [morvane::sequence series 0 $n] {}} {for {set i 0} ...}
	    ratio {sequence.loop sequence.loop.index} 1.1 all}
	{{morvane::loop x $l {}} {foreach x $l {}}
	    ratio loop.list 1.1 all}
	{{morvane::loop {i x} $l (or $v) {}} {foreach x $l {incr i}}
	    ratio {loop.index loop.vector.index} 1.2 all}
	{{morvane::loop {k x} $m (or $h) {}} {dict for {k x} $d {}}
	    ratio {map.loop hash.loop} 1.5 all}
	{{$lp x $l {} (the command, not compiled)} {foreach x $l {}}
	    ratio loop.command 4.0 all}
	{{morvane::lmap x $l {set x}} {lmap x $l {set x}}
	    ratio lmap.list 1.1 all}
	{{morvane::lmap {i x} $l (or x $v) {set x}} {lmap x $l {incr i; set x}}
	    ratio {lmap.index lmap.vector} 1.2 all}
	{{peak memory of loop {i x} over a series of 1,000,000}
	    {a list of its elements} memory mem.series-walk 0.01 -}
	{{modify one element of a 1,000,000-element vector in a proc}
	    {the same with a list (copy on write)}
	    ratio vector.modify 0.01 1000000}
	{{morvane::getx, setx on a 100,000-key map} {dict get, dict set}
	    ratio {map.getx map.setx} 3.0 100000}
	{{morvane::map names $m (sorted)} {lsort [dict keys $d]}
	    ratio map.names 0.5 100000}
	{{morvane::vector remove $v $i (front, middle, end), 100,000}
	    {lreplace on an unshared list}
	    ratio {vector.remove.front vector.remove.middle vector.remove.end}
	    1.1 100000}
	{{morvane::map floor $m $k, 100,000 integer keys}
	    {lsearch -bisect on the lsort-ed keys, dict get}
	    ratio map.floor 1.0 100000}
	{{morvane::map range $m $k $k+20, 100,000 integer keys}
	    {lsearch -bisect twice, lrange, dict get}
	    ratio map.range 1.0 100000}
	{{morvane::map next $m $k, prev $m $k, 100,000 integer keys}
	    {lsearch -bisect on the lsort-ed keys, dict get}
	    ratio {map.next map.prev} 1.0 100000}
	{{morvane::map popfirst $m, then setx of a greater key}
	    {dict for ... break, dict unset, dict set (keys in order)}
	    ratio map.popfirst 1.5 all}
	{{morvane::getx on a 100,000-key hash} {dict get}
	    ratio hash.getx 1.1 100000}
	{{morvane::setx on a 100,000-key hash} {dict set}
	    ratio hash.setx 1.2 100000}
	{{$f $x with a lambda} {apply $lambda $x}
	    ratio lambda.apply 1.0 -}
	{{$f $x with a lambda} {a proc call}
	    ratio lambda.proc 1.05 -}
	{{$c $x with a curried command} {{*}$prefix $x}
	    ratio curry 1.1 -}
	{{morvane::vector sort $v ?option ...?} {lsort ?option ...? $l}
	    ratio vector.sort 1.1 all}
	{{morvane::vector search $v ?option ...? $x} {lsearch ?option ...? $l $x}
	    ratio {vector.search vector.search.sorted} 1.1 all}
	{{llength, lindex, in, foreach on a vector (Tcl 9 only)}
	    {the same on a list} ratio {vector.list.llength vector.list.lindex
		vector.list.in vector.list.foreach} 1.1 all}
	{{memory per element, vector of 1,000,000} {list}
	    memory mem.vector 1.05 -}
	{{memory per record, vector of 100,000 structures of 4 members}
	    {list of lists} memory mem.records 1.0 -}
	{{memory per record, list of 100,000 structures of 4 members}
	    {list of lists} memory mem.struct-list 1.0 -}
	{{memory per key, map of 100,000 keys} {dict}
	    memory mem.map 1.0 -}
	{{memory per key, map of 100,000 keys} {list of {key value} lists}
	    memory mem.map-nodes 1.0 -}
	{{workloads: ordered index, range queries, scheduler}
	    {lsort -stride, lsearch -bisect, a heap in a list}
	    ratio {wl.index wl.ranges wl.scheduler} 1.0 all}
	{{workload: records (vector of structures), 100,000 and more}
	    {list of lists, lset and lindex}
	    ratio wl.records 1.0 {100000 1000000}}
	{{workloads: word frequency, FIFO, LRU, append and walk, BFS}
	    {dict incr, list and head index, dict moves, lappend, lset}
	    ratio {wl.words wl.words.map wl.fifo wl.lru wl.appendwalk wl.bfs} 1.5 all}
	{{workload: records (vector of structures), 1,000}
	    {list of lists, lset and lindex} ratio wl.records 1.5 1000}
	{{workload: make and drop small containers, automatic collection}
	    {the same, automatic collection off} ratio wl.collect 1.1 all}
    }
}

# Judges every target against the results. Returns rows
# {operation compared limit measured where verdict}; verdict is "met",
# "MISSED" or "not measured".
proc bench::JudgeTargets {results memory} {
    variable targets
    set rows {}
    foreach target $targets {
	lassign $target operation compared kind ids limit sizes
	set worst ""
	set where ""
	set pool [expr {$kind eq "memory" ? $memory : $results}]
	foreach r $pool {
	    if {[dict get $r id] ni $ids || [dict exists $r error]
		    || ![dict exists $r ratio]} {
		continue
	    }
	    if {$sizes ne "all" && $sizes ne "-"
		    && [dict get $r size] ni $sizes} {
		continue
	    }
	    switch -- $kind {
		floor {
		    if {![dict exists $r floor]} {
			continue
		    }
		    set value [expr {[dict get $r lib] - [dict get $r floor]}]
		}
		default {
		    set value [dict get $r ratio]
		}
	    }
	    if {$worst eq "" || $value > $worst} {
		set worst $value
		set where [dict get $r id]
		if {[dict get $r size] ne "-"} {
		    append where " n=[dict get $r size]"
		}
	    }
	}
	if {$worst eq ""} {
	    set verdict "not measured"
	    set measured -
	} else {
	    set verdict [expr {$worst <= $limit ? "met" : "MISSED"}]
	    set measured [format [expr {$kind eq "floor" ? "%.1f ns" : "%.3f"}] $worst]
	}
	set shown [expr {$kind eq "floor" ? "<= $limit ns" : "<= $limit"}]
	lappend rows [list $operation $compared $shown $measured $where $verdict]
    }
    return $rows
}
