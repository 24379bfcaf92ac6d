// The token record a tokenizer walk fills: one record per walk, overwritten
// by each first / next call. Records come from the tokenizer's getToken slot
// so that each kind can attach its scratch, and are copied with cp_token when
// a caller keeps one.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct token;

using token_subtoken_fn = const char *(*)(const token *t, int32_t index);

struct token {
  int32_t ref_count;
  int32_t owner;
  int32_t start;       // byte offset of the first byte
  int32_t end;         // byte offset of the last byte (inclusive)
  int32_t word_start;  // ordinal of the first word covered
  int32_t word_end;
  int8_t length_is_variable;
  d_string *word;      // the token text
  int32_t ordinal;     // index in the walk (grammar-file kind)
  int32_t type;
  int32_t case_class;
  void *kind_data;     // attached by the kind's getToken, freed by its rmToken
  int32_t sentence_end;
  int32_t hyphen;
  d_string *mapped;    // automaton kind only
  int32_t mapped_datum;
  int32_t contraction_index;
  int32_t contraction_piece;
  int32_t contraction_end;
  d_string *normalised;
  d_string *normaliser_scratch;
  int32_t sent_id;
  d_strings *subtokens;
  int32_t nb_subtokens;
  token_subtoken_fn nth_subtoken;
};

token *init_token();
void clear_token(token *t);
// Frees at a count of 0 or 1 (its sub-token table with it, whoever owns the
// token); above that lowers the count for its owner only.
void rm_token(token *t, int32_t owner);
// Copies the span, positions, flags, text, type, case class and sentence id;
// kind scratch, automaton-kind fields and sub-tokens stay as they were.
token *cp_token(token *dst, const token *src);
// Every field but the text (a token that shares its text buffer with
// another takes only these).
token *cp_token_fields(token *dst, const token *src);
int32_t assert_struct_token(const token *t);
// Replaces the token's text by n bytes (no NUL among them).
void set_text_token(token *t, const char *bytes, uint64_t n);
const char *f_token_nth_subtoken(const token *t, int32_t index);

int32_t f_token_start(const token *t);
void f_token_set_start(token *t, int32_t v);
int32_t f_token_end(const token *t);
void f_token_set_end(token *t, int32_t v);
int32_t f_token_word_start(const token *t);
void f_token_set_word_start(token *t, int32_t v);
int32_t f_token_word_end(const token *t);
void f_token_set_word_end(token *t, int32_t v);
int32_t f_token_length_is_variable(const token *t);
void f_token_set_length_is_variable(token *t, int32_t v);
int32_t f_token_word_length(const token *t);
const char *f_token_word(const token *t);
d_string *f_token_d_string(token *t);
int32_t f_token_type(const token *t);
int32_t f_token_sent_id(const token *t);
void f_token_set_sent_id(token *t, int32_t v);
int32_t f_token_nb_subtokens(const token *t);
void f_token_increment_count(int32_t *count);
