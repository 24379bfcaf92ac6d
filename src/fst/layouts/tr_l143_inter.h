// The intersection of one band of a TR_L143 with a byte acceptor, and the
// transduction of a string through it.
#pragma once

#include <cstdint>

struct TR_L143;
struct AT_L13;
struct slp;
struct d_string;
struct path_at_l13;
struct dl_tab;

// Into R (emptied first; the pair table too): the acceptor of the other
// band's labels (as bytes) along the paths of T whose band labels A reads.
// State i of R is the i-th (state of T, state of A) pair met from (0, 0).
// T's epsilon on band moves T alone; A's cells bearing that epsilon move A
// alone, each once per pair, labelled with T's epsilon of other, which
// becomes R's band-0 epsilon. Answers the type of the last terminal pair
// met, or 100000000 when there is none. A transducer with a default label
// on band goes to the default variant below when A has no default label,
// else answers 0 with R left empty.
uint32_t inter_tr_l143_at_l13_buff(AT_L13 *R, const TR_L143 *T, const AT_L13 *A, uint32_t band,
                                   uint32_t other, slp *pairs);
// The same with T's default label on band (d_in) standing for every letter
// of A's state that no other cell of T's state bears: the output is the
// letter itself when the default cell outputs the default of other (d_out)
// and d_in = d_out, d_in when it outputs d_out and they differ, else the
// cell's own output. Every default cell of a state is used so. An acceptor
// with a default label of its own is warned about ("[FILE,LINE] warning 0
// inter_tr_l143_at_l13_buff_with_default_trans\nThe automaton should have no
// default character in this function.\n", level 1) and the work goes on.
uint32_t inter_tr_l143_at_l13_buff_with_default_trans(AT_L13 *R, const TR_L143 *T, const AT_L13 *A,
                                                      uint32_t band, uint32_t other, slp *pairs);
// The same into a new AT_L13 (capacity 100) with its own pair table; A's
// band 0 takes T's props of other first. Null when memory could not be had.
AT_L13 *inter_tr_l143_at_l13(const TR_L143 *T, AT_L13 *A, uint32_t band, uint32_t other);

// Scratch for string transduction, reused across calls.
struct trans_string_tr_l143_eng {
  slp *pairs;
  AT_L13 *input;
  AT_L13 *result;
  path_at_l13 *walker;
  dl_tab *map;
  d_string *path_text;
};
// Null when memory could not be had.
trans_string_tr_l143_eng *init_trans_string_tr_l143_eng();
void free_trans_string_tr_l143_eng(trans_string_tr_l143_eng *eng);

// All outputs of text read on band, each followed by "\n", into result
// (emptied first); answers their number (0 when there is none).
uint32_t transduce_string_tr_l143_buff(d_string *result, const TR_L143 *tr, uint32_t band,
                                       const char *text, trans_string_tr_l143_eng *eng);
// The same with the process-wide engine, made at first use: mode 0
// releases it afterwards, mode 1 keeps it, mode 2 only releases it (0).
// Only CHAR outputs are transduced here; other output types answer 0.
uint32_t transduce_string_tr_l143(d_string *result, const TR_L143 *tr, uint32_t band,
                                  const char *text, int32_t mode);
