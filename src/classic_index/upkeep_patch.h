// Index patches (P".patch") and document type changes (P".modif").
//
// A patch adds boolean terms to documents and changes document type bytes
// without touching the index files: loaded with the index it is overlaid at
// query time (kx_index_patch.h), apply_patch_kx_index folds it in for good.
// Patch file, little-endian int32, no header: highest term id; the
// boolean-term set (g_hash_long form), term count A and A term ids; the
// type map, type count B and B documents; the list map, list document count
// C and C documents; patch list length D and D entries (each document's
// added terms ended by 100000000). Maps read from a file are frozen.
//
// Patch source text: lines EXTERNAL-ID "," TERM-ID (a document's lines
// consecutive); type source text: EXTERNAL-ID "," TYPE. Type-change text:
// lines that start with a digit hold EXTERNAL-ID, FIELD, BIT, VALUE
// separated by tabs; other lines are ignored. Bit a of packed type field k
// of a document is bit a + (widths of the fields before k) of its type
// bytes, counted from the most significant bit of its first byte.
#pragma once

#include <cstdint>
#include <cstdio>

struct kx_index;
struct kx_index_patch;

kx_index_patch *init_kx_index_patch();
void rm_kx_index_patch(kx_index_patch *patch);
// 1, or 0 on a write error.
int write_kx_index_patch(FILE *stream, kx_index_patch *patch);
// Replaces the patch's maps and tables with the file's; 1, or 0 after "Bad
// index patch in file.\n" with the patch as it was.
int read_kx_index_patch(kx_index_patch *patch, FILE *stream);

// An external id the main index does not know: "unknow doc id in the
// patch\n" ends the process (0 answered when the hook returns).
int32_t build_kx_index_patch(kx_index_patch *patch, FILE *stream, const kx_index *index);
int32_t apply_type_to_kx_index_patch(kx_index_patch *patch, FILE *stream, const kx_index *index);
// Folds the patch into the index's tables: highest term id, type bytes,
// boolean-term flags, per-term tables for new ids (ft 0, tdpos and lastdoc
// 100000000) and each patched document's list (its patch entries and old
// entries, sorted, no repeats). A type value of 256 or more: "wrong type in
// applying patch to index doc=%d\n" ends the process (0 answered when the
// hook returns, the index as it was). 1 when applied.
int32_t apply_patch_kx_index(kx_index *index, const kx_index_patch *patch);

// Every type-change line of the stream, or of the file (nothing when it is
// missing).
void read_type_change_kx_index_type(kx_index *index, FILE *stream);
void load_type_change_kx_index_type(kx_index *index, const char *path);
// Sets (v nonzero) or clears bit a of field k of the document with that
// external id, in the main index or else the auxiliary one; 1, or 0 when
// neither holds it or the field or bit is not one of its type bytes.
int32_t set_type_value_with_externid_kx_index_type(kx_index *index, uint32_t external, uint32_t k, uint32_t a,
                                                   uint32_t v);
// The same for the main document whose internal number is the decimal text.
int32_t set_type_value_kx_index_type(kx_index *index, const char *number, uint32_t k, uint32_t a, uint32_t v);
// 1 when bit a of field k of document i of the index's table is set.
int32_t get_type_value_kx_index_type(const kx_index *index, uint32_t i, uint32_t k, uint32_t a);
