// The position index `index_pf`: a key (a byte string) to one or more
// positions (unsigned 32-bit numbers), built from a word list whose lines
// read key, separator, decimal position.
//
// Keys are numbered by a minimal acceptor in the ordered, numbered layout:
// walking a key yields its number, 0 to keys - 1, and the tables are
// indexed by it. Kind 1 keeps one position per key; kind 2 keeps a key's
// positions sorted and without repeats: the first in the first-position
// table, the others as a list of (positive) differences ended by 0.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct dl_tab;
struct index_o;

constexpr int32_t INDEX_PF_UNIQUE = 1;
constexpr int32_t INDEX_PF_REPEATED = 2;
constexpr int32_t INDEX_PF_AUTOMATON_MARK = 543;

struct index_pf {
  uint32_t ref_count;
  int32_t kind;      // 1, 2, or 0 while unfinished
  int32_t reserved;  // 0 in every index built; written and read
  FSOBJECT *keys;    // numbers every distinct key (reference taken)
  void *key_cursor;  // a cursor of keys, released with the index
  int32_t *first_positions;
  uint32_t nb_first_positions;
  FSOBJECT *repeated_keys;  // kind 2, optional: numbers the keys with several positions
  void *repeated_cursor;
  int32_t *list_starts;  // by repeated-key number (key number without the automaton)
  uint32_t nb_list_starts;
  int32_t *differences;  // the lists, each ended by 0; entry 0 belongs to none
  uint32_t nb_differences;
};

index_pf *init_index_pf();
int32_t assert_struct_index_pf();

// Builders over a word list. Lines are read with their line end removed;
// empty lines, and lines whose key is empty, are skipped. The key is the
// text up to the first separator (the whole line without one), the position
// the number after it as atol reads it. None after "I can't open %s." for a
// list that cannot be opened, or "I can't open the working file %s." when a
// working file cannot be made (working files are temporary files, removed
// on every path).
// Kind 1: a key given twice keeps its later position.
index_pf *file_uniqu_to_index_pf(const char *path, char separator);
// Kind 2: a key's positions sorted, a repeated position kept once.
index_pf *file_multiple_to_index_pf(const char *path, char separator);

// int32 1, kind, reserved, the key automaton, n and the first positions;
// kind 2 then 543 and the repeated-key automaton (or 100000000), m and the
// list starts, d and the differences. A kind other than 1 and 2 is reported
// ("Unknown type.") and only the first three words are written.
void write_index_pf(FILE *stream, const index_pf *index);
// None after "Unknown version." or "Bad index_pf in file." (a count the file
// cannot hold, a list start outside the differences, a list that runs past
// them, a damaged automaton); a key whose number lies past the
// first-position table is answered as not indexed. A kind other than 1 and 2 gives "Unknown type." and an
// index of that kind whose lookups report "Unmanagable state." and answer 0.
index_pf *read_index_pf(FILE *stream);

// The key's positions from entry 0, rising; their number (0: not indexed).
int32_t positions_index_pf(dl_tab *out, const char *key, const index_pf *index);
int32_t nbPositions_index_pf(const char *key, const index_pf *index, dl_tab *scratch);
int32_t hasPosition_index_pf(const char *key, const index_pf *index);
// Replaces each automaton of the linked layout (as built) by its
// Huffman-compressed form (MUL_HF): smaller, slower walks.
void zip_fso_in_index_pf(index_pf *index);
// Replaces each automaton of the linked layout by its direct-access form
// (TR_D143): one cell read per key byte. An automaton whose keys leave
// fewer than two byte values unused keeps its layout.
void direct_fso_in_index_pf(index_pf *index);
void rm_index_pf(index_pf *index);

// Index-object adapters (kind 4393425).
index_o *index_pf_to_index_o(index_pf *index);
index_o *init_index_o_index_pf();
int32_t hasPositionO_index_pf(index_o *object, const char *key);
int32_t nbPositionsO_index_pf(index_o *object, const char *key);
int32_t positionsO_index_pf(index_o *object, dl_tab *out, const char *key);
void writeO_index_pf(index_o *object, FILE *stream);
int32_t readO_index_pf(index_o *object, FILE *stream);
void rmO_index_pf(index_o *object);
