// The document table of a classic index: per document its information
// string ("key=value" lines, the first "url=" and the address when it has
// one), norm, token count, external and string ids, packed type bits, type
// byte, parent document, boolean-term owner and boolean terms, disabled
// flag and dates, with the boolean-term strings and the field-name mapping.
//
// File form, version 4 (type 39928373); little-endian int32 unless noted:
//   1 39928373, 4          2 N
//   3 923434 + info offsets (dl_tab form) | 100000000
//   4 1 + info buffer (d_string form) | 100000000
//   5 info length          6 norms flag; N float32 norms when set
//   7 N token counts
//   8 923434, N external ids, the external-to-internal map | 100000000
//   9 923434, N string-id offsets, L, L bytes | 100000000
//  10 K, K widths, type word, bytes per document, T, T bytes
//  11 N type bytes         12 N parent ids, N boolean-term owners
//  13 F, F boolean-term flag bytes       14 N btpos
//  15 B, B boolean-term list entries    16 D, D disabled flag bytes
//  17 923434 + dates (dl_tab form) | 100000000
//  18 date-range flag; end dates (dl_tab form) when 1
//  19 boolean-term strings flag; when set S, S offsets, G, G bytes
// Version 3 lacks field 18; version 2 has fields 2, 5 to 11 and 13 to 16;
// version 1 fields 2, 5, 6 and 7.
//
// Information strings compressed in memory are written decoded, as plain
// strings, so that every table reads back whole.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct d_string;
struct d_strings;
struct dl_tab;
struct document_o;
struct g_hash_long;
struct hash_string;
struct hf_ascii;
struct index_type;
struct kx_index;

constexpr int32_t KX_INDEX_DOCS_TYPE = 39928373;
constexpr int32_t KX_INDEX_DOCS_VERSION = 4;
constexpr int32_t KX_PRESENT_MARK = 923434;

struct kx_index_docs {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t info_compressed;   // 1 when the information strings are Huffman coded
  uint32_t n;                 // documents
  dl_tab *info_offsets;       // per document, byte offset (bit offset when compressed); [n] the end
  uint32_t info_length;       // bytes used in the info buffer
  d_string *info;             // information strings, each ended by a 0 byte
  bit_vector *info_bits;      // compressed form
  hf_ascii *info_code;
  uint32_t norms_flag;
  float *norms;               // n norms
  dl_tab *token_counts;
  dl_tab *dates;
  dl_tab *extern_ids;
  g_hash_long *extern_to_intern;
  dl_tab *string_id_offsets;
  uint32_t string_id_length;
  d_string *string_ids;
  uint32_t nb_type_fields;
  int32_t *type_widths;       // nb_type_fields widths in bits
  int32_t type_word;          // carried unchanged
  int32_t type_stride;        // bytes per document in the type buffer
  uint32_t type_length;
  d_string *type_bits;
  d_string *doc_types;        // one byte per document
  uint32_t docs_per_info;     // with compressed strings: documents per offset entry
  uint32_t bt_strings_flag;
  uint32_t bt_string_count;
  dl_tab *bt_string_offsets;  // per term id: offset of its string, 0 = none
  uint32_t bt_buffer_length;  // starts at 1: offset 0 names no string
  d_string *bt_buffer;
  uint32_t bt_flags_length;
  d_string *bt_flags;         // per term id: 1 for a boolean term
  dl_tab *btpos;              // per document: start of its list
  uint32_t bt_list_length;
  dl_tab *bt_list;            // per document its boolean term ids, then 100000000
  uint32_t disabled_length;
  d_string *disabled;         // per document: 1 when disabled
  dl_tab *parent_ids;
  dl_tab *bt_owners;
  hash_string *field_mapping; // field name to field number (not saved)
  uint32_t block_size;        // consecutive numbers forming a block, 0 = none (not saved)
  uint32_t date_range_flag;
  dl_tab *end_dates;
  // Memory only: cells the norms array holds.
  uint32_t norms_capacity;
};

kx_index_docs *init_kx_index_docs(uint32_t capacity, const index_type *type);
void rm_kx_index_docs(kx_index_docs *docs, int32_t owner);

// The file form. 1, or 0 on a write error.
int write_kx_index_docs(FILE *stream, const kx_index_docs *docs);
// Versions 1 to 4; null and no message for another first word or version;
// null after "Bad document table in file.\n" (level 0) for a count,
// length or offset the file cannot hold or that lies outside its table.
kx_index_docs *read_kx_index_docs(FILE *stream);

// info offsets[i] = the info length; the document's date (or date range) and
// information string; info offsets[i + 1] = the new length.
void store_info_kx_index_docs(kx_index_docs *docs, uint32_t i, document_o *document,
                              void *counts);
// The information string of document i into out (empty out of range).
void get_string_info_kx_index(d_string *out, const kx_index *index, uint32_t i);
// The string id of document i (main, or auxiliary i - N): 1, or 0.
int32_t get_string_id_kx_index(d_string *out, const kx_index *index, uint32_t i);
uint32_t get_external_id_kx_index(uint32_t i, const kx_index *index);
uint32_t get_internal_id_kx_index(uint32_t external, const kx_index *index);
uint32_t get_internal_universal_id_kx_index(uint32_t external, const kx_index *index);
g_hash_long *get_extern_ids_to_intern_ids_kx_index(const kx_index *index);
g_hash_long *get_aux_extern_ids_to_intern_ids_kx_index(const kx_index *index);
uint32_t get_doc_type_kx_index(uint32_t i, const kx_index *index);
uint32_t get_doc_type_kx_index_docs(uint32_t i, const kx_index_docs *docs);
int32_t is_disabled_kx_index_docs(uint32_t i, const kx_index *index);
int32_t is_doc_disabled_kx_index_docs(uint32_t i, const kx_index *index, const kx_index_docs *other);
uint32_t get_size_is_doc_disabled_kx_index(const kx_index *index);
void disable_doc_kx_index_docs(uint32_t i, kx_index *index);
void set_btpos_kx_index_docs(uint32_t i, int32_t start, kx_index_docs *docs);
int32_t get_btpos_kx_index_docs(uint32_t i, const kx_index_docs *docs);
// btpos[i] = the list length, then the n values (ending with 100000000).
void add_bt_kx_index_docs(const int32_t *values, uint32_t n, uint32_t i, kx_index_docs *docs);
void add_bt_kx_index(const int32_t *values, uint32_t n, uint32_t i, kx_index *index);
int32_t get_bt_kx_index_docs(dl_tab *out, uint32_t i, const kx_index_docs *docs);
int32_t get_bt_kx_index(dl_tab *out, uint32_t i, const kx_index *index);
// Whether the list of document owner (its btpos start, read up to the
// ending 100000000 or the table's end) holds one of the n terms. false
// without a list table or for an owner past btpos.
bool bt_list_holds_any_kx_index_docs(const kx_index_docs *docs, uint32_t owner, const int32_t *terms, uint32_t n);
int32_t is_a_bool_term_kx_index(uint32_t term, const kx_index *index);
// Marks the term boolean, growing the flags (and their length) to hold it.
void set_bool_term_flag_kx_index_docs(kx_index_docs *docs, uint32_t term);
const char *get_boolean_term_string_kx_index_docs(const kx_index *index, uint32_t term);
int32_t get_boolean_term_field_kx_index_docs(d_string *out, const kx_index *index, uint32_t term);
void load_field_mapping_kx_index_idocs(const char *path, kx_index *index);
void set_field_mapping_kx_index_idocs(kx_index *index, const d_strings *names);
void display_kx_index_docs(FILE *stream, const kx_index_docs *docs, const kx_index *index);
