// Results of the language taggers held by the tagger object: one entry per
// tagged word (start and end byte offsets, end inclusive, tag, root, word)
// and, for the two Korean families, noun phrases. The record's first int32
// is its kind (1 Arabic, 2 Korean, 4 kr); the kind-dispatching getters
// answer 0, null or 100000000 for any other kind and for an index past what
// the result holds.
//
// In the Korean and kr results noun phrase i is written into the entry
// start and end tables at index i, so after noun-phrase extraction the first
// starts and ends describe noun phrases.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dl_tab;

constexpr int32_t TAGGER_RESULT_ARABIC = 1;
constexpr int32_t TAGGER_RESULT_KOREAN = 2;
constexpr int32_t TAGGER_RESULT_KR = 4;

// The head every result kind starts with.
struct tagger_result_o {
  int32_t kind;
};

struct arabic_tagger_result {
  int32_t kind;  // 1
  d_string *source;
  int32_t nb_results;
  dl_tab *starts;
  dl_tab *ends;
  d_strings *tags;
  d_strings *roots;
  d_strings *words;
};

struct korean_tagger_result {
  int32_t kind;  // 2
  d_string *source;
  int32_t nb_results;
  int32_t nb_nps;
  dl_tab *starts;
  dl_tab *ends;
  dl_tab *first_words;
  dl_tab *last_words;
  d_strings *nps;
  d_strings *np_roots;
  d_strings *tags;
  d_strings *roots;
  d_strings *words;
};

struct kr_tagger_result {
  int32_t kind;  // 4
  d_string *source;
  int32_t nb_results;
  dl_tab *starts;
  dl_tab *ends;
  d_strings *tags;
  d_strings *roots;
  d_strings *words;
  int32_t nb_nps;
  dl_tab *first_words;
  dl_tab *last_words;
  d_strings *nps;
  d_strings *np_roots;
};

// ---------------------------------------------------------------------------
// Dispatch on the kind

// A result of kind 1, 2 or 4; null for any other kind.
tagger_result_o *init_tagger_result_o(int32_t kind);
void free_tagger_result_o(tagger_result_o *result);
void clear_tagger_result_o(tagger_result_o *result);
// The text form (below) into out, cleared first; nothing for another kind.
void to_string_tagger_result_o(d_string *out, const tagger_result_o *result);
// Appends an entry; nothing for another kind.
void add_tagger_result_o(tagger_result_o *result, int32_t start, int32_t end, const char *tag,
                         const char *root, const char *word);
int32_t get_nb_results_tagger_result_o(const tagger_result_o *result);
int32_t get_char_start_pos_tagger_result_o(const tagger_result_o *result, int32_t i);
int32_t get_char_end_pos_tagger_result_o(const tagger_result_o *result, int32_t i);
const char *get_tag_name_tagger_result_o(const tagger_result_o *result, int32_t i);
const char *get_root_tagger_result_o(const tagger_result_o *result, int32_t i);
const char *get_word_tagger_result_o(const tagger_result_o *result, int32_t i);
// First and last word of noun phrase i (0 for the Arabic kind).
int32_t get_word_pos_start_tagger_result_o(const tagger_result_o *result, int32_t i);
int32_t get_word_pos_end_tagger_result_o(const tagger_result_o *result, int32_t i);
// The taggers write through these two whatever the result's kind: the
// source text (every kind), and a noun phrase (the two Korean families;
// nothing for another kind).
void set_original_string_tagger_result_o(tagger_result_o *result, const char *text);
void add_np_tagger_result_o(tagger_result_o *result, const char *np, const char *roots,
                            int32_t start, int32_t end, int32_t first, int32_t last);
// kr results only.
const char *get_np_tagger_result_o(const tagger_result_o *result, int32_t i);
const char *get_root_np_tagger_result_o(const tagger_result_o *result, int32_t i);
const char *get_part_of_speech_tagger_result_o(const tagger_result_o *result, int32_t i);

// ---------------------------------------------------------------------------
// Arabic results (entries only). Clearing keeps the source text.

arabic_tagger_result *init_arabic_tagger_result();
void clear_arabic_tagger_result(arabic_tagger_result *r);
void free_arabic_tagger_result(arabic_tagger_result *r);
void add_arabic_tagger_result(arabic_tagger_result *r, int32_t start, int32_t end,
                              const char *tag, const char *root, const char *word);
int32_t get_nb_results_arabic_tagger_result(const arabic_tagger_result *r);
void set_original_string_arabic_tagger_result(arabic_tagger_result *r, const char *text);
// One "%s [%d-%d]:%s/%s\n" line per entry: its bytes of the source text,
// start, end, root and tag.
void to_string_arabic_tagger_result(d_string *out, const arabic_tagger_result *r);
int32_t get_char_start_pos_arabic_tagger_result(const arabic_tagger_result *r, int32_t i);
int32_t get_char_end_pos_arabic_tagger_result(const arabic_tagger_result *r, int32_t i);
const char *get_tag_name_arabic_tagger_result(const arabic_tagger_result *r, int32_t i);
const char *get_root_arabic_tagger_result(const arabic_tagger_result *r, int32_t i);
const char *get_word_arabic_tagger_result(const arabic_tagger_result *r, int32_t i);

// ---------------------------------------------------------------------------
// Korean results. Clearing empties the source text.

korean_tagger_result *init_korean_tagger_result();
void clear_korean_tagger_result(korean_tagger_result *r);
void free_korean_tagger_result(korean_tagger_result *r);
void add_korean_tagger_result(korean_tagger_result *r, int32_t start, int32_t end,
                              const char *tag, const char *root, const char *word);
// Noun phrase, its roots, start, end, first and last word.
void add_np_korean_tagger_result(korean_tagger_result *r, const char *np, const char *roots,
                                 int32_t start, int32_t end, int32_t first, int32_t last);
int32_t get_nb_results_korean_tagger_result(const korean_tagger_result *r);
void set_original_string_korean_tagger_result(korean_tagger_result *r, const char *text);
const char *get_original_string_korean_tagger_result(const korean_tagger_result *r);
d_strings *get_nps_korean_tagger_result(const korean_tagger_result *r);
d_strings *get_np_roots_korean_tagger_result(const korean_tagger_result *r);
// One "%d-%d: %s\n" line per noun phrase when there are any, else the
// entry lines of the Arabic form.
void to_string_korean_tagger_result(d_string *out, const korean_tagger_result *r);
int32_t get_char_start_pos_korean_tagger_result(const korean_tagger_result *r, int32_t i);
int32_t get_char_end_pos_korean_tagger_result(const korean_tagger_result *r, int32_t i);
const char *get_tag_name_korean_tagger_result(const korean_tagger_result *r, int32_t i);
const char *get_root_korean_tagger_result(const korean_tagger_result *r, int32_t i);
const char *get_word_korean_tagger_result(const korean_tagger_result *r, int32_t i);
int32_t get_word_pos_start_korean_tagger_result(const korean_tagger_result *r, int32_t i);
int32_t get_word_pos_end_korean_tagger_result(const korean_tagger_result *r, int32_t i);

// ---------------------------------------------------------------------------
// kr results. Clearing empties the source text; an entry's tag is kept up
// to its first '.'.

kr_tagger_result *init_kr_tagger_result();
void clear_kr_tagger_result(kr_tagger_result *r);
void free_kr_tagger_result(kr_tagger_result *r);
void add_kr_tagger_result(kr_tagger_result *r, int32_t start, int32_t end, const char *tag,
                          const char *root, const char *word);
void add_np_kr_tagger_result(kr_tagger_result *r, const char *np, const char *roots,
                             int32_t start, int32_t end, int32_t first, int32_t last);
int32_t get_nb_results_kr_tagger_result(const kr_tagger_result *r);
void set_original_string_kr_tagger_result(kr_tagger_result *r, const char *text);
const char *get_original_string_kr_tagger_result(const kr_tagger_result *r);
d_strings *get_nps_kr_tagger_result(const kr_tagger_result *r);
d_strings *get_np_roots_kr_tagger_result(const kr_tagger_result *r);
void to_string_kr_tagger_result(d_string *out, const kr_tagger_result *r);
int32_t get_char_start_pos_kr_tagger_result(const kr_tagger_result *r, int32_t i);
int32_t get_char_end_pos_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_tag_name_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_root_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_word_kr_tagger_result(const kr_tagger_result *r, int32_t i);
int32_t get_word_pos_start_kr_tagger_result(const kr_tagger_result *r, int32_t i);
int32_t get_word_pos_end_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_np_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_root_np_kr_tagger_result(const kr_tagger_result *r, int32_t i);
const char *get_part_of_speech_kr_tagger_result(const kr_tagger_result *r, int32_t i);
