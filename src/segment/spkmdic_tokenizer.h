// The Korean Unicode tokenizer over a `k_mdic` (kind code 923874, file kind
// 23098): blanks separate tokens; a run of Hangul syllables is one token
// with its analysis, or in fine-grain mode the pieces all its best
// analyses agree on; a Latin run is cut by the dictionary's byte tokenizer
// (handed out whole, type 0, when it has none); any other run is one token
// of type 0.
#pragma once

#include <cstdint>

struct d_string;
struct d_ustring;
struct dl_tab;
struct k_mdic;
struct token;
struct tokenizer_o;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t SPKMDIC_FILE_KIND = 23098;

struct spkmdic_utoken_idata {
  int32_t refcount;
  int32_t owner;
  int32_t token_kind;  // 1 Latin or other run, 2 Korean word or piece, 3 word left whole
  int32_t in_latin;
  int32_t latin_fresh;  // the run was set up in this call
  d_string *latin_text;
  int32_t latin_start, latin_last;
  tokenizer_o *latin_tokenizer;
  token *latin_token;
  int32_t in_pieces;
  int32_t next_piece, piece_count;
  int32_t word_start, word_last;
  d_ustring *other_text;
  int32_t other_start, other_last;
  int32_t other_pending;
  dl_tab *pieces;
  d_ustring *word_text;
  d_ustring *names;
  dl_tab *labels;
  dl_tab *positions;
};

spkmdic_utoken_idata *init_spkmdic_utoken_idata();
void rm_spkmdic_utoken_idata(spkmdic_utoken_idata *state, int32_t owner);
void clear_spkmdic_utoken_idata(spkmdic_utoken_idata *state);
void cp_spkmdic_utoken_idata(spkmdic_utoken_idata *destination, const spkmdic_utoken_idata *source);

u_tokenizer_o *init_u_tokenizer_o_spkmdic_tokenizer();
// Around a given dictionary; its count is raised.
u_tokenizer_o *spkmdic_to_u_tokenizer_o(k_mdic *dic);
utoken *find_next_token_spkmdic_tokenizer(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text,
                                          int32_t first);
void set_korean_morpho_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t value);
void set_korean_fine_grain_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t value);
int32_t analyze_korean_token_utkzo(dl_tab *positions, d_ustring *names, utoken *token, u_tokenizer_o *tokenizer);
int32_t get_korean_token_type_utoken(const utoken *token);
int32_t analyze_word_kutkzo(d_ustring *names, dl_tab *positions, const uint16_t *word, u_tokenizer_o *tokenizer);
int is_ascii_kr(uint32_t unit);
int is_korean_kr(uint32_t unit);
int is_punct_kr(uint32_t unit);
