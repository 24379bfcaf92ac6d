// Maintenance tools for a loaded classic index: a consistency check of the
// per-term postings tables, a repair of the two tables the updates can
// leave inconsistent (boolean-term flags and tdpos), and a text dump.
#pragma once

#include <cstdio>

struct kx_index;

// On the standard output: "checking tdpos\n", then a line for each term
// with postings whose tdpos lies below its predecessor's
// ("tdpos[%d](%d)<tdpos[%d](%d) ft=%d bool=%d\n"); "checking ld\n", then a
// line for each term whose lastdoc is not its last posting's document
// ("Last document of term %d is not consitent: %d!=%d\n") and for each
// posting of a document at or beyond N ("The document recorded for term
// %d: %d is greater than the total number of documents, i.e. %d\n").
void check_kx_index(const kx_index *index);
// Flags every term of a boolean-term list as boolean; makes tdpos
// non-decreasing (a value below its predecessor's takes the first later one
// that is not, or the last term's).
void repair_kx_index(kx_index *index);
// "KX_INDEX:\n", the document table, "%d tokens (unique words)\n" and per
// term "[%d,ft=%d,tdpos=%d,lastdoc=%d]:TD:" with its postings as
// "%d(%d)," and a line end.
void display_kx_index(FILE *stream, const kx_index *index);
void display_kx_index_std(const kx_index *index);
