// A plain dictionary from one text of "word,root[!accents]:information"
// lines: each word's analyses are coded against the word, the distinct
// codes numbered, the words compiled into the word automaton and the codes
// into the code table. Working files go into a work directory under the
// source's base name: ".sort" (the lines, sorted and de-duplicated, with
// the unaccented entries when an accent table is given), ".word" (word,
// code number) and ".cod" (the code text).
#pragma once

#include <cstdint>

struct mdic;
struct FSOBJECT;

struct mdic_text_options {
  const char *accent_table;  // pairs of accented byte and base letter, or null
  int32_t germanic;
  int32_t latin1;
};

// Null after a reported failure (an unopenable file, a refused line).
mdic *build_mdic_from_text(const char *source, const char *work_dir,
                           const mdic_text_options *options);

// Replaces a byte word automaton by its direct-access form (read-only, one
// table lookup a letter): 1, or 0 with the dictionary unchanged when the
// automaton cannot be compiled so.
int32_t direct_word_automaton_mdic(mdic *md);

// A byte transducer rewriting UTF-8 text with "A" to "Z", "Ä", "Ö" and "Ü"
// lower-cased and every other byte kept: the normaliser of the German
// dictionary's compound analysis. Null when it could not be made.
FSOBJECT *make_german_normalizer_mdic();
