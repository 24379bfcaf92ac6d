// AT_TAB_L13: the read-only table form of an AT_L13 (layout type 147). The
// linked cell lists become one array of 32-bit cells (letter << 24 |
// destination), each state owning a contiguous run of it in the order of
// its list, so that the automaton is written and read as a few flat arrays.
// Membership scans a state's run linearly, as AT_L13 scans its list.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct AT_L13;    // fst/layouts/at_l13.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t AT_TAB_L13_TYPE = 147;

struct AT_TAB_L13 {
  int32_t ref_count;
  int32_t owner_tag;  // -1: the tables lie in a mapped image (never freed)
  props *prop;        // one band, owned
  uint32_t nb_states;
  uint32_t nb_trans;  // the number of cells
  int32_t *types;     // per state; 0 not final
  int32_t *counts;    // per state: cells of its run
  int32_t *starts;    // per state: index of its first cell
  uint32_t nb_cells;
  uint32_t *cells;    // letter << 24 | destination
};

// The table form of an automaton: states in order, each state's cells in
// list order, types copied, props copied into a new one-band record. Null
// when the memory could not be had.
AT_TAB_L13 *at_l13_2_at_tab_l13(const AT_L13 *aut);
// Nothing unless the tag is the owner tag or the owner tag is -1; below two
// references frees the object (its tables only when the owner tag is not
// -1), else drops one.
void rm_at_tab_l13(AT_TAB_L13 *tab, int32_t tag);

// Body: 147, version 2, props, states, transitions, counts, starts, types,
// number of cells, cells (int32 little-endian each).
int32_t write_at_tab_l13(FILE *stream, const AT_TAB_L13 *tab);
// Reads that body. A first word other than 147: "Incorrect object type
// (%u)\n" through the process-ending path (null under a returning hook); a
// version other than 2: "Unknown version (%u)\n"; a body cut short, a run
// outside the cells, a destination at or above the state count, or counts
// that disagree with the stream or each other: "Bad AT_TAB_L13 in file."
// (all level 0) and null.
AT_TAB_L13 *read_at_tab_l13(FILE *stream);

// The type of the state the string leads to, or 100000000 when it is not a
// word (also for a final type 0).
uint32_t isin_at_tab_l13(const char *string, const AT_TAB_L13 *tab);
void display_at_tab_l13(FILE *stream, const AT_TAB_L13 *tab);
void display_state_at_tab_l13();
// The props check; 1.
int32_t assert_specific_at_tab_l13(const AT_TAB_L13 *tab);
// The props check and the common check through a temporary wrapper; 1.
int32_t assert_struct_at_tab_l13(AT_TAB_L13 *tab);

// Remains of an earlier form: they do nothing and answer 0.
int32_t old_init_at_tab_l13();
int32_t old_at_l13_2_at_tab_l13();
int32_t old_read_at_tab_l13();
int32_t old_isin_at_tab_l13();
void old_write_at_tab_l13();
void old_display_at_tab_l13();
void old_display_state_at_tab_l13();

// The FSOBJECT adapter (reading only; every editing slot is refused).
FSOBJECT *init_fso_at_tab_l13();
FSOBJECT *at_tab_l13_to_fsobject(AT_TAB_L13 *tab);
// The row entry of the generic loader: the body after an 8-byte header of
// type 147, wrapped.
FSOBJECT *load_bare_at_tab_l13(FILE *stream);
