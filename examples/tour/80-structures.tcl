chapter "Structures: records with named members"

package require Morvane::Structure

# A type is a name and its members; a structure holds one value per member.
show {struct define point {x y}}
show {set p [struct create point {1 2}]}
show {struct contents $p}

# Members are read and written with the container commands, in place.
show {morvane::getx $p x}
show {morvane::setx $p y 20; struct contents $p}
show {morvane::length $p}

# Redefining a type changes new structures only.
show {struct define point {x y z}}
show {morvane::length $p}
show {morvane::length [struct create point {}]}

show {catch {morvane::getx $p z} message; set message}

# A structure tells its member names, walks them, and tests a member.
show {struct names $p}
show {set out {}; morvane::loop {name value} $p {lappend out $name=$value}; set out}
show {list [morvane::exists $p x] [morvane::exists $p w]}
