// Document sets of a classic index: which documents belong to which
// numbered sets (collections, sources, access groups; the index does not
// interpret the numbers), kept as (document, set) pairs sorted by document
// then set, both as unsigned 32-bit numbers, with the first pair of each
// document found through a hash table.
//
// File form (P".fas", little-endian, no header): int32 N, N document ids,
// N set ids.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct hash_long;
struct kx_index;

struct fast_sets {
  int32_t nb_pairs;
  dl_tab *pair_docs;     // document of each pair (1000 cells at creation)
  dl_tab *pair_sets;     // set of each pair
  hash_long *first_pair; // document to the index of its first pair
};

// One operation of a merge, as the sort sees it.
struct fast_sets_op {
  uint32_t document;
  uint32_t set;
  int32_t action;     // 1 adds the pair, anything else deletes it
  uint32_t position;  // input position
};

fast_sets *init_fast_sets();
void free_fast_sets(fast_sets *sets);

// Null when the file cannot be opened (no sets: not an error); else as
// read_fast_sets.
fast_sets *load_fast_sets(const char *path);
// N, then the N documents and N sets; first_pair rebuilt from the pairs in
// order. Null after "Bad document sets in file.\n" (level 0) for a negative
// N or one whose pairs the stream cannot hold.
fast_sets *read_fast_sets(FILE *stream);
// The file form. 1, or 0 on a write error.
int write_fast_sets(FILE *stream, const fast_sets *sets);

// The sets of the document's pairs, in pair order, into cells 0.. of out;
// their number (0 when it has none).
int32_t get_sets_fast_sets(dl_tab *out, uint32_t doc, const fast_sets *sets);
// 1 when n is 0 (no restriction); 0 without sets; else 1 when one of the
// document's sets is among the n wanted.
int32_t is_doc_in_fast_sets(uint32_t doc, int32_t n, const int32_t *wanted, const fast_sets *sets);

// Builds into `result` (new and empty, not `old`) the pairs of `old` (may
// be null) after the n operations given as three parallel tables, which are
// rewritten sorted and compacted: an operation whose document and set are
// both 100000000 takes no place of its own, its action replacing that of
// the operation written before it. Two adds of one pair in a batch both
// append it. 1, or 0 when memory could not be had.
int merge_fast_sets(fast_sets *result, const fast_sets *old, dl_tab *op_docs, dl_tab *op_sets,
                    dl_tab *op_actions, int32_t n);
// The order of operations: document, set, then input position (unsigned).
int cmp_fast_sets(const void *a, const void *b);

// Replaces the external document ids of the index's sets by the index's
// universal internal ids (100000000 for a document it does not know) and
// rebuilds first_pair on the new ids. Nothing when the index has no sets.
void convert_to_internal_ids_fast_sets(kx_index *index);
