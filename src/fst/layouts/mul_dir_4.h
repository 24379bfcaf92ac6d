// MUL_DIR_4: the read-only direct-access form of any finite-state object
// (layout type 2039843). Every state gets a base cell; the transition whose
// label on the direct-access band r is c lives in cell base + c, so that a
// transition by label is one cell read. Each band has its own table of
// labels (cells of 1, 2 or 4 bytes by the band's largest label) and one
// more table holds each transition's destination (as the destination's
// base) and each final state's type at its marker cell base + T.
//
// Band r's table holds E in every cell without a transition; E and T are
// two band-r values no transition uses. Through FSOBJECT, states are bases:
// the start state has base 0 and states are not consecutive.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct dl_tab;    // foundation/tables.h
struct ALPH_O;    // fst/alph_o.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t MUL_DIR_4_TYPE = 2039843;

struct MUL_DIR_4 {
  int32_t ref_count;
  int32_t owner_tag;    // -1: relocated from an image (its tables are never freed)
  int32_t nb_bands;
  ALPH_O **alphs;       // one per band, each possibly null; a reference held on each
  props *prop;          // for nb_bands bands
  uint32_t nb_states;   // of the source
  uint32_t nb_trans;    // of the source
  uint32_t band;        // the direct-access band r (100000000 when empty)
  uint32_t empty_label;     // E
  uint32_t terminal_label;  // T
  uint8_t **tables;     // per band: size cells of widths[b] bytes (host order)
  int32_t *widths;      // per band: 1, 2 or 4
  int32_t *max_labels;  // per band: the largest label (band r's covering E and T)
  uint8_t *dest;        // size cells of dest_width bytes
  int32_t dest_width;   // 2 or 4
  uint32_t size;        // cells of every table
  plmr *region;         // where a relocated record was taken from, or null
};

// An empty object with props for that many bands, no alphabet, no table.
MUL_DIR_4 *init_mul_dir_4(uint32_t bands);
// For the owner's tag: at reference count 1 or less frees the object (a
// relocated one only its own records), above that drops one reference.
// Another tag does nothing.
void rm_mul_dir_4(MUL_DIR_4 *mul, int32_t tag);

// Compiles the object on band r (a pruned copy unless its props say pruned
// and accessible). A source with two transitions of one state sharing a
// band-r label keeps only the later one in cursor order. The table, when
// given, receives each state's base at the state's index (its buffer must
// hold room for every state). Null when the memory could not be had.
MUL_DIR_4 *fso_to_mul_dir_4_ext(FSOBJECT *source, uint32_t band, dl_tab *bases);
MUL_DIR_4 *fso_to_mul_dir_4(FSOBJECT *source, uint32_t band);
// Progress of the compilation on the standard error stream.
void set_trace_fso_to_mul_dir_4(int32_t flag);

// The cell of a band's table, and of the destination table.
inline uint32_t mul_dir_4_cell(const uint8_t *table, int32_t width, uint32_t i) {
  switch (width) {
    case 1:
      return table[i];
    case 2:
      return static_cast<uint32_t>(table[2 * i]) | static_cast<uint32_t>(table[2 * i + 1]) << 8;
    default: {
      const uint8_t *p = table + 4 * uint64_t{i};
      return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
  }
}
// The final type of the state at the base (0 when not final), and the base
// reached from it by the band-r label (100000000 when none).
uint32_t state_type_mul_dir_4(const MUL_DIR_4 *mul, uint32_t base);
uint32_t step_mul_dir_4(const MUL_DIR_4 *mul, uint32_t base, uint32_t label);

// Layout file body: type, version 1, band count, band r, alphabets (8533
// and the alphabet block, or 100000000), largest labels, props, state and
// transition counts, E, T, S, cell widths, band tables, W, destination
// table.
int32_t write_mul_dir_4(FILE *stream, const MUL_DIR_4 *mul);
// Reads that body. "Incorrect object type (%u)\n" for another type word,
// "Unknown version (%u)\n", and "Bad MUL_DIR_4 in file." for a body whose
// band count, widths, sizes or tables disagree with the stream or with each
// other, or whose cells would lead a walk out of the tables (level 0): null.
MUL_DIR_4 *read_mul_dir_4(FILE *stream);

// The props check; 1.
int32_t assert_specific_mul_dir_4(const MUL_DIR_4 *mul);
// The props check and the common check through a temporary wrapper; 1.
int32_t assert_struct_mul_dir_4(MUL_DIR_4 *mul);

// Memory image: a record image, the alphabet table (n addresses, 0 for
// none) and each present alphabet, the props, the band-table table (n
// addresses) and each band's cells, the widths, the largest labels and the
// destination table, each piece at a multiple of 8.
uint64_t mem_mul_dir_4(const MUL_DIR_4 *mul);
uint64_t serialize_mul_dir_4(void *buffer, const MUL_DIR_4 *mul);
uint64_t serialize_to_file_mul_dir_4(FILE *stream, const MUL_DIR_4 *mul);
uint64_t mem_helper_trans_lets_mul_dir_4(const MUL_DIR_4 *mul);
// A new record (from the region when given), owner tag -1, over the image's
// tables. Null when a stored position leaves the open relocation window or
// the cells of an image from outside would lead a walk out of the tables.
MUL_DIR_4 *offset_pointers_mul_dir_4_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region);
MUL_DIR_4 *offset_pointers_mul_dir_4(const void *image, uint64_t delta, int sign);

// The FSOBJECT adapter.
FSOBJECT *mul_dir_4_to_fsobject(MUL_DIR_4 *mul);
FSOBJECT *init_fso_mul_dir_4();
FSOBJECT *offset_pointersFSO_mul_dir_4(const void *image, uint64_t delta, int sign, plmr *region);
