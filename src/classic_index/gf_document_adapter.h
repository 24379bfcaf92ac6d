// The in-memory general-format document presented as a `document_o` (type
// 3248979). Its token stream is its tokenizer's tokens over its text (the
// title for a title part, else the body), followed, when the pair flag is
// set, by one pseudo-token "__c<n>" per pair of adjacent words, so that the
// index can answer two-word phrases: n = bigram_to_num of the two words
// joined by a blank, the words cut by the fixed Latin-1 word-character
// tokenizer. Marker tokens (their first four bytes "xybt") take part in no
// pair and are flagged on the index token.
#pragma once

#include <cstdint>

struct document_o;
struct gf_document;
struct index_token;

// For the bytes c of the text: h = (ASCII-lower(c) + h * 1999) mod 1000000
// in unsigned 32-bit arithmetic, from h = 0.
uint32_t bigram_to_num(const char *text);

// A new record (type id, the document, the slots); the document becomes the
// record's.
document_o *gf_document_to_document_o(gf_document *doc);
// The same slot row without type id and object.
document_o *init_document_o_gf_document();
// Below two references releases the document and frees the record; else
// lowers the count.
void rmO_gf_document(document_o *record);

const char *getText_gf_document(document_o *record);
int32_t getDate_gf_document(document_o *record);
const char *getInfo_gf_document(document_o *record);
int32_t getDocFID_gf_document(document_o *record);
int32_t getDocType_gf_document(document_o *record);
// 2 x the number for the body part, 2 x the number + 1 for the title part.
int32_t getExternDocId_gf_document(document_o *record);
index_token *first_token_gf_document(document_o *record, index_token *out);
index_token *next_token_gf_document(document_o *record, index_token *out);

// The word-character class of the pair tokenizer and of the index's default
// tokenizer: "[A-Za-z0-9" and the Latin-1 letters listed, then "]".
const char *latin1_word_class();
