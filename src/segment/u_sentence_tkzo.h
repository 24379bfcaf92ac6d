// The Unicode sentence tokenizer: cuts a zero-terminated UCS-2 text into
// sentences at sentence-final punctuation (hard terminators wherever they
// stand, full stops only before a space unit, and at most 10,000 units a
// sentence). The tokenizer object carries a Unicode tokenizer so that one
// file holds both; splitting never calls it.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_ustring;
struct u_tokenizer_o;

constexpr int32_t U_SENTENCE_TKZO_TYPE = 3245044;
constexpr int32_t U_SENTENCE_TKZO_VERSION = 2;
constexpr uint32_t U_SENTENCE_MAX_UNITS = 10000;

struct u_sentence_token {
  int32_t refcount;
  int32_t owner;
  uint32_t start;     // first unit in the whole text
  int32_t end;        // last unit copied into text; start - 1 when empty
  d_ustring *text;
  uint32_t consumed;  // units covered, a dropped terminator (and space) included
};

struct u_sentence_tkzo {
  int32_t refcount;
  int32_t owner;
  u_tokenizer_o *tokenizer;
};

u_sentence_token *init_u_sentence_token();
u_sentence_token *get_token_u_sentence_tkzo(u_sentence_tkzo *tokenizer);
void rm_u_sentence_token(void *unused, u_sentence_token *sentence, int32_t owner);
void free_tkz_u_sentence_token(void *unused, u_sentence_token *sentence, int32_t owner);
void rm_token_u_sentence_tkzo(u_sentence_token *sentence, u_sentence_tkzo *tokenizer, int32_t owner);
uint32_t get_start_u_sentence_token(const u_sentence_token *sentence);
int32_t get_end_u_sentence_token(const u_sentence_token *sentence);
uint16_t *get_buff_u_sentence_token(const u_sentence_token *sentence);

// 1 for the sentence-final units and the space units that make a full stop
// final.
bool is_hard_terminator_u_sentence(uint16_t unit);
bool is_soft_terminator_u_sentence(uint16_t unit);
bool is_space_u_sentence(uint16_t unit);

// The text is always the whole text from its beginning. Null when no
// sentence is left.
u_sentence_token *first_u_sentence_token_1(u_sentence_token *sentence, const uint16_t *text, u_tokenizer_o *tk,
                                           int32_t keep_separators);
u_sentence_token *next_u_sentence_token_1(u_sentence_token *sentence, const uint16_t *text, u_tokenizer_o *tk,
                                          int32_t keep_separators);
u_sentence_token *first_u_sentence_token(u_sentence_token *sentence, const uint16_t *text, u_tokenizer_o *tk);
u_sentence_token *first_u_sentence_token_with_separator(u_sentence_token *sentence, const uint16_t *text,
                                                        u_tokenizer_o *tk);
u_sentence_token *next_u_sentence_token(u_sentence_token *sentence, const uint16_t *text, u_tokenizer_o *tk);
u_sentence_token *next_u_sentence_token_with_separator(u_sentence_token *sentence, const uint16_t *text,
                                                       u_tokenizer_o *tk);
u_sentence_token *first_token_u_sentence_tkzo(u_sentence_token *sentence, const uint16_t *text,
                                              u_sentence_tkzo *tokenizer);
u_sentence_token *first_token_u_sentence_tkzo_with_separator(u_sentence_token *sentence, const uint16_t *text,
                                                             u_sentence_tkzo *tokenizer);
u_sentence_token *next_token_u_sentence_tkzo(u_sentence_token *sentence, const uint16_t *text,
                                             u_sentence_tkzo *tokenizer);
u_sentence_token *next_token_u_sentence_tkzo_with_separator(u_sentence_token *sentence, const uint16_t *text,
                                                            u_sentence_tkzo *tokenizer);

u_sentence_tkzo *init_u_sentence_tkzo();
// Holds the tokenizer (its count raised) when one is given.
u_sentence_tkzo *build_u_sentence_tkzo(u_tokenizer_o *tokenizer);
// Only for the owner; drops a count above 1, else releases the held
// tokenizer with the same owner and frees the object.
void rm_u_sentence_tkzo(u_sentence_tkzo *tokenizer, int32_t owner);
// int32 3245044, int32 2, the held tokenizer's kind, then its write output.
void write_u_sentence_tkzo(FILE *stream, const u_sentence_tkzo *tokenizer);
// Versions 1 (a Japanese shortest-path body) and 2 (Japanese or Chinese
// shortest-path kind). Null after "Incorrect file type\n", "Unknown
// version\n", "utkzo type not supported.\n", or when the body does not read.
u_sentence_tkzo *read_u_sentence_tkzo(FILE *stream);
// The 8-byte header (type 3245044) then the stream. "Unable to open %s.\n"
// / "Incorrect file type in %s.\n" and null.
u_sentence_tkzo *load_u_sentence_tkzo(const char *path);
