// The index patch record: boolean terms added to documents and document
// type changes, overlaid on the document table at query time (the look-ups
// of kx_index_docs.h consult it). Building, reading, writing and applying
// patches and type-change files is the upkeep's: it reaches the loader
// through the service table below. While a slot is empty the loader passes
// the file over with a warning.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct g_hash_long;
struct kx_index;

struct kx_index_patch {
  uint32_t highest_term_id;  // highest term id the patch names
  g_hash_long *bool_terms;   // term id to 1 for every term the patch names
  uint32_t term_count;
  dl_tab *terms;             // the term ids in first-seen order
  g_hash_long *types;        // internal document number to its new type value
  uint32_t type_count;
  dl_tab *type_docs;         // documents with a type change, in file order
  g_hash_long *lists;        // internal document number to the start of its entries
  uint32_t list_doc_count;
  dl_tab *list_docs;         // documents with added terms, in first-seen order
  uint32_t list_length;
  dl_tab *list;              // per document its added term ids, ended by 100000000
};

struct kx_index_patch_services {
  // A new empty patch.
  kx_index_patch *(*init)();
  void (*rm)(kx_index_patch *patch);
  // Reads the patch file form into the patch; 1, or 0 for a bad file.
  int (*read)(kx_index_patch *patch, FILE *stream);
  // Applies the type-change file at the path to the index.
  void (*load_type_changes)(kx_index *index, const char *path);
  // Releases a main-index patch stored in the index.
  void (*rm_main_index_patch)(void *patch);
};

// The table the loader consults, filled with the upkeep's operations
// (upkeep_patch.h); a slot emptied passes its file over.
kx_index_patch_services &kx_index_patch_service_table();
kx_index_patch_services upkeep_kx_index_patch_services();

// The patch's view, null-safe: the new type of document i or 100000000;
// whether the term is one of its boolean terms; its boolean terms of
// document i into out (their count).
uint32_t type_of_doc_kx_index_patch(const kx_index_patch *patch, uint32_t doc);
int32_t is_bool_term_kx_index_patch(const kx_index_patch *patch, uint32_t term);
int32_t bool_terms_of_doc_kx_index_patch(dl_tab *out, uint32_t at, const kx_index_patch *patch,
                                         uint32_t doc);
