// The heaviest path of an item graph and the pruning that keeps only the
// reading it chooses: competitors of its tag items and every item that no
// chain of relations links to it are disabled.
#pragma once

#include <cstdint>

struct dl_tab;      // foundation/tables.h
struct tei;         // thesaurus/lei/tei.h
struct lei_engine;  // the fact-extraction engine; its pools are not used yet

// Items of the heaviest path from state 0 to the last state of the
// topological order, in path order (100000000 for a transition of no item);
// the number of transitions on it. 0 and nothing written without states.
// Ties go to the state first in the order, then to the transition added
// first.
uint32_t find_best_path_tei(dl_tab *path, tei *graph, lei_engine *engine);
// The best path, then both pruning steps over it. 1.
int32_t best_path_tei(tei *graph, lei_engine *engine);
// For each POS_EXCL relation with one end on the path, disables the other.
int32_t remove_mutually_exclusive_pos_tei(tei *graph, uint32_t count, const uint32_t *path_items,
                                          lei_engine *engine);
// Disables every item from which no chain of relations (POS_EXCL aside)
// leads to the path and to which none runs from it.
int32_t remove_non_connected_items_tei(tei *graph, uint32_t count, const uint32_t *path_items,
                                       lei_engine *engine);
