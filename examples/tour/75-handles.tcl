chapter "Handles: short names for values, shared by the interpreters of a thread"

package require Morvane::Handle

show {set conn [handle register db {host example.org port 5432}]}
show {dict get [handle get $conn] port}
show {handle set $conn {host localhost port 5432}}
show {handle quote $conn}
show {set other [handle register db {host backup}]}
show {handle register x1 {a prefix ending in a digit gets a dash}}

# Another interpreter of the thread finds the handle by its name.
interp create peer
peer eval {package require Morvane::Handle}
show {peer eval [list handle get $conn]}
interp delete peer

# Once a handle has gone and nothing holds it, its number is used again.
show {handle deregister $other}
show {unset other; handle register db {host third}}
