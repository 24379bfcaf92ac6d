// Building a classic index from a collection, in memory: every document's
// tokens are read once (term ids given by a new dictionary alphabet in
// order of first appearance, frequencies counted), then per term the
// postings (document, frequency in it, offset of its first occurrence) and
// the occurrences (word starts, grouped by term, then by document) are laid
// out, and each document gets its norm for ranked search:
//   sqrt(sum over its distinct terms t of (ln((N + 1) / df(t)) x tf(t))^2).
//
// The built index holds its postings in memory (posting width 3), the
// highest term id, per term ft, collection frequency, tdpos and lastdoc,
// and a document table in which document i has external id, parent and
// boolean-term owner i; the term-count field holds the number of tokens.
// Saving it (kx_index_io.h) writes its postings and occurrences as files.
//
// The token list and its records are the stream form other producers hand
// tokens in; the builder keeps its own stream as (term id, word start)
// pairs, 8 bytes a token.
#pragma once

#include <cstdint>
#include <cstdio>

struct collection_o;
struct d_string;
struct dl_tab;
struct dp_tab;
struct index_token;
struct index_type;
struct kx_index;
struct token;
struct tokenizer_o;

// ---- Token records ------------------------------------------------------------------

constexpr int32_t KX_TOKEN_MARKER = 1;
constexpr int32_t KX_TOKEN_WORD = 2;

struct kx_index_token {
  int32_t spare;
  int32_t kind;          // 1 a document marker, 2 a token
  int32_t number;        // the marker's document, the token's term id
  int32_t copied;
  d_string *text;        // absent in records made without text
  int32_t unset;         // 0
  int32_t start;
  int32_t text_length;
  int32_t word_start;
  int32_t word_end;
  int32_t word_length;   // characters
  int32_t extras_flag;
  int32_t extra_a;
  int32_t extra_b;
  dl_tab *extras;
  int32_t payload_flag;
  unsigned char *payload;
  int32_t payload_length;
};

kx_index_token *init_kx_index_token();           // with a 100-byte text
kx_index_token *init_nostring_kx_index_token();  // without text
void rm_kx_index_token(kx_index_token *t);
// "[%s,%d,%d]\n": the text, the unset word and the word start.
void print_kx_index_token(FILE *stream, const kx_index_token *t);
// From a tokenizer's token: the text (when dst has one), its byte length,
// start, word start and word end, and the word length word_end -
// word_start + 1 (0 for a variable-length token); answers the word length.
int32_t cp_token_to_kx_index_token(kx_index_token *dst, const token *src);
// From an index token: kind 2 and its text and span; the extras when dst's
// flag is set; its payload when it carries one.
void cp_index_token_kx_index_token(kx_index_token *dst, const index_token *src);
// Kind; a marker's number; a token's every field (text only between two
// records with text, extras when dst's flag is set, the payload when src
// has one).
void cp_kx_index_token(kx_index_token *dst, const kx_index_token *src);

struct token_list {
  int32_t highest;  // highest position used
  int32_t count;
  dp_tab *tokens;   // kx_index_token records by position
};

token_list *init_token_list(uint32_t capacity);
void free_token_list(token_list *list);
// Copies the token to the position (a record without text is made there
// first when it has none); raises the highest position; count + 1. 1.
int store_token_token_list(token_list *list, int32_t position, const kx_index_token *token);
// Copies the record at *position into out and advances; null at the count
// or an empty position.
kx_index_token *next_token_token_list(token_list *list, kx_index_token *out, int32_t *position);
void clear_token_list(token_list *list);
// Does nothing.
void write_token_list(FILE *stream, const token_list *list);

struct kx_index_doc_statistics {
  int32_t nb_tokens;
  int32_t nb_new_terms;
};

kx_index_doc_statistics *init_kx_index_doc_statistics();
void free_kx_index_doc_statistics(kx_index_doc_statistics *s);
void clear_kx_index_doc_statistics(kx_index_doc_statistics *s);

// ---- Building -----------------------------------------------------------------------

// The index of the collection, built in memory. With `verbose`, progress on
// the standard error stream ("\nCataloging Document #%d..." every tenth
// document, "#%d..." for the others). The collection's tokenizer and the
// index type (may be null) get one more reference each. Null when memory
// could not be had.
kx_index *mem_build_from_collection_o_kx_index(collection_o *collection, index_type *type,
                                               int32_t verbose);
// The index of the local files named by the paths (ended by a null
// pointer), built with progress output.
kx_index *build_from_local_files_kx_index(const char *const *paths, tokenizer_o *tokenizer,
                                          index_type *type);

// Codes the co-occurrence lists of the index (its prefix copy P, its open
// ".tc" file) with one Huffman table: P".tcz" receives per term its value
// count (one alpha-byte integer) and its coded bytes, the tc lengths and
// offsets become byte counts, P".idxz" the record (header family 0, type
// 298338), and the index reads its lists from P".tcz" from then on. 1; 0
// after a message when the index has no lists or files cannot be written.
int compress_tc_kx_index(kx_index *index);
