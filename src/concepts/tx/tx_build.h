// Building pattern data from a configuration text of KEY=value lines: the
// resources the lines name are loaded, the numbered patterns declared with
// their kinds, names, levels, priorities and texts, the grammar patterns
// compiled, the automata of each level combined into one match automaton,
// and the classifier, regular-expression and semantic-dictionary sources
// combined (tx_combine.h). Every failure is reported through the error hook
// and gives none; nothing is left in the working directory.
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct classifier;
struct dl_tab;
struct fpat;
struct mcatobj;
struct rtn;
struct tx_data;

// Bounds of the declared counts: a larger "NB_PATTERNS=" or "NB_LEVELS="
// value fails the build with its line, before anything is allocated.
constexpr int32_t TX_BUILD_MAX_PATTERNS = 1000000;
constexpr int32_t TX_BUILD_MAX_LEVELS = 10000;

// A new pattern data (reference count 0), or none.
tx_data *build_txdata(const char *path);

// The same, with objects built beforehand: a classifier for the CLASSIFIER
// patterns (that combination is then skipped), one for the ICLASSIFIER
// patterns (likewise), pattern sets for either, a category object. The data
// takes over the caller's reference of the classifier for the CLASSIFIER
// patterns, of the first given of the other three, and of the category
// object; the references of objects it does not store stay the caller's.
tx_data *build_txdata_with_classifier(const char *path, classifier *patterns,
                                      classifier *insensitive_patterns, fpat *pattern_set,
                                      fpat *insensitive_pattern_set, mcatobj *categories);

// Reads a configuration text as the builders do, loading nothing: 1 when
// the builders would accept its lines and numbers, else 0 after the report.
int32_t check_tx_config(const char *path);

// Compiles one grammar file with its root symbol into a network and an
// automaton over the tagger alphabet, through the lexical syntax. 1 with
// both set; 0 with both none after the report ("Unable to open %s.",
// "Syntax error in %s.").
int32_t builds_rtn_and_fso(rtn **network, FSOBJECT **automaton, ALPH_O *tagger_alphabet,
                           FSOBJECT *lex_syntax, const char *grammar_path, const char *root);

// The deterministic union of the automata (count >= 1, each present) whose
// final states name the automata that end there: a final state of type t
// (t >= 1) ends the positions listed from index[t] in lists, each list
// ascending and ended by 100000001. Results in the compact direct layout;
// none when an automaton cannot be combined.
FSOBJECT *combine_match_fso(dl_tab *lists, uint32_t *lists_length, dl_tab *index,
                            uint32_t *index_length, FSOBJECT *const *automata, uint32_t count);

