// The Thai tokenizer (Unicode tokenizer kind 230498235): the text is cut
// into sentences at punctuation strings, each sentence by longest
// dictionary match, each match into sub-words by its length template; runs
// of unknown units are grouped, and neighbouring pieces are joined where
// the character validator says a word cannot end or begin there. Tokens
// made of unknown units can be appended to a text file.
#pragma once

#include <cstdint>
#include <cstdio>

struct chmap;
struct d_strings;
struct dl_tab;
struct FSOBJECT;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t THAI_UTKZO_KIND = 230498235;
constexpr int32_t THAI_NO_POSITION = 100000000;
// Validator bits: begins a word, inside a word, ends a word.
constexpr int32_t THAI_BEGINS = 1;
constexpr int32_t THAI_INSIDE = 2;
constexpr int32_t THAI_ENDS = 4;

// The punctuation automaton over UCS-2 units (final type 5).
struct thai_sent_utkzo {
  FSOBJECT *fso;
};

// One sentence walk: start .. end inclusive; next is where the following
// sentence starts, THAI_NO_POSITION once the text is exhausted.
struct thai_sent_utoken {
  int32_t start;
  int32_t end;
  int32_t next;
};

// One flag word per code point U+0E00 to U+0EFF.
struct thai_validator {
  int32_t flags[256];
};

struct thai_utkzo {
  FSOBJECT *dictionary;  // UCS-2 units; final type = template number + 1
  thai_sent_utkzo *splitter;
  thai_validator *validator;
  FILE *unknown_words;   // appended to, or null
  d_strings *templates;  // "2/3": sub-word lengths in units
  int32_t nb_templates;
};

// The pieces of a text, in the data field of a utoken.
struct thai_utoken_data {
  dl_tab *starts;
  dl_tab *ends;     // inclusive
  dl_tab *unknown;  // 1 for a piece of unknown units
  int32_t count;
  int32_t cursor;
};

thai_utkzo *init_thai_utkzo();
// Releases the automata, the validator, the templates, closes the unknown-
// word file and frees the record.
void rm_thai_utkzo(thai_utkzo *tk, int32_t owner);

// Body: the dictionary, the splitter automaton, 256 int32 flags, int32
// template count, the templates. Null after "Bad thai_utkzo in file."
// (level 0) when a part is missing or damaged, the count is negative or
// beyond the table, or a template is not a list of numbers joined by "/";
// the readers of the parts report their own errors first.
thai_utkzo *read_thai_utkzo(FILE *stream);
int write_thai_utkzo(thai_utkzo *tk, FILE *stream);

thai_utoken_data *init_thai_utoken_data();
void clear_thai_utoken_data(thai_utoken_data *data);
void rm_thai_utoken_data(thai_utoken_data *data);

utoken *get_token_thai_utkzo(thai_utkzo *tk);
void rm_token_thai_utkzo(thai_utkzo *tk, utoken *token, int32_t owner);
// The whole NUL-terminated UCS-2 text is cut at the first token; the next
// tokens come from the stored pieces (text must be the same).
utoken *first_token_thai_utkzo(thai_utkzo *tk, utoken *token, const uint16_t *text);
utoken *next_token_thai_utkzo(thai_utkzo *tk, utoken *token, const uint16_t *text);
int32_t tokenize_all_thai_utkzo(thai_utkzo *tk, thai_utoken_data *data, const uint16_t *text);

// Cuts one NUL-terminated sentence; pieces from index 0 of the tables, the
// unknown units counted into *unknown_count. The number of pieces, 0 after
// "num must be non-zero\n" or "Error in type\n" (level 0).
int32_t longest_match_with_template_tokenize_thai_utkzo(dl_tab *starts, dl_tab *ends, dl_tab *unknown,
                                                        int32_t *unknown_count, FSOBJECT *dictionary,
                                                        thai_utkzo *tk, const uint16_t *sentence);
int32_t longest_match_tokenize_thai_utkzo(dl_tab *starts, dl_tab *ends, dl_tab *unknown, int32_t *unknown_count,
                                          FSOBJECT *dictionary, const uint16_t *sentence);

thai_sent_utkzo *init_thai_sent_utkzo();
void rm_thai_sent_utkzo(thai_sent_utkzo *splitter);
thai_sent_utkzo *read_thai_sent_utkzo(FILE *stream);
int write_thai_sent_utkzo(thai_sent_utkzo *splitter, FILE *stream);
thai_sent_utoken *init_thai_sent_utoken();
void clear_thai_sent_utoken(thai_sent_utoken *walk);
void rm_thai_sent_utoken(thai_sent_utoken *walk);
// A sentence ends with the longest punctuation string that begins at the
// first position where one begins; the next sentence starts right after
// it, so every unit belongs to a sentence. The last one runs to the end.
thai_sent_utoken *first_sent_thai_sent_utkzo(thai_sent_utkzo *splitter, thai_sent_utoken *walk,
                                             const uint16_t *text);
thai_sent_utoken *next_sent_thai_sent_utkzo(thai_sent_utkzo *splitter, thai_sent_utoken *walk,
                                            const uint16_t *text);

thai_validator *init_thai_validator();
void rm_thai_validator(thai_validator *validator);
thai_validator *read_thai_validator(FILE *stream);
int write_thai_validator(thai_validator *validator, FILE *stream);
void add_valid_word_thai_validator(int32_t *flags, const uint16_t *word);
// 1 when the unit may begin (end) a word: outside U+0E01-U+0E3A and
// U+0E3F-U+0E5B always, inside when its flag has the bit.
int is_valid_word_start_block_thai_validator(const int32_t *flags, uint32_t unit);
int is_valid_word_end_block_thai_validator(const int32_t *flags, uint32_t unit);

// Opens the path "ab"; "can't open output file for unknwon words\n"
// (level 0) and no file when it cannot be opened.
void set_output_unknown_words_thai_utkzo(thai_utkzo *tk, const char *path);

// Builders. UTF-8 word lists (template dictionary: words with "/" at the
// sub-word boundaries; plain list: one word a line) and a punctuation list,
// working files under the folder. 1 when the output was written.
int build_utf8_thai_utkzo(const char *output, const char *word_list, const char *punctuation,
                          const char *template_dictionary, const char *work_dir, const chmap *map);
// UCS-2 line files (byte-order mark honoured, big-endian without one).
int build_thai_utkzo(const char *output, const char *dictionary, const char *punctuation);
int compare_thai_dictionary_entry(const void *a, const void *b);

// The direct-access form of a word automaton, the editable one released;
// null when it cannot be made.
FSOBJECT *direct_form_word_fso(FSOBJECT *fso);

// The u_tokenizer_o adapter; its write slot puts out the body alone.
u_tokenizer_o *init_u_tokenizer_o_thai();
u_tokenizer_o *thai_utkzo_to_u_tokenizer_o(thai_utkzo *tk);
utoken *first_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, const uint16_t *text);
utoken *next_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, const uint16_t *text);
int write_u_tokenizer_o_thai(u_tokenizer_o *tk, FILE *stream);
int read_u_tokenizer_o_thai(u_tokenizer_o *tk, FILE *stream);
void rm_u_tokenizer_o_thai(u_tokenizer_o *tk, int32_t owner);
utoken *get_token_u_tokenizer_o_thai(u_tokenizer_o *tk);
void rm_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, int32_t owner);
void set_output_unknown_words_u_tokenizer_o_thai(u_tokenizer_o *tk, const char *path);
