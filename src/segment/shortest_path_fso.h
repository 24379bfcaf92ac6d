// Cheapest path from state 0 to the first final state reached, over any
// finite-state object: Dijkstra's search with the weights of one label band.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct dl_tab;

// Weights from `band`'s labels, or 1 per transition when band is 100000000.
// Sums are kept in 64 bits, so long texts of heavy edges still reach the
// end. The path table receives the states after state 0, in order (the last
// is the final state); the label table, when given, one label per band for
// every transition after the first. Among equally cheap paths the one
// relaxed first is kept. The number of states on the path, or 0 when no
// final state other than state 0 is reachable (path and labels untouched).
uint32_t shortest_path_fsobject(dl_tab *path, dl_tab *labels, uint32_t band, FSOBJECT *fso);
