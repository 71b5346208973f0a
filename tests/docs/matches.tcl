# Whether a text matches what a page shows: the shown text literally,
# where "..." stands for any characters.
proc shownMatches {shown actual} {
    set pattern [string map {* \\* ? \\? [ \\[ ] \\] \\ \\\\} $shown]
    string match [string map {... *} $pattern] $actual
}
