// Costs of paths: the cost of a path is the number of its transitions whose
// label on a chosen band is the cost label (a compound boundary, say).
// Pairs (state, cost) are numbered through an lset; pair k is result state
// k, built breadth first. Sources must be acyclic: a cyclic source is
// refused ("The object has a cycle: path costs need an acyclic object.\n",
// level 0).
#pragma once

#include <cstdint>

struct FSOBJECT;
struct dl_tab;
struct lset;

// Builds the pair automaton into the result (empty, of the source's
// model) and the cost of every result state into the map. A transition
// carrying the cost label is followed while the cost is below the ceiling
// and, with the bound flag, while c + 1 is at most the cheapest final pair
// so far (paths of the same minimal cost found later are kept). The
// minimum (100000000 when nothing is accepted) is answered; the minimum and
// maximum also go to the out-parameters given. 100000000 for a cyclic
// source, with the result left empty.
uint32_t cost_char_path_fsobject(FSOBJECT *result, dl_tab *costs, FSOBJECT *source,
                                 uint32_t cost_label, uint32_t band, int32_t bound, lset *pairs,
                                 uint32_t ceiling, uint32_t *minimum, uint32_t *maximum);
// The accepted paths of minimal cost, as a new object of the source's model
// (alphabets shared); null for a cyclic source.
FSOBJECT *best_paths_fso(FSOBJECT *source, uint32_t cost_label, uint32_t band);
// The pair automaton with every transition into a pair dearer than the
// minimum removed; states stay.
void best_paths_fso_buff(FSOBJECT *result, FSOBJECT *source, uint32_t cost_label, uint32_t band,
                         dl_tab *costs, lset *pairs);
// The smallest cost of an accepted path, 100000000 when none.
uint32_t min_cost_path_fso(FSOBJECT *source, uint32_t cost_label, uint32_t band);
// The largest cost of a reachable pair.
uint32_t max_cost_path_fso(FSOBJECT *source, uint32_t cost_label, uint32_t band);
// Per state, the number of accepted words starting there (an array of one
// count per state); 100000000 stays on the states of a cyclic object.
void pthnb_fsobject(uint32_t *counts, FSOBJECT *source);
