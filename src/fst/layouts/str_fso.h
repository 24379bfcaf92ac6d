// STR_FSO: one input string as a linear finite-state object (layout type
// 99953), so that the generic products can combine a string with an
// automaton. A string of L positions is states 0 to L, one transition from
// state i to i + 1 bearing the labels of position i (one per band), state L
// the only final state (type 1).
//
// The labels come from cutting the string into fields and looking each up
// in the alphabet of its band: a field runs to the next band separator, the
// next position separator or the end; fields fill band 0, 1, ..., n - 1 of
// position 0, then of position 1, and so on; a string that ends inside a
// position gives the remaining bands empty fields.
//
// The record holds one reference on each alphabet it keeps (released when
// it is freed or when setAlph replaces one). The label array grows with the
// string. The wrapper is read-only.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct props;
struct FSOBJECT;

// Words of the label array of a record made without a string.
constexpr uint32_t STR_FSO_FIRST_ROOM = 1000;
constexpr uint32_t STR_FSO_MAX_BANDS = 1024;

struct STR_FSO {
  uint32_t bands;    // n
  ALPH_O **alph;     // n entries, each null or held
  uint32_t *labels;  // position i's labels at i·n .. i·n + n - 1, then 100000001
  uint32_t length;   // L, the number of positions
  props *prop;       // n bands, owned
  uint32_t room;     // words in `labels`
};

// A record of n bands over the alphabets (each held; null entries and a
// null table allowed), a label array of 1000 words, length 0. The first
// argument is not used.
STR_FSO *init_str_fso(void *unused, uint32_t bands, ALPH_O *const *alphs);
// Frees the label array, releases the alphabets, frees props and record,
// and clears the reference.
void free_str_fso(STR_FSO **record);

// The string cut into a new record, wrapped; null when a field is not in
// its band's alphabet, or for a non-empty string of 0 bands. `labels`, when
// given, is taken by the record (it must come from kx_alloc and hold the
// string's length + n + 1 words); on failure it stays the caller's.
FSOBJECT *string_to_fso(uint32_t *labels, const char *string, char band_separator,
                        char position_separator, uint32_t bands, ALPH_O *const *alphs);
// The string cut into the given object (type 99953; a new one when null),
// looking fields up in the given alphabets. A position separator of 0, or
// one CHAR band, takes the string byte by byte (each byte looked up as a
// one-character text, unchecked). Another type: "The fso in
// string_to_fso_buff has to be of type STR_FSO" (level 0), null, the object
// untouched. A field missing from its alphabet: null, the object left
// empty (L = 0). The array grows as the string needs.
FSOBJECT *string_to_fso_buff(FSOBJECT *fso, const char *string, char band_separator,
                             char position_separator, uint32_t bands, ALPH_O *const *alphs);
// Loads a label string (count labels, count a multiple of the object's
// band count) into the object; 1, or 0 when the count does not suit or the
// array cannot grow.
int32_t set_labels_str_fso(FSOBJECT *fso, const uint32_t *labels, uint32_t count);

// int32 L, int32 n, then L·n int32 labels.
int32_t write_str_fso(FILE *stream, const STR_FSO *record);
// Reads that form into a new record (no alphabets, fresh props). Counts the
// rest of the stream cannot hold, more than 1024 bands, or a stream that
// ends early: "Bad STR_FSO in file." (level 0) and null.
STR_FSO *read_str_fso(FILE *stream);

// A wrapper of type 99953 over the record: L + 1 states, L transitions.
FSOBJECT *str_fso_to_fsobject(STR_FSO *record);
// A new empty string object (L = 0) of n bands over the alphabets: the
// record and its wrapper, or null.
FSOBJECT *init_linear_str_fso(uint32_t bands, ALPH_O *const *alphs);
// The same slots without a record (its read slot attaches one).
FSOBJECT *init_fso_str_fso();
