// Compiled character maps: a learnt map (gene_map.h) made into one compact
// read-only automaton (MUL_HF) whose state values are small indexes into a
// table of the real values. State 0 has one transition per source byte to
// the root of that byte's context tree; a real value above 256 marks a
// decided state (256 + target), one up to 256 an undecided state whose low
// byte is its majority target.
//
// File, type 34949: type, version 106 (any above 100 read), the deletion
// character, the state (1), 543 and the automaton in its embedded form or
// 100000000, the table count (at most 256) and the table.
//
// Memory image: the 48-byte record (state, reference count, owner tag,
// deletion character, then at 16 the automaton's image address, at 32 the
// table's address, at 40 the table count), the automaton's image and the
// table, each at a multiple of 8. An image built in memory holds addresses,
// one written to a file holds file positions; relocation moves them by the
// distance between the two.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_string;
struct plmr;
struct gene_map;

constexpr int32_t GENE_MAP_FSO_FILE_TYPE = 34949;
constexpr uint64_t GENE_MAP_FSO_RECORD_SIZE = 48;

struct gene_map_fso {
  int32_t state;        // 1 when compiled (only then written or used)
  int32_t ref_count;
  int32_t owner_tag;    // -1 inside a mapped image (the table is not freed)
  int32_t deletion;     // the deletion character in the low byte; 100000000 at creation
  FSOBJECT *automaton;  // or null
  void *cursor;         // a transition cursor of the automaton
  int32_t *types;       // 256 entries: entry i is the real value of state type i
  uint32_t count;       // entries in use
  void *walk;           // memory only: the automaton's states and values read out
                        // once for rewriting (null until the automaton is set)
  plmr *region;         // memory only: the region the record came from, or null
};

gene_map_fso *init_gene_map_fso();
// For the owner's tag: below 2 references gives the cursor back, releases
// the automaton and frees the table (unless the owner tag is -1) and the
// record, else drops one.
void rm_gene_map_fso(gene_map_fso *map, int32_t tag);
int32_t assert_struct_gene_map_fso(gene_map_fso *map);
// The compiled form of a learnt map; null, after "Sorry I can't handle
// mappings with more characters than half the ASCII (128)." (level 0),
// when its trees hold more than 255 distinct values.
gene_map_fso *gene_map_to_gene_map_fso(const gene_map *map);
// The distinct values as compute_new_state_types_gene_map gives them.
uint32_t compute_new_state_types_gene_map_fso(int32_t *types, const gene_map *map);
// Every state value of the automaton found in the map's table becomes its
// index.
void fits_state_type_ascii_gene_map_fso(FSOBJECT *automaton, const gene_map_fso *map);
// Reads the automaton's states, values and transitions out into the walk
// tables that rewriting uses (compressed layouts decode slowly); done by
// every operation that gives a map an automaton. 1, 0 when memory failed.
int32_t prepare_walk_gene_map_fso(gene_map_fso *map);
// Rewrites the word as the learnt map would. 1.
int32_t apply_to_string_gene_map_fso(d_string *out, const char *word, const gene_map_fso *map,
                                     int32_t keep, d_string *scratch);
void apply_to_file_gene_map_fso(FILE *out, FILE *in, const gene_map_fso *map, int32_t keep);
// The file above; "The structure cannot be saved in that state." (level 0)
// and nothing written unless the state is 1. 1 when written.
int32_t write_gene_map_fso(FILE *stream, const gene_map_fso *map);
// Reads the file: "Incorrect input type." for another type or a table
// count above 256, "Unknown file version." for a version of 100 or less,
// "I can't read the object in that state." for a state other than 1, and
// "Bad gene_map_fso in file." for a damaged body (a marker other than 543
// or 100000000, an automaton that cannot be read, a state whose type is
// not in the table, a short table); each at level 0, null.
gene_map_fso *read_gene_map_fso(FILE *stream);
// Record, automaton image and table, each rounded up to a multiple of 8.
uint64_t mem_gene_map_fso(const gene_map_fso *map);
// The image into the destination (mem_gene_map_fso bytes, 8-aligned); the
// bytes used.
uint64_t serialize_gene_map_fso(void *destination, const gene_map_fso *map);
// The image written at the stream's position with file positions; the
// bytes written, 0 (after a report) when it cannot be written.
uint64_t serialize_to_file_gene_map_fso(FILE *stream, const gene_map_fso *map);
// A new record over an image moved by the distance (owner tag -1). Every
// part is checked against the open relocation window, the table count
// against 256 and every reachable state type against the count: null when
// a check fails.
gene_map_fso *offset_pointers_gene_map_fso(const void *image, uint64_t delta, int sign);
gene_map_fso *offset_pointers_gene_map_fso_with_plmr(const void *image, uint64_t delta, int sign,
                                                     plmr *region);
