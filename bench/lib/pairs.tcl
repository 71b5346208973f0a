# The measured pairs: each operation of the library beside the core-Tcl
# code a Tcl programmer would write instead. Single-element operations are
# compared with the same core command called through a variable, which
# takes the same dispatch path as an extension's command (a literal
# `lindex` would be compiled inline). The scripts run in ::bench::data.

# Helpers for the scripts.
namespace eval bench {}

# A list of `count` random picks out of a pool of at most `count` objects
# made by `make` from random integers in [0, n) (all of them when n is
# smaller). The list repeats pool objects rather than holding `count`
# fresh ones, so that for small n the keys stay in the caches whatever
# the state of the heap: fresh objects allocated after a big container was
# freed lie scattered, and walking them would cost more than the
# operation measured.
proc bench::RandomPicks {count n make} {
    set pool {}
    if {$n <= $count} {
	for {set i 0} {$i < $n} {incr i} {
	    lappend pool [{*}$make $i]
	}
    } else {
	for {set i 0} {$i < $count} {incr i} {
	    lappend pool [{*}$make [expr {int(rand() * $n)}]]
	}
    }
    set size [llength $pool]
    set result {}
    for {set i 0} {$i < $count} {incr i} {
	lappend result [lindex $pool [expr {int(rand() * $size)}]]
    }
    return $result
}

# Random indices in [0, n), as integer objects.
proc bench::randomInts {count n} {
    RandomPicks $count $n {expr 0+}
}

# Random keys out of k0 ... k<n-1>, as strings of their own (not the key
# objects the containers hold).
proc bench::randomKeys {count n} {
    RandomPicks $count $n {format k%d}
}

# The list 0 1 ... n-1, each element an object of its own.
proc bench::iota {n} {
    set result {}
    for {set i 0} {$i < $n} {incr i} {
	lappend result $i
    }
    return $result
}

# The flat list k0 0 k1 1 ... of n keys and values.
proc bench::keyValues {n} {
    set result {}
    for {set i 0} {$i < $n} {incr i} {
	lappend result k$i $i
    }
    return $result
}

bench::pair floor -title "floor: a do-nothing C command" \
    -vars {l nop} -setup {
	set l {a b}
	set nop bench::nop
    } -keys {bench::randomInts $__count 2} \
    -lib {bench::nop $l $k} \
    -core {$nop $l $k}

# --- Vectors ---------------------------------------------------------------

set bench::vectorSetup {
    set l [bench::iota $n]
    set v [morvane::vector create -contents $l]
    set x y
    set li lindex
    set ls lset
    set la lappend
}

bench::pair vector.getx -title "read one element" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v x li ls la} -setup $bench::vectorSetup \
    -keys {bench::randomInts $__count $n} \
    -lib {morvane::getx $v $k} \
    -core {$li $l $k}

bench::pair vector.setx -title "write one element" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v x li ls la} -setup $bench::vectorSetup \
    -keys {bench::randomInts $__count $n} \
    -lib {morvane::setx $v $k $x} \
    -core {$ls l $k $x}

# Every batch starts again from n elements and appends at least n, so
# that it pays for the growth of the container as a long run of appends
# does.
bench::pair vector.append -title "append one element" \
    -requires Morvane::Vector -sizes 1 \
    -vars {base l v x li ls la} -setup {
	set base [bench::iota $n]
	set x y
	set la lappend
    } -reset {
	set v [morvane::vector create -contents $base]
	set l [list {*}$base]
    } -minrounds {return $n} \
    -lib {morvane::vector append $v $x} \
    -core {$la l $x}

# The loop variables are plain locals of the timed procedure.
bench::pair vector.loop -title "walk all elements" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v x li ls la} -setup $bench::vectorSetup \
    -per {return $n} \
    -lib {morvane::loop e $v {}} \
    -core {foreach e $l {}}

# Few keys: the list side copies all n elements on every call.
bench::pair vector.modify -title "change one element of an argument" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v x} -setup {
	set l [bench::iota $n]
	set v [morvane::vector create -contents $l]
	set x y
	proc modifyVector {v i x} {morvane::setx $v $i $x}
	proc modifyList {l i x} {lset l $i $x}
    } -keys {bench::randomInts 20 $n} \
    -lib {modifyVector $v $k $x} \
    -core {modifyList $l $k $x}

# Removing one element, at the front, in the middle and at the end; each
# round puts an element back at the end, the same way on both sides, so
# that the container keeps n elements. The list is unshared (the
# $l[set l {}] idiom), so that lreplace changes it in place. A round is two
# commands, so it has no floor of its own (-per).
foreach {where index} {front 0 middle {$mid} end end} {
    bench::pair vector.remove.$where -title "remove one element ($where)" \
	-requires Morvane::Vector -sizes 1 -per {return 1} \
	-vars {l v x mid} -setup {
	    set l [bench::iota $n]
	    set v [morvane::vector create -contents $l]
	    set x y
	    set mid [expr {$n / 2}]
	} \
	-lib "morvane::vector remove \$v $index; morvane::vector append \$v \$x" \
	-core "set l \[lreplace \$l\[set l {}\] $index $index\]; lappend l \$x"
}

# Sorting in place beside lsort of a list of the same elements. The
# elements are pairs of independent random integers, and each round sorts
# by one of them and then by the other, so that every sort meets elements
# in an order it has not made itself, on both sides alike.
bench::pair vector.sort -title "sort in place (lsort -integer -index)" \
    -requires Morvane::Vector -sizes 1 -maxsize 100000 -per {return 2} \
    -vars {l v} -setup {
	set l {}
	for {set i 0} {$i < $n} {incr i} {
	    lappend l [list [expr {int(rand() * $n)}] [expr {int(rand() * $n)}]]
	}
	set v [morvane::vector create -contents $l]
    } \
    -lib {morvane::vector sort $v -integer -index 0
	morvane::vector sort $v -integer -index 1} \
    -core {set l [lsort -integer -index 0 $l]
	set l [lsort -integer -index 1 $l]}

# Searching for random elements: a scan with lsearch's default matching,
# and a binary search of the sorted elements.
bench::pair vector.search -title "find one element (lsearch)" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v} -setup {
	set l [bench::iota $n]
	set v [morvane::vector create -contents $l]
    } -keys {bench::randomInts 20 $n} \
    -lib {morvane::vector search $v $k} \
    -core {lsearch $l $k}

bench::pair vector.search.sorted -title "find one element (lsearch -sorted)" \
    -requires Morvane::Vector -sizes 1 \
    -vars {l v} -setup {
	set l [bench::iota $n]
	set v [morvane::vector create -contents $l]
    } -keys {bench::randomInts $__count $n} \
    -lib {morvane::vector search $v -sorted -integer $k} \
    -core {lsearch -sorted -integer $l $k}

# Tcl 9 reads a vector as an abstract list: Tcl's own list commands on
# the vector beside the same commands on a list of its elements (8.6 reads
# the vector's name: no rows there).
if {[package vsatisfies [info patchlevel] 9]} {
    set bench::vectorListSetup {
	set l [bench::iota $n]
	set v [morvane::vector create -contents $l]
    }
    bench::pair vector.list.llength -title "llength of a vector (Tcl 9)" \
	-requires Morvane::Vector -sizes 1 \
	-vars {l v} -setup $bench::vectorListSetup \
	-lib {llength $v} \
	-core {llength $l}
    bench::pair vector.list.lindex -title "lindex of a vector (Tcl 9)" \
	-requires Morvane::Vector -sizes 1 \
	-vars {l v} -setup $bench::vectorListSetup \
	-keys {bench::randomInts $__count $n} \
	-lib {lindex $v $k} \
	-core {lindex $l $k}
    bench::pair vector.list.in -title "\"in\" on a vector (Tcl 9)" \
	-requires Morvane::Vector -sizes 1 \
	-vars {l v} -setup $bench::vectorListSetup \
	-keys {bench::randomInts 20 $n} \
	-lib {expr {$k in $v}} \
	-core {expr {$k in $l}}
    bench::pair vector.list.foreach -title "foreach over a vector (Tcl 9)" \
	-requires Morvane::Vector -sizes 1 \
	-vars {l v} -setup $bench::vectorListSetup \
	-per {return $n} \
	-lib {foreach e $v {}} \
	-core {foreach e $l {}}
}

# --- Sequences -------------------------------------------------------------

bench::pair sequence.loop -title "count 0 ... n-1" \
    -requires {Morvane::Container Morvane::Sequence} -sizes 1 \
    -vars {len} -setup {set len $n} \
    -per {return $n} \
    -lib {morvane::loop e [morvane::sequence series 0 $len] {}} \
    -core {for {set i 0} {$i < $len} {incr i} {}}

# --- Loops -----------------------------------------------------------------

# Each form of morvane::loop beside its core equivalent, per element. The
# timed procedures compile both sides: the loop becomes byte code there.
# loop.command takes the command word from a variable, which no compile
# procedure sees: the loop then runs as a command. loop.toplevel runs both
# sides in the global namespace, where neither is compiled inline.
set bench::loopSetup {
    set l [bench::iota $n]
    set v [morvane::vector create -contents $l]
    set m [morvane::map create [bench::keyValues $n]]
    set h [morvane::hash create [bench::keyValues $n]]
    set d [dict create {*}[bench::keyValues $n]]
    set lp morvane::loop
    set fe foreach
}
foreach {id title lib core} {
    loop.list "walk a list" {morvane::loop e $l {}} {foreach e $l {}}
    loop.index "walk a list with its positions"
	{morvane::loop {i e} $l {}} {set i -1; foreach e $l {incr i}}
    loop.vector.index "walk a vector with its positions"
	{morvane::loop {i e} $v {}} {set i -1; foreach e $l {incr i}}
    map.loop "walk the keys and values" {morvane::loop {k e} $m {}}
	{dict for {k e} $d {}}
    hash.loop "walk the keys and values" {morvane::loop {k e} $h {}}
	{dict for {k e} $d {}}
    loop.command "walk a list, as a command" {$lp e $l {}} {foreach e $l {}}
    loop.command.foreach "walk a list, both as commands" {$lp e $l {}}
	{$fe e $l {}}
    loop.toplevel "walk a list at top level"
	{uplevel #0 {morvane::loop e $::bench::data::l {}}}
	{uplevel #0 {foreach e $::bench::data::l {}}}
} {
    bench::pair $id -title $title \
	-requires {Morvane::Vector Morvane::Map Morvane::Hash} -sizes 1 \
	-vars {l v m h d lp fe} -setup $bench::loopSetup \
	-per {return $n} -lib $lib -core $core
}

# morvane::lmap beside lmap, per element: both compiled in the timed
# procedures; the body gives the element, the least a collecting body does.
# lmap.command takes both command words from variables: neither compiled.
foreach {id title lib core} {
    lmap.list "collect over a list" {morvane::lmap e $l {set e}}
	{lmap e $l {set e}}
    lmap.vector "collect over a vector" {morvane::lmap e $v {set e}}
	{lmap e $l {set e}}
    lmap.index "collect over a list with its positions"
	{morvane::lmap {i e} $l {set e}} {set i -1; lmap e $l {incr i; set e}}
    lmap.command "collect over a list, both as commands"
	{$lm e $l {set e}} {$lc e $l {set e}}
} {
    bench::pair $id -title $title \
	-requires {Morvane::Vector} -sizes 1 \
	-vars {l v lm lc} -setup {
	    set l [bench::iota $n]
	    set v [morvane::vector create -contents $l]
	    set lm morvane::lmap
	    set lc lmap
	} -per {return $n} -lib $lib -core $core
}

bench::pair sequence.loop.index -title "count 0 ... n-1 with positions" \
    -requires {Morvane::Container Morvane::Sequence} -sizes 1 \
    -vars {len} -setup {set len $n} \
    -per {return $n} \
    -lib {morvane::loop {i e} [morvane::sequence series 0 $len] {}} \
    -core {for {set i 0} {$i < $len} {incr i} {set e $i}}

# --- Maps and hashes -------------------------------------------------------

bench::pair map.getx -title "read a random key" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d} -setup {
	set m [morvane::map create [bench::keyValues $n]]
	set d [dict create {*}[bench::keyValues $n]]
    } -keys {bench::randomKeys $__count $n} \
    -lib {morvane::getx $m $k} \
    -core {dict get $d $k}

bench::pair map.setx -title "write a random key" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d x} -setup {
	set m [morvane::map create [bench::keyValues $n]]
	set d [dict create {*}[bench::keyValues $n]]
	set x y
    } -keys {bench::randomKeys $__count $n} \
    -lib {morvane::setx $m $k $x} \
    -core {dict set d $k $x}

bench::pair map.names -title "sorted keys" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d} -setup {
	set m [morvane::map create [bench::keyValues $n]]
	set d [dict create {*}[bench::keyValues $n]]
    } -per {return $n} \
    -lib {morvane::map names $m} \
    -core {lsort [dict keys $d]}

# Ordered queries on integer keys 0, 2, 4 ...: the greatest key <= k, and
# the pairs of the keys k .. k+20 (about ten). Core Tcl keeps a dict and
# its keys sorted once with lsort, and bisects that list.
set bench::orderedSetup {
    set pairs {}
    for {set i 0} {$i < $n} {incr i} {
	lappend pairs [expr {2 * $i}] $i
    }
    set m [morvane::map create -order integer $pairs]
    set d [dict create {*}$pairs]
    set sorted [lsort -integer [dict keys $d]]
}

bench::pair map.floor -title "greatest key <= k" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d sorted} -setup $bench::orderedSetup \
    -keys {bench::randomInts $__count [expr {2 * $n}]} \
    -lib {morvane::map floor $m $k} \
    -core {
	set i [lsearch -sorted -integer -bisect $sorted $k]
	if {$i >= 0} {
	    set key [lindex $sorted $i]
	    list $key [dict get $d $key]
	}
    }

bench::pair map.range -title "pairs of the keys k .. k+20" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d sorted} -setup $bench::orderedSetup \
    -keys {bench::randomInts $__count [expr {2 * $n}]} \
    -lib {morvane::map range $m $k [expr {$k + 20}]} \
    -core {
	set first [expr {[lsearch -sorted -integer -bisect $sorted \
		[expr {$k - 1}]] + 1}]
	set last [lsearch -sorted -integer -bisect $sorted [expr {$k + 20}]]
	set found {}
	foreach key [lrange $sorted $first $last] {
	    lappend found $key [dict get $d $key]
	}
	set found
    }

# The nearest key strictly after or before k, present or not: core Tcl
# bisects the sorted keys (for integer keys, the greatest key <= k - 1 is
# the one before k) and reads the value from the dict.
bench::pair map.next -title "least key > k" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d sorted} -setup $bench::orderedSetup \
    -keys {bench::randomInts $__count [expr {2 * $n}]} \
    -lib {morvane::map next $m $k} \
    -core {
	set i [lsearch -sorted -integer -bisect $sorted $k]
	if {[incr i] < [llength $sorted]} {
	    set key [lindex $sorted $i]
	    list $key [dict get $d $key]
	}
    }

bench::pair map.prev -title "greatest key < k" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d sorted} -setup $bench::orderedSetup \
    -keys {bench::randomInts $__count [expr {2 * $n}]} \
    -lib {morvane::map prev $m $k} \
    -core {
	set i [lsearch -sorted -integer -bisect $sorted [expr {$k - 1}]]
	if {$i >= 0} {
	    set key [lindex $sorted $i]
	    list $key [dict get $d $key]
	}
    }

# A queue of timestamps: take the earliest entry out, then add one later
# than all, so the size stays n. Keys that arrive in increasing order are
# the one case where core Tcl keeps a dict in key order by itself: its
# first entry (dict for ... break) is the least key, and that is the
# fastest core idiom there is (a sorted list pays a shift per removal).
bench::pair map.popfirst -title "take the least key out, add a greater one" \
    -requires Morvane::Map -sizes 1 \
    -vars {m d t x} -setup {
	set pairs {}
	for {set i 0} {$i < $n} {incr i} {
	    lappend pairs $i $i
	}
	set m [morvane::map create -order integer $pairs]
	set d [dict create {*}$pairs]
	set t $n
	set x y
    } \
    -lib {
	morvane::map popfirst $m
	morvane::setx $m [incr t] $x
    } \
    -core {
	dict for {key value} $d break
	list $key $value
	dict unset d $key
	dict set d [incr t] $x
    }

bench::pair hash.getx -title "read a random key" \
    -requires Morvane::Hash -sizes 1 \
    -vars {h d} -setup {
	set h [morvane::hash create [bench::keyValues $n]]
	set d [dict create {*}[bench::keyValues $n]]
    } -keys {bench::randomKeys $__count $n} \
    -lib {morvane::getx $h $k} \
    -core {dict get $d $k}

bench::pair hash.setx -title "write a random key" \
    -requires Morvane::Hash -sizes 1 \
    -vars {h d x} -setup {
	set h [morvane::hash create [bench::keyValues $n]]
	set d [dict create {*}[bench::keyValues $n]]
	set x y
    } -keys {bench::randomKeys $__count $n} \
    -lib {morvane::setx $h $k $x} \
    -core {dict set d $k $x}

# --- Command objects -------------------------------------------------------

bench::pair lambda.apply -title "call a lambda" \
    -requires Morvane::Lambda \
    -vars {f lambda x} -setup {
	set f [morvane::lambda x {set x}]
	set lambda {x {set x}}
	set x 1
    } \
    -lib {$f $x} \
    -core {apply $lambda $x}

bench::pair lambda.proc -title "call a lambda" \
    -requires Morvane::Lambda \
    -vars {f x} -setup {
	set f [morvane::lambda x {set x}]
	set x 1
	proc identity {x} {set x}
    } \
    -lib {$f $x} \
    -core {identity $x}

bench::pair curry -title "call a curried command" \
    -requires Morvane::Curry \
    -vars {c prefix x} -setup {
	set c [morvane::curry bench::nop a]
	set prefix {bench::nop a}
	set x 1
    } \
    -lib {$c $x} \
    -core {{*}$prefix $x}
