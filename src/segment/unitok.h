// unitok: a byte tokenizer for UTF-8 text of any script (tokenizer_o kind
// 58886189). Runs of ASCII bytes go to an English byte tokenizer; every
// character outside ASCII is a token of its own. A byte that starts no
// character (a stray continuation byte, or 0xF8 to 0xFF) is a one-byte
// token, and a character ends before the first byte that does not continue
// it, so malformed text never swallows the bytes after it.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct token;
struct tokenizer_o;
struct case_semantic;

constexpr int32_t UNITOK_KIND = 58886189;
constexpr int32_t UNITOK_VERSION = 1;
constexpr uint32_t UNITOK_NO_RUN = 100000000;

struct unitok {
  int32_t ref_count;
  int32_t owner;
  tokenizer_o *english;  // cuts the ASCII runs
  int32_t setting;       // stored with the tokenizer; tokenization does not read it
};

// The state of one walk, in the token's kind_data.
struct unitok_run_memo;

// A token the walk has cut ahead of the caller: its span and type.
struct unitok_batch_entry {
  uint32_t start;
  uint32_t end;
  int32_t type;
};
constexpr uint32_t UNITOK_BATCH = 32;
constexpr uint32_t UNITOK_TAIL = 32;

struct unitok_data {
  uint32_t position;     // where the walk goes on
  uint32_t run_start;    // open ASCII run, or UNITOK_NO_RUN
  uint32_t run_end;
  uint32_t text_length;
  d_string *run_text;    // copy of the open run
  token *english_token;  // the English tokenizer's token, kept from run to run
  // Memory only: the English tokens of short runs met before, and the
  // tokens of short segments (a run with the characters after it up to the
  // next ASCII byte), kept from text to text (their tokens depend on their
  // bytes alone, and text of most scripts repeats its few short ones); a
  // padded copy of the text; and the open run's place in the run tokens:
  // next token, past its last (UNITOK_NO_RUN when the open run goes
  // through the English tokenizer).
  unitok_run_memo *memo;
  uint32_t memo_next;
  uint32_t memo_end;
  uint32_t memo_second;  // the open run's second token from its slot (span | type << 8), or 0
  // Memory only: the walk cuts up to UNITOK_BATCH tokens at a time, in one
  // tight loop, and hands them out one by one; position and run are past
  // the batch's last token.
  uint32_t batch_count;
  uint32_t batch_next;
  unitok_batch_entry batch[UNITOK_BATCH];
  // Memory only and not read by the walk, which reads the padded copy of
  // the whole text in `memo` instead; kept so that the record's fields stay
  // as they are.
  uint32_t tail_from;
  unsigned char tail[2 * UNITOK_TAIL];
};

unitok *init_unitok();
// Takes the tokenizer as it is (its count is not raised); the one it held
// before is released.
void set_english_tkzo_unitok(unitok *tk, tokenizer_o *english);
// Only for the owner: a count above 1 drops, else the English tokenizer is
// released and the record freed.
void rm_unitok(unitok *tk, int32_t owner);

// Body: int32 58886189, int32 version 1, int32 setting, the English
// tokenizer (int32 kind, body). Null after "Incorrect file type (%u)\n",
// "Unknown version (%u)\n" or "Bad unitok in file." (level 0), or when the
// English tokenizer cannot be read. A read object has count 1.
unitok *read_unitok(FILE *stream);
void write_unitok(unitok *tk, FILE *stream);

unitok_data *init_unitok_data();
void clear_unitok_data(unitok_data *data);
// Gives back the English token through the tokenizer.
void rm_unitok_data(unitok_data *data, unitok *tk);

token *get_token_unitok(unitok *tk);
void rm_token_unitok(unitok *tk, token *t, int32_t owner);
// The tokens of a NUL-terminated UTF-8 text; null at the end.
token *first_token_unitok(unitok *tk, token *t, const char *text);
token *next_token_unitok(unitok *tk, token *t, const char *text);

// Bytes of the character that starts at text[0], of at most `left` bytes:
// the lead's length cut before the first byte that does not continue it; 1
// for a byte that starts no character.
uint32_t character_length_unitok(const unsigned char *text, uint32_t left);

// The tokenizer_o adapter. The write slot puts out int32 58886189, the kind
// field, then the body; the read slot takes the kind field, then the body.
tokenizer_o *init_tokenizer_o_unitok();
// An adapter around a record (the adapter takes its holding).
tokenizer_o *unitok_to_tokenizer_o(unitok *tk);
token *first_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text);
token *next_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text);
void universal_write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream);
void *read_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream);
void rm_tokenizer_o_unitok(tokenizer_o *tk, int32_t owner);
token *get_token_tokenizer_o_unitok(tokenizer_o *tk);
void rm_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, int32_t owner);
case_semantic *case_semantic_tokenizer_o_unitok(tokenizer_o *tk);
token *cp_token_tokenizer_o_unitok(tokenizer_o *tk, token *dst, const token *src);
int set_english_tkzo_tokenizer_o_unitok(tokenizer_o *tk, tokenizer_o *english);
// The kind code once, then the body.
void write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream);
