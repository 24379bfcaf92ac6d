// Minimal letter-to-letter transducers (TR_L143: input bytes, 32-bit
// outputs) built from long lists without holding the whole list as one
// tree: the list is read in blocks, each block becomes a tree that is
// minimised at once, and the block transducers are merged pairwise like a
// binary counter (two of the same rank united and minimised into one of the
// next rank), so that at most one merge per rank is pending.
//
// Line forms (empty lines skipped, lines read whole, line end removed):
// - word/rewriting: input bytes, the separator, output bytes; the shorter
//   side is padded with the pad byte to the longer one's length (a pad byte
//   0 on the input side ends the word there);
// - aligned: per pair one input byte, the pair separator, the output text,
//   the output terminator. The output label is the output alphabet's
//   number for the text, else the output dictionary's (added when new),
//   else for the INT kind its decimal value, else the byte after the pair
//   separator (the next pair starting two bytes later).
//
// A line that breaks its form is reported at level 0 ("the input line %s
// has no seperator %c" behind a location line, or "The input line doesn't
// match ... the alphabet in lst_mul_l4_buff"); the builders then give null.
// Progress goes to the standard error stream: "0...", "%d..." per block,
// "done.\n".
#pragma once

#include <cstdint>
#include <cstdio>

struct TR_L143;
struct ALPH_O;
struct alp_dic_d143;
struct plmr;
struct slp;
struct lset;

// Word/rewriting build, output kind CHAR.
TR_L143 *dictrans_tr_l143(FILE *stream, uint32_t block_size, char separator, char pad);
// Aligned build with the caller's output kind and, when given, output
// alphabet (preferred) or output dictionary (not owned by the result).
TR_L143 *dictrans_aligned_tr_l143(FILE *stream, uint32_t block_size, char pair_separator,
                                  char terminator, int32_t output_kind, ALPH_O *alphabet,
                                  alp_dic_d143 *dictionary);
// Merges the top slots while their ranks are equal; the height drops by one
// per merge. Slots above the height hold emptied transducers for reuse.
void red_stack_tr_l143(TR_L143 **stack, int32_t *ranks, uint32_t *height, slp *pairs,
                       plmr *region, plmr *list_region, int32_t output_kind, ALPH_O *alphabet,
                       alp_dic_d143 *dictionary, lset *labels);
// Merges every slot into slot 0.
void red_stack_final_tr_l143(TR_L143 **stack, uint32_t *height, slp *pairs, plmr *region,
                             plmr *list_region, int32_t output_kind, ALPH_O *alphabet,
                             alp_dic_d143 *dictionary, lset *labels);
// Empties the transducer and reads up to block-size non-empty lines into it
// as a tree; the number of lines read, or -1 after a line that breaks the
// form (reported).
int32_t lst_tr_l143_buff(TR_L143 *tr, FILE *stream, char separator, char pad, plmr *region,
                         uint32_t block_size);
int32_t lst_aligned_tr_l143_buff(TR_L143 *tr, FILE *stream, char pair_separator, char terminator,
                                 int32_t output_kind, plmr *region, uint32_t block_size);
// One block of aligned lines into a new tree transducer; null after a bad
// line.
TR_L143 *lst_aligned_tr_l143(FILE *stream, char pair_separator, char terminator,
                             int32_t output_kind, ALPH_O *alphabet, alp_dic_d143 *dictionary,
                             uint32_t block_size);
// Adds one aligned path from the state: input bytes (NUL-ended), one output
// label per input byte; the last state gets the value. An empty input adds
// nothing.
void add_path_tree_tr_l143(TR_L143 *tr, uint32_t state, const char *input,
                           const uint32_t *outputs, int32_t value);
