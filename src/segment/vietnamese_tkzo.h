// The Vietnamese tokenizer `vietnamese_tkzo`: the syllables of UTF-8 text
// grouped into dictionary words. Each sentence gets every dictionary match
// at every byte; the path with the fewest pieces is taken, runs of unknown
// bytes merged, and entries whose info is a part description ("3/4|N/V")
// cut into their parts. A word's type code is its info number.
//
// Two adapters: a byte tokenizer (tokenizer_o kind 512343287) and, around
// it, a Unicode tokenizer (u_tokenizer_o kind 329084798) over UCS-2 text.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct FSOBJECT;
struct hash_string;
struct token;
struct tokenizer_o;
struct u_htagger;
struct u_htagger_result;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t VIETNAMESE_TKZO_KIND = 512343287;
constexpr int32_t VIETNAMESE_UTKZO_KIND = 329084798;
constexpr int32_t VIETNAMESE_VERSION = 1;
constexpr int32_t VIETNAMESE_NO_INFO = 100000000;

struct vietnamese_tkzo {
  int32_t ref_count;
  int32_t owner;
  FSOBJECT *dictionary;      // UTF-8 bytes; final type = info number + 1
  d_strings *infos;          // info strings by number
  int32_t nb_infos;
  hash_string *info_index;   // info string -> number
  // Memory only, set when the dictionary is read or built: the bytes of its
  // longest path, which bounds how far back a match can start and still
  // cover a byte (0 when unknown or unbounded, a cycle); and per byte value
  // whether some path reads it (0: no match can cover such a byte).
  int32_t longest_entry;
  uint8_t byte_in_entries[256];
  // Memory only, set with the bounds: per info number whether its string
  // is a part description (starts with a digit), so that a word's info
  // string is looked up only to cut it.
  uint8_t *info_is_parts;
  int32_t nb_info_is_parts;
  // Memory only, set with the bounds: a number no other tokenizer of this
  // process gets, naming the per-thread memo of the words of the text
  // pieces met (a run of non-blank bytes with its blanks). 0: no memo, every
  // chunk walked whole.
  uint64_t memo_serial;
};

// Sets the two bounds above from the tokenizer's dictionary (unknown, every
// byte possible, for a cyclic one or none), the part-description marks of
// its infos, and a fresh memo number (call it again after changing the
// dictionary or the infos).
void set_bounds_vietnamese_tkzo(vietnamese_tkzo *tk);

// The words of one text, in the data field of a token.
struct vietnamese_token_data {
  dl_tab *starts;
  dl_tab *ends;   // inclusive
  dl_tab *infos;  // info number, VIETNAMESE_NO_INFO for unknown bytes
  int32_t count;
  int32_t cursor;
  uint32_t text_length;  // memory only: bytes of the text, for copying words in whole words
};

vietnamese_token_data *init_vietnamese_token_data();
void free_vietnamese_token_data(vietnamese_token_data *data);
void clear_vietnamese_token_data(vietnamese_token_data *data);
void add_word_vietnamese_token_data(vietnamese_token_data *data, int32_t start, int32_t end, int32_t info);

vietnamese_tkzo *init_vietnamese_tkzo();
// Only for the owner: a count above 1 drops, else everything is freed.
void rm_vietnamese_tkzo(vietnamese_tkzo *tk, int32_t owner);

// Body: int32 version 1, int32 info count, the infos, the dictionary, the
// info index. Null after "Unknown version (%u)\n" or "Bad vietnamese_tkzo
// in file." (level 0; the parts' readers report first). Count 1.
vietnamese_tkzo *read_vietnamese_tkzo(FILE *stream);
vietnamese_tkzo *load_vietnamese_tkzo(const char *path);
int write_vietnamese_tkzo(FILE *stream, vietnamese_tkzo *tk);
int save_vietnamese_tkzo(const char *path, vietnamese_tkzo *tk);

// The info string of the number; the first string past the table's end.
const char *get_info_vietnamese_tkzo(vietnamese_tkzo *tk, int32_t number);
// The number of an info string, VIETNAMESE_NO_INFO when it has none.
int32_t info_number_vietnamese_tkzo(vietnamese_tkzo *tk, const char *info);

// A tokenizer from UTF-8 lists: dictionary "word,tag" lines (several lines
// of a word collect their tags, joined by ","), templates "word,info"
// lines (info a tag or a part description) and regular expressions
// "expression,info" lines (every match of the expression is an entry with
// that info; a word of the lists keeps its own). Working files under the
// folder. Null on failure.
vietnamese_tkzo *build_vietnamese_tkzo(const char *dictionary_list, const char *template_list,
                                       const char *regex_list, const char *work_dir);

int32_t tokenize_all_vietnamese_tkzo(vietnamese_tkzo *tk, vietnamese_token_data *data, const char *text);
token *first_token_vietnamese_tkzo(vietnamese_tkzo *tk, token *t, const char *text);
token *next_token_vietnamese_tkzo(vietnamese_tkzo *tk, token *t, const char *text);
token *get_token_vietnamese_tkzo(vietnamese_tkzo *tk);
void rm_token_vietnamese_tkzo(vietnamese_tkzo *tk, token *t, int32_t owner);

// tokenizer_o adapter. Stream: int32 kind field, int32 version 1, body. A
// version other than 1 gives no object after "Unknown version (%u)\n".
tokenizer_o *init_tokenizer_o_vietnamese_tkzo();
tokenizer_o *vietnamese_tkzo_to_tokenizer_o(vietnamese_tkzo *tk);
token *first_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, const char *text);
token *next_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, const char *text);
void write_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, FILE *stream);
void *read_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, FILE *stream);
int32_t assert_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk);
void rm_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, int32_t owner);
token *get_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk);
void rm_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, int32_t owner);
token *cp_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *dst, const token *src);
const char *get_info_o_vietnamese_tkzo(tokenizer_o *tk, int32_t index);
// A universal tokenizer file: header (1, 8872393), the kind field twice,
// int32 1, the body. 1 when written.
int save_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, const char *path);

// The Unicode adapter's per-token state.
struct vietnamese_utoken_data {
  d_string *text;  // UTF-8 form of the UCS-2 text
  dl_tab *map;     // UCS-2 index of each byte of it
  ::token *token;  // the byte tokenizer's token
};

vietnamese_utoken_data *init_vietnamese_utoken_data();
void free_vietnamese_utoken_data(vietnamese_utoken_data *data);
void clear_vietnamese_utoken_data(vietnamese_utoken_data *data);

// u_tokenizer_o adapter. Stream: int32 329084798, then the byte
// tokenizer's stream. Another first code gives no object after "Incorrect
// file type (%u)\n".
u_tokenizer_o *init_u_tokenizer_o_vietnamese_tkzo();
u_tokenizer_o *vietnamese_tkzo_to_u_tokenizer_o(tokenizer_o *inner);
utoken *first_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, utoken *token, const uint16_t *text);
utoken *next_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, utoken *token, const uint16_t *text);
int write_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, FILE *stream);
int read_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, FILE *stream);
void rm_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, int32_t owner);
utoken *get_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk);
void rm_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, utoken *token, int32_t owner);
// A Unicode tokenizer file: int32 329084798 twice, then the byte
// tokenizer's stream. 1 when written.
int save_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, const char *path);

// Tags a UTF-8 text straight into the result: per word its byte span, the
// info string up to its first comma as tag, and its bytes. The word count.
int32_t tag_string_o_vietnamese_tkzo(u_htagger_result *result, const char *text, tokenizer_o *tk,
                                     u_htagger *tagger);
