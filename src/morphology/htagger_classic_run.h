// The classic tagger pipeline: every word of a tokenized sentence is
// analysed with the dictionary (or classed as a number, separator, proper
// noun or unknown word), the classifier's multi-word lexical patterns and
// the weighted grammatical patterns of the pattern automaton propose tags,
// the highest weight wins, and the sentence annotation receives the tags
// and root lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FSOBJECT;
struct d_string;
struct d_strings;
struct dl_tab;
struct hash_string;
struct htagger;
struct htagger_engine;
struct htagger_result;
struct mrph_engine;
struct sent_info;
struct sent_info_tags;
struct tokenizer_o;

// Weights: a word of a single dictionary analysis, a word classed by its
// shape, and a lexical pattern whose weight is "-".
constexpr int32_t HTAG_KNOWN_WEIGHT = 49999;
constexpr int32_t HTAG_SHAPE_WEIGHT = 1;
constexpr int32_t HTAG_FORCED_WEIGHT = 50000;

// The tag information of one sentence. Working word 0 is the marker "."
// put before the sentence, working word i + 1 the sentence's word i.
struct htag_info {
  int32_t ref_count;
  int32_t owner;
  uint32_t nb_words;     // working words
  uint32_t nb_units;     // merged words; 0 without units
  dl_tab *weights;       // per working word, the weight of its tag
  dl_tab *unit_starts;   // per merged word, its first working word
  d_strings *tags;       // per working word, its current tag
  d_strings *roots;      // per working word, its root list
  d_strings *analyses;   // per working word: root ":" tag, ","-separated
  d_strings *spare;      // the merged words, one per merged index
  sent_info *working;    // the sentence re-tokenized after the marker
  sent_info *merged;     // the merged text tokenized (units only)
  tokenizer_o *tokenizer;  // one reference held
  hash_string *lexicon;    // the caller's word-to-analysis table of the current call, not held
};

// The pattern matches of one sentence, lexical ones first.
struct match_infos {
  int32_t ref_count;
  int32_t owner;
  int32_t nb_lexical;
  int32_t nb_matches;
  dl_tab *spans;            // first and last working word per match
  dl_tab *weights;
  d_string *outputs;        // one NUL-ended "/"-separated tag list per match
  d_string *replacements;   // one NUL-ended text per lexical match
};

htag_info *init_htag_info();
void rm_htag_info(htag_info *info, int32_t tag);
void clear_htag_info(htag_info *info);
match_infos *init_match_infos();
void rm_match_infos(match_infos *matches, int32_t tag);
void clear_match_infos(match_infos *matches);

// Annotates the sentence (tags in first_strings through the tag map, root
// lists in second_strings, strings_ready set). 1.
int32_t tag_sent_info_htagger(sent_info_tags *annotation, const sent_info *sentence,
                              hash_string *lexicon, htagger *tagger, htagger_engine *engine);
// The classifier's matches in the "/"-joined working words (lower-cased in
// place): information OUTPUT ":" WEIGHT [":" REPLACEMENT], "-" meaning
// 50000. The number of lexical matches.
int32_t match_lexical_htag(htagger *tagger, char *joined, htagger_engine *engine);
// Analyses every working word, then runs the pattern automaton over them;
// the number of pattern matches.
int32_t match_grammatical_patterns_with_string(htagger *tagger, htagger_engine *engine);

// Tokenizes the text with the tagger's tokenizer into the result and tags
// it; the word count.
uint32_t tag_str_htagger(htagger_result *holder, const char *text, hash_string *lexicon,
                         htagger *tagger, htagger_engine *engine);
// Each line of the input as one sentence, printed "word(TAG,ROOTS) ...".
void tag_file_htagger(FILE *out, FILE *in, hash_string *lexicon, htagger *tagger);
// A path automaton of the sentence's syntax symbols: per symbol one state
// and a transition labelled with the root ("CAN"), the word ("WORD") or the
// symbol's name; "num" of a word reading at most 3000 also "year". The last
// state is final (5). The word count (0 for a wrapped tagger).
uint32_t tag_fso_htagger(FSOBJECT *automaton, const sent_info *sentence, hash_string *lexicon,
                         htagger *tagger, htagger_engine *engine);

// The tag part of each ","-separated analysis of the string, each followed
// by a NUL; the number of analyses + 1.
int32_t tokenize_parts_of_speech(const d_string *analyses, d_string *out);
// The merged index whose first working word is the word, else 0.
uint32_t get_complex_position_of_word_at_pos(const htag_info *info, uint32_t word);
// The merged index of a unit of several words starting at the word, else 0.
uint32_t is_first_word_of_compound(const htag_info *info, uint32_t word);
// The root of a root list (ROOT "," WORD, or the root alone, which may
// itself hold a ","): the list less ",WORD", the list when it is the word,
// else the text before its first ",".
std::string first_root_htagger(const char *roots, const char *word);
// lookup_g_word_mdic of the word with its first byte lower-cased.
int32_t lookup_word_mdic_lower(const htagger *tagger, d_string *out, const char *word,
                               mrph_engine *pool);
