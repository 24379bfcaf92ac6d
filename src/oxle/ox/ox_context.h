// The caller's matching options: how lattice items are selected for the
// result, how the text is cut into chunks and the result sorted, the
// concordance widths of facts, root and export-label reporting, and the
// concepts object's own options (made by the first concept match).
#pragma once

#include <cstdint>

struct hash_long;
struct ox;

// The chunk a new context cuts texts into, in bytes.
constexpr uint32_t OX_DEFAULT_CHUNK_SIZE = 32768;

struct ox_context {
  void *concepts_context;
  int32_t word_concordance;
  int32_t char_concordance;
  int32_t match_type;          // 0 all, 1 longest, 2 priority, 3 priority then shortest
  int32_t longest_match_type;  // an item with the previous span (and priority) skips the overlap test
  int32_t sort_result_type;    // 1: sorted by offset after the last chunk
  int32_t remove_duplicate_predicates;
  uint32_t chunk_size;  // bytes; 0: the whole text as one chunk
  hash_long *concept_roots;
  int32_t match_root;
  int32_t export_labels;
};

// Every option 0, chunk size OX_DEFAULT_CHUNK_SIZE.
ox_context *init_ox_context();
int32_t clear_ox_context(ox_context *context);
// Releases the concepts context (through the concepts service), the root set
// and the context; no owner test.
void rm_ox_context(ox_context *context, int32_t owner);
// The name's label (added to the rule alphabet when new) joins the labels
// whose concepts are reported with their roots. 0 for a null name, without
// main classifier or tagger, or without alphabet.
int32_t add_concept_root_context(ox *rules, ox_context *context, const char *name);

void set_match_type_ox_context(ox_context *context, int32_t value);
void set_longest_match_type_ox_context(ox_context *context, int32_t value);
void set_sort_result_type_ox_context(ox_context *context, int32_t value);
int32_t get_sort_result_type_ox_context(const ox_context *context);
void set_remove_duplicate_predicates_ox_context(ox_context *context, int32_t value);
void set_word_concordance_ox_context(ox_context *context, int32_t value);
void set_char_concordance_ox_context(ox_context *context, int32_t value);
void set_chunk_size_ox_context(ox_context *context, uint32_t value);
uint32_t get_chunk_size_ox_context(const ox_context *context);
void set_match_root_ox_context(ox_context *context, int32_t value);
int32_t get_match_root_ox_context(const ox_context *context);
