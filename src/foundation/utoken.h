// The token record `utoken` and the tokenizer object `u_tokenizer_o` of the
// UCS-2 tokenizers. Each tokenizer kind fills the object's table of
// operations; callers drive any kind through the dispatch functions:
// take a token with get_token, call first_token once and next_token until it
// answers null, and give the token back with rm_token. The same record is
// reused for every token of a text.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_ustring;
struct dl_tab;

struct utoken {
  uint32_t ref_count;
  int32_t owner;
  uint32_t start;      // index in the UCS-2 text of the first character
  uint32_t end;        // index of the last character
  uint32_t length;     // characters of the token
  int32_t counter1;    // advanced by the tokenizers as tokens are produced
  int32_t counter2;
  uint8_t flag;        // kept for the tokenizers
  d_ustring *text;     // the token's characters, zero-terminated
  d_ustring *info;     // dictionary information
  d_ustring *compound; // decomposition of a compound token
  int32_t is_compound; // non-zero when `compound` holds a decomposition
  uint32_t position;   // where the next token search starts
  int32_t type;        // set by the tokenizer
  void *tokenizer_data;  // per-token state, created and released by the kind
  int32_t extra1;      // kept for the tokenizers
  int32_t extra2;
  // UTF-8 input: the kinds' UTF-8 entries create these together.
  int32_t mapped;           // 1 when positions map into UTF-8 input
  d_ustring *converted;     // UCS-2 form of the UTF-8 input
  dl_tab *position_map;     // UCS-2 index -> byte offset in the UTF-8 input
  d_string *utf_text;
  d_string *utf_info;
  d_string *utf_compound;
};

utoken *init_utoken();
// start, end, extra2 and the compound flag to 0; answers 0.
int clear_utoken(utoken *token);
// At a reference count above 1 only the owner decrements it; at 0 or 1 the
// token is freed whatever the owner.
void rm_utoken(utoken *token, int32_t owner);
// Copies start, end, the counters, the one-byte field, position, the two
// extra fields and the text; info, compound, type and tokenizer data stay.
void cp_utoken(utoken *destination, const utoken *source);
uint16_t *get_string_buff_utoken(utoken *token);
uint16_t *get_info_buff_utoken(utoken *token);
// The UTF-8 text, or null for a token never used on UTF-8 input.
char *get_utf_string_utoken(utoken *token);
// 1 with the compound copied into out when the token has one, else 0.
int is_compound_utoken(d_ustring *out, const utoken *token);
// Start and end; byte offsets in the UTF-8 input when the token is mapped.
uint32_t start_utoken(const utoken *token);
uint32_t end_utoken(const utoken *token);
int32_t get_utoken_type(const utoken *token);

struct u_tokenizer_o;
using u_first_token_op = utoken *(*)(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text);
using u_next_token_op = utoken *(*)(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text);
using u_write_op = int (*)(u_tokenizer_o *tokenizer, FILE *stream);
// Reads the kind's stream form into the object (its implementation and kind
// code); 1 on success, 0 when the stream holds no such form.
using u_read_op = int (*)(u_tokenizer_o *tokenizer, FILE *stream);
using u_release_op = void (*)(u_tokenizer_o *tokenizer, int32_t owner);
using u_get_token_op = utoken *(*)(u_tokenizer_o *tokenizer);
using u_release_token_op = void (*)(u_tokenizer_o *tokenizer, utoken *token, int32_t owner);
using u_copy_token_op = utoken *(*)(u_tokenizer_o *tokenizer, utoken *destination,
                                    const utoken *source);

// All fields null or zero at creation; a kind's adapter sets them.
struct u_tokenizer_o {
  uint32_t ref_count;
  int32_t owner;
  void *object;   // the kind's own state
  uint32_t kind;  // each kind has its own value
  u_first_token_op first_token;
  u_next_token_op next_token;
  u_write_op write;
  u_read_op read;
  u_release_op release;  // releases the kind's state and this object
  u_get_token_op get_token;
  u_release_token_op release_token;
  u_copy_token_op copy_token;
};

u_tokenizer_o *init_u_tokenizer_o();
utoken *first_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text);
utoken *next_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text);
utoken *get_token_u_tokenizer_o(u_tokenizer_o *tokenizer);
void rm_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, int32_t owner);
// Runs the kind's release operation; an object no kind has filled in is
// released here (the owner decrements, the last reference frees).
void rm_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t owner);
// A-Z or a-z.
int is_alphabet_u_tokenizer_o(uint32_t c);
// A-Z, a-z or 0-9.
int is_english_u_tokenizer_o(uint32_t c);

// 16-bit characters on stdio streams. getc16: order 1 takes the first byte
// as the low byte, any other order as the high byte; 0xFFFF when a byte is
// missing. putc16: low byte first for any non-zero order, high byte first
// for 0; answers the character, or 0xFFFF when a byte could not be written.
uint32_t getc16(FILE *stream, int32_t order);
uint32_t putc16(uint32_t c, FILE *stream, int32_t order);
