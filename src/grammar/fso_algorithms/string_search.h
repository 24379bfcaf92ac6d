// Byte-pattern search: every occurrence of one pattern in the lines of a
// stream, printed with its context, and the next occurrence of a failure
// automaton's patterns in a string from an offset.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct FSOBJECT;

// Prints every occurrence of the pattern in the input's lines (read whole,
// line end removed, empty lines skipped) as "%s << %s >> %s\n": w
// characters of left context (blank-padded at the front), the match, at
// most w characters after it. Occurrences do not overlap: the search goes
// on right after each match. Returns the number of matches; 0 with
// "match_string_file: the pattern is empty\n" (level 0) for an empty
// pattern; 0 for a pattern holding a line end, which no line holds. The
// occurrences a one-pattern failure automaton would report are found with
// the C library's substring search over blocks of whole lines.
uint32_t match_string_file(FILE *out, const char *pattern, FILE *in, uint32_t w);
// Runs the failure automaton (with its failure table, and the default
// transition of band 0 before the failure state when the props name a
// default label) over the string from the offset. At the first final state
// answers 1 with *end at the offset reached and *start at end - length;
// with the length 100000000, *start is found by reading the reverse
// automaton backward from the end to its first final state (end when
// there is no reverse automaton or no such state). 0 when the string ends
// first; a final state reached with the last byte counts.
int32_t strstr_pos_fso(uint32_t *start, uint32_t *end, uint32_t offset, const char *text,
                       FSOBJECT *aut, const dl_tab *failure, uint32_t length, FSOBJECT *reverse);
