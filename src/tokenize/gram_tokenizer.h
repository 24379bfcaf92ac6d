// The grammar-file tokenizer (kind 243359): three byte classes (alphabetic,
// punctuation, digit), a dictionary automaton of abbreviations, a case
// semantic and fixed rules for numbers, dotted words, web addresses, English
// and Spanish contractions, the possessive 's and joined words. Its tokens
// carry the sentence-end flag on '!', '?' and runs of '.'.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_DIR_13;
struct FSOBJECT;
struct unfolded_walk;
struct case_mapping;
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
  // In memory only: the abbreviation automaton unfolded for the sentence
  // walks, made at the first (null: not made yet), whatever the thread.
  void *walk_tables;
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
// Releases the walks' unfolded abbreviations, made again at the next walk:
// for a change of the abbreviation automaton, while no walk runs.
void drop_walk_tables_gram_tokenizer(gram_tokenizer *g);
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

// Steps: the walk without the tokens' texts, for callers that need only where
// tokens lie (the sentence walk). A step carries what the token walk carries
// from one token to the next, so a step and a token walk alike.
struct gram_step {
  int32_t start;
  int32_t end;  // inclusive
  int32_t word_start;
  int32_t ordinal;
  int32_t sentence_end;
  unsigned char first;  // the token's first byte
};
// What a walk over one text fetches once: the record, the text, the
// abbreviation cursor of the walk's token (null: one per look), whether the
// automaton can start an abbreviation at all, the byte classes and the
// automaton's tables.
struct gram_walk {
  const gram_tokenizer *g;
  const char *text;
  void *cursor;
  bool abbreviations;
  unsigned char classes[256];  // the three tables' classes as bits, made once
  unsigned char plain[256];    // GRAM_PLAIN_LETTER, GRAM_PLAIN_BLANK or 0
  // The abbreviation automaton's direct-access tables, read in place, or
  // null when it has another layout (walked through its cursor).
  const AT_DIR_13 *abbreviation_tables;
  // Bytes the scan passes over between tokens: of no class, neither the
  // NUL nor '-'; 2 for '.', '/' and '\'' (the word rules look at them), 1
  // for the others.
  unsigned char blank[256];
  // The abbreviation automaton unfolded (null: read through its tables).
  const unfolded_walk *abbreviation_walk;
  // Letters of no other class, neither the NUL, '-' nor '\'': each starts a
  // word.
  unsigned char word_start[256];
};
constexpr unsigned char GRAM_PLAIN_LETTER = 1;
constexpr unsigned char GRAM_PLAIN_BLANK = 2;
gram_walk start_walk_gram_tokenizer(const gram_tokenizer *g, const char *text, token *t);
// Whether the abbreviation automaton has a transition from its start (the
// cursor, or null for one of its own, serves the question).
bool can_abbreviate_gram_tokenizer(const gram_tokenizer *g, void *cursor);
// As first_token / next_token without a limit: false where they give none.
bool first_step_gram_tokenizer(gram_step *x, const gram_walk &w);
bool next_step_gram_tokenizer(gram_step *x, const gram_walk &w);
// Moves the step over the plain words that follow it (runs of letters each
// ended by a blank, starting before `stop`) to the last of them, as that
// many steps would: false, the step unchanged, when there is none.
bool skip_plain_words_gram_tokenizer(gram_step *x, const gram_walk &w, int32_t stop);
// Steps on from x over the tokens that can neither end a sentence nor open
// a quotation (no sentence end, not starting with '"', '\'' or '`', and
// starting before `stop`) to the first token that can: true with it in x,
// false when the text ends first. The last token passed over goes into
// *passed and *any_passed tells whether there was one. The steps are
// those that many next steps would make.
bool next_notable_step_gram_tokenizer(gram_step *x, const gram_walk &w, int32_t stop, gram_step *passed,
                                      bool *any_passed);
gram_step step_of_token_gram_tokenizer(const token *t);
// Fills t as the token walk would have at that step (t's own scratch kept).
token *token_of_step_gram_tokenizer(token *t, const gram_step &x, const gram_walk &w);
// True when the object walks through the grammar-file kind's own slots, so
// that its steps stand for its tokens.
bool walks_as_gram_tokenizer(const tokenizer_o *tk);

// Adapter: the tokenizer object of kind 243359 and its slot functions.
token *first_tokenO_gram_tokenizer(tokenizer_o *tk, token *t, const char *text);
token *next_tokenO_gram_tokenizer(tokenizer_o *tk, token *t, const char *text);
// Kind code, then the body.
void writeO_gram_tokenizer(tokenizer_o *tk, FILE *stream);
// The body into the object (kind 243359); the record, or null.
void *readO_gram_tokenizer(tokenizer_o *tk, FILE *stream);
int32_t assertO_gram_tokenizer(tokenizer_o *tk);  // 1
// Only for the object's owner: at the last reference the record released
// and the object freed, else one reference less.
void rmO_gram_tokenizer(tokenizer_o *tk, int32_t owner);
// init_token with a cell holding a transition handle of the abbreviation
// automaton (the token's scratch).
token *getToken_gram_tokenizer(tokenizer_o *tk);
// Only for the token's owner: above one reference one less, else the
// handle and the cell freed, then rm_token.
void rmToken_gram_tokenizer(tokenizer_o *tk, token *t, int32_t owner);
// The record's case semantic; setting one takes a reference when its owner
// is 0 (and releases the one it replaces).
case_semantic *caseSemantic_gram_tokenizer(tokenizer_o *tk);
void setCaseSemantic_gram_tokenizer(tokenizer_o *tk, case_semantic *cs);
// None, and the token unchanged: case comes from the case semantic.
case_mapping *casemapping_gram_tokenizer(tokenizer_o *tk);
token *set_case_type_gram_tokenizer(tokenizer_o *tk, token *t, case_mapping *cm);
// When forced or the object's owner is 0: the object's and the record's
// owner become the thread id.
void acquireThread_gram_tokenizer(tokenizer_o *tk, int32_t thread, int32_t force);
token *cpToken_gram_tokenizer(tokenizer_o *tk, token *dst, const token *src);  // cp_token

tokenizer_o *init_tokenizer_o_gram_tokenizer();
tokenizer_o *gram_tokenizer_to_tokenizer_o(gram_tokenizer *g);
token *first_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                           int32_t limit);
token *next_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                          int32_t limit);
