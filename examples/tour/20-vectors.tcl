chapter "Vectors: growable arrays with reference semantics"

package require Morvane::Vector

show {set v [morvane::vector create b c]}
show {morvane::vector prepend $v a}
show {morvane::vector append $v -contents {d e}}
show {morvane::vector insert $v 1 ab}
show {morvane::vector contents $v}

# Elements are read and written in place with the container commands.
show {setx $v end E; getx $v -1}
show {length $v}

# The name, passed around as plain text, reaches the same vector.
show {set name [string trimright "$v "]}
show {morvane::vector isa $name}
show {morvane::vector append $name f; morvane::vector contents $v}

# A key path goes into nested vectors and lists.
show {set grid [morvane::vector create [morvane::vector create 1 2] {3 4}]}
show {setx $grid 0 1 two; getx $grid 0 1}
show {getx $grid 1 0}
show {set sum 0; loop row [morvane::vector range $grid 1 end] {incr sum [llength $row]}; set sum}

# Tcl's index forms work wherever an index is read.
show {set w [morvane::vector create a b c d e]}
show {morvane::vector contents [morvane::vector range $w 0 end-1]}
show {getx $w end-1}
show {getx $w 1+1}
show {morvane::vector insert $w end-1 X; morvane::vector contents $w}

# remove and replace change the vector in place, clamped as lreplace is.
show {morvane::vector remove $w 0; morvane::vector contents $w}
show {morvane::vector remove $w end-1 end; morvane::vector contents $w}
show {morvane::vector replace $w 1 1 -contents {p q r}; morvane::vector contents $w}
show {morvane::vector remove $w 9; morvane::vector contents $w}
