// TR_LT113: the read-only, byte-packed form of a byte-to-byte transducer
// (layout type 29, two bands: input bytes, output bytes). Every state and
// transition lies in one byte array; a state is named by the byte offset of
// its record, so following a transition needs no table:
//
//   [255 when terminal] (input, output, destination as 3 bytes LSB first)* 254
//
// Byte 254 cannot start a transition (it ends the list) and 255 cannot start
// the first transition of a non-terminal state (it reads as the mark); the
// conversion refuses such sources. State starts are limited to 16,777,215.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct TR_L143;   // fst/layouts/tr_l143.h
struct AT_L13;    // fst/layouts/at_l13.h
struct FSOBJECT;  // fst/fsobject.h
struct slp;       // foundation/slp.h

constexpr uint8_t IS_TERMINAL_TR_LT113 = 255;
constexpr uint8_t END_TRANSI_TR_LT113 = 254;
constexpr uint32_t TR_LT113_MAX_OFFSET = 16777215;

struct TR_LT113 {
  int32_t ref_count;
  int32_t owner_tag;   // -1: relocated from an image
  props *prop;         // two bands
  uint32_t nb_states;
  uint32_t nb_trans;
  uint8_t *array;
  uint32_t size;       // bytes of the array
  plmr *region;        // where a relocated record was taken from, or null
  // Every state's transitions in non-decreasing order of input byte, as the
  // conversion lays them out: the application stops a state's scan past
  // the byte it reads. Found when the array is made, read or checked; not
  // stored in files or images.
  uint8_t inputs_sorted;
};

// The 3-byte destination of the transition at byte offset `at`.
inline uint32_t cel_d_tr_lt113(const uint8_t *array, uint32_t at) {
  return array[at + 2] | static_cast<uint32_t>(array[at + 3]) << 8 |
         static_cast<uint32_t>(array[at + 4]) << 16;
}
// The offset of the state's first transition (past the terminal mark).
inline uint32_t first_tr_lt113(const TR_LT113 *tr, uint32_t state) {
  return tr->array[state] == IS_TERMINAL_TR_LT113 ? state + 1 : state;
}

// An empty object: two-band props, counts 0, a zeroed array of `size` bytes
// (none for 0).
TR_LT113 *init_tr_lt113(uint32_t size);
// At the last reference frees props, array and record whatever the tag (a
// relocated one only its copied record and props); otherwise drops one
// reference when the tag is the owner's.
void rm_tr_lt113(TR_LT113 *tr, int32_t tag);

// The compact form of a TR_L143 whose outputs are bytes (a pruned copy is
// made unless its props say accessible and pruned). Null, with nothing made,
// when a transition reads 254, or 255 as the first transition of a
// non-terminal state (one line per transition, "Conflict at state %d with
// END_TRANSI_TR_LT113.\n" or "... IS_TERMINAL_TR_LT113.\n" on the error
// stream, then "Unable to do tr_lt113 conversion: reserved input bytes\n",
// level 0), or when a state would start beyond 16,777,215 ("Unable to do
// 3-byte tr_lt113 conversion\n", level 0), or when an output is above 255
// ("Unable to do tr_lt113 conversion: output %u above 255 (state %u)\n",
// level 0).
TR_LT113 *tr_l143_2_tr_lt113(TR_L143 *tr);

// File form: header (106, 29), props, number of states, size, the array.
int32_t write_tr_lt113(FILE *stream, const TR_LT113 *tr);
// Reads that form. Another header: "Incorrect object type\n" (level 0);
// an array that ends early, whose lists are not ended, whose destinations
// are not state starts or whose state count differs: "Bad TR_LT113 in
// file." (level 0). Null in either case.
TR_LT113 *read_tr_lt113(FILE *stream);
// 1 when the array walks as states one after another (each list ended
// inside it), holds exactly nb_states states, and every destination is a
// state start; the transitions counted go to *nb_trans.
bool tr_lt113_array_sound(const uint8_t *array, uint32_t size, uint32_t nb_states,
                          uint32_t *nb_trans);
// The same check, which also gives what tr_lt113_inputs_sorted would in
// *sorted (when not null): one walk of the array instead of two.
bool tr_lt113_array_check(const uint8_t *array, uint32_t size, uint32_t nb_states,
                          uint32_t *nb_trans, uint8_t *sorted);

// 1 when every state's transitions of a sound array come in non-decreasing
// order of input byte.
uint8_t tr_lt113_inputs_sorted(const uint8_t *array, uint32_t size);

// "Transducer of type TR_L113\n", the props, the counts, then a line per
// state ("[offset,5]:" or "[offset,0]:", "-in,out->dest," per transition).
void display_tr_lt113(FILE *stream, const TR_LT113 *tr);
void display_state_tr_lt113(FILE *stream, const TR_LT113 *tr, uint32_t offset);

// ---------------------------------------------------------------------------
// Breadth-first application

struct apply_path_tr_lt113 {
  char *out;         // `length` bytes
  uint32_t state;    // offset
  uint32_t pos;      // input position
  uint32_t out_len;
  uint32_t eps_run;  // steps since the last input byte read
  uint8_t active;
  uint8_t accepted;
};

struct apply_tr_lt113_work {
  uint32_t nb_paths;
  uint32_t length;  // bytes of each output buffer
  apply_path_tr_lt113 *path;
  uint32_t *current, *next;  // slot lists of this and the next generation
};

// A work record of `paths` slots with outputs of `length` bytes (at least 2).
apply_tr_lt113_work *alloc_apply_tr_lt113(uint32_t paths, uint32_t length);
void free_apply_tr_lt113(apply_tr_lt113_work *work);
// Applies the transducer to the text (ended by NUL, "\n" or "\r"): mode 1
// reads input bytes and writes output bytes, mode 2 the reverse; labels
// equal to the band-0 epsilon of the props are read or written as nothing.
// Paths run breadth-first, each in a slot of the work record; a branch that
// finds no free slot is dropped. A path stops when its output would fill its
// buffer (length - 1 bytes and the NUL), when its input position passes
// length - 2, and after more epsilon steps in a row than the transducer has
// states (so an epsilon cycle ends). outputs[0 .. n-1] receive the
// NUL-ended outputs of the accepted paths in slot order (they lie in the
// work record until its next use); answers n. Another mode answers 0.
uint32_t apply_tr_lt113_buff(char **outputs, const char *text, const TR_LT113 *tr,
                             apply_tr_lt113_work *work, int32_t mode);
// Each line of `in` (at most 9,999 bytes, chopped): every output, "%s,%s\n"
// (line, output) with echo, "%s\n" without; "OUT\n" when there is none.
// 100 paths of 10,000 bytes. 1, or 0 when no work record could be had.
int32_t apply_tr_lt113_to_file(FILE *out, FILE *in, const TR_LT113 *tr, int32_t mode,
                               int32_t echo);

// Intersection of the input band with an acceptor into R (emptied): pairs
// (acceptor state, transducer offset) numbered in order of creation are R's
// states, pair 0 = (0, 0). 1 when a terminal pair was met, else 0.
// 0 also when memory failed (R then holds part of the product).
int32_t inter_apply_tr_lt113_at_l13_tr_l143(TR_L143 *result, const TR_LT113 *tr, const AT_L13 *acceptor);
// The same with the caller's pair table, which must be empty and is left
// holding the pairs (pair j is R's state j).
int32_t inter_apply_tr_lt113_at_l13_tr_l143_B(TR_L143 *result, const TR_LT113 *tr,
                                             const AT_L13 *acceptor, slp *pairs);

// ---------------------------------------------------------------------------
// Memory image: a 40-byte record image (0 reference count, 4 owner tag,
// 8 position of the props, 16 states, 20 transitions, 24 position of the
// array, 32 size), then the props image and the array, each at a multiple
// of 8.
uint64_t mem_tr_lt113(const TR_LT113 *tr);
uint64_t serialize_tr_lt113(void *buffer, const TR_LT113 *tr);
uint64_t serialize_to_file_tr_lt113(FILE *stream, const TR_LT113 *tr);
TR_LT113 *offset_pointers_tr_lt113_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
TR_LT113 *offset_pointers_tr_lt113(const void *image, uint64_t delta, int sign);

// ---------------------------------------------------------------------------
// The FSOBJECT adapter (type 29). States are offsets (not consecutive); band
// 0 is the input byte, band 1 the output byte, for labels and searches
// alike. Nothing can be changed through the record but destinations of an
// object that is not a mapped image.
FSOBJECT *tr_lt113_to_fsobject(TR_LT113 *tr);
FSOBJECT *init_fso_tr_lt113();
FSOBJECT *init_fso_tr_lt113_with_plmr(plmr *region);
FSOBJECT *init_new_fso_tr_lt113(FSOBJECT *fso);
// The memFSO and serializeFSO slots: the record image's size plus the
// layout image's; the record image (its own address kept), then the layout
// image, answering the bytes used (0 on failure).
uint64_t memFSO_tr_lt113(FSOBJECT *fso);
uint64_t serializeFSO_tr_lt113(FSOBJECT *fso, void *buffer);
FSOBJECT *offset_pointersFSO_tr_lt113_with_plmr(const void *image, uint64_t delta, int sign,
                                                plmr *region);
int32_t assert_specific_tr_lt113(const TR_LT113 *tr);
int32_t assert_struct_tr_lt113(TR_LT113 *tr);
