chapter "Hash objects: keys to values, one record for every holder"

package require Morvane::Hash

show {set ages [hash create {ann 31 bob 27}]}
show {setx $ages cy 40}
show {getx $ages bob}
show {lsort [hash names $ages]}
show {lsort -stride 2 [hash get $ages]}
show {set same $ages; hash set $same {ann 32}; getx $ages ann}
show {exists $ages dan}
show {length $ages}

# A walk gives each key with its value; the hash refuses writes meanwhile.
show {
    set lines {}
    loop {name age} $ages {
        lappend lines "$name:$age"
        catch {setx $ages $name 0} message
    }
    list [lsort $lines] $message
}

# incr and append work as dict incr and dict append, in place.
show {set counts [hash create]}
show {foreach word {to be or not to be} {hash incr $counts $word}; lsort -stride 2 [hash get $counts]}
show {hash incr $counts be 10}
show {hash append $counts log start " " end}
