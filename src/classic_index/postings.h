// Postings of a classic index: for a term id, the documents holding the
// term in ascending order with its frequency in each and, in wider
// postings, the start of its occurrence positions. Whole lists and leading
// parts decode into posting arrays (a dl_tab of `width` integers a posting:
// the document, the frequency, the running third and fourth values); the
// `td_list` cursor walks a long list a block at a time.
//
// Forms: in memory, the postings table holds `width` integers a posting
// from cell tdpos[term]; in the postings file, at byte tdpos[term], each
// posting is `width` integers of the 32-bit alpha-byte code (the document
// gap, the frequency, the gaps of the third and fourth values); blocked,
// the same in blocks of 20 postings each behind 4 bytes that are skipped;
// the postings patch holds `width` raw int32 values a posting.
//
// Readers trust no stored offset or count: they fetch at most the bytes the
// file holds from tdpos[term] (5 a value, the longest form) and decode only
// those bytes, so a damaged tdpos or ft gives a shorter list, never a read
// beyond what was fetched. Bytes come from the mapped postings when the
// index has them, else from the preloaded copy, else from the postings file
// by a seek and read made under the process-wide lock `td_list_lock`,
// which every thread reading a shared stream takes.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct kx_index;

// ---- Lists --------------------------------------------------------------------------

// The whole list of the term in the index's form (blocked, file or memory);
// its number of postings.
uint32_t get_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index);
// The first min(limit, ft) postings (the memory form copies the whole list).
uint32_t get_partial_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index, uint32_t limit);
uint32_t get_tds_kx_index(dl_tab *out, uint32_t term, const kx_index *index);
uint32_t get_partial_tds_kx_index(dl_tab *out, uint32_t term, const kx_index *index, uint32_t limit);
// The blocked and file forms into the caller's buffer (grown as needed) and
// scratch table, at most three values a posting; 0 for the memory form.
uint32_t fast_get_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index, d_string *buffer,
                              dl_tab *scratch);
// Documents only; 0 above the highest term id or with ft 0.
uint32_t get_docs_kx_index(dl_tab *out, uint32_t term, const kx_index *index);
// The term's patch postings (width raw integers each) from ".tdp".
uint32_t get_patch_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index);
// Merges two posting arrays of width w by document into (document,
// frequency) pairs, adding the frequencies of a document in both; answers
// the pairs written x 2 / w.
uint32_t merge_patch_td_kx_index(dl_tab *out, const int32_t *main, uint32_t main_count,
                                 const int32_t *patch, uint32_t patch_count, uint32_t w);
// With the postings patch loaded and the term within either table: the main
// and patch lists merged into (document, frequency) pairs, answering the
// number of pairs (a document in both lists counted once); otherwise the
// term's list, whole or its first `limit` postings (limit 0: whole).
uint32_t term_doc_list_kx_index(dl_tab *out, const kx_index *index, uint32_t term, uint32_t limit);
// ft[term] (0 above the highest term id) plus the auxiliary index's.
uint32_t get_global_ft_from_id_kx_index(uint32_t term, const kx_index *index);
// The whole list at once into absolute documents and frequencies.
uint32_t get_docs_and_fdts_kx_index(dl_tab *docs, dl_tab *freqs, uint32_t term, const kx_index *index);
// The sorted union of two ascending lists; the number written.
uint32_t merge_long_list_kx_index(dl_tab *out, uint32_t count_a, const int32_t *a, uint32_t count_b,
                                  const int32_t *b);
// The first position after `position` whose value is at least target; 0
// when there is none.
uint32_t skip_doc_doc_list(const int32_t *values, uint32_t count, uint32_t position, uint32_t target);

// ---- Co-occurrence lists ------------------------------------------------------------

// The term's co-occurrence list from ".tc": Huffman coded (its value count
// first, one alpha-byte integer, then the coded bytes) when the index's tc
// coded flag is set, else tc length int32 values. The number of values.
uint32_t get_tc_kx_index(dl_tab *out, uint32_t term, const kx_index *index);

// ---- Cursors ------------------------------------------------------------------------

struct td_list {
  uint32_t block_size;
  uint32_t block_no;     // blocks read so far
  uint32_t next_offset;  // byte offset of the next block
  uint32_t nb_postings;
  uint32_t in_block;
  uint32_t width;
  dl_tab *block;         // document and frequency of each posting of the block
  d_string *raw;         // the block's bytes
  dl_tab *scratch;       // one posting while it is decoded
  uint32_t last_doc;
  const kx_index *index;
  const unsigned char *map;
  uint64_t map_length;
  // Memory only: the memory form's first cell, and the bytes of the file
  // form that lie beyond the list (a fetch never reads past them).
  uint64_t memory_start;
  uint64_t end_offset;
};

// Blocks of `block_size` postings of `width` integers. The first cursor of
// the process creates `td_list_lock`; when it cannot be made the process
// ends (through kx_end_process: inside a module the step ends instead).
td_list *init_td_list(uint32_t block_size, uint32_t width);
void rm_td_list(td_list *cursor);
// The postings of the first block; 0 when the term has none (the cursor is
// then not set up).
uint32_t get_first_td_list_kx_index(td_list *cursor, uint32_t term, const kx_index *index);
uint32_t get_next_td_list_kx_index(td_list *cursor);
// Document and frequency of posting k, reading on when k lies beyond the
// current block; 100000000 for a posting behind the block or beyond the list.
uint32_t get_doc_td_list(td_list *cursor, uint32_t k);
uint32_t get_freq_td_list(td_list *cursor, uint32_t k);
// The first position at or after k whose document is at least target,
// reading further blocks; 100000000 when the list ends first.
uint32_t skip_doc_td_list(td_list *cursor, uint32_t k, uint32_t target);
