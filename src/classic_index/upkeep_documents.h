// Keeping a saved classic index current without a rebuild: documents are
// disabled (a flag per document that queries honour), then deleted for
// good by a pass that renumbers the rest and rewrites the postings; two
// more whole-index passes reverse the document order and compress the
// information strings. The passes that rewrite postings create P".td" (and
// P".tocc" for a width of 3 or 4) under the prefix P the caller gives,
// change the index in memory and leave saving its record to the caller.
//
// Documents are numbered from 0 to N - 1. Units: an input document is
// indexed as F consecutive units (F the collection context's index-field
// count, upkeep_context.h), the unit of field i having external id
// (input document id) x F + i. A document's address is the text after
// "url=" at the start of its information string, up to the first line end.
//
// A list file that cannot be opened leaves the index unchanged. Lines that
// are not what they should be (a number out of range, an address or a
// document the index does not hold) are passed over with a warning
// "%s:%u: %s\n" (path, line number, what is wrong).
#pragma once

#include <cstdint>

struct collection_context;
struct d_string;
struct kx_index;

// h = (h x 128 + byte) mod m over the text's bytes, unsigned 32-bit.
uint32_t calc_url_hash_value_kx_index(const char *text, uint32_t m);
// The first document whose address is exactly the text, looking through
// the documents of its hash in document order; 100000000 when none.
uint32_t find_document_by_url_kx_index(const kx_index *index, const char *address);

// Each line an input-document id d: units d x F + i (i < F) are disabled
// where the index holds them.
void disable_document_with_id_kx_index(kx_index *index, void *unused, const char *path,
                                       const collection_context *context);
// Each line an address: the first document e with it, and e + 1 ...
// e + F - 1, are disabled.
void disable_document_kx_index(kx_index *index, void *unused, const char *path,
                               const collection_context *context);
// Each line a document file: when the context knows its extension, its
// input-document id is read through the context's parser and its units
// disabled as above.
void disable_document_kx_index_old(kx_index *index, void *unused, const char *path,
                                   const collection_context *context);

// Removes the disabled documents: the others renumbered in order with every
// per-document table moved (information strings, dates, end dates, types,
// type bits, parent ids, token counts, norms, string ids, external ids and
// their map, boolean-term lists, boolean-term owners mapped to the new
// numbers), postings rewritten under the prefix, ft and lastdoc of the kept
// postings, disabled flags cleared. 1, or 0 after the message with the
// index unchanged: "%s: cannot open file for writing\n" (also for a prefix
// whose files the index reads), "the index is a memory image\n".
int32_t delete_disabled_documents_kx_index(kx_index *index, const char *prefix);
// Document i becomes N - 1 - i in every per-document table and in the
// postings (rewritten under the prefix); boolean-term owners o become
// N - 1 - o; lastdoc is the document of each term's last posting; doc_ft is
// computed for every term and stored. 1, or 0 as the deletion.
int32_t reverse_kx_index(kx_index *index, const char *prefix);
// Codes the information strings with a character code built from their
// byte counts; the strings' offsets become bit offsets. The new (empty)
// information buffer, null when the strings are already coded.
d_string *compress_kx_index(kx_index *index);

// Distinct runs of parent ids along the term's postings (see the header
// comment of the source); the table's entry when it is nonzero or compute
// is 0. 0 above the highest term id.
uint32_t get_doc_ft_kx_index(kx_index *index, uint32_t term, int32_t compute);
// ft of every boolean term: the number of documents whose boolean-term
// list carries it.
void compute_boolean_term_ft_kx_index(kx_index *index);
