// A language package at work on a text: tagging with its word tagger and
// compound matcher, single-word analyses, and phrases by fixed tag
// patterns. Every buffer comes with its capacity in bytes, which the
// writers never pass: what does not fit whole is left out.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct language_pkg;
struct language_pkg_mem_engine;
struct mdic;
struct tag_result;

// Phrase kinds of phrase_extract.
enum : int32_t {
  TLP_PHRASE_A_N = 1,
  TLP_PHRASE_N_N = 2,
  TLP_PHRASE_PN_RUN = 3,
  TLP_PHRASE_NOUN_GROUP = 4,
  TLP_PHRASE_A_NPL = 5,
  TLP_PHRASE_N_NPL = 6,
  TLP_PHRASE_N_AND_N_N = 7,
  TLP_PHRASE_A_A_N = 8,
  TLP_PHRASE_A_A_NPL = 9,
};

tag_result *init_tag_result_tlp(language_pkg *package);
// The result cleared, the text tagged into it and, with a compound matcher,
// its compounds (count, token and byte pairs, information offsets). The
// word count.
uint32_t tag_string_tlp(tag_result *result, const char *text, language_pkg *package,
                        language_pkg_mem_engine *engine);
// The first `maximum` words: their first tags' names joined by one blank
// and ended by 0 (as many whole names as the capacity holds with the 0),
// their first and last bytes into starts and ends. The word count; without
// words the buffer is untouched.
uint32_t tag_string(char *buffer, int32_t capacity, int32_t *starts, int32_t *ends, int32_t maximum,
                    const char *text, language_pkg *package, language_pkg_mem_engine *engine);
// The compound matches of the text; 0 without a compound matcher.
int32_t get_compounds_language_pkg(dl_tab *token_pairs, dl_tab *byte_pairs, d_string *infos,
                                   const char *text, language_pkg *package);
// The longest matches of the package's noun-phrase (proper-name) automaton
// over the tagged text, copied 0-ended, as many whole ones as the capacity
// holds; their number (0 without the automaton or a tagger).
int32_t np_extract_language_pkg(char *buffer, int32_t capacity, const char *text,
                                language_pkg *package, language_pkg_mem_engine *engine);
int32_t pn_extract_language_pkg(char *buffer, int32_t capacity, const char *text,
                                language_pkg *package, language_pkg_mem_engine *engine);
// Phrases of the requested kinds, each 0-ended in the buffer and its kind
// into kinds at its number; a phrase is written only when it fits whole
// with room to spare, and at most capacity - 1 phrases are made. Double
// quotes are taken out of the phrases. Their number.
int32_t phrase_extract(char *buffer, int32_t capacity, int32_t *kinds, const char *text,
                       const int32_t *requested, int32_t nb_requested, language_pkg *package,
                       language_pkg_mem_engine *engine);
// The word's analyses ("lemma:tags"), each 0-ended, as many whole ones as
// the capacity holds; their number.
int32_t morpho_analyze_tlp(char *buffer, int32_t capacity, const char *word, language_pkg *package,
                           language_pkg_mem_engine *engine);
// The word's analyses into out, each 0-ended; their number.
int32_t morpho_analyze(d_string *out, const char *word, const mdic *dictionary);
