chapter "Containers: one protocol for every collection, key paths into nested values"

package require Morvane::Container

# Any value that reads as a list is a container, and key paths go down into
# nested elements.
show {getx {{a b} {c d}} 1 0}
show {getx {a b c} end}
show {exists {a b} 2}
show {length {a b} {c d e}}
show {catch {setx {a b} 0 x} message; set message}

# loop walks any container, with the position (or key) when asked.
show {set out {}; loop {i x} {red green blue} {lappend out $i:$x}; set out}
