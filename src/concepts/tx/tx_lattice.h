// The match lattice of one text and the stages that enrich it: semantic
// dictionaries add labels, word-string classifiers and pattern sets,
// regular-expression sets and the level automata add candidate records
// (first word, last word, pattern, weight 1, serial) and, where later stages
// can use them, pattern labels between the states of their words.
//
// Information strings of classifier and pattern-set entries are lists of
// comma-separated items "P:text", "P:__KXOP1:C:text" (only when category C
// was found), "P:__KXOP2:C:text" (only when it was not) and, for classifier
// entries, "P:__COND:text" (sets the engine's conditional flag). P is a
// number for numbered entries and a pattern name for named ones; an unknown
// name, a number not below the pattern count or a failed condition gives no
// record.
#pragma once

#include <cstdint>
#include <vector>

struct ALPH_O;
struct AT_L44;
struct FSOBJECT;
struct classifier;
struct d_string;
struct dl_tab;
struct fpat;
struct hash_string;
struct hntagger;
struct sent_info;
struct sent_info_tags;
struct tokenizer_o;
struct tx_context;
struct tx_data;
struct tx_engine;
struct tx_result;

// Entry kinds of the word-string classifier stage.
constexpr int32_t TX_ENTRY_NUMBERED = 1;
constexpr int32_t TX_ENTRY_NAMED = 2;
// Modes of the pattern-set stage: a word string framed by "/", plain text.
constexpr int32_t TX_FPAT_FRAMED = 1;
constexpr int32_t TX_FPAT_TEXT = 2;

// The chain lattice of the text's words and the result's sentence record:
// each word's labels ("##" and the word without tagging; the tagger's syntax
// of its tag with tagging) one transition after another, the last state
// final. With a word tagger, its dictionary lattice of the words (the best
// tagged paths of it with tagging), labels carried over by their text.
// With a chmap remap (internal encoding set, different from the
// context's, no Unicode tokenizer), word starts go through the position map.
void add_tagging_results_to_fso_tx(FSOBJECT *lattice, tx_result *result, const char *text,
                                   ALPH_O *alphabet_copy, const tx_data *data,
                                   const tx_context *context, tx_engine *engine,
                                   int32_t internal_encoding, const dl_tab *position_map);

// Reduced chain builders (no remap, no sentence record), the lattice
// cleared first: the words of a sentence with the annotations the data's
// rule-based tagger gave them, roots cut at their first comma; the words
// the noun-phrase tagger gives the text, through the engine's result.
void add_tag_results_to_fso_tx(FSOBJECT *lattice, const sent_info *sentence,
                               const sent_info_tags *tags, const tx_data *data,
                               tx_engine *engine);
void add_hntagger_results_to_fso_tx(FSOBJECT *lattice, const char *text, hntagger *tagger,
                                    tx_engine *engine, tokenizer_o *tokenizer);

// Each label of each semantic-dictionary match, between the states of its
// first word and of the word after its last. No record.
void match_w_semdic_and_add_to_fso(FSOBJECT *lattice, char *flat, int32_t separator,
                                   const classifier *cl, int32_t mode, const dl_tab *word_states,
                                   void *unused, tx_engine *engine);

// Every entry of the classifier in the separator-joined word string: one
// record per accepted item, with its information text at the serial's
// offsets; a pattern label in the lattice when one is given.
void match_w_classifier_and_add_to_fso(FSOBJECT *lattice, dl_tab *records, uint32_t *count,
                                       d_string *infos, dl_tab *info_offsets, char *flat,
                                       int32_t separator, const classifier *cl,
                                       int32_t entry_kind, const hash_string *category_table,
                                       const dl_tab *word_states, const tx_data *data,
                                       tx_engine *engine);

// The matches of a pattern set (a regular-expression set: the longest match
// from each start byte) over the framed word string or the plain text, the
// framing or the surrounding white space dropped. Words come from
// char_to_word; in plain text a match that does not begin and end on word
// edges gives records but no lattice label. Each record's bytes go to
// raw_spans when given.
void match_w_fpat_and_add_to_fso(FSOBJECT *lattice, dl_tab *records, uint32_t *count,
                                 uint32_t *raw_count, dl_tab *raw_spans, d_string *infos,
                                 dl_tab *info_offsets, const char *text, const dl_tab *char_to_word,
                                 fpat *pattern_set, int32_t mode,
                                 const hash_string *category_table, const dl_tab *word_states,
                                 const tx_data *data, tx_engine *engine);

// The level automata over the lattice: one record per pattern of each
// occurrence, a pattern label for the levels after it, and the analysis of
// grammar and normaliser patterns when the context shows analyses (indexed
// from the first level record of the call).
void match_w_tx_fso(dl_tab *records, uint32_t *count, d_string *analyses,
                    dl_tab *analysis_offsets, FSOBJECT *lattice, ALPH_O *alphabet_copy,
                    const sent_info *sentence, const dl_tab *state_words, const tx_data *data,
                    const tx_context *context, tx_engine *engine);

// The longest match from every start byte of the text, as
// match_string_fso_with_info_group finds it in mode 0 (group labels 17 and
// 18 read no byte): first and last byte at 2i, 2i + 1 of positions, the
// final state's type at i of values. The number of matches.
int32_t match_regex_set_tx(dl_tab *positions, dl_tab *values, const char *text, FSOBJECT *fso);

// Whether the pattern set is a regular-expression set: flagged as carrying
// its own information, one automaton (not a numbering transducer) whose
// final states carry 1-based line numbers, and an information table.
bool is_regex_fpat_tx(const fpat *f);

// The word tagger's lattice of a sentence's words laid into the lattice
// from its start state (which must exist): the dictionary lattice, or with
// tagging its best tagged paths, reduced by the pseudo-acyclic
// minimisation when `reduce`; labels go over by their text into alph.
void word_tagger_lattice_tx(FSOBJECT *lattice, sent_info *sentence, ALPH_O *alph,
                            const tx_data *data, bool tagging, bool reduce, tx_engine *engine);

// The scratch of grammar analyses within one call: made at the first
// analysis, over the call's label alphabet.
struct tx_parser {
  ALPH_O *alph;
  AT_L44 *stretch;
  FSOBJECT *stretch_fso;
  FSOBJECT *cleaned;
  dl_tab *to_lattice;
  dl_tab *to_stretch;
};
// The analysis of a grammar pattern's match between two lattice states:
// the stretch parsed again by the pattern's network, cleaned, its first
// path as text; empty when the parse fails.
void grammar_analysis_tx(d_string *out, tx_parser *parser, FSOBJECT *lattice, uint32_t start,
                         uint32_t end, uint32_t pattern, const dl_tab *state_words,
                         const sent_info *sentence, const tx_data *data, tx_engine *engine);
void release_parser_tx(tx_parser *parser);

// The patterns a level's final state type names (its list up to the end
// mark), those beyond the pattern count left out.
std::vector<uint32_t> level_patterns_tx(const tx_data *data, uint32_t level, uint32_t type);
