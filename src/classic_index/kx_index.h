// The classic inverted index in memory: the alphabet of its terms, per-term
// posting statistics, the postings (in the postings file P".td", a mapped
// copy of it, or in memory), the document table and optional companions
// (an auxiliary index whose documents continue the numbering, an index
// patch, document sets, two character-class matchers, a category index, a
// query speller). Every file of an index is its path prefix P followed by a
// fixed suffix (kx_index_io.h).
//
// Internal document numbers run from 0 to N - 1 over the main index and go
// on from N over the auxiliary index ("universal" numbers). Every per-term
// table is indexed by term id, the id the term alphabet gives the term and
// has highest_term_id + 1 entries.
//
// Nothing here takes a lock: the record and its companions are read and
// changed without synchronisation; only the postings readers serialise
// their seeks and reads on the shared postings stream (postings.h).
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct clmatcher;
struct d_string;
struct dl_tab;
struct fast_sets;
struct hufftab;
struct kx_index_docs;
struct kx_index_patch;
struct plmr;
struct tokenizer_o;

// 18 int32 words. On file (the index-type block): version 2 is 887234, 2,
// words 7 to 12, word 2, word 3; version 1 (read only) is 887234, 1, words
// 8 to 12, word 2, word 3. Words 4 and 6 are not saved.
struct index_type {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t token_positions;  // 2: loading reads ".txtpos", ".tknpos" and opens ".tokens"
  int32_t saved_word;       // 3
  int32_t word4;
  int32_t term_extra;       // 5: the builder keeps each new term's length in characters
  int32_t word6;
  int32_t config[6];        // 7 to 12, carried unchanged
  int32_t words13_17[5];
};

constexpr int32_t INDEX_TYPE_TYPE = 887234;
constexpr int32_t KX_INDEX_TYPE = 298338;
constexpr int32_t KX_INDEX_VERSION = 3;

struct kx_index {
  int32_t ref_count;
  int32_t owner_tag;           // -1 in a mapped or deserialised image
  uint64_t image_base;         // in a memory image, the address it was built at
  void *mapped_image;          // the mapped image file, when loaded from one
  plmr *region;                // holds a relocated image's records
  uint64_t mapped_length;
  index_type *type;
  int32_t stored_word;         // read from the index file and written back unchanged
  tokenizer_o *tokenizer;      // cuts queries and documents
  kx_index_docs *docs;
  uint32_t term_count;         // terms the co-occurrence tables cover (a built index: its tokens)
  uint32_t alphabet_size;      // strings the alphabet held when the index was built
  uint32_t highest_term_id;
  ALPH_O *alph;
  dl_tab *spare;
  dl_tab *ft;                  // per term: postings (documents holding the term)
  uint32_t doc_ft_flag;
  dl_tab *doc_ft;              // per term: distinct parent documents among its postings
  dl_tab *txtpos;              // per document, from ".txtpos"
  dl_tab *collection_frequency;  // per term: occurrences (set by the builder; not saved)
  dl_tab *tdpos;               // per term: byte offset in the postings file (in memory: cell index)
  dl_tab *lastdoc;             // per term: last document of its postings
  uint32_t posting_width;      // integers per posting, 2 to 4
  uint32_t postings_in_file;   // 1: postings in ".td"; 0: in memory_postings
  uint32_t memory_posting_count;
  dl_tab *memory_postings;     // memory_posting_count x posting_width integers
  FILE *postings_file;
  const unsigned char *mapped_postings;
  uint64_t mapped_postings_length;
  d_string *postings_path;
  uint32_t preloaded_flag;
  unsigned char *preloaded;
  int32_t base_offset;         // added to tdpos when reading the postings file; 100000000: none
  uint32_t blocked_flag;
  FILE *blocked_file;
  d_string *blocked_path;
  uint32_t postings_patch_flag;
  FILE *postings_patch_file;   // ".tdp": raw int32 postings of patched terms
  uint32_t patched_term_count; // highest term id the postings patch covers
  dl_tab *patch_counts;
  dl_tab *patch_offsets;       // int32 units
  uint32_t occurrences_in_file;
  uint32_t occurrence_count;
  dl_tab *memory_occurrences;  // word starts, grouped by term, then by document
  FILE *occurrence_file;
  d_string *occurrence_path;
  d_string *prefix;            // the path prefix, kept when token positions are loaded
  int32_t has_aux;
  kx_index *aux;
  dl_tab *tknpos;              // per term, from ".tknpos"
  FILE *token_file;            // ".tokens"
  uint32_t tc_flag;
  FILE *tc_file;
  dl_tab *tc_offsets;          // per term: start of its list in ".tc" (int32 units, bytes when coded)
  dl_tab *tc_lengths;          // per term: its length (int32 values, bytes when coded)
  uint32_t tc_coded;
  hufftab *tc_code;
  kx_index_patch *patch;
  fast_sets *sets;
  clmatcher *set1;
  clmatcher *set2;
  dl_tab *concpos;
  d_string *concordance_path;
  FILE *concordance_file;
  uint32_t tcx_flag;
  FILE *tcx_file;
  dl_tab *tcx_a;
  dl_tab *tcx_b;
  kx_index *category;
  void *query_speller;         // shared; its first word is its reference count
  void *tx;                    // shared; likewise
  void *main_index_patch;
  // Memory only: bytes of the postings, occurrence and co-occurrence files
  // when opened, so that readers never seek past them.
  uint64_t postings_file_size;
  uint64_t occurrence_file_size;
  uint64_t tc_file_size;
};

// ---- Life cycle ---------------------------------------------------------------------

kx_index *init_kx_index();
// Raises the count when the owner is the record's.
void acquire_kx_index(kx_index *index, int32_t owner);
// Nothing unless the owner is the record's; above one reference only lowers
// the count; at the last, releases the type, tokenizer, document table,
// alphabet, auxiliary index, patch, matchers and category index, frees every
// table, string and the Huffman table, closes every file and frees the
// record. A record from a memory image (owner -1) is left to its image.
void rm_kx_index(kx_index *index, int32_t owner);
// Installs aux (one more reference), sets the has-aux flag and releases the
// previous auxiliary index with the index's owner tag. 1.
int switch_aux_kx_index(kx_index *index, kx_index *aux);
// Clears the has-aux flag and the pointer, releasing nothing.
void unload_aux_idx_kx_index(kx_index *index);

index_type *init_index_type();
void rm_index_type(index_type *type, int32_t owner);
// The block of version 2. 1, or 0 on a write error.
int write_index_type(FILE *stream, const index_type *type);
// Versions 1 and 2; null after "Incorrect object type (%u)\n" (first word
// not 887234), "Unknown version (%u)\n" or "Bad index type in file.\n" (cut
// short), level 0.
index_type *read_index_type(FILE *stream);

// ---- Accessors ----------------------------------------------------------------------

int32_t has_aux_idx_kx_index(const kx_index *index);
kx_index *get_aux_idx_kx_index(const kx_index *index);
uint32_t get_nb_doc_kx_index(const kx_index *index);
uint32_t get_aux_nb_doc_kx_index(const kx_index *index);
ALPH_O *get_alph_kx_index(const kx_index *index);
// Installs one (no count change).
void set_alph_kx_index(kx_index *index, ALPH_O *alph);
// Releases the alphabet through its slot and clears the field.
void rm_alph_kx_index(kx_index *index);
// Releases the old tokenizer, installs the new with one more reference, and
// in the auxiliary index too (one more again) when one is attached.
void set_tokenizer_o_kx_index(kx_index *index, tokenizer_o *tokenizer);
// External id of document i, 100000000 without ids or for i >= N.
uint32_t get_extern_doc_id_kx_index(const kx_index *index, uint32_t i);
dl_tab *get_extern_ids_array_kx_index(const kx_index *index);
unsigned char *get_doc_type_array_kx_index(const kx_index *index);
unsigned char *get_buff_is_doc_disabled_kx_index(const kx_index *index);
unsigned char *get_buff_aux_is_doc_disabled_kx_index(const kx_index *index);
// Installs a copy of the disabled flags (length bytes) in the main table.
void set_is_doc_disabled_kx_index(kx_index *index, const unsigned char *flags, uint32_t length);
// Install a shared object, raising its count (nothing for null).
void set_query_speller_kx_index(kx_index *index, void *speller);
void set_tx_kx_index(kx_index *index, void *tx);
// ft[term], plus the auxiliary index's when one is attached.
uint32_t get_combined_ft_kx_index(uint32_t term, const kx_index *index);
// ft[term], 0 above the highest term id.
uint32_t get_ft_kx_index(uint32_t term, const kx_index *index);

// Operations kept with a fixed answer and no effect.
int32_t nb_doc_kx_index(kx_index *index);
int32_t disable_doc_kx_index(kx_index *index, uint32_t doc);
int32_t query_disable_doc_kx_index(kx_index *index, uint32_t doc);
int32_t purge_kx_index(kx_index *index);
int32_t nb_doc_in_directory_kx_index(kx_index *index, uint32_t directory);
int32_t get_directory_id_kx_index(kx_index *index, const char *directory);
int32_t is_doc_in_directory_kx_index(kx_index *index, uint32_t doc, uint32_t directory);
int32_t doc_with_word_kx_index(kx_index *index, uint32_t term);
int32_t pos_in_doc_kx_index(kx_index *index, uint32_t doc, uint32_t term);
int32_t get_bool_terms_kx_index(kx_index *index, dl_tab *out);
int32_t tmpfile_build_from_collection_o_kx_index(kx_index *index, void *collection);
int32_t merge_with_kx_index(kx_index *index, kx_index *other);
int32_t add_collection_kx_index(kx_index *index, void *collection);
void clear_kx_index_state(kx_index *index);
