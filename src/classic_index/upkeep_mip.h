// Main-index patches (P".mip"): changes to a large main index that is
// rebuilt rarely: input documents to delete, and boolean terms added to or
// removed from documents, all named by address. Built from three text
// files, merged two at a time, turned around for a reversed index, loaded
// next to the index (its deleted documents visible as flags) and folded
// into the index's tables. The patch keeps the strings of the boolean terms
// the main index does not have yet.
//
// An input document's address is matched at its last unit j: its F units
// are j, j - 1, ..., j - F + 1 (F the context's index-field count). A
// patched list is the complete new boolean-term list of the matched unit's
// boolean-term owner.
//
// P".mip", little-endian int32, no header: highest new term id; string
// count S and S offsets; string length L and 4 x L bytes whose first L are
// the string buffer; the list map (g_hash_long form), list document count
// and documents, patch list length and entries; the deleted map, deleted
// count and documents; the document count N.
#pragma once

#include <cstdint>
#include <cstdio>

struct collection_context;
struct d_string;
struct dl_tab;
struct g_hash_long;
struct kx_index;

struct kx_index_main_index_patch {
  uint32_t highest_new_term_id;  // beyond the main index's highest, named by the patch
  uint32_t string_count;
  dl_tab *string_offsets;        // per new term id: its string's offset, 0 = none
  uint32_t string_length;        // starts at 1: offset 0 names no string
  d_string *strings;
  g_hash_long *lists;            // document to the start of its list
  uint32_t list_doc_count;
  dl_tab *list_docs;             // in first-seen order
  uint32_t list_length;
  dl_tab *list;                  // per document its new list, ended by 100000000
  g_hash_long *deleted_map;      // deleted document to 1
  uint32_t deleted_count;
  dl_tab *deleted;
  d_string *deleted_flags;       // built when loading: a byte per document (not saved)
  uint32_t doc_count;            // N of the index the patch was built for
};

kx_index_main_index_patch *init_kx_index_main_index_patch();
void rm_kx_index_main_index_patch(kx_index_main_index_patch *patch);
int write_kx_index_main_index_patch(FILE *stream, const kx_index_main_index_patch *patch);
// Replaces the patch's contents with the file's (maps frozen); 1, or 0
// after "Bad main-index patch in file.\n" with the patch as it was.
int read_kx_index_main_index_patch(kx_index_main_index_patch *patch, FILE *stream);

// Any of the three files may be absent (null or missing). "mip corrupt\n"
// ends the process for an input document whose units would start before
// document 0; 0 is answered when the hook returns.
int32_t build_kx_index_main_index_patch(kx_index_main_index_patch *patch, const char *deletions,
                                        const char *additions, const char *removals, kx_index *index,
                                        const collection_context *context);
// Null after "can't union two patch without the same document sets\n"
// (ending the process) for different document counts.
kx_index_main_index_patch *union_kx_index_main_index_patch(const kx_index_main_index_patch *a,
                                                           const kx_index_main_index_patch *b);
// Document d becomes N - 1 - d.
kx_index_main_index_patch *reverse_patch_kx_index_main_index_patch(const kx_index_main_index_patch *patch);
// Deleted documents disabled; each patched document takes its list (in
// increasing document order; from the first listed below one passed, the
// rest keep their old lists); new term ids extend the per-term tables and
// the boolean-term strings.
void apply_patch_kx_index_main_index_patch(kx_index *index, void *unused, const kx_index_main_index_patch *patch);
// P".mip" read and stored in the index with its deleted flags (N + 10
// bytes). 0 when the file is missing or damaged, or after "the patch and
// the index mismatch\n" (ending the process) for another document count.
int32_t load_kx_index_main_index_patch_kx_index(kx_index *index, const char *prefix);
