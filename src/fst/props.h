// The properties record `props` of an automaton: what is known about the
// object (determinism, epsilon transitions, accessibility, cycles, ...) and,
// per band, its subsequentiality, P, epsilon label and default label. Most
// flags hold 1 (true), 0 (false) or 3 (unknown).
//
// The record's layout is also the 80-byte head of its memory image; the
// four per-band arrays are owned by the record (or lie in the image).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct plmr;

constexpr int32_t PROPS_FILE_TYPE = 89;
constexpr int32_t PROPS_ANCHOR_MARK = 10001;
constexpr uint8_t PROP_TRUE = 1;
constexpr uint8_t PROP_FALSE = 0;
constexpr uint8_t PROP_UNKNOWN = 3;

struct props {
  uint32_t dim;               // 0  number of bands, the length of the arrays
  uint8_t det;                // 4  deterministic
  uint8_t epsilon_trans;      // 5  has epsilon transitions
  uint8_t pruned;             // 6  every state accessible and co-accessible
  uint8_t accessible;         // 7
  uint8_t coaccessible;       // 8
  uint8_t tree;               // 9
  uint8_t acyclic;            // 10
  uint8_t pad0;               // 11
  int32_t global_p;           // 12 global P-subsequentiality
  uint8_t ambiguous;          // 16
  uint8_t minimal;            // 17
  uint8_t trans_ordered;      // 18 each state's transitions sorted by label
  uint8_t functional;         // 19
  uint8_t ambiguous_trans;    // 20 ambiguous transducer
  uint8_t output_space;       // 21 0 free monoid, 1 integers with addition
  uint8_t pad1[2];            // 22
  uint32_t trash_state;       // 24 100000000 when none
  uint32_t pad2;              // 28
  uint8_t *subsequential;     // 32 per band
  int32_t *p;                 // 40 per band
  uint32_t *epsilon;          // 48 per band, 100000000 when none
  uint32_t *defaults;         // 56 per band, 100000000 when none
  uint32_t default_band;      // 64 band defining the default character, or 100000000
  int32_t start_anchor;       // 68
  int32_t end_anchor;         // 72
  int32_t anchor_mark;        // 76 set by unions, shown nowhere
};

// A new record for that many bands: every flag unknown except transitions
// ordered (1); global P 0; output space 0; no trash state; per band
// subsequential unknown, P 0, no epsilon, no default; no default band; no
// anchors. Null when the memory could not be had.
props *init_props(uint32_t bands);
// Puts back the values of a new record; band count and arrays kept. 0.
int32_t clear_props(props *p);
// Every field but the band count; the first min(bands) entries of each array.
void cp_props(props *destination, const props *source);
// The object-level fields: deterministic, epsilon transitions, pruned,
// accessible, co-accessible, tree, acyclic, global P, ambiguous, minimal,
// transitions ordered, trash state and the anchor block.
void cp_props_graph(props *destination, const props *source);
// Functional, ambiguous transducer and output space, then band s's entries
// of the four arrays into band d; when s is the source's default band, d
// becomes the destination's.
void cp_props_band(props *destination, uint32_t d, const props *source, uint32_t s);
// Frees the arrays and the record.
void free_props(props *p);
// Frees the record only (its arrays lie in a shared or mapped image).
void rm_client_shmem_props(props *p);
// 1.
int32_t assert_struct_props(const props *p);

// File block: header (106, 89); unless the write date is 20040908 or
// earlier, 10001 and the three anchor words; the band count; ten flags,
// global P, functional, ambiguous transducer, trash state, output space (one
// int32 each); one byte per band of subsequentiality; the P, epsilon and
// default arrays (one int32 per band each); the default band.
int32_t write_props(FILE *stream, const props *p);
// Reads that block (the header's type is not checked); flags keep the low
// byte of their word. Null, after "Bad props in file." (level 0), when the
// stream ends inside the block.
props *read_props(FILE *stream);

// Text form (see the display); display_props writes numbers as signed,
// sprint_props appends the same text to a string with unsigned numbers.
void display_props(FILE *stream, const props *p);
void display_prop_band(FILE *stream, const props *p, uint32_t band);
void sprint_props(d_string *text, const props *p);
void sprint_prop_band(d_string *text, const props *p, uint32_t band);

// Memory image: the 80-byte head, then each array at the next multiple of 8.
uint64_t mem_props(const props *p);
uint64_t serialize_props(void *buffer, const props *p);
uint64_t serialize_to_file_props(FILE *stream, const props *p);
// A new record (from the region when one is given) holding the head, its
// array references moved by delta and sign; the arrays stay in the image.
// Null when a checked image is damaged.
props *offset_pointers_props_with_plmr(const void *image, uint64_t delta, int sign, plmr *region);
props *offset_pointers_props(const void *image, uint64_t delta, int sign);
