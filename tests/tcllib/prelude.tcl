# Sourced first by every copy of a tcllib test file (both runs): tcllib's test
# utilities expect tcltest to be loaded already, as tcllib's own harness does.
package require tcltest 2
