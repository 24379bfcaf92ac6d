// The Japanese shortest-path tokenizer: the text is cut into chunks of about
// a thousand units, each chunk segmented by the mixed-path segmentation over
// a `j_mdic`, and one word handed out per call; a run of Latin characters is
// cut further by the dictionary's byte tokenizer. The object carries the
// plain dictionary kind's code 252342356 (its files have the kind 28394847).
// The dictionary-based queries any Unicode tokenizer answers live here too.
#pragma once

#include <cstdint>

struct d_string;
struct d_ustring;
struct dl_tab;
struct dp_tab;
struct FSOBJECT;
struct j_mdic;
struct loc_seg_jmdic_engine;
struct token;
struct tokenizer_o;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t SPJMDIC_FILE_KIND = 28394847;
constexpr uint32_t SPJMDIC_CHUNK_MIN = 900;
constexpr uint32_t SPJMDIC_CHUNK_MAX = 1000;

struct spjmdic_chunks {
  int32_t refcount;
  int32_t owner;
  int32_t nb_chunks;
  dp_tab *texts;  // d_ustring per chunk, reused between texts
  dl_tab *starts; // first position of each chunk in the text
  dl_tab *ends;   // position after its last unit
};

struct spjmdic_utoken_idata {
  int32_t refcount;
  int32_t owner;
  int32_t nb_words;
  dl_tab *ends;   // word ends of the current chunk (exclusive)
  dl_tab *codes;
  FSOBJECT *graph;
  int32_t word_index;
  int32_t word_number;  // runs on across texts
  int32_t ascii_mode;
  d_string *ascii_bytes;
  int32_t ascii_start;
  int32_t ascii_end;
  int32_t ascii_len;
  token *ascii_token;
  tokenizer_o *ascii_tkzo;
  loc_seg_jmdic_engine *engine;
  spjmdic_chunks *chunks;
  int32_t chunk_index;
  int32_t no_information;  // 1: the tokens' information stays empty
};

spjmdic_chunks *init_spjmdic_chunks();
void rm_spjmdic_chunks(spjmdic_chunks *chunks, int32_t owner);
void break_unibuff_spjmdic_chunks(spjmdic_chunks *chunks, const uint16_t *text);
// Chunk i's text and its start position; null past the last chunk.
const uint16_t *get_chunk_spjmdic_utoken_idata(uint32_t *start, uint32_t *end, const spjmdic_chunks *chunks,
                                               int32_t i);

// Whether the words handed out through `token` (made by `tk`) carry their
// dictionary information; a caller that never reads it saves a look-up
// and a text per word. 1 when set, 0 when the token is not one of this
// tokenizer's.
int32_t set_information_spjmdic_token(u_tokenizer_o *tk, utoken *token, int32_t wanted);

spjmdic_utoken_idata *init_spjmdic_utoken_idata();
void clear_spjmdic_utoken_idata(spjmdic_utoken_idata *data);
void cp_spjmdic_utoken_idata(spjmdic_utoken_idata *destination, const spjmdic_utoken_idata *source);
void rm_spjmdic_utoken_idata(spjmdic_utoken_idata *data, int32_t owner);

u_tokenizer_o *init_u_tokenizer_o_spjmdic_tokenizer();
// Around a given dictionary; its count is raised.
u_tokenizer_o *spjmdic_to_u_tokenizer_o(j_mdic *dic);
utoken *find_next_token_spjmdic_tokenizer(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text,
                                          int32_t first);

// Korean analysis for kind 923874, the dictionary's whole-word analysis for
// 252342356, else a copy of the word (1).
int32_t morpho_analyze_utkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer, void *unused);
int32_t morpho_analyze_jutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer, void *unused);
// 0 unless the kind is 252342356 and `filter_cls` holds the word: then the
// entry in out and 2 when its sixth unit is "2", else 1.
int32_t filter_info_utkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer);
int32_t filter_info_jutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer);
// 0 unless the kind is 252342356 and `norm_cls` holds the word: then the
// entry in out and its number of "," plus 1.
int32_t normalization_info_utkzo(d_ustring *out, void *unused, const uint16_t *word, u_tokenizer_o *tokenizer);
int32_t normalization_info_jutkzo(d_ustring *out, void *unused, const uint16_t *word, u_tokenizer_o *tokenizer);
// U+3000 to U+303F.
inline int is_punct_jp(uint16_t c) { return c >= 0x3000 && c <= 0x303F ? 1 : 0; }
