// Grammar matching of the kr tagger and of the default tagger: a lattice of
// the analysis strings of a sentence's tokens, matched from every token
// against a grammar of admissible analysis sequences; the ranker (kr) keeps
// the best mutually consistent matches, the selector (default) the shortest
// path of matches and skips over the sentence.
//
// An analysis string is its root, ':', its information and one blank; root
// and information may hold several morphemes joined by '/'. In the grammar
// the byte '*' is a wild card: any run of bytes, possibly empty, inside one
// root or one information (never a blank, ':' or '/').
#pragma once

#include <cstdint>

struct FSOBJECT;
struct d_strings;
struct dl_tab;
struct do_tab;
struct hash_string;
struct mdic_o;

// Set by _set_debug_mode_kr_tagger; the matcher then traces every step on
// the standard output stream.
extern int32_t DEBUG_MODE;
void _set_debug_mode_kr_tagger();

// The lattice of n tokens: states 0 to n, state i (1 to n) of type i; for
// token i a chain of states from i to i + 1 spelling each of its analyses.
// A word without analyses gets the one analysis "/word/:/class/" (the word
// with '\' and '/' escaped by '\').
FSOBJECT *init_token_fso_kr_tagger(const d_strings *words, const d_strings *classes, int32_t n,
                                   const mdic_o *dictionary);
// The same without fallback: a word without analyses gets no chain.
FSOBJECT *init_token_fso_def_tagger(const d_strings *words, int32_t n, const mdic_o *dictionary);

// Token positions chosen by the ranker, ascending, each with its analysis
// string (no blank) at the same index of `strings`; their number. A walk
// that takes more than 1,000,000 steps (a grammar looping over whole
// tokens) warns "grammar matching stopped after 1000000 steps" (level 1)
// and ranks the matches found until then.
int32_t match_token_with_grammar_kr_tagger(dl_tab *positions, d_strings *strings,
                                           FSOBJECT *lattice, int32_t n, FSOBJECT *grammar);
// The same through the selector, without wild cards.
int32_t match_token_with_grammar_def_tagger(dl_tab *positions, d_strings *strings,
                                            FSOBJECT *lattice, int32_t n, FSOBJECT *grammar);

// Score of a match string: 90000 - min(words, 9) * 10000 + 100 * slashes +
// root bytes, where words counts the blanks, and slashes and root bytes
// count, in each analysis's root (its bytes before the first ':'), the '/'
// and the other bytes. Lower is better.
int32_t score_match_string_kr_tagger(const char *match);

struct match_ranker_item {
  int32_t match;         // match number
  int32_t position;      // token position
  int32_t string_index;  // index of the part in the ranker's strings
  int32_t score;
};

struct match_ranker {
  do_tab *items;        // match_ranker_item records
  int32_t nb_items;
  int32_t nb_matches;
  d_strings *strings;
  int32_t nb_strings;
  hash_string *seen;    // "%d.%d.%d.%s" of every match added
};

match_ranker *init_match_ranker();
void free_match_ranker(match_ranker *ranker);
void clear_match_ranker(match_ranker *ranker);
// Adds a match of the tokens start .. end - 1; a key seen before is ignored.
// The score grows by 100000 for a match that used a wild card. A string
// that does not split at blanks into end - start parts warns "info
// mismatched" (level 1) and is left out.
void add_match_ranker(match_ranker *ranker, int32_t start, int32_t end, const char *match,
                      int32_t wild);
// By score, then by match number.
int compare_match(const void *a, const void *b);
// Accepts matches best first unless one of their positions already holds a
// different string; the positions that hold a string, ascending, with it.
int32_t get_best_matches_match_ranker(dl_tab *positions, d_strings *strings,
                                      match_ranker *ranker);

struct match_selector {
  dl_tab *starts;
  dl_tab *ends;       // inclusive token positions
  d_strings *strings;
  int32_t count;
  int32_t largest_end;
};

match_selector *init_match_selector();
void free_match_selector(match_selector *selector);
void clear_match_selector(match_selector *selector);
// A match of the tokens start .. end (inclusive).
void add_match_selector(match_selector *selector, int32_t start, int32_t end, const char *match);
// The cheapest cover of the positions 0 .. largest end by matches and skips
// (a skip costs 100000, a match its score): its steps from the first
// position on, each a start, an inclusive end and the match string (empty
// for a skip); their number.
int32_t get_best_matches_match_selector(dl_tab *starts, dl_tab *ends, d_strings *strings,
                                        match_selector *selector);
