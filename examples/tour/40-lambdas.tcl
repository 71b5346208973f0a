chapter "Lambdas and curried commands"

package require Morvane::Lambda
package require Morvane::Curry

# A lambda is a value that runs as a command.
show {set double [morvane::lambda x {expr {$x * 2}}]}
show {$double 21}
show {morvane::invoke $double {4}}

# It runs in the namespace it was made in, and is orphaned with it.
namespace eval ::tally {
    variable count 0
    set ::bump [morvane::lambda {{by 1}} {variable count; incr count $by}]
}
show {$::bump}
show {$::bump 10}
namespace delete ::tally
show {catch {$::bump} message; set message}

# Curried values hold a command word and leading arguments.
show {set greet [morvane::curry format "%s, %s!"]}
show {$greet Hello world}
show {set hello [morvane::curry $greet Hello]}
show {$hello there}
show {set add [morvane::curry $double]}
show {lmap n {1 2 3} {$add $n}}

# Inside a coroutine a lambda can yield.
set each [morvane::lambda {} {foreach n {1 2 3} {yield $n}; return done}]
show {coroutine numbers $each}
show {list [numbers] [numbers] [numbers]}
