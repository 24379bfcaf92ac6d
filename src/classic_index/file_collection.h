// File collections: a list of local files, each file one document whose
// text is the whole file, offered as a `collection_o` (type 387283) whose
// documents are `document_o` records (type 39823) handing out the
// collection tokenizer's tokens as index tokens.
#pragma once

#include <cstdint>
#include <cstdio>

struct collection_o;
struct document_o;
struct d_string;
struct dl_tab;
struct index_token;
struct token;
struct tokenizer_o;

struct file_collection {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t nb_files;
  dl_tab *offsets;         // start of each path in `paths` (100 at creation)
  d_string *paths;         // the paths, each followed by a NUL (1000)
  d_string *spare;         // 100000, not used by the walk
  tokenizer_o *tokenizer;  // one counted reference
  // Memory only: files of the walk that could not be read (reported and
  // passed over).
  int32_t nb_unreadable;
};

struct file_document {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t doc_index;       // position of the current file in the collection
  int32_t path_offset;     // start of the current path in the path buffer
  d_string *path;          // 100
  d_string *title;         // 100: the path again
  d_string *text;          // 100000: the whole file
  tokenizer_o *tokenizer;  // counted when it has the same owner tag
  token *tok;
};

// Paths ending with a null pointer. A path holding "*" is passed over; a
// folder is reported ("%s: is a directory\n") and so is a file that cannot
// be opened ("%s: cannot open file\n"), both on the standard output, and
// passed over. One reference to the tokenizer is taken (when the owner tags
// match), also when no path is kept.
file_collection *build_file_collection_from_paths(const char *const *paths, tokenizer_o *tokenizer);
collection_o *local_files_to_collection_o(const char *const *paths, tokenizer_o *tokenizer);
// Every non-empty line of the stream (line end removed) is a path, kept
// without a test.
file_collection *build_file_collection_from_filespec(FILE *stream, tokenizer_o *tokenizer);
collection_o *filespec_to_collection_o(FILE *stream, tokenizer_o *tokenizer);
collection_o *file_collection_to_collection_o(file_collection *coll);
void rm_file_collection(file_collection *coll, int32_t tag);
void rmO_file_collection(collection_o *coll, int32_t tag);

// Position the document on the first or next file whose text can be read,
// reading it whole; a file that cannot be read is reported ("can't open
// %s", level 1), counted in nb_unreadable and passed over. The document, or
// null when no further file is left.
document_o *first_doc_file_collection(file_collection *coll, document_o *doc);
document_o *next_doc_file_collection(file_collection *coll, document_o *doc);
document_o *firstDoc_file_collection(collection_o *coll, document_o *doc);
document_o *nextDoc_file_collection(collection_o *coll, document_o *doc);
document_o *init_document_o_file_collection(file_collection *coll);
document_o *initDocument_o_file_collection(collection_o *coll);
void rmDocO_file_collection(collection_o *coll, document_o *doc);
tokenizer_o *getTokenizer_file_collection(collection_o *coll);

file_document *init_file_document(tokenizer_o *tokenizer);
void rm_file_document(file_document *doc, int32_t tag);
document_o *file_document_to_document_o(file_document *doc);
document_o *init_document_o_file_document();
void rmO_file_document(document_o *record);
const char *getText_file_document(document_o *record);
const char *getTitle_file_document(document_o *record);
index_token *first_token_file_document(document_o *record, index_token *out);
index_token *next_token_file_document(document_o *record, index_token *out);
// Each a new zero-filled record, nothing else.
file_document *first_file_document();
file_document *next_file_document();
