// Matching one text with a field's term matcher: the text cut into words,
// joined by '/' as written (S) and lowercased (L), every sub-matcher run in
// a fixed order, each match reported as an action set with its word and
// byte span.
#pragma once

#include <cstdint>

struct AT_L13;
struct case_mapping;
struct classifier_engine;
struct d_string;
struct dl_tab;
struct mcat_concept_matcher;
struct mcat_engine;
struct mcat_matcher;
struct mcatrules_context;
struct uni_punc_mapping;

// The engine's scratch for term matching, reused from call to call.
struct mcat_term_scratch {
  d_string *cased;        // S
  d_string *lowered;      // L
  dl_tab *lowered_map;    // byte of L -> word
  dl_tab *cased_map;      // byte of S -> word
  dl_tab *word_spans;     // word w: first byte 2w, last byte 2w + 1
  dl_tab *token_map;      // byte of the text -> 0-based token
  dl_tab *text_map;       // byte of the text -> word
  dl_tab *found;          // positions a sub-matcher found
  dl_tab *found_words;    // the same, converted
  dl_tab *found_offsets;
  dl_tab *values;         // pattern numbers
  d_string *found_strings;
  d_string *unused;
  classifier_engine *classifiers;
  AT_L13 *alternates;     // the word automaton of alternate spellings
};

mcat_term_scratch *init_mcat_term_scratch();
void rm_mcat_term_scratch(mcat_term_scratch *s);

// The number of matches; words, offsets and strings hold them in match
// order (0-based word indexes, byte offsets in text, NUL-ended decimal
// action sets). Without a tokenizer: "NO Tokenizer found \n" (level 0) and
// 0 matches with empty outputs.
int32_t match_string_mcat_matcher(dl_tab *words, dl_tab *offsets, d_string *strings,
                                  uint32_t *last_word, const char *text, const char *second_text,
                                  int32_t alt_start, int32_t alt_end, int32_t longest,
                                  const mcat_matcher *matcher, mcat_engine *engine,
                                  const case_mapping *case_map, int32_t ignore,
                                  mcatrules_context *context, const uni_punc_mapping *punctuation,
                                  int32_t *counted, const mcat_concept_matcher *global_concepts,
                                  int32_t skip_concepts);

// The text as a word automaton: each token a '/' and then its bytes; the
// tokens between "[A]" and "[\A]" are alternatives, each a path from the
// state the "[A]" token's '/' reaches to one shared state. The matcher's
// wildcard set is matched along every path: the number of matches, their
// start and end states in the engine's found positions, each state's
// 1-based token number in its S-map; strings is emptied. 0 without a
// wildcard set. Plain-term classifiers and concept terms cannot be used
// over alternatives: they are reported (level 0) and left out.
int32_t match_fso_mcat_matcher(d_string *strings, const char *text, const mcat_matcher *matcher,
                               mcat_engine *engine);
