// Where a pattern automaton matches inside a text automaton (a word
// lattice): the pairs (start state, end state) of the text between which a
// text path is read by the pattern, comparing band-0 labels.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct dl_tab;
struct lset;
struct p_engine;
struct slp;

// Exhaustive search from every start: pairs written from cell 0 of the
// match table (start, end, start, end, ...), the final pattern state's
// value per match into types when given. The pattern is relabelled onto
// the text's band-0 alphabet; its band-0 default label matches a text label
// it has no transition for. The number of matches (one per final pattern
// state that reaches a pair).
int32_t match_aut_in_aut_fso_buff(dl_tab *matches, dl_tab *types, FSOBJECT *text, FSOBJECT *pattern,
                                  lset *configurations, p_engine *pool);
int32_t match_aut_in_aut_fso(dl_tab *matches, FSOBJECT *text, FSOBJECT *pattern);
// The first start state from `first` on that has a match: its matches (all
// from that start), their pattern values and their output states, and in
// `out` the text paths from that start that the pattern reads (matched ends
// final). The default symbol is the text's band-0 default label when its
// props' default band is 0. 0 when no start from first on matches.
int32_t first_match_from_fso_fso_buff(dl_tab *matches, dl_tab *types, dl_tab *outs, FSOBJECT *out,
                                      FSOBJECT *text, uint32_t first, FSOBJECT *pattern, slp *pairs);
