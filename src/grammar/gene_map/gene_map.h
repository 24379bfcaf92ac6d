// Generalised character maps: a word is rewritten byte by byte, each byte
// by its context in the word. The map is learnt from example mappings (a
// word and its rewritten form): for each source byte a context tree
// records the target each seen context asked for, and generalisation cuts
// every subtree that always asks for one target, so an unseen word is
// rewritten by the shortest context that decided in the examples, and by
// the majority of the examples where its context runs out.
//
// Context string of position p of a word of n bytes: the bytes around p
// taken alternately from the left and the right, nearest first, starting on
// the left, each side ended by one boundary byte ('$' for the maps); once a
// side has ended the rest of the other follows. In abc: position 0 gives
// $bc$, 1 ac$$, 2 b$a$.
//
// Tree values: while learning, target t + 1 at a context's last state;
// after generalisation 256 + t at a decided state (its subtree cut) or the
// majority target t at an undecided one.
//
// Map file, type 34948: type, version 106 (any above 100 read), the
// deletion byte (one byte), the state; when the state is 1, per tree the
// source byte and the tree in its AT_L13 file form; then 100000000.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct d_string;

constexpr int32_t GENE_MAP_FILE_TYPE = 34948;
constexpr int32_t GENE_MAP_VERSION = 106;
constexpr char GENE_MAP_BOUNDARY = '$';

struct gene_map {
  int32_t state;        // 1 once generalised (only then written or compiled)
  int32_t ref_count;
  int32_t owner_tag;
  char deletion;        // a target that deletes its source byte; '0' at creation
  AT_L13 *trees[256];   // per source byte, or null
};

gene_map *init_gene_map();
// For the owner's tag: below 2 references frees the trees and the map,
// else drops one.
void rm_gene_map(gene_map *map, int32_t tag);
// Checks every tree; 1.
int32_t assert_struct_gene_map(gene_map *map);
// A map learnt from a mapping file (per non-empty line a source word and a
// target word separated by blanks, lines of any length) and generalised.
// A line without two words, or whose target is shorter than its source,
// is reported ("Incorrect syntax:\n----\n  %s\n----\n", level 0) and
// skipped.
gene_map *generalize_map_file(FILE *stream, char deletion);
// Learns one example (every position); a target shorter than the source is
// reported as above and nothing is learnt. 0.
int32_t add_mapping_to_set(gene_map *map, const char *source, const char *target,
                           d_string *scratch);
// Adds the text's path with the end value t + 1, unless the path exists
// already; t + 1.
int32_t add_path_with_end(AT_L13 *tree, const char *text, int32_t t);
// The context string of the position.
void describe_context(d_string *out, const char *word, uint32_t position, char boundary);
// Generalises every tree; state 1.
void prune_gene_map(gene_map *map);
// Generalises one tree in place (the caller's scratch is not needed: the
// work tables are the call's own).
void prune_aut_for_gene_map(AT_L13 *tree);
// Rewrites the word: a byte without a tree gives '#'; with keep 0 a target
// equal to the deletion byte writes nothing. 1.
int32_t apply_to_string_gene_map(d_string *out, const char *word, const gene_map *map,
                                 int32_t keep, d_string *scratch);
// Rewrites every non-empty line (line end removed) and prints it with "%s\n".
void apply_to_file_gene_map(FILE *out, FILE *in, const gene_map *map, int32_t keep);
// For each example line, "[1] %s\n" when the source rewrites (keep 1) to
// the target, else "[0] %s\n", with the whole line; bad lines as in
// generalize_map_file.
void compare_with_map_file_gene_map(FILE *out, FILE *in, const gene_map *map);
// The map file; statistics per tree and in total on the standard error
// stream. 1; 0 when a tree cannot be written.
int32_t write_gene_map(FILE *stream, const gene_map *map);
// Reads a map file: "Incorrect file type (%u)\n", "Unknown file version
// (%u)\n", and "Bad gene_map in file." for a damaged body (a source byte
// out of range or repeated, a tree that cannot be read, a missing end);
// null, level 0.
gene_map *read_gene_map(FILE *stream);
uint64_t mem_gene_map(const gene_map *map);
// The distinct state values of the trees (byte order of the trees, state
// order in each), 0 first, in order of first appearance, into the table of
// 256; their number (up to 256, the table's room; the count goes on past
// it without storing).
uint32_t compute_new_state_types_gene_map(int32_t *types, const gene_map *map);
// One automaton holding every tree: state 0 a new root with one transition
// per source byte (byte order) to the copy of that byte's tree; every
// state's value is an index into the table, which is refilled (index 0 the
// value 0, then the values in order of first appearance) and whose count
// is set; the automaton is minimised. A value that would need index 255 or
// more refuses the whole ("Sorry, I can only handle mappings with <= 128
// different characters.", level 0): null.
AT_L13 *put_all_aut_in_one_gene_map(int32_t *types, uint32_t *count, const gene_map *map);
