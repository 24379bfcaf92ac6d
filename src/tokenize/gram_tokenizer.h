// The grammar-file tokenizer (kind 243359): three byte classes (alphabetic,
// punctuation, digit), a dictionary automaton of abbreviations, a case
// semantic and fixed rules for numbers, dotted words, web addresses, English
// and Spanish contractions, the possessive 's and joined words. Its tokens
// carry the sentence-end flag on '!', '?' and runs of '.'.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct case_semantic;
struct token;
struct tokenizer_o;

struct gram_tokenizer {
  int32_t ref_count;
  int32_t owner;
  unsigned char alpha[256];
  // Punctuation bytes that are tokens of their own. '|' always is one: the
  // walk treats it so without writing here (a record is shared read-only).
  unsigned char separator[256];
  unsigned char digit[256];
  FSOBJECT *abbreviations;  // deterministic byte automaton; finals end abbreviations
  case_semantic *cs;
  int32_t language;
  int32_t glue_dashes;
  int32_t html_characters;  // stored only
};

constexpr int32_t GRAM_TYPE_WORD = 1;
constexpr int32_t GRAM_TYPE_WEB = 8;

gram_tokenizer *init_gram_tokenizer();
// Reads a grammar text file; without "ABREV=" the record gets an automaton
// without entries.
gram_tokenizer *read_ascii_gram_tokenizer(FILE *stream);
void write_gram_tokenizer(FILE *stream, gram_tokenizer *g);
gram_tokenizer *read_gram_tokenizer(FILE *stream);
void rm_gram_tokenizer(gram_tokenizer *g, int32_t owner);
int32_t assert_struct_gram_tokenizer(const gram_tokenizer *g);
void acquire_thread_gram_tokenizer(gram_tokenizer *g, int32_t thread, int32_t force);
void set_glue_dashes_gram_tokenizer(gram_tokenizer *g);
void set_html_characters_gram_tokenizer(gram_tokenizer *g);
void expand_utf8_gram_tokenizer(gram_tokenizer *g);
void set_is_space_gram_tokenizer(gram_tokenizer *g, unsigned char byte);
void *init_gram_tokenizer_token_data();

token *find_token_from_pos_gram_tokenizer(token *t, int32_t position, const char *text,
                                          int32_t limit, gram_tokenizer *g, void *unused);
token *first_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text);
token *first_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                         int32_t limit);
token *next_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text);
token *next_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                        int32_t limit);

tokenizer_o *init_tokenizer_o_gram_tokenizer();
tokenizer_o *gram_tokenizer_to_tokenizer_o(gram_tokenizer *g);
token *first_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                           int32_t limit);
token *next_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                          int32_t limit);
