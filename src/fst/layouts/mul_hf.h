// MUL_HF: a read-only automaton of any band count packed into one bit
// vector. State q occupies the bits from P(q) to P(q + 1) - 1 (P is a
// position map over state count + 1 values): its type in the state-type
// code, then for each transition in the source's cursor order one code
// word per band (band 0 first) and the signed difference destination - q
// in the offset code. No transition count is stored: a state's transitions
// end where the next state begins.
//
// Also the code selection the compression runs: Huffman codes over byte
// data, the cheapest integer code elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct ALPH_O;
struct FSOBJECT;
struct bit_vector;
struct code_o;
struct dl_tab;
struct hf_ascii;
struct props;
struct reg_mapping;
struct alpha0;
struct mul_hf_fast;
struct plmr;

constexpr int32_t MUL_HF_FROM_AT_L13 = 24;
constexpr int32_t MUL_HF_FROM_FSO = 543;
constexpr int32_t MUL_HF_VERSION = 2;

struct MUL_HF {
  int32_t ref_count;
  int32_t owner_tag;       // -1: made by relocating an image
  props *prop;             // a copy of the source's props
  int32_t reserved;        // 0
  uint32_t nb_states;
  uint32_t nb_trans;
  uint32_t nb_bands;
  bit_vector *bits;
  code_o *stype_code;      // decode-only codes, one reference each
  code_o **label_codes;    // one per band
  code_o *offset_code;
  reg_mapping *positions;  // nb_states + 1 values: each state's first bit, then the total
  int32_t source_type;     // MUL_HF_FROM_AT_L13 or MUL_HF_FROM_FSO
  ALPH_O **alphs;          // per band, null unless the source alphabet was neither CHAR nor INT
  mul_hf_fast *fast;       // prefix tables of the Huffman codes (made with the object, not stored)
};

// ----------------------------------------------------------- code selection

hf_ascii *make_hf_ascii_from_at_l13(const AT_L13 *aut);
// Adds an end symbol: the first byte 1..254 no letter uses, counted once
// per state, written to *end (0 and no end symbol when all are used).
hf_ascii *make_hf_ascii_withend_from_at_l13(const AT_L13 *aut, unsigned char *end);
code_o *build_best_offset_code_o_at_l13(AT_L13 *aut);
code_o *build_best_stype_code_o_at_l13(AT_L13 *aut);
void display_offset_at_l13(FILE *stream, AT_L13 *aut);
// The cheapest integer code (level 0) for the offsets destination - source
// of every transition in visiting order.
code_o *build_best_offset_code_o_fso(FSOBJECT *fso);
// A Huffman code over the types when all are at most 255, else the
// cheapest integer code (level 1) for the types in state order.
code_o *build_best_stype_code_o_fso(FSOBJECT *fso);
// Types above 255 are reported ("The type %d of the state %d is bigger than
// 255 and cannot be encoded with a HF_ASCII code", level 0) and left out.
hf_ascii *build_hf_ascii_stype_fso(FSOBJECT *fso);
hf_ascii *make_hf_ascii_from_band_fso(FSOBJECT *fso, uint32_t band);
uint32_t build_label_array_fso(dl_tab *table, FSOBJECT *fso, uint32_t band);
uint32_t build_type_array_fso(dl_tab *table, FSOBJECT *fso);
// One Huffman code over the low bytes of the listed bands' labels (list
// ended by 100000001). A band not below the dimension: "The band %d is too
// large for the dimension : %d" (level 0), null. A band without a CHAR
// alphabet: "The band %d has not an alphabet of type T_ALP_ASCIId" (level
// 0), counted all the same when the hook returns.
hf_ascii *hf_ascii_of_fso(FSOBJECT *fso, const uint32_t *bands);
alpha0 *build_code_fso_alpha0(FSOBJECT *fso);
// Total bits of the offsets under the alpha0 code (one built and freed
// here when none is given); 0 for an object without states.
uint32_t cost_state_offset_fso_alpha0(FSOBJECT *fso, alpha0 *code);
// Every offset in visiting order, "%d\n".
void display_offset_fso(FILE *stream, FSOBJECT *fso);

// ------------------------------------------------------------------ MUL_HF

// Compresses any object (count 0, owner tag 0); the source is unchanged.
MUL_HF *fso_to_mul_hf(FSOBJECT *fso);
MUL_HF *at_l13_to_mul_hf(AT_L13 *aut);
// Given codes are used as they are and stay the caller's; null ones are
// built for the acceptor.
MUL_HF *at_l13_to_mul_hf_buff(AT_L13 *aut, hf_ascii *letters, code_o *offsets, code_o *stypes);
// While set, compression lists each state on the standard error stream and
// writes the state positions to a new temporary file whose path it prints.
void set_trace_at_l13_to_mul_hf_buff(int32_t on);
// The AT_L13 an object made from one gives back (*type = 24); otherwise
// "Unable to unzip the object" (level 0) and null.
AT_L13 *unzip_mul_hf(MUL_HF *mul, int32_t *type);

MUL_HF *init_mul_hf(uint32_t bands);
void rm_mul_hf(MUL_HF *mul, int32_t tag);
void free_mul_hf(MUL_HF *mul);
void write_mul_hf(FILE *stream, const MUL_HF *mul);
// Null after "Unknown version." (level 0), or when a part is refused or
// does not agree with the others (a position outside the bits, a count
// that does not match): "Bad MUL_HF in file." (level 0). A wrong type word
// is reported ("Incorrect file type.", level 0) and stops the reading.
MUL_HF *read_mul_hf(FILE *stream);
void display_mul_hf(FILE *stream, const MUL_HF *mul, int32_t mode);
reg_mapping *get_state_pos_mapping_mul_hf(const MUL_HF *mul);
int32_t assert_specific_mul_hf(const MUL_HF *mul);
int32_t assert_struct_mul_hf(MUL_HF *mul);

// Memory images: the size, the image written into a buffer (its size),
// and a heap copy over an image moved by delta (owner tag -1; it frees its
// own records only). Null when a piece lies outside the relocation window
// in force or the pieces do not hold together.
uint64_t mem_mul_hf(const MUL_HF *mul);
uint64_t serialize_mul_hf(void *buffer, const MUL_HF *mul);
// The same image written at the stream's position, its references held as
// file positions (bytes written, mem_mul_hf's size; 0 when a piece cannot be
// written).
uint64_t serialize_to_file_mul_hf(FILE *stream, const MUL_HF *mul);
MUL_HF *offset_pointers_mul_hf(const void *image, uint64_t delta, int sign);
MUL_HF *offset_pointers_mul_hf_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region);

// The FSOBJECT adapter (layout type 28343): read-only; takes a reference
// on an object whose owner tag is 0.
FSOBJECT *mul_hf_to_fsobject(MUL_HF *mul);
FSOBJECT *init_fso_mul_hf();
// A new record over the relocated MUL_HF of a mapped FSOBJECT image (the
// row's relocation); null when the image does not relocate.
FSOBJECT *offset_pointersFSO_mul_hf(const void *image, uint64_t delta, int sign, plmr *region);
