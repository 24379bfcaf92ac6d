// A tagging run of the rule tagger and what it leaves: tokenization into a
// result, dictionary morphology (candidate tags with weights), lexical
// rules, weighted grammatical rules over all paths of the sentence, and a
// wrap-up that keeps one tag and one root per word; then the result's
// getters, appending one result to another, and concept matching.
//
// A run only reads the tagger; all scratch lives in the engine (one per
// thread) and the words in the result (one per caller).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct dl2_tab;
struct hntagger;
struct ltk_engine;
struct sent_info;
struct sentence_tkzo;
struct tokenizer_o;
struct hntagger_engine_scratch;  // the chart and the concept matcher's sets

// Per-run state of one text: the joined string and its word map, the
// candidates of each word, the lexical groups and the lexical concepts.
struct hntagger_internal {
  int32_t ref_count;
  int32_t owner;
  d_string *joined;         // "/w0/w1/.../" lower-cased byte by byte (ASCII)
  dl_tab *char_words;       // per byte of joined, its word ("/" belongs to the next)
  dl_tab *word_offsets;     // not written: a word's start and end are its token record's
  dl_tab *dic_class;
  dl_tab *forced_tag;
  dl_tab *forced_weight;
  dl_tab *default_tag;
  dl_tab *word_code;        // tag-alphabet code of the lower-cased word, or 100000000
  dl_tab *nb_candidates;
  dl2_tab *cand_tags;
  dl2_tab *cand_weights;
  int32_t nb_groups;
  dl_tab *group_at_word;
  dl_tab *group_tag;
  dl_tab *group_end;
  int32_t nb_lex_concepts;
  dl_tab *lex_concept_tag;
  dl_tab *lex_concept_first;
  dl_tab *lex_concept_last;
  dl_tab *lex_starting_count;
  dl_tab *lex_ending_count;
  dl2_tab *lex_starting;
  dl2_tab *lex_ending;
  dl_tab *second_class;
  dl_tab *preassigned;      // per word: 1 when its tags came with the token
};

struct hntagger_result {
  int32_t ref_count;
  int32_t owner;
  d_string *text;
  sent_info *words;
  tokenizer_o *tokenizer;
  uint32_t nb_words;
  dl_tab *tag_codes;
  d_strings *word_texts;
  d_strings *tag_names;
  d_strings *roots;
  dl_tab *offsets;
  // Concept matches.
  uint32_t nb_concepts;
  dl_tab *concept_words;
  dl_tab *concept_bytes;
  d_string *keep_flags;
  dl_tab *matches_at_word;
  dl2_tab *match_lists;
  // While one sentence of a longer text is run: the token records of its
  // words are those of the whole text's result, from record run_base on
  // (not owned); null otherwise, and the words are this result's own.
  sent_info *run_words;
  uint32_t run_base;
  // Where a word's tag name and root are (HNTAGGER_KEPT_* bits; none set:
  // the name of its tag code in code_names, the root its own text, which
  // is always its token record's). A run writes only what differs.
  dl_tab *kept;
  // The names of the tag codes the words since the last clear have:
  // code_names[c] holds code c's when code_named[c] is names_generation,
  // which each clear moves on.
  d_strings *code_names;
  dl_tab *code_named;
  int32_t names_generation;
};

// A word's tag name: the token's own mapped name, or its text in tag_names.
constexpr int32_t HNTAGGER_KEPT_MAPPED_NAME = 1;
constexpr int32_t HNTAGGER_KEPT_NAME = 2;
// A word's root in roots (else it is the word).
constexpr int32_t HNTAGGER_KEPT_ROOT = 4;

// An engine keeps, from run to run, what it read of the taggers it ran
// (their rule automaton flat, their dictionary's answers for recent words),
// told apart by the tables' addresses and sizes: it is released before the
// taggers it ran, or with them.
struct hntagger_engine {
  int32_t ref_count;
  int32_t owner;
  d_string *lower;
  d_string *first_lower;
  d_string *conversion;
  d_string *scratch;
  dl_tab *positions;
  dl_tab *values;
  dl_tab *tags;
  dl_tab *map;
  hntagger_internal *state;
  ltk_engine *ltk;
  d_strings *strings;
  int32_t case_insensitive;
  hntagger_result *sentence_result;
  // After a sentence-by-sentence run: the run state of all its words, so
  // that concept matching sees every sentence.
  hntagger_internal *whole;
  int32_t by_sentence;
  hntagger_engine_scratch *work;
  // The scratch token of the walks, kept from run to run with its
  // tokenizer (one reference held).
  struct token *walk_token;
  tokenizer_o *walk_tokenizer;
  // The caller's cursor over a sentence tokenizer, or null: runs with that
  // tokenizer walk it rather than make one each (not owned).
  struct sentence_token *sentence_cursor;
  sentence_tkzo *cursor_tkzo;
  // Without the caller's cursor: the engine's own, made on the first run
  // with a sentence tokenizer and kept for the next runs with it, with a
  // reference on the word tokenizer whose tokens it holds.
  struct sentence_token *kept_cursor;
  sentence_tkzo *kept_cursor_tkzo;
  tokenizer_o *kept_cursor_tokenizer;
  // After a sentence-by-sentence run: 1 once `whole` holds the joined
  // string of all its words (made when concept matching first needs it).
  int32_t whole_joined;
};

hntagger_internal *init_hntagger_internal();
void rm_hntagger_internal(hntagger_internal *state, int32_t tag);
void clear_hntagger_internal(hntagger_internal *state);
void add_rule_match_hntagger_internal();

hntagger_engine *init_hntagger_engine();
void rm_hntagger_engine(hntagger_engine *engine, int32_t tag);
void set_case_insensitive_hntagger_engine(hntagger_engine *engine, int32_t flag);

hntagger_result *init_hntagger_result(hntagger *tagger);
void clear_hntagger_result(hntagger_result *result);
void rm_hntagger_result(hntagger_result *result, int32_t tag);

// Runs of the engine with `stk` walk the caller's cursor over it (from
// get_token_sentence_tkzo) instead of making one per run, so that a run
// makes nothing on a tokenizer that other threads share. The caller keeps
// the cursor while it is set and releases it; null cursor: one per run.
void set_sentence_cursor_hntagger_engine(hntagger_engine *e, sentence_tkzo *stk,
                                         struct sentence_token *cursor);
// Readies a loaded tagger for runs on several threads at once, each with
// its own engine and result: its automata stop caching look-ups in
// themselves. Until the tagger is changed again (compounds added).
void share_hntagger(hntagger *tagger);

// Sentence by sentence when a sentence tokenizer is given or held.
uint32_t tag_string_hntagger(hntagger_result *result, const char *text, hntagger *tagger,
                             hntagger_engine *engine, tokenizer_o *tk, sentence_tkzo *stk);
uint32_t tag_string_hntagger_internal(hntagger_result *result, const char *text, hntagger *tagger,
                                      hntagger_engine *engine, tokenizer_o *tk);
uint32_t tag_string_hntagger_with_stkzo(hntagger_result *result, const char *text,
                                        hntagger *tagger, hntagger_engine *engine,
                                        tokenizer_o *tk, sentence_tkzo *stk);
uint32_t tag_string_with_encoding_hntagger(hntagger_result *result, const char *text,
                                           hntagger *tagger, hntagger_engine *engine,
                                           tokenizer_o *tk, void *ignored, sentence_tkzo *stk);
int32_t tokenize_hntagger(hntagger_result *result, hntagger_internal *state, const char *text,
                          hntagger *tagger, hntagger_engine *engine, tokenizer_o *tk);
// One word of words_named_hntagger: its bytes in the text (both ends
// inclusive), its own text and whether its tag is the name asked about.
using hntagger_word_fn = void (*)(void *data, int32_t start, int32_t end, const char *word,
                                  uint32_t length, bool named);
// The words of a text tagged alone (tag_string_hntagger with the tagger's
// own tokenizer and no sentence tokenizer), each with whether its tag
// would be `name`, for a caller that reads no other tag or root: without
// the dictionary, the lexical and the grammatical rules when their outcome
// cannot be that name. That holds for a tagger whose dictionary entries,
// lexical rule outputs and word classes other than the newline class
// never have the name (asked once per tagger and name), over a text
// without a newline token when the newline class has it: a word's tag is
// then the name only when its token carries it. Calls `each` for every
// word in order and answers their count; answers -1 without calling it
// when the stages would have to run (the tagger holds a sentence
// tokenizer, traces, or may give the name otherwise): the caller tags.
int32_t words_named_hntagger(const char *text, hntagger *tagger, hntagger_engine *engine,
                             const char *name, hntagger_word_fn each, void *data);
void morpho_hntagger(hntagger_result *result, hntagger_internal *state, hntagger *tagger,
                     hntagger_engine *engine);
int32_t match_lexical_rules_hntagger(hntagger_result *result, hntagger_internal *state,
                                     hntagger *tagger, hntagger_engine *engine);
void match_grammatical_rules_hntagger(hntagger_result *result, hntagger_internal *state,
                                      hntagger *tagger, hntagger_engine *engine);
void wrap_up_hntagger_internal(hntagger_result *result, hntagger_internal *state,
                               hntagger *tagger, hntagger_engine *engine);
void display_hntagger_internal(FILE *stream, hntagger_result *result, hntagger_internal *state,
                               hntagger *tagger);
int32_t lookup_single_word_hntagger(d_string *out, const char *word, hntagger *tagger,
                                    hntagger_result *result, hntagger_engine *engine,
                                    tokenizer_o *tk);

// Result getters: 0 or none at or beyond the word count.
int32_t get_start_hntagger_result(const hntagger_result *result, uint32_t word);
int32_t get_end_hntagger_result(const hntagger_result *result, uint32_t word);
const char *get_word_hntagger_result(const hntagger_result *result, uint32_t word);
const char *get_root_hntagger_result(const hntagger_result *result, uint32_t word);
const char *get_tagname_hntagger_result(const hntagger_result *result, uint32_t word);
// The tag name with its leading mark (":" for a tag of the tag map), as the
// run stored it; get_tagname_hntagger_result gives what follows the mark.
const char *get_marked_tagname_hntagger_result(const hntagger_result *result, uint32_t word);
void display_hntagger_result_std(const hntagger_result *result);
void display_hntagger_result(FILE *stream, const hntagger_result *result);
uint32_t append_hntagger_results_with_offset(hntagger_result *target,
                                             const hntagger_result *source, int32_t offset,
                                             int32_t sentence);

// Concept matching.
uint32_t match_concept_hntagger(hntagger_result *result, const char *text, hntagger *tagger,
                                hntagger_engine *engine, tokenizer_o *tk, sentence_tkzo *stk);
uint32_t match_concept_with_encoding_hntagger(hntagger_result *result, const char *text,
                                              hntagger *tagger, hntagger_engine *engine,
                                              tokenizer_o *tk, void *ignored,
                                              sentence_tkzo *stk);
uint32_t find_concept_hntagger(hntagger_result *result, hntagger_internal *state,
                               hntagger *tagger, hntagger_engine *engine);
uint32_t find_concept_hntagger_old(hntagger_result *result, hntagger_internal *state,
                                   hntagger *tagger, hntagger_engine *engine);
void add_concept_match_hntagger(hntagger_result *result, int32_t first, int32_t last);
void add_subgram_hntagger_concept(hntagger_result *result, hntagger_internal *state);
int32_t get_concept_pos_hntagger_result(int32_t *start, int32_t *end, uint32_t match,
                                        const hntagger_result *result);
int32_t get_concept_word_pos_hntagger_result(int32_t *first, int32_t *last, uint32_t match,
                                             const hntagger_result *result);
int32_t get_concept_string_hntagger_result(d_string *out, uint32_t match,
                                           const hntagger_result *result);
