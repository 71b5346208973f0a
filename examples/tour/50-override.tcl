chapter "Overriding commands"

package require Morvane::Override

# A replacement can call what it replaced through the override's original.
proc greet {name} {return "hello $name"}
proc shout {name} {
    string toupper [[morvane::override original greet] $name]
}
show {morvane::override command greet shout}
show {greet world}
show {morvane::override get greet}
show {morvane::override restore greet}
show {greet world}

# Commands compiled inline by Tcl follow an override too.
proc countdown {} {set n 3; incr n -1; return $n}
proc never {name args} {upvar 1 $name v; return $v}
show {countdown}
show {morvane::override command incr never}
show {countdown}
show {morvane::override restore incr}
show {countdown}

chapter "Generic objects"

package require Morvane::Generic

proc greeter {greeting name} {return "$greeting, $name"}
show {set g [morvane::generic create Hello {}]}
show {morvane::generic add $g morvane::command greeter}
show {$g world}
