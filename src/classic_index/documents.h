// The records through which the classic index reads its input: an
// `index_token` (one word a document hands to the builder), a `document_o`
// (one document: tokens, text, title, date, information text and numbers)
// and a `collection_o` (a walk over documents), each kind filling the
// operation slots with its own functions; and the in-memory general-format
// document `gf_document`, whose `document_o` adapter is in
// gf_document_adapter.h.
//
// Slots a kind does not fill stay empty; a caller tests a slot before it
// calls it. Reference counts follow the engine's convention: a record is
// released only by its owner tag, and a release with more than one
// reference left only lowers the count.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct token;
struct tokenizer_o;

// ---- Index token --------------------------------------------------------------------

struct index_token {
  int32_t doc_number;   // the document the token belongs to (0 at creation)
  int32_t reserved;     // 0
  d_string *text;       // the word (100 bytes at creation)
  int32_t field_no;     // field or document part, set by the document
  int32_t start;        // byte offset of the token in the text
  int32_t text_length;  // bytes of text
  int32_t word_start;   // the token's word start, as its tokenizer gives it
  int32_t word_end;
  int32_t length;       // word_end - word_start + 1, 0 for a variable-length token
  d_string *payload;    // 1000 bytes at creation
  dl_tab *extras_a;     // 100 cells
  dl_tab *extras_b;     // 100 cells
  int32_t is_boolean;   // 1 when the text begins with "xybt"
  // Memory only: 1 when `payload` holds payload bytes for the builder.
  int32_t has_payload;
};

index_token *init_index_token();
// Copies the token's word, text length, start, word start, word end and
// length (0 when the token's length is variable); answers the length.
int32_t cp_token_to_index_token(index_token *dst, const token *src);
void rm_index_token(index_token *t);
// "[%s,%d,%d]\n" with the text, the field and the word start.
void print_index_token(FILE *stream, const index_token *t);

// ---- Documents ----------------------------------------------------------------------

struct document_o;
struct collection_o;

using doc_rm_fn = void (*)(document_o *doc);
using doc_token_fn = index_token *(*)(document_o *doc, index_token *out);
using doc_text_fn = const char *(*)(document_o *doc);
using doc_int_fn = int32_t (*)(document_o *doc);

struct document_o {
  int32_t ref_count;
  int32_t type_id;
  void *object;
  doc_rm_fn rmO;                     // 1
  void *slot2;                       // 2 (not used)
  doc_token_fn first_token;          // 3
  doc_token_fn next_token;           // 4
  doc_token_fn first_token_second;   // 5
  doc_token_fn next_token_second;    // 6
  doc_text_fn getText;               // 7
  void *slot8;                       // 8
  void *slot9;                       // 9
  doc_text_fn getTitle;              // 10
  void *slot11;                      // 11
  void *slot12;                      // 12
  doc_int_fn getDate;                // 13
  doc_text_fn getInfo;               // 14
  void *slot15;                      // 15
  void *slot16;                      // 16 (cleared by the general-format filler)
  doc_int_fn getExternDocId;         // 17
  void *slot18;                      // 18
  void *slot19;                      // 19
  doc_int_fn getDocType;             // 20
  doc_int_fn getDocFID;              // 21
  doc_int_fn getStartDate;           // 22
  doc_int_fn getEndDate;             // 23
};

constexpr int32_t DOCUMENT_O_SLOTS = 23;
constexpr int32_t GF_DOCUMENT_TYPE = 3248979;
constexpr int32_t FILE_DOCUMENT_TYPE = 39823;
constexpr int32_t FILE_COLLECTION_TYPE = 387283;

// A record with every word zero.
document_o *init_document_o();
// Slot k (1 to 23) as an address, null when empty or out of range.
const void *slot_document_o(const document_o *doc, int32_t k);
// The first or next token through whichever walk the kind fills (slots 3
// and 4, else 5 and 6); null at the end or when the kind fills neither.
index_token *first_token_document_o(document_o *doc, index_token *out);
index_token *next_token_document_o(document_o *doc, index_token *out);

// ---- Collections --------------------------------------------------------------------

using coll_rm_fn = void (*)(collection_o *coll, int32_t owner);
using coll_new_doc_fn = document_o *(*)(collection_o *coll);
using coll_rm_doc_fn = void (*)(collection_o *coll, document_o *doc);
using coll_walk_fn = document_o *(*)(collection_o *coll, document_o *doc);
using coll_tokenizer_fn = tokenizer_o *(*)(collection_o *coll);

struct collection_o {
  int32_t leading;  // 0
  int32_t type_id;
  void *object;
  coll_rm_fn rmO;                   // 1
  coll_new_doc_fn initDocument_o;   // 2
  coll_rm_doc_fn rmDocO;            // 3
  coll_walk_fn firstDoc;            // 4
  coll_walk_fn nextDoc;             // 5
  coll_tokenizer_fn getTokenizer;   // 6
  void *slot7, *slot8, *slot9, *slot10;
};

collection_o *init_collection_o();

// ---- The in-memory general-format document ------------------------------------------

struct gf_document {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t part_kind;       // 0 the body, anything else the title part
  tokenizer_o *tokenizer;  // counted reference
  token *tok;              // the tokenizer's token
  int32_t doc_number;
  int32_t date;            // YYYYMMDD, 100000000 when none was given
  d_string *title;         // 100 at creation
  d_string *body;          // 100000 at creation
  int32_t body_length;
  int32_t body_added;
  d_string *info;          // 1000: per information field "\n", name, ":", value
  int32_t pair_flag;       // the token stream ends with the word-pair pseudo-tokens
  int32_t pair_count;
  dl_tab *pairs;           // 1000
  int32_t pair_cursor;
  int32_t pair_phase;
};

// A new document on the tokenizer (one reference taken), date 100000000.
gf_document *init_gf_document(tokenizer_o *tokenizer);
// Releases the token and the tokenizer reference, the strings, the table and
// the record (counting is the adapter's).
void rm_gf_document(gf_document *doc, int32_t owner);
// Zeroes the used part of the body; body length 0.
void initialize_content_gf_document(gf_document *doc);
// Appends the text and a line feed at the body length.
void add_content_gf_document(gf_document *doc, const char *text);
// Empties the information text; then per (name, value): "PDATE" sets the
// date from the value's leading digits (the value is cut there); any other
// name appends "\n", the name, ":" and the value's first 170 characters;
// "TITLE" also sets the title to the whole value.
void putInfo_gf_document(gf_document *doc, int32_t n, const char *const *names, char **values);
void setType_gf_document(gf_document *doc, int32_t kind);
