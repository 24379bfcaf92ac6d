// The document table `kix_docs`: what an index knows of its documents
// besides the postings. A document (field-level document, 0 .. N - 1) is
// one indexed field of one input document; a vdoc (0 .. V - 1) is the
// input document, owning the consecutive documents from its first one up
// to the next vdoc's first (the last up to N). Urls, info texts, dates,
// boolean terms, sort keys, coordinates and integer fields are per vdoc.
//
// Inside P.idx, little-endian: N, V, vdoc of each document (N int32), type
// of each document (N), url offsets (V), url buffer length UL and its
// bytes, info offsets (V int64), info buffer length IL (int64) and its
// bytes, first document of each vdoc (V), garbage break, lowest date,
// highest date, dates (V), to-date flag and, when set, to-dates (V),
// boolean offsets (V), boolean id count B and the ids (B), global document
// count, int sorter flag and values (V), x, y and z flags and coordinates
// (V float32 each), term-count flag and counts (V), int field count c and,
// when non-zero, c × V values (value of field f of vdoc v at v × c + f).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct kix;

struct kix_docs {
  uint32_t nb_docs;        // N
  uint32_t nb_vdocs;       // V
  int32_t global_nb_docs;  // documents of the whole set the index belongs to
  uint32_t garbage_break;  // first document after which vdoc dates stop ascending
  uint32_t lowest_date;
  uint32_t highest_date;
  int32_t *info_id;        // [N] vdoc of each document
  int32_t *type;           // [N] field number of each document
  int32_t *first_doc_id;   // [V]
  int32_t *url_offsets;    // [V]
  char *urls;
  uint32_t urls_length;
  int64_t *info_offsets;   // [V]
  char *infos;             // lines name=value separated by newlines, each text NUL-ended
  uint64_t infos_length;
  int32_t *dates;          // [V]
  int32_t has_to_dates;
  int32_t *to_dates;       // [V] when has_to_dates
  int32_t *bool_offsets;   // [V] first boolean id of each vdoc
  uint32_t nb_bool_ids;
  int32_t *bool_ids;       // per vdoc its boolean term ids ("xybt-" terms), ascending
  int32_t has_int_sorter;
  int32_t *int_sorter;     // [V]
  int32_t has_term_counts;
  int32_t *term_counts;    // [V]
  int32_t has_x;
  float *x;                // [V]
  int32_t has_y;
  float *y;
  int32_t has_z;
  float *z;
  int32_t *int_fields;     // [V × nb_int_fields]
  uint32_t nb_int_fields;
  // Memory only: capacities of a table being filled, and whether the
  // arrays live in an index image (never freed here).
  uint32_t doc_capacity;
  uint32_t vdoc_capacity;
  uint32_t urls_capacity;
  uint64_t infos_capacity;
  uint32_t bool_capacity;
  int32_t relocated;
};

kix_docs *init_kix_docs();
void rm_kix_docs(kix_docs *docs, int32_t owner);

// Appends a vdoc with its url, info text, date and the types of its
// nb_fields documents, and its boolean ids (ascending). Its id, or
// 100000000 when the memory could not be had. The optional columns are
// switched on by their flags before the first vdoc and filled with 0.
uint32_t add_vdoc_kix_docs(kix_docs *docs, const char *url, const char *info, int32_t date,
                           const int32_t *types, uint32_t nb_fields, const int32_t *bool_ids,
                           uint32_t nb_bool_ids);

// 1, or 0 on a failed write.
int32_t write_kix_docs(const kix_docs *docs, FILE *stream);
// Null after "corrupted document table\n" when a count, offset or length
// disagrees with the stream or with the table: documents' vdocs below V,
// first documents ascending and at most N, url and info offsets inside
// their buffers, each buffer ending in a NUL, boolean offsets ascending
// and at most B, the garbage break at most N.
kix_docs *read_kix_docs(FILE *stream);
// The checks of read_kix_docs over a table in memory (an image's): 1 when sound.
int32_t check_kix_docs(const kix_docs *docs);

// Null for a vdoc not below V.
const char *get_url_kix_docs(const kix_docs *docs, uint32_t vdoc);
const char *get_info_kix_docs(const kix_docs *docs, uint32_t vdoc);
// The value of the info line whose name is `name` (the name followed by
// "=" or by the line's end): 1 with the value in out; 0 with out empty.
int32_t get_info_field_kix_docs(d_string *out, const kix_docs *docs, uint32_t vdoc,
                                const char *name);
// Points *out at the vdoc's first boolean id; their number.
uint32_t get_bool_terms_kix_docs(const int32_t **out, const kix_docs *docs, uint32_t vdoc);
// The vdoc's boolean terms in readable form, each followed by "; ". An id
// without a string writes "the index corrupt\n" and ends the process.
// The text's length.
uint64_t get_bool_strings_kix_docs(d_string *out, const kix *index, uint32_t vdoc);

// a's vdocs followed by b's. Tables that differ in their optional columns
// cannot merge: "can't merge two index with different configruation\n"
// ends the process; different integer field counts give the engine error
// "int fields does not match\n". Null then.
kix_docs *union_kix_docs(const kix_docs *a, const kix_docs *b);
// The same with b's boolean ids translated through the map (new id =
// map[old id]; an id beyond it is refused as corrupt) and each of b's
// lists sorted again.
kix_docs *union_kix_docs_with_alph_merge(const kix_docs *a, const kix_docs *b,
                                         const dl_tab *id_map);
// Order of two term ids (unsigned); equal ids raise "Boolean term corrupt\n".
int compare_kix_docs(const void *x, const void *y);
// 1 when every url of b is a url of a.
int32_t inclusive_check_kix_docs(const kix_docs *a, const kix_docs *b);

// "xybt-" or "stbt-" term to field:value (each "x" and digits a byte):
// 1 for "xybt-", 2 for "stbt-", 0 with out empty for any other text.
int32_t get_boolean_string_ig_doc(d_string *out, const char *term);
