// Breadth-first measures of an automaton: the depth of every state (the
// length of a shortest path from the start) and how many states lie at
// each depth.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct dl_tab;

// Called with (state, counter): the discovery callback first with (0, 0),
// then as each new state is met with the state it was met from; the
// transition callback once each state is expanded. The counter starts at 1
// and counts the calls.
using bfs_callback = void (*)(uint32_t state, int32_t counter);

// The greatest depth; the table (grown to the state count, new entries 0)
// receives each reached state's depth; states not reached keep their
// entries.
int32_t breath_first_search_fso(dl_tab *depths, FSOBJECT *fso, bfs_callback discovered, bfs_callback expanded);
int32_t depth_fso(dl_tab *depths, FSOBJECT *fso);
// The greatest depth D; table entries 0 to D hold the number of states at
// each depth (states not reached count at the depth their entry held).
int32_t depth_histo_fso(dl_tab *table, FSOBJECT *fso);
