// The Chinese shortest-path tokenizer: the whole text is segmented once by
// the mixed-path segmentation over a `c_mdic`, then one word is handed out
// per call; a run of Latin characters is cut further by the dictionary's
// byte tokenizer. The object carries the plain dictionary kind's code
// 32120324 (its files have the kind 89134133).
#pragma once

#include <cstdint>

struct c_mdic;
struct d_string;
struct d_ustring;
struct dl_tab;
struct loc_seg_cmdic_engine;
struct token;
struct tokenizer_o;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t SPCMDIC_FILE_KIND = 89134133;

// The per-token state of a walk.
struct spcmdic_utoken_idata {
  int32_t refcount;
  int32_t owner;
  int32_t word_count;
  dl_tab *boundaries;     // index after each word
  dl_tab *codes;          // token code of each word
  int32_t word_index;     // word handed out last
  int32_t token_counter;  // numbers the tokens; survives clearing
  int32_t in_latin;
  d_string *latin_text;   // the Latin word as bytes
  int32_t latin_start;
  int32_t latin_last;
  int32_t latin_length;
  token *latin_token;
  tokenizer_o *latin_tokenizer;
  loc_seg_cmdic_engine *work;
};

spcmdic_utoken_idata *init_spcmdic_utoken_idata();
void clear_spcmdic_utoken_idata(spcmdic_utoken_idata *state);
void cp_spcmdic_utoken_idata(spcmdic_utoken_idata *destination, const spcmdic_utoken_idata *source);
void rm_spcmdic_utoken_idata(spcmdic_utoken_idata *state, int32_t owner);

u_tokenizer_o *init_u_tokenizer_o_spcmdic_tokenizer();
// Around a given dictionary; its count is raised.
u_tokenizer_o *spcmdic_to_u_tokenizer_o(c_mdic *dic);
// 1 for an object made by this kind's constructor.
int is_spcmdic_u_tokenizer_o(const u_tokenizer_o *tokenizer);
utoken *find_next_token_spcmdic_tokenizer(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text,
                                          int32_t first);

// UTF-8 input: tokens also carry UTF-8 word, info and extra, and
// start_utoken / end_utoken give byte offsets. Null for a tokenizer of
// another kind, or a token that did not come from its get-token operation.
utoken *first_utf_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, const char *text);
utoken *first_utf_token_u_tokenizer_o_chinese(u_tokenizer_o *tokenizer, utoken *token, const char *text);
utoken *next_utf_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token);

// 1 with the classifier's text in out when the dictionary's filter
// (normalisation) classifier holds the word, else 0.
int filter_info_cutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer);
int normalization_info_cutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer);
// Loads a fast frequency automaton or a byte tokenizer into the
// dictionary of a tokenizer of kind 32120324, releasing the one it held.
void load_speed_f_cmdic(u_tokenizer_o *tokenizer, const char *path);
void load_ascii_tok_cmdic(u_tokenizer_o *tokenizer, const char *path);
