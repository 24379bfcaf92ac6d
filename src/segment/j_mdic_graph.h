// Candidate words of a Japanese text as edges over a `j_mdic` (dictionary
// words, katakana, hiragana, full-width Latin, numeral and Latin runs,
// unknown units), their weights, the word graph they make and the
// whole-text cheapest segmentation.
//
// Edge table: four int32 per edge (start, inclusive end, length, token
// code). Flags: one byte per edge, 1 for a dictionary word when the
// dictionary has `weight_cls`.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/kx_encoding.h"

struct FSOBJECT;
struct chmap;
struct j_mdic;
struct d_string;
struct dl_tab;

bool is_j_katakana_start(uint16_t c);
bool is_j_katakana_continuation(uint16_t c);
bool is_j_hiragana(uint16_t c);
bool is_j_fullwidth_alphabet_start(uint16_t c);
bool is_j_numeral_start(uint16_t c);
// True when c ends a numeral run: the first test, and the second that also
// lets ASCII digits and U+002C to U+002F run on.
bool is_j_numeral_end(uint16_t c);
bool is_numeral_end(uint16_t c);

void add_to_edges(dl_tab *edges, int32_t start, int32_t end, int32_t length, int32_t code, uint32_t k);
// The main matcher; the number of edges.
uint32_t matches_in_buff_j_mdic_fso(dl_tab *edges, const uint16_t *text, const j_mdic *dic, d_string *flags);
// Dictionary words from every position of a katakana string, an unknown
// unit where none starts; no runs.
uint32_t matches_in_katakana_buff_j_mdic_fso(dl_tab *edges, const uint16_t *text, const j_mdic *dic,
                                             d_string *flags);
// The second matcher: ASCII digits start numeral runs that run over commas.
uint32_t matches_in_buff_j_mdic_fso_2(dl_tab *edges, const uint16_t *text, const j_mdic *dic, d_string *flags);
// The weight classifier's number for the first `length` units of word
// (JMDIC_ABSENT when it lists none); recent answers are kept per thread.
int32_t word_weight_j_mdic(const uint16_t *word, int32_t length, const j_mdic *dic);
// The weight of an edge of the text given to the graph.
uint32_t edge_weight_j_mdic(const int32_t *edge, uint8_t flag, const uint16_t *text, const j_mdic *dic);
// States 0..n, a transition per edge weighted in band 0, state n final
// (type 5). The given graph is cleared; without one a new one is made.
FSOBJECT *edges_to_graph_j_mdic(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                const uint8_t *flags, const uint16_t *text, const j_mdic *dic);
// ends[k]: index after word k; codes[k]: its code. The number of words.
uint32_t segment_buff_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic, FSOBJECT *graph);
// codes[k] = code of the first edge from the previous end (first_start for
// the first word) to ends[k].
int32_t get_j_mdic_information(int32_t *codes, const int32_t *ends, const int32_t *edges, uint32_t nb_edges,
                               uint32_t count, int32_t first_start);
// The page's bytes (in the encoding, through the map) as UCS-2 without
// its markup, cut after each line feed; each line is segmented as a whole
// text ("Processing %d...\n" on standard output, lines from 1) and, when it
// has words, written as "/", each word and "/", then a line feed, in
// big-endian UCS-2; two 0 units end the output. 0 when the dictionary did
// not load (nothing written), else 1.
int tokenize_webpage_shortest_path(FILE *out, const char *page, uint64_t length, kx_encoding encoding,
                                   const chmap *map, const char *dictionary_path);
