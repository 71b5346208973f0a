chapter "Comparison and ordered maps"

package require Morvane::Compare
package require Morvane::Map

# Values compare as strings, byte by byte; -lists compares element-wise.
show {morvane::compare 10 < 9}
show {morvane::compare abc ab}
show {morvane::compare -lists {a {b}} == {a b}}

# A map keeps its keys in that order.
show {set m [map create {b 2 c 3 a 1}]}
show {map names $m}
show {map set $m {10 x 9 y}}
show {map get $m}

# It is a container, shared by every value that holds it.
show {morvane::getx $m c}
show {set alias $m; morvane::setx $alias d 4; map names $m}
show {set walked {}; morvane::loop {k v} $m {lappend walked $k=$v}; set walked}
show {map remove $m 10; morvane::length $m}

# The tree itself, as the 2-3-4 tree it encodes.
show {map debug [map create {a 1 b 2 c 3}]}

# exists and unsetx work on maps too.
show {list [morvane::exists $m a] [morvane::exists $m zz]}
show {morvane::unsetx $m a; map names $m}

# A map made with -order keeps that order for life: here a schedule whose
# keys are times in seconds, with the queries of an ordered map.
show {set due [map create -order integer {900 backup 60 poll 3600 report}]}
show {map names $due}
show {map first $due}
show {map last $due}
show {map floor $due 1000}
show {map ceiling $due 61}
show {map range $due 0 1000}
show {catch {map set $due {soon x}} message; set message}
show {map names [map create -order dictionary {x10 a x9 b X1 c}]}
