// The plain Japanese dictionary tokenizer (kind 252342356): from left to
// right, runs of ASCII letters and digits whole, katakana, full-width Latin
// and numeral runs where they outrun the dictionary, else the longest
// dictionary word.
#pragma once

#include <cstdint>
#include <cstdio>

struct j_mdic;
struct utoken;
struct u_tokenizer_o;

// Each call starts at the token's scan position; first_token_j_mdic starts
// a new text at 0. A token's span covers the units below U+0100 skipped
// before its word. Null at the end of the text.
utoken *first_token_j_mdic(utoken *token, j_mdic *dic, const uint16_t *text);
utoken *next_token_j_mdic(utoken *token, j_mdic *dic, const uint16_t *text);
utoken *find_utoken_from_pos_j_mdic(utoken *token, uint32_t position, const uint16_t *text, j_mdic *dic);

// Numeral kanji (〇 一 二 三 四 五 六 七 八 九 十 百 千 万 億 兆 零).
bool is_jp_numeral_kanji(uint16_t c);
// Katakana U+30A1 to U+30FE other than the middle dot U+30FB.
inline bool is_jp_katakana(uint16_t c) { return c >= 0x30A1 && c <= 0x30FE && c != 0x30FB; }
inline bool is_jp_fullwidth_latin(uint16_t c) { return (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A); }
// Length of the numeral run at p (0 when p does not start one).
uint32_t jp_numeral_run(const uint16_t *p);

u_tokenizer_o *init_u_tokenizer_o_jmdic_tokenizer();
// Around a given record; its count is not raised (the tokenizer releases it).
u_tokenizer_o *jmdic_to_u_tokenizer_o(j_mdic *dic);
utoken *getToken_j_mdic(u_tokenizer_o *tokenizer);
// The slots both Japanese kinds share: int32 kind code then the dictionary;
// release by the owner, the dictionary released with the last reference.
int writeO_jmdic_tokenizer(u_tokenizer_o *tokenizer, FILE *stream);
void rmO_jmdic_tokenizer(u_tokenizer_o *tokenizer, int32_t owner);
// Reads a `j_mdic` stream as the implementation, kind 252342356.
int readO_jmdic_tokenizer(u_tokenizer_o *tokenizer, FILE *stream);
// The owner tag of any Unicode tokenizer.
void set_threadid_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t id);
