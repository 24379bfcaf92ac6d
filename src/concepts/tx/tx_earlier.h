// The entry points around the matching operation and the pieces of the
// earlier matching path: matching the lines of the standard input, the
// pattern data's default context and stop words, level markers, semantic
// words and the pseudo-acyclic reduction of a tagged lattice.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct sent_info;
struct tag_engine;
struct tx_context;
struct tx_data;
struct tx_engine;
struct tx_result;

// The earlier matching path, for pattern data with a word tagger (other
// data leave the result cleared, holding the text): the words' tagged
// lattice reduced to one band, level markers for classifier matches and
// the levels before the last, grammar and classifier candidates kept by
// the longest or non-overlapping rule (classifiers weighing 10, grammars
// their pattern's priority under priorities) or by pruning. The result
// holds the all-words matches first (pattern 100000000), then the grammar
// matches, then one match per item of each classifier match wider than one
// byte. 0.
uint32_t match_analyze_tx_old(tx_result *result, const char *text, tx_data *data,
                              const tx_context *context, tx_engine *engine);

// Each line of the standard input (line end removed) matched without
// input and printed with display_tx_result on out; the second argument is
// not consulted. The number of lines matched.
uint32_t match_file_tx(FILE *out, void *unused, tx_result *result, tx_data *data,
                       tx_context *context, tx_engine *engine);
uint32_t match_file_tx_new(FILE *out, void *unused, tx_result *result, tx_data *data,
                           tx_context *context, tx_engine *engine);
// The same over any stream of lines.
uint32_t match_lines_tx(FILE *out, FILE *in, tx_result *result, tx_data *data,
                        tx_context *context, tx_engine *engine);

// Releases the previous default context (the data's owner tag), stores the
// new one and holds a reference on it.
void set_default_context_tx_data(tx_data *data, tx_context *context);
// One word a line into a frozen table, the data's stop words (the previous
// list released); 1, or 0 with the data unchanged when the list cannot be
// built.
int32_t add_stopwords_tx(tx_data *data, const char *path);

// One transition from `from` to `to` labelled with the pattern's label;
// nothing for a pattern or a state the data or the lattice does not hold.
void insert_level_marker(FSOBJECT *lattice, uint32_t pattern, uint32_t from, uint32_t to,
                         const tx_data *data);
// The comma-separated items of each match's information text (texts
// NUL-ended one after another) become transitions from the state of its
// first word to the state after its last word; items join the band-0
// alphabet.
void add_semantic_words_fso_tx(FSOBJECT *lattice, uint32_t nb_matches, const int32_t *spans,
                               const char *infos, const int32_t *word_states,
                               const sent_info *sentence, tag_engine *engine);
// The older form: item, copies of the words, then "_s", as a parallel path.
void add_semantic_words_fso_tx_old(FSOBJECT *lattice, uint32_t nb_matches, const int32_t *spans,
                                   const char *infos, const int32_t *word_states,
                                   const sent_info *sentence, tag_engine *engine);

// A reduced copy of an acyclic lattice in which every state reaches a final
// state without transitions: states of equal height whose transition count
// and first (label, target) agree are merged. Any number of transitions a
// state. Returns 1, or 0 (output empty) for a cyclic input or a final state
// that cannot be reached from every state.
int32_t pseudo_acyclic_minimize_fso(FSOBJECT *out, FSOBJECT *in, tag_engine *engine);

// Retired: reports "pos == 0\n" and does nothing.
void copy_first_path_in_fso(FSOBJECT *target, uint32_t from, void *unused, void *alphabet,
                            void *engine, uint32_t to, uint32_t label);
