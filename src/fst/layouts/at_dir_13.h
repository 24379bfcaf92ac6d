// AT_DIR_13: the read-only, direct-access form of a byte acceptor (layout
// type 486949). Every state is a base position in one row-displacement table
// (fst/layouts/dir_table.h); membership costs one check byte and one value
// per character. Made from an AT_L13, read from a layout file or relocated
// from a memory image; never changed afterwards.
//
// Exactly one of the value tables exists in a built or read object: narrow
// (uint16) when the table has fewer than 65536 cells and wide was not asked
// for, else wide (int32). A final state's value cell holds its state type
// (its low 16 bits when narrow).
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct dl_tab;    // foundation/tables.h
struct AT_L13;    // fst/layouts/at_l13.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t AT_DIR_13_TYPE = 486949;

struct AT_DIR_13 {
  int32_t built;         // 1 when made by compression
  int32_t ref_count;
  int32_t owner_tag;     // -1: relocated from an image (its tables are never freed)
  uint32_t nb_states;    // of the source
  uint32_t nb_trans;     // of the source
  props *prop;           // one band
  uint8_t empty_mark;    // check byte of every empty cell
  uint8_t final_mark;    // pseudo-letter of the final cells
  uint8_t *check;        // length bytes
  int32_t *wide;         // length values, or null
  uint16_t *narrow;      // length values, or null
  uint32_t length;       // cells
  plmr *region;          // where a relocated record was taken from, or null
};

// An empty object: counts 0, fresh one-band props, no tables, built flag 0.
AT_DIR_13 *init_at_dir_13();
// For the owner's tag at reference count 1 or less: frees the object (a
// relocated one only its own record and props head); above that, drops one
// reference for the owner's tag.
void rm_at_dir_13(AT_DIR_13 *dir, int32_t tag);

// Compression of an acceptor: a pruned copy is compressed unless the props
// say pruned and accessible; the state map (when given) receives each state's
// base; a non-zero wide flag forces the wide table. Null, after "The input
// automaton should have at least one unused ASCII character\n" (level 0),
// when fewer than two byte values are free of transitions.
AT_DIR_13 *at_l13_to_at_dir_13(AT_L13 *source, dl_tab *state_map, int32_t wide);
// Progress of the compression on the standard error stream.
void set_trace_atl13_to_at_dir_13(int32_t flag);
// The wrapped narrow compression of an FSOBJECT of layout AT_L13; null for
// any other layout.
FSOBJECT *at_l13_fso_to_at_dir_13_fso(FSOBJECT *fso);

// The value of the final state the string leads to from the initial state
// (or from the given base), else 100000000.
uint32_t isin_at_dir_13(const char *string, const AT_DIR_13 *dir);
uint32_t isin_from_state_at_dir_13(const char *string, uint32_t state, const AT_DIR_13 *dir);
// Longest accepted proper prefix: its value, its length in *length; else
// 100000000 and 0.
uint32_t longest_prefixe_at_dir_13(uint32_t *length, const char *string, const AT_DIR_13 *dir);
// Longest accepted suffix read backwards (the acceptor holds reversed
// words), the whole string included: its value and length; else 100000000
// and 0.
uint32_t longest_suffixe_at_dir_13(uint32_t *length, const char *string, const AT_DIR_13 *dir);

// Layout file body: type, version (2; 1 without props when the write date is
// before 20040817), props, counts, marks, length, check bytes, width, values.
int32_t write_at_dir_13(FILE *stream, const AT_DIR_13 *dir);
// Reads that body. "Incorrect type (%u)\n", "Unknown version (%u)" and, for a
// body whose counts, length, width or cells disagree with the stream or each
// other, "Bad AT_DIR_13 in file." (all level 0): null.
AT_DIR_13 *read_at_dir_13(FILE *stream);
// An 8-byte header (family, 486949), then the body. "%s: cannot open
// file\n", "%s: incorrect file type (%u)\n", then the reader's failures.
AT_DIR_13 *load_at_dir_13(const char *path);

// Memory image: a 72-byte record image, then the props image, the check
// bytes and the value table, each at a multiple of 8.
uint64_t mem_at_dir_13(const AT_DIR_13 *dir);
uint64_t serialize_at_dir_13(void *buffer, const AT_DIR_13 *dir);
uint64_t serialize_to_file_at_dir_13(FILE *stream, const AT_DIR_13 *dir);
// A new record (from the region when given), owner tag -1, over the tables
// where they lie. Null when a stored position, with its part, leaves the
// open relocation window, or when the cells of an image from outside would
// lead a walk out of the table.
AT_DIR_13 *offset_pointers_at_dir_13_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region);
AT_DIR_13 *offset_pointers_at_dir_13(const void *image, uint64_t delta, int sign);

// The FSOBJECT adapter (one CHAR band; states are bases).
FSOBJECT *at_dir_13_to_fsobject(AT_DIR_13 *dir);
FSOBJECT *init_fso_at_dir_13();
FSOBJECT *init_fso_at_dir_13_with_plmr(plmr *region);
FSOBJECT *init_new_fso_at_dir_13(FSOBJECT *fso);
FSOBJECT *offset_pointersFSO_at_dir_13_with_plmr(const void *image, uint64_t delta, int sign,
                                                 plmr *region);
// Wraps the object and runs the generic check; 1.
int32_t assert_struct_at_dir_13(AT_DIR_13 *dir);
// "AT_DIR_13:\n", then the generic display of the wrapped object.
void display_at_dir_13_std(AT_DIR_13 *dir);
