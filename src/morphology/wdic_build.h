// Building a word dictionary from text lines: word, canonical-form recipe
// and tag, tab-separated, with an optional integer weight. Each word's set
// of analyses becomes one code (words with the same set share it); a code
// reads, on each path, the tag, the canonical form, then the word.
#pragma once

#include <cstdint>
#include <cstdio>

struct WDIC;

struct wdic_build_options {
  const char *default_tag;  // analysis of unknown words: that tag, the word itself
  const char *proper_tag;   // the proper-noun code's tag; null: no such code
};

// The dictionary of the lines, or null after "line %u: %s\n" (level 0) for
// a line without three fields, with an empty word or tag, a recipe of more
// than nine leading digits, or a weight that is not an integer.
// Blank lines and lines starting with "#" are skipped.
WDIC *build_wdic(FILE *lines, const wdic_build_options *options);
