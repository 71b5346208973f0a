# One side of one command-cost case, run under callgrind by
# scripts/instructions.sh, which subtracts the runs:
#
#     tclsh8.6 bench/instructions.tcl case side count
#
# side is "lib" (the library's command), "nop" (the same words sent to the
# do-nothing command of the floor extension: the dispatch alone), "core"
# (the same work with Tcl's own commands, compiled as Tcl compiles them)
# or "empty" (the loop alone). Each runs `count` times in a procedure, over
# 1,000 random keys or indices of a container of 1,000 elements.

lassign $argv case side count
set floor [lindex $argv 3]

# case -> {lib core ?nop?} (nop: the dispatch alone, where the library's
# words name no command of ::morvane); the setup makes l, v (a list and a
# vector of 1,000), l10, v10 (of 10), ll, vv (1,000 lists, vectors of 10),
# d, h, m (1,000 keys k0 ...), mi (a map of integer keys 0, 2 ...), sorted (its keys), s, r (a record as a
# structure and as a list), vs, lr (1,000 such records in a vector and a
# list), f, g (a lambda and the same as an apply lambda), c, cl (a curried
# list and the same as an alias) and keys (1,000 random picks for $k).
set cases {
    vector.getx {{morvane::getx $v $k} {lindex $l $k}}
    vector.setx {{morvane::setx $v $k $x} {lset l $k $x}}
    vector.exists {{morvane::exists $v $k} {expr {$k < [llength $l]}}}
    vector.length {{morvane::length $v} {llength $l}}
    path.getx {{morvane::getx $vv $k 3} {lindex $ll $k 3}}
    path.setx {{morvane::setx $vv $k 3 $x} {lset ll $k 3 $x}}
    path.exists {{morvane::exists $vv $k 3} {expr {3 < [llength [lindex $ll $k]]}}}
    path.length {{morvane::length [morvane::getx $vv $k]} {llength [lindex $ll $k]}}
    vector.append {{morvane::vector append $v $x} {lappend l $x}}
    vector.sort {{morvane::vector sort $v10 -integer} {set l10 [lsort -integer $l10]}}
    vector.search {{morvane::vector search $v10 $k} {lsearch $l10 $k}}
    vector.search.sorted {{morvane::vector search $v -sorted -integer $k}
	{lsearch -sorted -integer $l $k}}
    vector.remove.front {{morvane::vector remove $v 0; morvane::vector append $v $x}
	{set l [lreplace $l[set l {}] 0 0]; lappend l $x}}
    vector.remove.end {{morvane::vector remove $v end; morvane::vector append $v $x}
	{set l [lreplace $l[set l {}] end end]; lappend l $x}}
    vector.pop {{morvane::vector pop $v; morvane::vector append $v $x}
	{lindex $l end; set l [lreplace $l[set l {}] end end]; lappend l $x}}
    vector.shift {{morvane::vector shift $v; morvane::vector append $v $x}
	{lindex $l 0; set l [lreplace $l[set l {}] 0 0]; lappend l $x}}
    hash.incr {{morvane::hash incr $h $w} {dict incr d $w}}
    hash.getx {{morvane::getx $h $w} {dict get $d $w}}
    hash.setx {{morvane::setx $h $w $x} {dict set d $w $x}}
    hash.exists {{morvane::exists $h $w} {dict exists $d $w}}
    map.incr {{morvane::map incr $m $w} {dict incr d $w}}
    map.getx {{morvane::getx $m $w} {dict get $d $w}}
    map.setx {{morvane::setx $m $w $x} {dict set d $w $x}}
    map.first {{morvane::map first $mi} {lrange $sortedPairs 0 1}}
    map.floor {{morvane::map floor $mi $k} {lindex $sorted [lsearch -sorted -integer -bisect $sorted $k]}}
    map.range {{morvane::map range $mi $k [expr {$k + 20}]}
	{lrange $sortedPairs [expr {2 * ([lsearch -sorted -integer -bisect $sorted [expr {$k - 1}]] + 1)}] [expr {2 * [lsearch -sorted -integer -bisect $sorted [expr {$k + 20}]] + 1}]}}
    map.remove {{morvane::map remove $m $w; morvane::setx $m $w $x} {dict unset d $w; dict set d $w $x}}
    struct.getx {{morvane::getx $s age} {lindex $r 1}}
    struct.setx {{morvane::setx $s age $x} {lset r 1 $x}}
    records.getx {{morvane::getx $vs $k age} {lindex $lr $k 1}}
    records.setx {{morvane::setx $vs $k age $x} {lset lr $k 1 $x}}
    lambda.call {{$f $x} {apply $g $x} {bench::nop $x}}
    curry.call {{$c $x} {cl $x} {bench::nop $x}}
}

proc setup {} {
    uplevel 1 {
	set l {}
	set ll {}
	set d [dict create]
	for {set i 0} {$i < 1000} {incr i} {
	    lappend l $i
	    lappend ll [list 0 1 2 3 4 5 6 7 8 9]
	    dict set d k$i $i
	}
	set v [morvane::vector create -contents $l]
	set l10 [lrange $l 0 9]
	set v10 [morvane::vector create -contents $l10]
	set vv [morvane::vector create]
	foreach row $ll {
	    morvane::vector append $vv [morvane::vector create -contents $row]
	}
	set h [morvane::hash create $d]
	set m [morvane::map create $d]
	set pairs {}
	for {set i 0} {$i < 1000} {incr i} {
	    lappend pairs [expr {2 * $i}] $i
	}
	set mi [morvane::map create -order integer $pairs]
	set sortedPairs $pairs
	set sorted [lmap {key value} $pairs {set key}]
	morvane::struct define rec {name age score city}
	set s [morvane::struct create rec {r1 20 0 c1}]
	set r [list r1 20 0 c1]
	set vs [morvane::vector create]
	set lr {}
	for {set i 0} {$i < 1000} {incr i} {
	    morvane::vector append $vs [morvane::struct create rec [list r$i 20 0 c1]]
	    lappend lr [list r$i 20 0 c1]
	}
	set keys {}
	set words {}
	expr {srand(23)}
	for {set i 0} {$i < 1000} {incr i} {
	    lappend keys [expr {int(rand() * 1000)}]
	    lappend words k[expr {int(rand() * 1000)}]
	}
	set f [morvane::lambda y {set y}]
	set g {y {set y}}
	set c [morvane::curry list a]
	interp alias {} cl {} list a
	set x y
    }
}

package require Morvane::Vector
package require Morvane::Hash
package require Morvane::Map
package require Morvane::Structure
package require Morvane::Lambda
package require Morvane::Curry
if {$floor ne ""} {
    load $floor Benchfloor
}

lassign [dict get $cases $case] lib core nop
if {$nop eq ""} {
    set nop [regsub -all {morvane::\w+} $lib bench::nop]
}
switch -- $side {
    lib {set body $lib}
    nop {set body $nop}
    core {set body $core}
    empty {set body {}}
}
# The loop walks the keys and the words in step; `count` rounds in all.
proc run {count} [string map [list @BODY@ $body] {
    setup
    set n 0
    while {$n < $count} {
	foreach k $keys w $words {
	    @BODY@
	}
	incr n 1000
    }
}]
run $count
