// Dictionary acceptors of the AT_L44 layout from word-list text files: each
// line is one entry (a sequence of labels, with a number in mode 1), and the
// result accepts exactly the entries, each ending in a final state that
// carries its number + 1 (5 in mode 0).
//
// Large lists are read in blocks; each block becomes a minimal automaton and
// blocks are merged pairwise like the digits of a binary counter (union,
// then minimisation), so that only a logarithmic number of partial
// dictionaries exist at any time.
//
// Line formats:
// - byte form, mode 0: labels separated by the label separator, each piece
//   numbered in the alphabet (added when absent); two adjacent separators
//   give an empty label, a separator at the end of the labels adds nothing.
// - byte form, mode 1: the same labels up to the first number separator,
//   then the decimal number.
// - Unicode form (UCS-2 files): every code unit one label (its value); in
//   mode 1 the units before the first number separator unit, then the
//   decimal number.
// A number must lie in 0 to 99999998 (it is stored + 1): a line with another
// is refused ("Number out of range (0 to 99999998) in line\n=> %s\n",
// level 0) and not added. A byte line in mode 1 without the number separator
// is refused ("Incorrectly formatted line, expected a separator character
// '%c'\n=> %s\n", level 0); a Unicode one is passed over silently. A mode
// other than 0 and 1 is refused ("Unknown mode %d of the word-list
// reader.\n", level 0) and nothing is read; so is a block of 0 lines ("A
// block of the word-list reader takes at least one line.\n"). A block that
// takes no line before the end of the file ends the reading.
//
// Progress goes to the standard error stream: "0..." at the start, then
// "%d..." after each block with the running count of lines asked for, then
// "done.\n".
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L44;
struct ALPH_O;
struct plmr;
struct slp;
struct lset;

// The byte form over an open text file; every automaton of the build holds
// the alphabet. The file stays open after the last line read. Null when the
// mode is unknown or nothing could be made.
AT_L44 *dicnc_at_l44(FILE *file, uint32_t lines_per_block, char label_separator,
                     char number_separator, int32_t mode, ALPH_O *alph);
// The Unicode form: a new INT alphabet shared by every automaton of the
// build (null for an unknown mode); byte order from the file's byte-order mark (most significant byte
// first without one). The result's band-0 subsequential flag is set.
AT_L44 *dicnum_unicode_at_l44(FILE *file, uint16_t number_separator, uint32_t lines_per_block,
                              int32_t mode);
// One block of at most 10000 lines into a new object of capacity 10000 over
// a new STRING alphabet of capacity 1000 (init_default_alph_o). Null when no
// STRING alphabet can be made.
AT_L44 *lst_at_l44(FILE *file, char label_separator, int32_t mode, char number_separator);
// Reads one block into the object (emptied, given the single state 0): up
// to max_lines lines, the end of the file, or an empty line (consumed),
// whichever comes first. The region, when given, is reset at the end. Sets
// the props of a block: deterministic, band-0 subsequential, accessible,
// co-accessible, ordered, acyclic yes; ambiguous no. The number of lines
// taken (empty line and refused lines included).
uint32_t lst_at_l44_buff(AT_L44 *aut, FILE *file, char label_separator, int32_t mode,
                         char number_separator, uint32_t max_lines, plmr *region);
// The Unicode block: up to max_lines non-empty lines (empty ones are passed
// over and do not end the block); *byte_order as d_ustring_fgets keeps it.
uint32_t lst_unicode_at_l44_buff(AT_L44 *aut, FILE *file, int32_t mode, uint16_t number_separator,
                                 uint32_t max_lines, int32_t *byte_order);
// The two merge loops: while the two topmost of *count slots have equal
// levels (red_stack_at_l44), or while more than one slot is used whatever
// the levels (red_stack_final_at_l44), unite them into the spare slot above
// them, minimise, and keep the emptied operands as spares. The slot table
// must hold at least *count + 1 entries.
void red_stack_at_l44(AT_L44 **slots, int32_t *levels, uint32_t *count, slp *pairs, plmr *region1,
                      plmr *region2, ALPH_O *alph, lset *labels);
void red_stack_final_at_l44(AT_L44 **slots, uint32_t *count, slp *pairs, plmr *region1,
                            plmr *region2, ALPH_O *alph, lset *labels);
