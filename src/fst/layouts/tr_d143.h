// TR_D143: the read-only, direct-access form of a deterministic transducer
// from byte strings to integers whose outputs add up along a path (layout
// type 164, two bands). It shares AT_DIR_13's row-displacement table
// (fst/layouts/dir_table.h) and adds one output per cell; a numbering
// transducer answers a word's rank in one check byte, one output and one
// destination per character.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct dl_tab;    // foundation/tables.h
struct TR_L143;   // fst/layouts/tr_l143.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t TR_D143_TYPE = 164;

struct TR_D143 {
  int32_t ref_count;
  int32_t owner_tag;     // -1: relocated from an image
  props *prop;           // two bands
  uint8_t empty_mark;
  uint8_t final_mark;
  uint32_t nb_states;
  uint32_t nb_trans;
  uint32_t length;       // cells
  uint8_t *check;        // length bytes
  int32_t *outputs;      // length outputs (0 in final cells)
  int32_t *wide;         // length destinations, or null
  uint16_t *narrow;      // length destinations, or null
  plmr *region;          // where a relocated record was taken from, or null
};

// An empty object: two-band props, no tables.
TR_D143 *init_tr_d143();
// For the owner's tag at reference count 1 or less: frees the object (a
// relocated one only its own record and props head); above that, drops one
// reference.
void rm_tr_d143(TR_D143 *tr, int32_t tag);

// Compression of a TR_L143 (a pruned copy unless its props say pruned and
// accessible); outputs are copied. Null, after "The input automaton should
// have at least one ASCII character not used." (level 0), when fewer than
// two byte values are free of transitions.
TR_D143 *tr_l143_to_tr_d143(TR_L143 *source, dl_tab *state_map, int32_t wide);
// The numbering transducer of an acyclic deterministic acceptor with byte
// labels: the outputs along a word's path sum to its rank (from 0, a word
// before its extensions, siblings in the order the source enumerates them).
// Null after "The input FSOBJECT must have at least one unused ASCII
// character.\n" or, for a label above 255, "The input FSOBJECT must have byte
// labels.\n" (level 0).
TR_D143 *order_fso_tr_d143(FSOBJECT *source, dl_tab *state_map, int32_t wide);

// The sum of the outputs along the string's path (wrapping, unsigned) with
// the final value in *value; 100000000 (value untouched) when the string is
// not accepted.
uint32_t app_trans_tr_d143(uint32_t *value, const char *string, const TR_D143 *tr);

// Layout file body: type 164, version 1, props, marks, counts, length, check
// bytes, outputs, width, values.
int32_t write_tr_d143(FILE *stream, const TR_D143 *tr);
// "Unknown data type.", "Unknown version" and, for a body whose counts,
// length, width or cells disagree with the stream or each other, "Bad
// TR_D143 in file." (level 0): null.
TR_D143 *read_tr_d143(FILE *stream);

// Memory image: a 64-byte record image, then the props image, the check
// bytes, the outputs and the value table, each at a multiple of 8.
uint64_t mem_tr_d143(const TR_D143 *tr);
uint64_t serialize_tr_d143(void *buffer, const TR_D143 *tr);
uint64_t serialize_to_file_tr_d143(FILE *stream, const TR_D143 *tr);
TR_D143 *offset_pointers_tr_d143_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region);
TR_D143 *offset_pointers_tr_d143(const void *image, uint64_t delta, int sign);

// The FSOBJECT adapter (band 0 bytes, band 1 outputs; states are bases).
FSOBJECT *tr_d143_to_fsobject(TR_D143 *tr);
FSOBJECT *init_fso_tr_d143();
FSOBJECT *init_fso_tr_d143_with_plmr(plmr *region);
FSOBJECT *init_new_fso_tr_d143(FSOBJECT *fso);
FSOBJECT *offset_pointersFSO_tr_d143_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region);
// Wraps the object and runs the generic check; 1.
int32_t assert_struct_tr_d143(TR_D143 *tr);
