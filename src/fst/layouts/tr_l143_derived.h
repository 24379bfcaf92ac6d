// Automata derived from a TR_L143: composition of two transducers, the
// projection on one band, the band swap, the walk over its paths and the
// heights of its states.
#pragma once
#include <cstdint>
#include <cstdio>

struct TR_L143;
struct AT_L13;
struct path_at_l13;
struct dl_tab;

// T1 then T2 through their FSOBJECT views (compose_fso): the new TR_L143.
// T1 must have letter outputs (CHAR, or an output alphabet of kind CHAR);
// otherwise "[%s,%d] error compose_tr_l143 0.\nThe output type of the first
// transducer should be letters\n" (level 0) and null. A result of another
// layout: "[%s,%d] error compose_tr_l143 2.\nThe resulting transducer is not
// of correct type\n" (level 0) and null.
TR_L143 *compose_tr_l143(TR_L143 *t1, TR_L143 *t2);

// The layout type proj_tr_l143 gives for n bands: 17765 for more than two,
// 24 for band 0 or for band 1 of a CHAR-output transducer, else 0.
uint32_t type_proj_tr_l143(const TR_L143 *tr, uint32_t n, const uint32_t *bands);
// One band as an AT_L13 (same states, types and destinations; band 1 as the
// outputs' low bytes); null for any other request.
AT_L13 *proj_tr_l143(const TR_L143 *tr, uint32_t n, const uint32_t *bands);
// 154 for a CHAR-output transducer, else 0.
uint32_t type_swb_tr_l143(const TR_L143 *tr);
// The bands exchanged (cell (i, o, d) becomes (o's low byte, i, d)), band
// props exchanged, rho lists left; null unless the outputs are CHAR.
TR_L143 *swb_tr_l143(const TR_L143 *tr);

// Paths from `start` depth first in list order, a terminal state reported
// before its extensions. The walker's word holds the input bytes, its
// second word the outputs' low bytes. The reached state's type when not 0,
// else 100000000. A path is at most limit (and the walker's size - 1)
// long.
uint32_t first_path_tr_l143(path_at_l13 *walker, const TR_L143 *tr, uint32_t start,
                            uint32_t limit);
// The next path: the type of its terminal state, 100000000 when none is
// left (length 0).
uint32_t next_path_tr_l143(path_at_l13 *walker, const TR_L143 *tr);
// Each path's input bytes on a line ("%s\n"); the number of paths, 0 (and
// nothing printed) when the first path does not end in a terminal state.
uint32_t lst_path_tr_l143(FILE *out, const TR_L143 *tr);
// One line per path into buffer: the input bytes without band 0's epsilon,
// a space, the output bytes without band 1's epsilon, "\n". The number of
// lines; 0 and an empty buffer when the first path is not terminal.
uint32_t lst_matching_tr_l143(char *buffer, uint64_t buffer_size, void *unused,
                              const TR_L143 *tr, path_at_l13 *walker);

// The height of every state (into the table, grown as needed; a table of
// its own when none is given): the longest way to a terminal state
// without outgoing way, 0 for such a state, 100000000 for a state from
// which no terminal state is reached. The height of state 0; 100000000 when
// a cycle keeps states unsettled.
uint32_t height_tr_l143(const TR_L143 *tr, dl_tab *table);
// The heights, then the table's first h + 1 cells replaced by the number of
// states of each height 0 .. h; h.
uint32_t height_histo_tr_l143(const TR_L143 *tr, dl_tab *table);
