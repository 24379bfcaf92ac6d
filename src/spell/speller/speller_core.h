// The dictionaries of a speller (`speller_core`): the main automaton the
// suggestion search walks, the extended character mapping, an optional
// deterministic checking automaton, an optional complete-word dictionary in
// direct-access form, and the first-transition tables that let a lookup
// start at the second letter.
//
// Core init file: lines of key, tab, value ("zip", "map", "checking",
// "fcheck", "checking_complete"); each named file starts with the 8-byte
// header. Core block (type 24343): int32 type, int32 version (2 or 3 read,
// 3 written), the main automaton, the mapping, 543 + checking automaton or
// 100000000, 486949 + fcheck or 100000000, and (version 3) int32
// checking_complete.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct gene_map_fso;
struct AT_DIR_13;

constexpr int32_t SPELLER_CORE_TYPE = 24343;
constexpr int32_t SPELLER_CORE_VERSION = 3;
constexpr int32_t SPELLER_NONE = 100000000;

struct speller_core {
  uint32_t ref_count;
  int32_t owner_tag;          // -1 inside a mapped image
  FSOBJECT *main_fso;         // "zip": band 0 carries the words' bytes
  uint32_t *first_index;      // 256 cells, without a checking automaton
  int32_t *first_arrivals;    // arrival groups, each ended by 100000000
  gene_map_fso *map;          // the extended character mapping
  FSOBJECT *checking_fso;     // optional deterministic automaton of the words
  int32_t *checking_first;    // 256 cells, with checking_fso
  AT_DIR_13 *fcheck;          // optional complete-word dictionary
  uint32_t checking_complete; // 1: fcheck is the whole truth
  uint32_t first_arrivals_cells;  // memory only: cells of first_arrivals
};

speller_core *init_speller_core();
// Holds `main` (always) and the others when their owner tag is 0; builds
// checking_first with a checking automaton, else first_index and
// first_arrivals.
speller_core *make_speller_core(FSOBJECT *main, gene_map_fso *map, FSOBJECT *checking,
                                AT_DIR_13 *fcheck);
// checking_first from state 0 of the checking automaton (a later
// transition on a byte replaces an earlier one).
void build_first_trans_speller_core(speller_core *core);
// first_index and first_arrivals from state 0 of the main automaton, whose
// initial transitions must come grouped by byte.
void build_first_trans_undet_speller_core(speller_core *core);
// The arrival groups of state 0 of `main`, each ended by 100000000, in
// cells from the region (the heap without one), with `index` (256 cells,
// zero on entry) numbering the group of each first byte; the cell count
// goes to *cells. Null when memory runs out.
int32_t *first_arrivals_speller_core(FSOBJECT *main, uint32_t *index, uint32_t *cells,
                                     struct plmr *region);

// The init file from an open text stream; null after its messages.
speller_core *read_with_init_file_speller_core(FILE *stream);
// The block; null after "incorrect file type", "unknown version." or the
// message of a part that cannot be read.
speller_core *read_speller_core(FILE *stream);
// 1 when written; 0 (nothing written) for a core without its automaton or
// mapping.
int32_t write_speller_core(FILE *stream, const speller_core *core);

void rm_speller_core(speller_core *core, int32_t owner);
void free_speller_core(speller_core *core);
uint64_t display_memory_speller_core(FILE *stream, const speller_core *core);
int32_t assert_struct_speller_core(const speller_core *core);
