// Boolean-term and posting updates of a saved index from text files: four
// operations edit the per-document boolean-term lists (what boolean queries
// read), two rewrite the postings of standard boolean terms under a prefix
// P (upkeep_postings.h). Documents are named by internal number or by
// address (upkeep_documents.h); terms are built from a field name and a
// value: the boolean term "xybt-" FIELD "-" and the value's bytes as "x%d"
// (trailing white space dropped, leading skipped), or the standard boolean
// term "stbt-" likewise with blanks only.
//
// Line forms (read without their line end, empty lines skipped):
//   number and term:   DOCUMENT "," TERM
//   address update:    ADDRESS " <== " FIELD ":" VALUE (without " <== " the
//                      whole line is the address, field and value empty)
//   field and value:   FIELD ":" VALUE
// A missing update file rebuilds the lists (or postings) from the unchanged
// data. Lines naming a document or term the index does not hold are passed
// over ("%s:%u: %s\n" warnings for malformed ones).
//
// Every document's boolean-term list ends with 100000000. New term ids
// above the highest raise it and extend ft (0), tdpos and lastdoc
// (100000000).
#pragma once

#include <cstdint>
#include <string>

struct collection_context;
struct kx_index;

// The boolean term of a field value ("xybt-"), the standard boolean term
// ("stbt-"); empty when the value has no byte to encode.
std::string boolean_term_kx_upkeep(const std::string &field, const std::string &value);
std::string std_boolean_term_kx_upkeep(const std::string &field, const std::string &value);

// Sorts [first, last) and removes repeated neighbours; the new end.
int32_t *sort_bt(int32_t *first, int32_t *last);
// Pairs of int32 compared by their first value, then (long2) by the second,
// unsigned: -1, 0 or 1.
int long_compare_kx_index_docs(const void *a, const void *b);
int long2_compare_kx_index_docs(const void *a, const void *b);

// Each updated term ends up on exactly the documents the file names for it
// (listed in increasing document order: from the first line below a
// document already passed, the rest are dropped).
void update_bool_kx_index(kx_index *index, const char *path);
// Address-update lines: the boolean term of (field, value) added to the
// found document, every other document losing it.
void update_bool_with_url_kx_index(kx_index *index, const char *path);
// Removals of (document, term) pairs named by address, then additions as
// above; other documents keep their lists.
void update_bool_with_url_kx_index_docs(kx_index *index, const char *add_path, const char *remove_path);
// Field-and-value lines: those boolean terms removed from every list.
void delete_bool_kx_index_docs(kx_index *index, const char *path);
// Address-update lines: the standard boolean term of (field, value) gets
// exactly the postings the file names, at the document's unit of that
// index field (its position among the context's index fields), frequency
// the number of equal lines; other terms keep theirs. "no such a field
// %s\n" ends the process for a field the context does not have. 1, or 0
// with the index as it was.
int32_t update_td_with_url_kx_index(kx_index *index, const char *prefix, const collection_context *context,
                                    const char *path);
// Field-and-value lines: those standard boolean terms lose every posting
// (ft and lastdoc 0); the postings are rewritten under the prefix. 1 or 0.
int32_t delete_td_with_url_kx_index(kx_index *index, const char *prefix, void *unused, const char *path);
