// Printing the matches a linguistic grep found in a line: one concordance
// line per match (mode 1) or the whole line with markers around every match
// (mode 2), for plain matches and for substitutions, optionally keeping
// only maximal matches; and the in-place replacement of a factor of a
// string that carries a map of its characters' initial offsets.
//
// Matches are pairs of byte offsets into the line, start then end (end
// excluded). A pair that does not lie inside the line is passed over.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct p_engine;

struct display_context {
  int32_t mode;          // 1 concordance lines, 2 marked line, else nothing
  int32_t longest_only;  // 1: only maximal matches; 0 at creation
  int32_t left_width;    // characters of left context
  int32_t right_width;   // characters of right context
  char *left_marker;     // owned
  char *right_marker;    // owned
};

// 100000000 for a width means 10 (left) or 40 (right); a null marker means
// "<<" or ">>". The markers are copied.
display_context *init_display_context(int32_t mode, int32_t left_width, int32_t right_width,
                                      const char *left_marker, const char *right_marker);
void rm_display_grep_context(display_context *context);

// Mode 1: for each match that passes the filter, "%s%s%s%s%s\n" with the
// left context (blank-padded to the left width), the left marker, the
// match, the right marker and at most right-width characters after it.
// Mode 2: the line once, each passing match between the markers; a left
// marker stands after any marker already at its offset, a right marker
// before them, so that adjacent matches read <<ab>><<ab>>. The pool, when
// given, lends the scratch tables.
void display_grep_results(FILE *stream, const char *line, uint32_t count, const uint32_t *pairs,
                          const display_context *context, p_engine *pool);
// The same, mode 1 printing each match's replacement instead of the match:
// `replacements` holds one NUL-terminated text per match, in match order
// (taken one per match whether it passes the filter or not). Mode 2 marks
// the matched text and ignores the replacements.
void display_sed_grep_results(FILE *stream, const char *line, uint32_t count,
                              const uint32_t *pairs, const char *replacements,
                              const display_context *context, p_engine *pool);
// The maximal matches in input order (a match passes when no other match
// with its start ends later and none with its end starts earlier), a pair
// equal to the passing pair before it dropped (the first compared with
// (0, 0)), written as start, end into `out`; their number.
uint32_t extract_longest_matches(dl_tab *out, const uint32_t *pairs, uint32_t count,
                                 uint32_t length, p_engine *pool);
// Replaces the factor of `s` that runs from the last index at or before the
// first index whose map entry is b, and whose entry is a (index 0 when
// none), through that first index, by `text`. Nothing happens when no entry
// is b. A longer text makes room (the map's entries past the old end are
// numbered on from the old last entry, the added positions inside the
// factor repeat the entry that followed it); a shorter one closes up.
void replace_factor_d_string(d_string *s, dl_tab *map, int32_t a, int32_t b, const char *text);
