// WDIC: the word dictionary that turns words into lattices of their
// analyses. A deterministic word automaton maps each known word to a final
// state whose type is its code number plus one; the code table (MRPH_DIC)
// turns the word into its analysis lattice. An optional tokenizer (whose
// case semantic drives the case variants looked up) and an optional
// morphological dictionary sharing the word automaton come along.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct AT_LT44;
struct FSOBJECT;
struct MRPH_DIC;
struct ALPH_O;
struct d_string;
struct dl_tab;
struct mdic;
struct tokenizer_o;

constexpr int32_t WDIC_TYPE = 779342;

struct WDIC {
  int32_t ref_count;
  int32_t owner_tag;
  MRPH_DIC *codes;
  FSOBJECT *words;
  tokenizer_o *tokenizer;  // optional
  mdic *morpho;            // optional; shares `words`
};

WDIC *init_wdic();
// Holds the automaton, the code table and the tokenizer (the last two
// counted only when their owner tags are 0); a given morphological
// dictionary gets the automaton in place of its own and is held.
WDIC *make_wdic_from_fso(FSOBJECT *words, MRPH_DIC *codes, tokenizer_o *tokenizer, mdic *morpho);
WDIC *make_wdic_from_at_l13(AT_L13 *words, MRPH_DIC *codes);
// Type 779342, then by version: 3 the code table, the automaton, the
// tokenizer (8872393 + its form, or 100000000) and the morphological code
// table (1114343 + its form, or 100000000); 2 the code table and the
// automaton, after the warning "Old version (predates 1998-2-20)\n"; any
// other "Old/unknown version\n", then the code table and an AT_L13 behind
// 24. A wrong type is reported ("Incorrect object type (%u)\n") and reading
// goes on. A part that fails gives "Bad WDIC in file.\n" and null.
WDIC *read_wdic(FILE *stream);
// Version 3. 1.
int32_t write_wdic(FILE *stream, WDIC *dic);
void rm_wdic(WDIC *dic, int32_t tag);
void unify_alph_wdic(WDIC *dic, ALPH_O *alph);
void display_wdic(FILE *stream, WDIC *dic);

// The fixed lattices: "digit" then the word's class ("ord", "decade",
// "num" and "year", "num" or "inc") then the word; "slash" then the word;
// "sep" then the word. The lattice is cleared; without an alphabet it takes
// the code table's.
AT_LT44 *digit_at_lt44_wdic(AT_LT44 *lattice, const char *word, WDIC *dic);
AT_LT44 *slash_at_lt44_wdic(AT_LT44 *lattice, const char *word, WDIC *dic);
AT_LT44 *separator_at_lt44_wdic(AT_LT44 *lattice, const char *word, WDIC *dic);
// 1 when the word starts with a digit, or an apostrophe and a digit.
int32_t is_word_digit_wdic(const char *word);

// One word's lattice: its code when known; else, for an upper-case first
// letter, the code of the word with that letter lowered (the default code
// on the word as given when that is unknown too); else the digit lattice,
// the slash lattice for "/", or the default code. `word` is left as given.
AT_LT44 *word_to_at_lt44_wdic(AT_LT44 *lattice, char *word, WDIC *dic, d_string *scratch);
// The same with one weight per transition (0 on the fixed lattices).
AT_LT44 *word_to_at_lt44_with_weights_wdic(AT_LT44 *lattice, dl_tab *weights, char *word,
                                           WDIC *dic, d_string *scratch);
// 100000000: the default code.
uint32_t default_code_for_case_wdic();
