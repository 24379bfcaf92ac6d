// The concordance: the plain text of every indexed field, compressed with
// one byte Huffman code, so that an answer can show the words around its
// hits. The texts lie back to back in P.ccd; this record locates each
// field's text there and reads it (from the mapped file, or from an open
// stream under one process-wide lock).
//
// An entry is the code words of the text's bytes and of a closing 0 byte,
// packed into a bit vector and padded to whole bytes. Entry i runs from
// offsets[i] to offsets[i + 1] (the last to the total length).
//
// Its part of P.idx: int32 entry count n, n × 8-byte offsets, the 8-byte
// total length, the coder in the HF_ASCII file form.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct d_string;
struct hf_ascii;
struct kix;
struct kix_engine;
struct kix_query;

struct kix_concordance {
  uint64_t *offsets;        // per field-level document
  uint32_t nb_entries;
  const unsigned char *mapped;  // P.ccd mapped, or null
  uint64_t total_length;    // the size of P.ccd
  hf_ascii *coder;
  FILE *stream;             // P.ccd open for reading when it is not mapped
  // Memory only: the mapping's length, and whether the offsets and coder
  // live in an index image.
  uint64_t mapped_length;
  int32_t relocated;
};

kix_concordance *init_kix_concordance();
// Frees the offsets, unmaps the text, closes the stream, frees the coder.
void rm_kix_concordance(kix_concordance *ccd, int32_t owner);
int32_t write_kix_concordance(FILE *stream, const kix_concordance *ccd);
// Null after "corrupted concordance\n" for a count the stream cannot hold,
// offsets that do not ascend or pass the total length, or a bad coder.
kix_concordance *read_kix_concordance(FILE *stream);

// The coder a build makes from its first text: every byte value counts 1,
// each byte of the text one more.
hf_ascii *make_coder_kix_concordance(const char *first_text);
// Encodes a NUL-terminated text, its closing 0 included, into the bit
// vector from bit 0; the entry's length in bytes.
uint64_t hf_ascii_encode_concordance_kix(bit_vector *out, const char *text, const hf_ascii *coder);
// Decodes up to the byte 0 (never past byte_count bytes) into out, NUL
// ended; the text's length.
uint64_t hf_ascii_decode_concordance_kix(d_string *out, const unsigned char *bytes,
                                         uint64_t byte_count, const hf_ascii *coder);
// Decodes entry i into out (through the engine's read buffer when the
// file is not mapped); its length, or -1 for an entry the record does not
// hold.
int64_t get_entry_kix_concordance(d_string *out, const kix_concordance *ccd, uint32_t i,
                                  kix_engine *engine);

// The snippet text of one answer vdoc, by the query's CCD_DISP: 0 empties
// out and answers 0; 1 one-line snippets; 2 keyword-in-context lines; any
// other mode (or a query without snippet settings) answers 0 and leaves
// out as it was. The length written.
uint64_t get_concordance_kix_concordance(d_string *out, uint32_t vdoc, const kix *index,
                                         const kix_query *query, kix_engine *engine);
uint64_t get_one_line_concordance_kix_concordance(d_string *out, uint32_t vdoc, const kix *index,
                                                  const kix_query *query, kix_engine *engine);
uint64_t get_concordance_kix_concordance_2(d_string *out, uint32_t vdoc, const kix *index,
                                           const kix_query *query, kix_engine *engine);

// P.ccd of new_prefix whose entry i is entry order[i] of the old file; a
// new record with n entries that takes over the coder. Null after
// "can't open concordance file\n" or "corrupted concordance\n".
kix_concordance *sort_on_disk_kix_concordance(kix_concordance *ccd, const char *old_prefix,
                                              const char *new_prefix, const uint32_t *order,
                                              uint32_t n);
// P.ccd of out_prefix: the first file's entries, then the second's decoded
// with its coder and encoded with the first's; the record takes over the
// first coder. Null on the same failures, or "ccd size wrong\n" (which
// ends the process) when the copied first part is not the first total.
kix_concordance *union_on_disk_kix_concordance(kix_concordance *first, const char *first_prefix,
                                               kix_concordance *second, const char *second_prefix,
                                               const char *out_prefix);
// The same from two mapped records.
kix_concordance *union_kix_concordance(kix_concordance *first, kix_concordance *second,
                                       const char *out_prefix);
// The process-wide mutex of the stream reads (made once).
void init_kix_concordance_lock();
