// Candidate words of a Chinese text as weighted edges over a `c_mdic`, the
// segmentation graph they make, and the whole-text cheapest segmentation.
//
// Edge table: four int32 per edge (start, inclusive end, length, token
// code). Edge flags: one byte per edge, 1 for a dictionary word when the
// dictionary has a frequency classifier.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct c_mdic;
struct d_string;
struct dl_tab;

// Every position of a unit at or above U+0100 starts at least one edge;
// every run of units below U+0100 is one edge of code 28347298. Edges from
// index 0; the number of edges.
uint32_t matches_in_buff_c_mdic_fso(dl_tab *edges, const uint16_t *text, const c_mdic *dic, d_string *flags);
// The weight label of an edge: its cost / 100. Costs never fall below 0.
uint32_t edge_weight_c_mdic(const int32_t *edge, uint8_t flag, const uint16_t *text, const c_mdic *dic);
// One state per position 0..n, a transition per edge from its start to its
// end + 1 weighted in band 0, state n final. The given graph is cleared and
// refilled; without one a new graph is made (the caller releases it).
FSOBJECT *edges_to_graph_c_mdic(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                const uint8_t *flags, const uint16_t *text, const c_mdic *dic);
// The same graph with the weight label of each edge from weight(edge, flag,
// text, dic): the Chinese and Japanese graphs differ only there.
using edge_weight_fn = uint32_t (*)(const int32_t *edge, uint8_t flag, const uint16_t *text, const void *dic);
FSOBJECT *edges_to_weighted_graph(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                  const uint8_t *flags, const uint16_t *text, const void *dic,
                                  edge_weight_fn weight);
// A new editable one-band graph over an integer alphabet.
FSOBJECT *new_graph_c_mdic();
// boundaries[k]: index after word k; codes[k]: its token code. Number of words.
uint32_t segment_buff_c_mdic(dl_tab *boundaries, dl_tab *codes, const uint16_t *text, const c_mdic *dic,
                             FSOBJECT *graph);
// codes[k] = code of the first edge from the previous boundary (0, or the
// given first start) to boundaries[k].
int32_t get_c_mdic_information(int32_t *codes, const int32_t *boundaries, const int32_t *edges,
                               uint32_t nb_edges, uint32_t n);
int32_t get_c_mdic_information_2(int32_t *codes, const int32_t *boundaries, const int32_t *edges,
                                 uint32_t nb_edges, uint32_t n, int32_t first_start);
