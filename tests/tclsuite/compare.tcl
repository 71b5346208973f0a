# Runs the test files of a tcltest suite (Tcl's own, or tcllib's) once as
# plain Tcl and once with every package of the library loaded, compares the
# outcome of every test, prints a summary and exits 1 when a test that passes
# without the packages does not pass with them. Each file runs in a process
# of its own, as the suite runs it; for the loaded run, a copy of the file
# starts by sourcing load.tcl.
#
#   tclsh8.6 compare.tcl -testdir <dir> -workdir <dir> ?-jobs <n>?
#       ?-timeout <seconds>? ?-skip <test names>? ?-prelude <file>?
#       ?-clashes <command names>? ?-optional 1? ?-suite <title>?
#       <test file> ...
#
# Test files are named relative to the test folder (math/bigfloat.test).
# -prelude names a file that both runs source first (tcllib's test files
# expect tcltest to be loaded). With -clashes, a loaded run that loses tests
# or breaks off because another package could not import one of the names
# given ("can't import command ...: already exists", the library having
# imported it first) is listed as an import clash, not counted against the
# packages. With -optional 1, a file whose plain run runs no test at all
# (tcllib's files stop at once when a package they need is missing) is
# listed, not taken for a broken check, when the loaded run runs none either
# and ends the same way.
#
# The packages are found through TCLLIBPATH, which the caller sets for both
# runs alike. A test that fails or is skipped in both runs is listed, not
# counted against the packages. A file whose loaded run loses a test (the
# test fails, is skipped or does not run) runs once more with the packages,
# alone; only a test lost both times is a regression, one that then passes
# is reported as unsteady. A loaded run that ends abnormally (an error that
# stops the file, a crash, the time limit) where the plain run did not also
# fails the check, and so does a loaded run whose output holds a report of
# AddressSanitizer or UndefinedBehaviorSanitizer (when the caller preloads
# them for a library built with them). Tests named by -skip (tcltest
# patterns) are skipped in both runs.

set options [dict create -testdir {} -workdir {} -jobs 4 -timeout 300 -skip {} \
	-prelude {} -clashes {} -optional 0 -suite "Tcl's own tests"]
while {[string match -* [lindex $argv 0]]} {
    set argv [lassign $argv option value]
    if {![dict exists $options $option]
	    || ($value eq "" && $option ni {-skip -prelude -clashes})} {
	puts stderr "usage: [file tail [info script]] -testdir <dir> -workdir <dir>\
		?-jobs <n>? ?-timeout <seconds>? ?-skip <test names>?\
		?-prelude <file>? ?-clashes <names>? ?-suite <title>? <test file> ..."
	exit 2
    }
    dict set options $option $value
}
dict with options {
    set testDir [file normalize ${-testdir}]
    set workDir [file normalize ${-workdir}]
    set maxJobs ${-jobs}
    set timeout ${-timeout}
    set skip ${-skip}
    set prelude ${-prelude}
    set clashNames ${-clashes}
    set optional ${-optional}
    set suite ${-suite}
}
set testFiles $argv
if {$testFiles eq "" || $testDir eq "" || $workDir eq ""} {
    puts stderr "compare.tcl: a test folder, a work folder and test files are needed"
    exit 2
}
foreach name $testFiles {
    if {![file isfile [file join $testDir $name]]} {
	puts stderr "compare.tcl: no test file $name in $testDir"
	exit 2
    }
}

# --- Running the files ----------------------------------------------------

# Copies the test folder for each mode: the tests read helper files beside
# them and some write there. The selected files start by sourcing the
# prelude, if any, and in the loaded copy load.tcl, on their first line so
# that every line keeps its number.
proc CopyTests {files} {
    global testDir workDir prelude
    set load [list source [file join \
	    [file dirname [file normalize [info script]]] load.tcl]]
    set first [expr {$prelude eq "" ? "" :
	    "[list source [file normalize $prelude]];"}]
    foreach mode {plain loaded} {
	set copy [file join $workDir $mode tests]
	file delete -force [file join $workDir $mode]
	file mkdir [file join $workDir $mode runs]
	file copy $testDir $copy
	set prefix [encoding convertto utf-8 [expr {$mode eq "loaded" ?
		"$first$load;" : $first}]]
	if {$prefix ne ""} {
	    foreach name $files {
		set chan [open [file join $copy $name] rb]
		set text [read $chan]
		close $chan
		set chan [open [file join $copy $name] wb]
		puts -nonewline $chan $prefix$text
		close $chan
	    }
	}
    }
}

# Starts one run of a test file's copy in the folder <work>/<mode>/runs/<file>,
# where the tests keep their temporary files; what the process prints goes to
# "output" there, tcltest's report to "report".
proc StartRun {mode name} {
    global workDir timeout skip running
    set folder [file join $workDir $mode runs $name]
    file delete -force $folder
    file mkdir $folder
    set command [list timeout -k 10 $timeout [info nameofexecutable] \
	    [file join $workDir $mode tests $name] \
	    -verbose {body pass skip start error} -skip $skip \
	    -outfile [file join $folder report] -tmpdir $folder \
	    </dev/null 2>@1]
    cd $folder
    set pipe [open |$command r]
    cd $workDir
    fconfigure $pipe -blocking 0 -translation binary
    set log [open [file join $folder output] wb]
    dict set running $pipe [list $mode $name $log [clock milliseconds]]
    fileevent $pipe readable [list DrainRun $pipe]
}

# Copies a run's output to its log; at its end records how the process ended.
proc DrainRun {pipe} {
    global running outcome
    lassign [dict get $running $pipe] mode name log started
    puts -nonewline $log [read $pipe]
    if {![eof $pipe]} {
	return
    }
    fconfigure $pipe -blocking 1
    set exit "exit 0"
    if {[catch {close $pipe} message options]} {
	set code [dict get $options -errorcode]
	switch -- [lindex $code 0] {
	    CHILDSTATUS {
		set status [lindex $code 2]
		set exit [expr {$status in {124 137} ? "timed out" : "exit $status"}]
	    }
	    CHILDKILLED {set exit "killed by [lindex $code 2]"}
	    default {set exit "failed: $message"}
	}
    }
    close $log
    dict unset running $pipe
    dict set outcome $mode $name exit $exit
    dict set outcome $mode $name seconds \
	    [expr {([clock milliseconds] - $started) / 1000.0}]
}

# Runs every {mode file} pair, at most $jobs at a time. The two runs of one
# file never overlap: some tests use fixed paths outside their temporary
# folder (/tmp/touch.me in cmdAH.test).
proc RunAll {pairs jobs} {
    global running
    set running {}
    while {[llength $pairs] || [dict size $running]} {
	while {[dict size $running] < $jobs
		&& [set index [NextRun $pairs]] >= 0} {
	    StartRun {*}[lindex $pairs $index]
	    set pairs [lreplace $pairs $index $index]
	}
	vwait running
    }
}

# The index of the first pair whose file is not running now, or -1.
proc NextRun {pairs} {
    global running
    set busy [lmap job [dict values $running] {lindex $job 1}]
    set index 0
    foreach pair $pairs {
	if {[lindex $pair 1] ni $busy} {
	    return $index
	}
	incr index
    }
    return -1
}

# --- Reading the reports --------------------------------------------------

# Reads what a run left into a dictionary: "tests" maps each test to PASSED,
# FAILED or SKIPPED in the order run (a name run again gets " (2)" and so
# on), "details" maps failed tests to tcltest's account of the failure,
# "reasons" maps skipped tests to the constraint that kept them from running,
# "last" is the last test started, "loading" lists what load.tcl wrote,
# "exit" tells how the process ended, "tail" holds its last words,
# "sanitizer" the first lines of the sanitizers' reports in its output and
# "clash" the names of -clashes that another package failed to import.
proc ReadRun {mode name} {
    global workDir outcome clashNames
    set folder [file join $workDir $mode runs $name]
    set run [dict create tests {} details {} reasons {} last {} loading {} \
	    exit [dict get $outcome $mode $name exit] tail {} sanitizer {} \
	    clash {}]
    set seen {}
    set failing {}
    foreach line [ReadLines [file join $folder report]] {
	if {$failing ne ""} {
	    if {$line eq "==== $failing FAILED"} {
		Record run seen $failing FAILED [join $block \n]
		set failing {}
	    } else {
		lappend block $line
	    }
	} elseif {[regexp {^\+\+\+\+ (\S+) PASSED$} $line -> test]} {
	    Record run seen $test PASSED
	} elseif {[regexp {^\+\+\+\+ (\S+) SKIPPED: (.*)$} $line -> test reason]} {
	    Record run seen $test SKIPPED $reason
	} elseif {[regexp {^==== (\S+) (.*) FAILED$} $line -> test]} {
	    set failing $test
	    set block [list $line]
	} elseif {[regexp {^---- (\S+) start$} $line -> test]} {
	    dict set run last $test
	}
    }
    if {$failing ne ""} {
	# The process ended while tcltest was describing a failure.
	Record run seen $failing FAILED [join $block \n]
    }
    dict set run loading [ReadLines [file join $folder loading]]
    set output [ReadLines [file join $folder output]]
    dict set run tail [lrange $output end-7 end]
    set reports [lsearch -all -inline -regexp $output \
	    {^==[0-9]+==ERROR: AddressSanitizer|: runtime error: }]
    dict set run sanitizer [lrange $reports 0 4]
    set text [join [concat $output [dict values [dict get $run details]]] \n]
    foreach {- command} [regexp -all -inline \
	    {can't import command "([^"]+)": already exists} $text] {
	if {$command in $clashNames && $command ni [dict get $run clash]} {
	    dict lappend run clash $command
	}
    }
    return $run
}

# The lines of a text file; none when it does not exist.
proc ReadLines {path} {
    if {[catch {open $path r} chan]} {
	return {}
    }
    fconfigure $chan -encoding utf-8
    set lines [split [string trimright [read $chan] \n] \n]
    close $chan
    return $lines
}

# Adds one test's outcome to a run being read.
proc Record {runVar seenVar test result {text {}}} {
    upvar 1 $runVar run $seenVar seen
    set key $test
    if {[dict exists $seen $test]} {
	set key "$test ([dict incr seen $test])"
    } else {
	dict set seen $test 1
    }
    dict set run tests $key $result
    switch -- $result {
	FAILED {dict set run details $key $text}
	SKIPPED {dict set run reasons $key $text}
    }
}

# The outcome of a test in a run: PASSED, FAILED, SKIPPED or MISSING.
proc Outcome {run key} {
    if {[dict exists $run tests $key]} {
	return [dict get $run tests $key]
    }
    return MISSING
}

# Tests that pass in the plain run and not in the loaded one.
proc Regressions {plain loaded} {
    set found {}
    dict for {key result} [dict get $plain tests] {
	if {$result eq "PASSED" && [Outcome $loaded $key] ne "PASSED"} {
	    lappend found $key
	}
    }
    return $found
}

# How a run ended when it did not end normally, or "".
proc Trouble {run} {
    if {[dict get $run exit] eq "exit 0"} {
	return {}
    }
    set trouble [dict get $run exit]
    if {[dict get $run last] ne ""} {
	append trouble ", last test started [dict get $run last]"
    }
    return $trouble
}

# Counts of passed, failed and skipped tests in a run, as "p/f/s".
proc Counts {run} {
    set count [dict create PASSED 0 FAILED 0 SKIPPED 0]
    dict for {key result} [dict get $run tests] {
	dict incr count $result
    }
    return [join [dict values $count] /]
}

# Indents every line of a text.
proc Indent {text prefix} {
    return $prefix[join [split $text \n] \n$prefix]
}

# Joins items with commas into lines of at most about $width characters.
proc Wrap {items width} {
    set lines {}
    set line {}
    foreach item $items {
	if {$line eq ""} {
	    set line $item
	} elseif {[string length "$line, $item"] > $width} {
	    lappend lines $line,
	    set line $item
	} else {
	    append line ", " $item
	}
    }
    lappend lines $line
    return [join $lines \n]
}

# --- The comparison -------------------------------------------------------

CopyTests $testFiles
set pairs {}
foreach name $testFiles {
    lappend pairs [list plain $name] [list loaded $name]
}
RunAll $pairs $maxJobs
foreach name $testFiles {
    foreach mode {plain loaded} {
	dict set runs $mode $name [ReadRun $mode $name]
    }
}

# A file whose loaded run lost tests runs again on its own; a test counts as
# a regression only when it does not pass in either loaded run.
set unsteady {}
foreach name $testFiles {
    set plain [dict get $runs plain $name]
    set first [dict get $runs loaded $name]
    set lost [Regressions $plain $first]
    dict set confirmed $name $lost
    if {![llength $lost]} {
	continue
    }
    set folder [file join $workDir loaded runs $name]
    file delete -force $folder.first
    file rename $folder $folder.first
    RunAll [list [list loaded $name]] 1
    set second [ReadRun loaded $name]
    dict set runs loaded $name $second
    set again [Regressions $plain $second]
    set both {}
    foreach key $lost {
	if {$key in $again} {
	    lappend both $key
	} else {
	    lappend unsteady "$name: $key ([Outcome $first $key], then PASSED)"
	}
    }
    dict set confirmed $name $both
}

# --- The summary ----------------------------------------------------------

set failed 0
set rule [string repeat - 84]
puts $rule
puts [format "%-30s %5s %-13s %-13s %4s %6s %7s" file tests \
	"plain p/f/s" "loaded p/f/s" lost "f both" seconds]
puts $rule
set lost {}
set clashes {}
set noTests {}
set bothFailed {}
set skipReasons {}
set troubles {}
set loadFailures {}
set sanitized {}
foreach name $testFiles {
    set plain [dict get $runs plain $name]
    set loaded [dict get $runs loaded $name]
    set regressions [dict get $confirmed $name]
    # Another package that cannot import a name the library took: listed.
    set clash [dict get $loaded clash]
    if {[llength $clash] && ([llength $regressions]
	    || ([Trouble $loaded] ne "" && [Trouble $plain] eq ""))} {
	lappend clashes "$name: [join $clash {, }]\
		([llength $regressions] tests lost[expr {[Trouble $loaded] ne ""
		? ", the file stopped" : ""}])"
    }
    set both {}
    dict for {key result} [dict get $plain tests] {
	set other [Outcome $loaded $key]
	if {$result eq "FAILED" && $other eq "FAILED"} {
	    lappend both $key
	} elseif {$result eq "SKIPPED" && $other eq "SKIPPED"} {
	    dict incr skipReasons [dict get $plain reasons $key]
	}
    }
    if {![llength $clash]} {
	foreach key $regressions {
	    lappend lost $name $key
	}
    }
    if {[llength $both]} {
	lappend bothFailed "$name: [Wrap $both 72]"
    }
    foreach mode {plain loaded} {
	set run [dict get $runs $mode $name]
	if {[Trouble $run] ne ""} {
	    lappend troubles "$name ($mode): [Trouble $run]" [dict get $run tail]
	}
    }
    # A loaded run that breaks off where the plain run did not is a fault
    # even when no single test is seen to change; a plain run without tests
    # means the check itself is broken.
    if {[Trouble $loaded] ne "" && [Trouble $plain] eq ""
	    && ![llength $clash]} {
	set failed 1
    }
    if {![dict size [dict get $plain tests]]} {
	if {$optional && ![dict size [dict get $loaded tests]]
		&& [dict get $loaded exit] eq [dict get $plain exit]} {
	    lappend noTests "$name: [string trim [lindex [dict get $plain tail] end]]"
	} else {
	    lappend troubles "$name (plain): no test ran" {}
	    set failed 1
	}
    }
    foreach mode {plain loaded} {
	set reports [dict get $runs $mode $name sanitizer]
	if {[llength $reports]} {
	    lappend sanitized "$name ($mode):" {*}[lmap line $reports {
		string cat "  | " $line
	    }]
	    if {$mode eq "loaded"} {
		set failed 1
	    }
	}
    }
    set loading [dict get $loaded loading]
    if {![llength $loading]} {
	set loading [list "load.tcl did not run"]
    }
    foreach note $loading {
	if {![regexp {^(package \S+ [0-9.]+|imports: .*)$} $note]
		&& $note ni $loadFailures} {
	    lappend loadFailures $note
	}
    }
    set seconds [expr {max([dict get $outcome plain $name seconds],
	    [dict get $outcome loaded $name seconds])}]
    puts [format "%-30s %5d %-13s %-13s %4d %6d %7.1f" $name \
	    [dict size [dict get $plain tests]] [Counts $plain] [Counts $loaded] \
	    [llength $regressions] [llength $both] $seconds]
}
puts $rule

if {[llength $loadFailures]} {
    puts "\nLoading the library did not go as planned (the runs went on):"
    puts [Indent [join $loadFailures \n] "  "]
}
if {[llength $troubles]} {
    puts "\nRuns that did not end normally:"
    foreach {trouble tail} $troubles {
	puts "  $trouble"
	if {[llength $tail]} {
	    puts [Indent [join $tail \n] "    | "]
	}
    }
}
if {[llength $sanitized]} {
    puts "\nSanitizer reports (a report in a loaded run fails the check):"
    puts [Indent [join $sanitized \n] "  "]
}
if {[llength $bothFailed]} {
    puts "\nFailing in both runs (not caused by the packages):"
    puts [Indent [join $bothFailed \n] "  "]
}
if {[dict size $skipReasons]} {
    set text {}
    foreach {reason count} [lsort -stride 2 -index 1 -integer -decreasing $skipReasons] {
	lappend text "$reason $count"
    }
    puts "\nSkipped in both runs, by constraint:"
    puts [Indent [Wrap $text 74] "  "]
}
if {[llength $noTests]} {
    puts "\nFiles that ran no test in either run (the last words of the plain run):"
    puts [Indent [join $noTests \n] "  "]
}
if {[llength $clashes]} {
    puts "\nImport clashes: another package could not import a name that the"
    puts "library had imported first (allowed; none with imports declined):"
    puts [Indent [join $clashes \n] "  "]
}
if {[llength $unsteady]} {
    puts "\nFailed once with the packages, then passed when run alone:"
    puts [Indent [join $unsteady \n] "  "]
}
if {[llength $lost]} {
    set failed 1
    puts "\nREGRESSIONS: tests that pass as plain Tcl and not with the packages:"
    set missing {}
    foreach {name key} $lost {
	set loaded [dict get $runs loaded $name]
	set result [Outcome $loaded $key]
	if {$result eq "MISSING"} {
	    dict lappend missing $name $key
	    continue
	}
	puts "\n  $name: $key: $result with the packages"
	if {[dict exists $loaded details $key]} {
	    puts [Indent [dict get $loaded details $key] "    "]
	} else {
	    puts "    skipped: [dict get $loaded reasons $key]"
	}
    }
    dict for {name keys} $missing {
	puts "\n  $name: [llength $keys] tests did not run with the packages:"
	puts [Indent [Wrap $keys 72] "    "]
    }
}
puts "\nReports and output of every run: $workDir/{plain,loaded}/runs/<file>/"
if {$failed} {
    puts "RESULT: $suite differ with the packages loaded"
} elseif {[llength $clashes]} {
    puts "RESULT: no difference with the packages loaded but the import\
	    clashes listed"
} else {
    puts "RESULT: no difference with the packages loaded"
}
exit $failed
