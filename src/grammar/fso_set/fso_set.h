// Automaton sets: many small automata kept as one union automaton, each
// under a numeric index. State 0 of the union has one transition per stored
// automaton, labelled with its index on band 0 (0 on the other bands), to
// the first state of that automaton's copy; the copies follow one another in
// index order from state 1. The union has the bands and band alphabets of
// the first stored automaton.
//
// File form (little-endian int32): 2389343, version 1, the automaton count,
// the table size, one state count per index, then the union automaton in
// its embedded form (layout code first) when at least one is stored.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;

constexpr int32_t FSO_SET_FILE_TYPE = 2389343;
constexpr int32_t FSO_SET_VERSION = 1;

struct fso_set {
  int32_t ref_count;       // extra holders; 0 after creation
  int32_t owner_tag;       // the set's owner
  uint32_t fso_count;      // automata stored
  uint32_t tab_size;       // indexes 0 to tab_size - 1
  uint32_t *state_counts;  // per index, the stored automaton's states; 0 when none
  FSOBJECT *union_aut;     // null when none is stored
};

// A new set of tab_size n holding each present entry under its position.
// Null when the union cannot be made (no layout for the first automaton's
// shape, or a member's alphabets cannot be brought onto it; reported).
fso_set *build_from_tab_fso_fso_set(uint32_t n, FSOBJECT *const *automata);
// Replaces the target's content by a copy of the automaton stored under the
// index: 1; 0, the target untouched, when none is stored there (an index
// beyond the table included).
int32_t cp_fso_fso_set(FSOBJECT *target, const fso_set *set, uint32_t index);
// The file form on the stream. 1; 0 when the union automaton cannot be
// written by its layout.
int32_t write_fso_set(FILE *stream, const fso_set *set);
// A new set from the file form. Every count is checked against the stream
// and every stored state against the union automaton; a wrong type code
// ("Incorrect file type"), an unknown version ("Unknown version.") and a
// damaged body ("Bad fso_set in file.") are reported at level 0 and give
// null, the stream left where the reading stopped.
fso_set *read_fso_set(FILE *stream);
// At a reference count below 2, whatever the tag, frees the table, releases
// the union automaton and frees the record; otherwise the owner's tag
// lowers the count by one.
void rm_fso_set(fso_set *set, int32_t tag);
