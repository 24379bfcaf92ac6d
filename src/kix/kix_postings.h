// Postings: the byte form of one posting and of a term's posting list in
// P.toc, the encoders that make them and the decoders that read them back.
//
// One posting (one document of one term), every number in the forward
// alpha-byte code: the document delta (the id itself for a list's first
// posting), the payload length P (bytes that follow the P code up to the
// posting's end), the count k, k positions (`hoc`) as differences to the
// previous one (the first against 0), and, when the index's context level
// is not 0, k context numbers (`cid`) and k third values (`pid`) as
// differences in the same way; last, the back pointer H in the reverse
// code: the posting's bytes before it. A reader standing at a posting's end
// finds its start at end − length(H) − H. Differences are taken modulo
// 2^32, so any run of 32-bit values comes back unchanged.
//
// A term's list is its postings in ascending document order; P.toc is the
// lists of terms 0, 1, 2, … back to back. The index keeps per term its
// list's offset (`tocpos`), its number of postings (`ft`), its last
// document (`ld`) and its first cell in the skip table: a pair (previous
// document, byte offset) for postings 0, s, 2s, … of every list.
//
// Offsets in P.toc are 64-bit throughout.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct dsz_tab;
struct dt_engine;
struct kix;

// One posting of `count` occurrences (values in cells 0 .. count − 1 of
// the tables; `hoc` ascending) into out from its start; the context runs
// when context_flag is not 0. Its length in bytes (0 when out cannot grow).
uint64_t compress_one_doc_toc_kix(d_string *out, const dl_tab *hoc, const dl_tab *cid,
                                  const dl_tab *pid, uint32_t delta, uint32_t count,
                                  int32_t context_flag, d_string *scratch);

// The whole list of one term from `count` occurrences given as four
// parallel tables in any order: sorted by document, position and input
// row, one posting a document. The skip pairs go into `skip` from cell 0,
// offsets relative to the list's start; their number through nb_skips and
// the last document through last_doc (untouched for a count of 0). The
// list's length in bytes.
uint64_t compress_toc_kix(d_string *out, dsz_tab *skip, uint32_t *nb_skips, uint32_t *last_doc,
                          const dl_tab *hoc, const dl_tab *cid, const dl_tab *pid,
                          const dl_tab *doc, uint32_t count, int32_t context_level,
                          uint32_t skip_interval, dt_engine *pool);
// Order of occurrence triples (document, position, input row), unsigned.
int compress_toc_kix_compare(const void *a, const void *b);

// The term's list decoded into four tables from row 0 (document, `hoc`,
// and, with context values, `cid` and `pid`); the number of rows. A list
// that does not hold together ("data corrupt\n": a repeated document, a
// document not below the index's count, a code or posting past the list's
// end, a walk that does not end at the list's end) and an index that is
// not local ("only local index is allowed\n") end the process; 0 then.
// Every read stays inside the list.
uint32_t decompress_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc, const kix *index,
                            uint32_t term);
// The same from an open P.toc: one seek and one read into the scratch.
uint32_t decompress_from_file_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc,
                                      const kix *index, uint32_t term, FILE *toc,
                                      d_string *scratch);
// The same over a list's bytes (what both decoders run).
uint32_t decompress_list_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc,
                                 const unsigned char *list, uint64_t length, int32_t context_level,
                                 uint32_t nb_docs);
// The bytes of a term's list: [start, end) in P.toc; 0 for a term without
// a list.
int32_t toc_range_kix(const kix *index, uint32_t term, uint64_t *start, uint64_t *end);
