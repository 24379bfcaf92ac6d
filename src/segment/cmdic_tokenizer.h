// The plain Chinese dictionary tokenizer (kind 32120324): longest dictionary
// match from left to right over a `c_mdic`, runs of ASCII letters and digits
// whole, and the web-page tool built on any Unicode tokenizer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/kx_encoding.h"

struct c_mdic;
struct chmap;
struct utoken;
struct u_tokenizer_o;

// Each call starts at the token's scan position; first_token_c_mdic starts
// a new text at 0. A token spans the skipped blanks and punctuation below
// U+0100 before its word. Null at the end of the text.
utoken *first_token_c_mdic(utoken *token, c_mdic *dic, const uint16_t *text);
utoken *next_token_c_mdic(utoken *token, c_mdic *dic, const uint16_t *text);
utoken *find_utoken_from_pos_c_mdic(utoken *token, uint32_t position, const uint16_t *text, c_mdic *dic);

u_tokenizer_o *init_u_tokenizer_o_cmdic_tokenizer();
// Around a given record; its count is not raised (the tokenizer releases it).
u_tokenizer_o *cmdic_to_u_tokenizer_o(c_mdic *dic);
utoken *getToken_c_mdic(u_tokenizer_o *tokenizer);

// The slots both Chinese kinds share: int32 kind code then the dictionary;
// the dictionary read from the stream as the implementation (kind 32120324);
// release by the owner, the dictionary freed with the last reference.
int write_c_mdic_u_tokenizer_o(u_tokenizer_o *tokenizer, FILE *stream);
int read_c_mdic_u_tokenizer_o(u_tokenizer_o *tokenizer, FILE *stream);
void release_c_mdic_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t owner);

// The bytes (in the encoding, through the map) as UCS-2, their HTML as
// text, tokenized: each token's word as big-endian UCS-2 then U+000A.
void tokenize_webpage(FILE *out, const char *bytes, uint64_t length, kx_encoding encoding,
                      const chmap *map, u_tokenizer_o *tokenizer);
