# Whole workloads: small programs written twice, once with the library's
# best idiom and once with the best idiom of core Tcl (lists, dicts,
# lsort, lsearch -bisect), on the same input. Each side is a procedure of
# ::bench::wl, as a user's program would be; both sides' results are
# compared before anything is timed (a pair's -verify), and the figures
# are per element of the workload (per word, per record, per query ...).
# Where tcllib has a module for the job, a third program uses it, as a
# pair of its own (id ending in .tcllib): the library against tcllib.

namespace eval bench::wl {}

# --- Inputs: made once per size, the same for every side -------------------

# n words out of a vocabulary of n/20 (at least 100), the frequent ones
# far more frequent, as in text.
proc bench::wl::Words {n} {
    set vocabulary [expr {max(100, $n / 20)}]
    set words {}
    for {set i 0} {$i < $n} {incr i} {
	lappend words w[expr {int($vocabulary * rand() ** 3)}]
    }
    return $words
}

# The flat list key value ... of n distinct integer keys in random order.
proc bench::wl::ShuffledPairs {n} {
    set keys {}
    for {set i 0} {$i < $n} {incr i} {
	lappend keys [list [expr {rand()}] [expr {$i * 10 + int(rand() * 10)}]]
    }
    set pairs {}
    foreach entry [lsort -real -index 0 $keys] {
	set key [lindex $entry 1]
	lappend pairs $key [expr {$key % 997}]
    }
    return $pairs
}

# count random integers in [0, range).
proc bench::wl::RandomInts {count range} {
    set result {}
    for {set i 0} {$i < $count} {incr i} {
	lappend result [expr {int(rand() * $range)}]
    }
    return $result
}

# A random graph of n nodes with 4 out-edges each: a list of adjacency lists.
proc bench::wl::Graph {n} {
    set adjacency {}
    for {set i 0} {$i < $n} {incr i} {
	set out {}
	for {set j 0} {$j < 4} {incr j} {
	    lappend out [expr {int(rand() * $n)}]
	}
	lappend adjacency $out
    }
    return $adjacency
}

# --- Word frequency, then the words by decreasing count ---------------------

proc bench::wl::WordsLib {words} {
    set h [morvane::hash create]
    foreach w $words {
	morvane::hash incr $h $w
    }
    lsort -stride 2 -index 1 -integer -decreasing \
	    [lsort -stride 2 [morvane::hash get $h]]
}

proc bench::wl::WordsCore {words} {
    set d [dict create]
    foreach w $words {
	dict incr d $w
    }
    lsort -stride 2 -index 1 -integer -decreasing [lsort -stride 2 $d]
}

# The same counts in a map: its pairs come out in word order, which the
# dict's need a sort for.
proc bench::wl::WordsMapLib {words} {
    set m [morvane::map create]
    foreach w $words {
	morvane::map incr $m $w
    }
    morvane::map get $m
}

proc bench::wl::WordsMapCore {words} {
    set d [dict create]
    foreach w $words {
	dict incr d $w
    }
    lsort -stride 2 $d
}

# --- FIFO window: push at the end, take from the front ---------------------

proc bench::wl::FifoLib {n window} {
    set v [morvane::vector create]
    set sum 0
    for {set i 0} {$i < $n} {incr i} {
	morvane::vector append $v $i
	if {$i >= $window} {
	    incr sum [morvane::vector shift $v]
	}
    }
    list $sum [morvane::length $v]
}

# A list and the index of its head, trimmed once the head passes the
# window (removing at the front of a list moves every element).
proc bench::wl::FifoCore {n window} {
    set q {}
    set head 0
    set sum 0
    for {set i 0} {$i < $n} {incr i} {
	lappend q $i
	if {$i >= $window} {
	    incr sum [lindex $q $head]
	    if {[incr head] >= $window} {
		set q [lrange $q $head end]
		set head 0
	    }
	}
    }
    list $sum [expr {[llength $q] - $head}]
}

# --- LRU cache of `capacity` keys over skewed lookups ----------------------

# A hash from key to {stamp value}, a map from stamp to key: the least
# recently used key is the map's first, taken with popfirst.
proc bench::wl::LruLib {keys capacity} {
    set h [morvane::hash create]
    set m [morvane::map create -order integer]
    set stamp 0
    set size 0
    set hits 0
    set sum 0
    foreach k $keys {
	incr stamp
	if {[morvane::exists $h $k]} {
	    lassign [morvane::getx $h $k] old v
	    morvane::map remove $m $old
	    incr hits
	} else {
	    set v [expr {$k * 3}]
	    if {[incr size] > $capacity} {
		morvane::unsetx $h [lindex [morvane::map popfirst $m] 1]
		incr size -1
	    }
	}
	morvane::setx $h $k [list $stamp $v]
	morvane::setx $m $stamp $k
	incr sum $v
    }
    list $hits $sum $size
}

# A dict keeps its keys in the order they were set: a hit moves its key
# to the end, and the first key is the least recently used.
proc bench::wl::LruCore {keys capacity} {
    set d [dict create]
    set hits 0
    set sum 0
    foreach k $keys {
	if {[dict exists $d $k]} {
	    set v [dict get $d $k]
	    dict unset d $k
	    incr hits
	} else {
	    set v [expr {$k * 3}]
	    if {[dict size $d] >= $capacity} {
		dict for {oldest -} $d break
		dict unset d $oldest
	    }
	}
	dict set d $k $v
	incr sum $v
    }
    list $hits $sum [dict size $d]
}

# --- Build n integers by appending, then walk and sum them -----------------

proc bench::wl::AppendWalkLib {n} {
    set v [morvane::vector create]
    for {set i 0} {$i < $n} {incr i} {
	morvane::vector append $v $i
    }
    set sum 0
    morvane::loop x $v {
	incr sum $x
    }
    return $sum
}

proc bench::wl::AppendWalkCore {n} {
    set l {}
    for {set i 0} {$i < $n} {incr i} {
	lappend l $i
    }
    set sum 0
    foreach x $l {
	incr sum $x
    }
    return $sum
}

# --- Records: n of 4 fields, 2n updates of two fields by key path ----------

proc bench::wl::RecordsLib {n picks} {
    set v [morvane::vector create]
    for {set i 0} {$i < $n} {incr i} {
	morvane::vector append $v [morvane::struct create benchRecord \
		[list r$i [expr {$i % 90}] 0 c[expr {$i % 50}]]]
    }
    set j 0
    foreach i $picks {
	morvane::setx $v $i age $j
	morvane::setx $v $i score [expr {[morvane::getx $v $i score] + $j}]
	incr j
    }
    set sum 0
    morvane::loop r $v {
	incr sum [expr {[morvane::getx $r age] + [morvane::getx $r score]}]
    }
    return $sum
}

proc bench::wl::RecordsCore {n picks} {
    set l {}
    for {set i 0} {$i < $n} {incr i} {
	lappend l [list r$i [expr {$i % 90}] 0 c[expr {$i % 50}]]
    }
    set j 0
    foreach i $picks {
	lset l $i 1 $j
	lset l $i 2 [expr {[lindex $l $i 2] + $j}]
	incr j
    }
    set sum 0
    foreach r $l {
	incr sum [expr {[lindex $r 1] + [lindex $r 2]}]
    }
    return $sum
}

# --- Breadth-first search from node 0 --------------------------------------

proc bench::wl::BfsLib {adjacency n} {
    set dist [morvane::vector create -contents -- [lrepeat $n -1]]
    morvane::setx $dist 0 0
    set queue [morvane::vector create 0]
    set head 0
    set tail 1
    while {$head < $tail} {
	set u [morvane::getx $queue $head]
	incr head
	set d [expr {[morvane::getx $dist $u] + 1}]
	foreach w [lindex $adjacency $u] {
	    if {[morvane::getx $dist $w] < 0} {
		morvane::setx $dist $w $d
		morvane::vector append $queue $w
		incr tail
	    }
	}
    }
    set sum 0
    morvane::loop x $dist {
	incr sum $x
    }
    list $tail $sum
}

proc bench::wl::BfsCore {adjacency n} {
    set dist [lrepeat $n -1]
    lset dist 0 0
    set queue 0
    set head 0
    set tail 1
    while {$head < $tail} {
	set u [lindex $queue $head]
	incr head
	set d [expr {[lindex $dist $u] + 1}]
	foreach w [lindex $adjacency $u] {
	    if {[lindex $dist $w] < 0} {
		lset dist $w $d
		lappend queue $w
		incr tail
	    }
	}
    }
    set sum 0
    foreach x $dist {
	incr sum $x
    }
    list $tail $sum
}

# --- Ordered index from unsorted pairs, and range queries on it -------------

# The index is the map; for core Tcl, the pairs sorted by key, with the
# keys alone beside them for bisection.
proc bench::wl::IndexLib {pairs} {
    morvane::map create -order integer $pairs
}

proc bench::wl::IndexCore {pairs} {
    set sorted [lsort -integer -stride 2 -index 0 $pairs]
    list $sorted [lmap {key value} $sorted {set key}]
}

# Each query: the pairs of the keys q .. q+width, and the greatest key <= q.
proc bench::wl::RangesLib {m queries width} {
    set found 0
    set floors 0
    foreach q $queries {
	incr found [llength [morvane::map range $m $q [expr {$q + $width}]]]
	incr floors [lindex [morvane::map floor $m $q] 0]
    }
    list $found $floors
}

proc bench::wl::RangesCore {sorted keys queries width} {
    set found 0
    set floors 0
    foreach q $queries {
	set first [expr {[lsearch -sorted -integer -bisect $keys \
		[expr {$q - 1}]] + 1}]
	set last [lsearch -sorted -integer -bisect $keys [expr {$q + $width}]]
	incr found [llength [lrange $sorted [expr {2 * $first}] \
		[expr {2 * $last + 1}]]]
	incr floors [lindex $keys [lsearch -sorted -integer -bisect $keys $q]]
    }
    list $found $floors
}

# --- Event scheduler: take the earliest event, schedule its successor ------

# Keys are times scaled by 2^20 plus a serial, so that no two are equal.
proc bench::wl::SchedulerLib {start delays} {
    set m [morvane::map create -order integer]
    set serial 0
    foreach t $start {
	morvane::setx $m [expr {$t << 20 | [incr serial]}] $serial
    }
    set sum 0
    foreach delay $delays {
	lassign [morvane::map popfirst $m] key event
	incr sum [expr {$key >> 20}]
	set t [expr {($key >> 20) + $delay}]
	morvane::setx $m [expr {$t << 20 | ([incr serial] & 0xFFFFF)}] $event
    }
    return $sum
}

# A binary heap of keys in a list, sifted by hand.
proc bench::wl::SchedulerCore {start delays} {
    set heap {}
    set serial 0
    foreach t $start {
	set key [expr {$t << 20 | [incr serial]}]
	lappend heap $key
	set i [expr {[llength $heap] - 1}]
	while {$i > 0} {
	    set p [expr {($i - 1) / 2}]
	    if {[lindex $heap $p] <= $key} {
		break
	    }
	    lset heap $i [lindex $heap $p]
	    set i $p
	}
	lset heap $i $key
    }
    set sum 0
    foreach delay $delays {
	set key [lindex $heap 0]
	incr sum [expr {$key >> 20}]
	set t [expr {($key >> 20) + $delay}]
	# The successor replaces the root and sinks.
	set new [expr {$t << 20 | ([incr serial] & 0xFFFFF)}]
	set n [llength $heap]
	set i 0
	while 1 {
	    set c [expr {2 * $i + 1}]
	    if {$c >= $n} {
		break
	    }
	    set cv [lindex $heap $c]
	    if {$c + 1 < $n && [lindex $heap $c+1] < $cv} {
		incr c
		set cv [lindex $heap $c]
	    }
	    if {$new <= $cv} {
		break
	    }
	    lset heap $i $cv
	    set i $c
	}
	lset heap $i $new
    }
    return $sum
}

# tcllib's priority queue: the highest priority comes first. Its integer
# priorities are 32-bit, so they are the times alone; events of one time
# may come out in another order, which changes no time taken.
proc bench::wl::SchedulerTcllib {start delays} {
    set q [struct::prioqueue -integer]
    foreach t $start {
	$q put $t [expr {-$t}]
    }
    set sum 0
    foreach delay $delays {
	set t [$q get]
	incr sum $t
	set t [expr {$t + $delay}]
	$q put $t [expr {-$t}]
    }
    $q destroy
    return $sum
}

# Makes and drops n small containers (a vector of three and a map of two
# pairs holding it), each taking the place of one of 1,000 that stay
# alive, with the automatic cycle collection on or off. Nothing here is a
# cycle: the difference is what the collector costs a program that never
# needs it (counting the records, and walking the live ones now and then).
proc bench::wl::MakeDrop {n auto} {
    morvane::collect -auto $auto
    set live [morvane::vector create]
    for {set i 0} {$i < 1000} {incr i} {
	morvane::vector append $live {}
    }
    for {set i 0} {$i < $n} {incr i} {
	set v [morvane::vector create a b $i]
	morvane::setx $live [expr {$i % 1000}] [morvane::map create [list k $i v $v]]
    }
    morvane::collect -auto 1
    return [morvane::length $live]
}

# --- The pairs --------------------------------------------------------------

# Registers a workload: -lib and -core call the procedures above and are
# also run once, untimed, to compare their results (-verify).
proc bench::workload {id title requires setup lib core {maxsize {}}} {
    pair wl.$id -title $title -requires $requires -sizes 1 -minsize 1000 \
	-maxsize $maxsize -vars {size in a b} -setup "set size \$n\n$setup" \
	-per {return $n} -verify [list $lib $core] -lib $lib -core $core
}

bench::workload words "word frequency, by decreasing count" Morvane::Hash {
    set in [bench::wl::Words $n]
} {bench::wl::WordsLib $in} {bench::wl::WordsCore $in}

bench::workload words.map "word frequency, in word order" Morvane::Map {
    set in [bench::wl::Words $n]
} {bench::wl::WordsMapLib $in} {bench::wl::WordsMapCore $in}

bench::workload fifo "FIFO window of n/10: append, shift the front" \
    Morvane::Vector {
	set a [expr {max(10, $n / 10)}]
    } {bench::wl::FifoLib $size $a} {bench::wl::FifoCore $size $a}

bench::workload lru "LRU cache of n/10 keys, 4 skewed lookups per element" \
    {Morvane::Hash Morvane::Map} {
	set a [expr {max(10, $n / 10)}]
	set in {}
	for {set i 0} {$i < 4 * $n} {incr i} {
	    lappend in [expr {int($n * rand() ** 3)}]
	}
    } {bench::wl::LruLib $in $a} {bench::wl::LruCore $in $a}

bench::workload appendwalk "append n integers, walk and sum them" \
    Morvane::Vector {} \
    {bench::wl::AppendWalkLib $size} {bench::wl::AppendWalkCore $size}

bench::workload records "n records of 4 fields, 2n updates of two fields" \
    {Morvane::Vector Morvane::Structure} {
	morvane::struct define benchRecord {name age score city}
	set in [bench::wl::RandomInts [expr {2 * $n}] $n]
    } {bench::wl::RecordsLib $size $in} {bench::wl::RecordsCore $size $in}

bench::workload collect "make and drop small containers, automatic collection on and off" \
    {Morvane::Vector Morvane::Map} {} \
    {bench::wl::MakeDrop $size 1} {bench::wl::MakeDrop $size 0}

bench::workload bfs "breadth-first search, 4 out-edges per node" \
    Morvane::Vector {
	set in [bench::wl::Graph $n]
    } {bench::wl::BfsLib $in $size} {bench::wl::BfsCore $in $size}

# The lib side's map is compared by its pairs in order.
bench::pair wl.index -title "ordered index from n unsorted pairs" \
    -requires Morvane::Map -sizes 1 -minsize 1000 -vars {in} \
    -setup {set in [bench::wl::ShuffledPairs $n]} -per {return $n} \
    -verify {{morvane::map get [bench::wl::IndexLib $in]}
	     {lindex [bench::wl::IndexCore $in] 0}} \
    -lib {bench::wl::IndexLib $in} -core {bench::wl::IndexCore $in}

# 10,000 queries on n keys one in ten apart: about 40 pairs each.
bench::pair wl.ranges -title "10,000 range (about 40 keys) and floor queries" \
    -requires Morvane::Map -sizes 1 -minsize 1000 \
    -vars {m sorted keys queries} -setup {
	set pairs [bench::wl::ShuffledPairs $n]
	set m [morvane::map create -order integer $pairs]
	set sorted [lsort -integer -stride 2 -index 0 $pairs]
	set keys [lmap {key value} $sorted {set key}]
	set queries [lmap q [bench::wl::RandomInts 10000 [expr {10 * $n}]] {
	    expr {$q + 10}
	}]
    } -per {return 10000} \
    -verify {{bench::wl::RangesLib $m $queries 400}
	     {bench::wl::RangesCore $sorted $keys $queries 400}} \
    -lib {bench::wl::RangesLib $m $queries 400} \
    -core {bench::wl::RangesCore $sorted $keys $queries 400}

set bench::schedulerSetup {
    set a [bench::wl::RandomInts [expr {max(10, $n / 100)}] 1000]
    set b [lmap d [bench::wl::RandomInts $n 1000] {expr {$d + 1}}]
}
bench::workload scheduler "event scheduler: n events, n/100 pending" \
    Morvane::Map $bench::schedulerSetup \
    {bench::wl::SchedulerLib $a $b} {bench::wl::SchedulerCore $a $b}

bench::pair wl.scheduler.tcllib -title "event scheduler, against tcllib" \
    -requires {Morvane::Map struct::prioqueue} -sizes 1 -minsize 1000 \
    -maxsize 100000 -vars {a b} -setup $bench::schedulerSetup \
    -per {return $n} \
    -verify {{bench::wl::SchedulerLib $a $b} {bench::wl::SchedulerTcllib $a $b}} \
    -lib {bench::wl::SchedulerLib $a $b} \
    -core {bench::wl::SchedulerTcllib $a $b}
