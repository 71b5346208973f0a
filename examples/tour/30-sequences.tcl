chapter "Sequences: lists that are computed, not stored"

package require Morvane::Sequence

show {morvane::sequence series 1 5}
show {morvane::sequence series 10 3 -5}
show {morvane::sequence repeat 3 {a b}}

# Walked and measured without building the list.
show {length [morvane::sequence series 0 200000000]}
show {set total 0; loop x [morvane::sequence series 1 100] {incr total $x}; set total}

# Used as a list, a sequence is an ordinary list.
show {lindex [morvane::sequence series 0 10 3] end}
