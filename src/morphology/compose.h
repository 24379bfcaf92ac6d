// Tokenizer composition: a first tokenizer cuts the text, a second cuts the
// text of each of its tokens again; the composed tokenizer gives the second
// tokenizer's tokens at their places in the whole text. A composed
// tokenizer lives in memory and in memory images only (no file form).
#pragma once

#include <cstdint>

struct plmr;
struct token;
struct tokenizer_o;

constexpr int32_t TKZ_KIND_COMPOSE = 32983;

struct compose_tkz {
  int32_t ref_count;
  int32_t owner;
  tokenizer_o *first;   // cuts the text
  tokenizer_o *second;  // cuts each token of the first
};

// The state a composed token carries in its kind data. A composed token's
// text buffer is its second-level token's, so each piece is its text without
// a copy; a caller that rewrites the text in place rewrites the inner one.
struct compose_tkz_token_pair {
  token *first;   // the first tokenizer's current token
  token *second;  // the second tokenizer's current token inside it
};

compose_tkz *init_compose_tkz();
// Nothing unless the tag is the record's; below two references both
// sub-tokenizers are released with that tag and the record freed; else one
// reference goes.
void rm_compose_tkz(compose_tkz *record, int32_t tag);
// The composition of two tokenizers (each held when its owner tag is the
// record's, 0).
tokenizer_o *compose_tokenizer_o(tokenizer_o *first, tokenizer_o *second);
tokenizer_o *compose_tkz_to_tokenizer_o(compose_tkz *record);
// The object with its kind and slots but no record (for rebuilding one).
tokenizer_o *init_tokenizer_o_compose_tkz();

token *first_tokenO_compose_tkz(tokenizer_o *tk, token *t, const char *text);
token *next_tokenO_compose_tkz(tokenizer_o *tk, token *t, const char *text);
void rmO_compose_tkz(tokenizer_o *tk, int32_t tag);
token *getToken_compose_tkz(tokenizer_o *tk);
void rmToken_compose_tkz(tokenizer_o *tk, token *t, int32_t tag);
token *cpToken_compose_tkz(tokenizer_o *tk, token *dst, const token *src);

// Image: the object's 176-byte part, the record (its two sub-image
// addresses), the first tokenizer's image, the second's; each block on a
// multiple of 8 bytes.
uint64_t mem_compose_tkz(tokenizer_o *tk);
uint64_t serialize_compose_tkz(tokenizer_o *tk, void *buffer);
// The composed tokenizer over an image moved by delta (sign as for every
// image), both sub-tokenizers relocated by their own kinds; owner -1. Null
// when the image is not a composed tokenizer's or a part does not relocate.
tokenizer_o *offset_pointers_compose_tkz(const void *image, uint64_t delta, int sign);
// Releases a relocated composed tokenizer: the sub-tokenizers' heads and the
// records made by the relocation (the image itself stays).
void rm_client_shmem_compose_tkz(tokenizer_o *tk);
