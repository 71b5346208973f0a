chapter "Introspection: what a value is, and its plain form"

package require Morvane::Vector
package require Morvane::Map
package require Morvane::Hash

# typeof names the library type of a value, and never converts it.
show {set v [morvane::vector create 1 2]}
show {morvane::typeof $v}
show {morvane::typeof [morvane::name $v]}
show {morvane::typeof [map create]}
show {morvane::typeof {1 2}}

# plain turns nested containers into lists and key/value lists.
show {set config [map create [list sizes $v owner [hash create {name ann}]]]}
show {morvane::plain $config}
show {dict get [morvane::plain $config] owner name}

# A container that holds itself has no plain form.
show {morvane::vector append $v $v; catch {morvane::plain $config} message; set message}
show {morvane::vector remove $v end; morvane::plain $config}

# A name whose object is gone is an error, never a plain value.
show {set name [morvane::name [morvane::vector create a b]]}
show {catch {morvane::length $name} message; set message}

# Objects that hold each other are freed by the collector.
show {set cycle [morvane::vector create x]; morvane::vector append $cycle $cycle; unset cycle}
show {morvane::collect}
