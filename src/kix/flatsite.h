// The flat-site reader: a flat-site dump is one text file holding many
// documents, each between a line equal to the start marker and a line
// equal to the end marker. Inside a document a line beginning with the url
// prefix gives its url, one beginning with the type prefix its kind (a file
// extension); lines beginning with "DB_DOC_DATE=", "KX_CRAWLER_DATE=" or
// "DB_DOC_LEN=" are tag lines; every other line is document text. Lines
// outside documents are passed over.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

// Process-wide switch (initially 0): when not 0 the url, type and tag lines
// stay in the document text at their places. A plain variable without a
// lock: set it before reading threads start.
void set_preserve_flatsite_tags(int32_t n);
int32_t get_preserve_flatsite_tags();

// Reads up to the next end marker: 1 when a document was completed (also
// for an end marker with no start before it), 0 at the end of the stream,
// dropping a document that was started. text is emptied and gathers the
// text lines, each followed by LF; type becomes "." and the default type
// ("." alone for none) until a type line gives "." and its value; url is
// written only when a url line is found. A value ends before the first
// place from which the rest of its line equals the suffix exactly (an empty
// suffix: the whole rest). Markers and prefixes may be null (never match);
// lines of any length and bytes (NULs included) are read.
int32_t get_next_doc_flatsite(d_string *url, d_string *text, d_string *type, FILE *stream,
                              const char *start_marker, const char *end_marker,
                              const char *url_prefix, const char *url_suffix,
                              const char *type_prefix, const char *type_suffix,
                              const char *default_type);
