// The Chinese UTF-8 dictionary tokenizer (Unicode tokenizer kind 12354039):
// the lightest path over every dictionary match of a sentence (a word or an
// ASCII run weighs 1, a character no shorter word covers 1000), ASCII runs
// cut by a byte tokenizer, unknown characters merged, words cut by the part
// descriptions of their information string and, when asked, long words
// broken into shorter dictionary words.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct dl_tab;
struct tokenizer_o;
struct utoken;
struct u_tokenizer_o;

constexpr int32_t CUTF8_KIND = 12354039;
constexpr int32_t CUTF8_VERSION = 1;
// Word types handed out besides the ASCII tokenizer's own token types.
constexpr int32_t CUTF8_TYPE_UNKNOWN = 0;
constexpr int32_t CUTF8_TYPE_WORD = 2;
constexpr int32_t CUTF8_TYPE_W = 5;
// A decompounded piece without a dictionary type.
constexpr int32_t CUTF8_NO_TYPE = 100000000;
// Stored in the ASCII tokenizer's place when the tokenizer has none.
constexpr int32_t CUTF8_NO_ASCII = 100000000;

struct chinese_utf8_dictionary {
  FSOBJECT *dictionary;   // over UTF-8 bytes; a final type is info number + 1
  d_strings *infos;       // tags or part descriptions ("2/2|n/v")
  int32_t info_count;
  tokenizer_o *ascii;     // cuts runs below U+0080; one counted reference
  int32_t decompound;     // 0 off
  // Memory only: for each UCS-2 unit outside the surrogates, the state its
  // UTF-8 bytes lead to from the start (100000000 for none), when the
  // automaton has the direct layout; null otherwise.
  uint32_t *first_unit_states;
};

// Fills first_unit_states for a direct-layout automaton (after reading or
// building); nothing for another layout.
void index_first_units_chinese_utf8_dictionary(chinese_utf8_dictionary *dic);

// The words of one text, unit positions in the whole text (ends inclusive).
struct chinese_utf8_utoken_data {
  dl_tab *starts;
  dl_tab *ends;
  dl_tab *types;
  d_strings *infos;
  int32_t count;
  int32_t cursor;
  void *work;  // the walk's scratch tables, kept between texts
};

chinese_utf8_dictionary *init_chinese_utf8_dictionary();
void rm_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, int32_t owner);
void set_do_decompound_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, int32_t on);
// The info string of a type (info number + 1); a type outside the table
// answers the table's first string, as the table's getter does.
const char *info_of_type_chinese_utf8_dictionary(const chinese_utf8_dictionary *dic, int32_t type);

// Body: int32 1, the automaton, int32 info count, the infos, the ASCII
// tokenizer (int32 kind and body, or 100000000 for none), int32 decompound
// switch. A version other than 1 gives null silently; a damaged body gives
// null after its reader's message or "Bad chinese_utf8_dictionary in file."
chinese_utf8_dictionary *read_chinese_utf8_dictionary(FILE *stream);
int write_chinese_utf8_dictionary(FILE *stream, const chinese_utf8_dictionary *dic);
// A Unicode tokenizer file: int32 12354039, then the body. 0 and nothing
// written when the path cannot be opened.
int save_chinese_utf8_dictionary(const char *path, const chinese_utf8_dictionary *dic);
int save_utkzo_chinese_utf8_dictionary(const char *path, const chinese_utf8_dictionary *dic);

chinese_utf8_utoken_data *init_chinese_utf8_utoken_data();
void clear_chinese_utf8_utoken_data(chinese_utf8_utoken_data *data);
void rm_chinese_utf8_utoken_data(chinese_utf8_utoken_data *data);
utoken *get_token_chinese_utf8_dictionary(chinese_utf8_dictionary *dic);
void rm_token_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, utoken *token, int32_t owner);

// The words of the whole NUL-terminated UCS-2 text into the data; their count.
int32_t tokenize_all_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, chinese_utf8_utoken_data *data,
                                             const uint16_t *text);
utoken *first_token_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, utoken *token, const uint16_t *text);
utoken *next_token_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, utoken *token, const uint16_t *text);

// Decompounds the units first..last over the sentence graph: the edges
// leaving node p are edge_targets/edge_types/edge_weights[edge_index[p] ..
// edge_index[p + 1]) with nodes numbered from the sentence start, and first
// and last are node numbers too. The pieces (at least one) go to the three
// tables from the END of the span backwards; their count.
int32_t break_compound_chinese_utf8_dictionary(dl_tab *piece_starts, dl_tab *piece_ends, dl_tab *piece_types,
                                               int32_t first, int32_t last, const int32_t *edge_index,
                                               const int32_t *edge_targets, const int32_t *edge_types,
                                               const int32_t *edge_weights);

// A part description cut into parts over `length` units: (part length, tag)
// in order. 0 after "wrong format, miss / or |", "wrong format, miss ," or
// "nb not match" (level 0); 1 otherwise. Parts past the length are cut off
// and the last part runs to the end.
struct cutf8_part {
  int32_t length;
  const char *tag;     // into the description
  int32_t tag_length;
};
int32_t parse_parts_chinese_utf8_dictionary(const char *description, int32_t length, cutf8_part *parts,
                                            int32_t room, int32_t *count);

// The u_tokenizer_o adapter (kind 12354039).
u_tokenizer_o *init_u_tokenizer_o_chinese_utf8_dictionary();
// Around a built dictionary, which the object then owns.
u_tokenizer_o *chinese_utf8_dictionary_to_u_tokenizer_o(chinese_utf8_dictionary *dic);
int set_do_decompound_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tokenizer, int32_t on);
