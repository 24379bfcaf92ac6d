#include "tokenize/token.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"

token *init_token() {
  auto *t = static_cast<token *>(kx_alloc0(sizeof(token)));
  if (!t) return nullptr;
  t->word = init_d_string(20);
  t->subtokens = init_d_strings(10);
  t->contraction_index = 100000000;
  t->nth_subtoken = f_token_nth_subtoken;
  return t;
}

void clear_token(token *t) {
  t->start = t->end = 0;
  t->hyphen = 0;
  t->nb_subtokens = 0;
}

void rm_token(token *t, int32_t owner) {
  if (!t) return;
  if (t->ref_count <= 1) {
    free_d_string(t->word);
    // The sub-token table is the token's own, whoever owns the token.
    if (t->subtokens) rm_d_strings(t->subtokens, t->subtokens->owner);
    kx_free(t);
  } else if (t->owner == owner) {
    t->ref_count--;
  }
}

token *cp_token_fields(token *dst, const token *src) {
  dst->start = src->start;
  dst->end = src->end;
  dst->word_start = src->word_start;
  dst->word_end = src->word_end;
  dst->length_is_variable = src->length_is_variable;
  dst->ordinal = src->ordinal;
  dst->sentence_end = src->sentence_end;
  dst->case_class = src->case_class;
  dst->hyphen = src->hyphen;
  dst->type = src->type;
  dst->sent_id = src->sent_id;
  return dst;
}

token *cp_token(token *dst, const token *src) {
  cp_token_fields(dst, src);
  set_text_token(dst, src->word->buffer, src->word->length);
  return dst;
}

void set_text_token(token *t, const char *bytes, uint64_t n) {
  d_string *w = t->word;
  if (n + 1 < w->capacity) {
    // The walks' hot path: the text fits the buffer it replaces.
    std::memcpy(w->buffer, bytes, n);
    w->buffer[n] = 0;
    w->length = n;
    return;
  }
  // With the old length at 0 the string grows only for a longer text, so
  // records reused across texts stop allocating.
  w->length = 0;
  memcpy_d_string(w, bytes, n);
}

int32_t assert_struct_token(const token *t) { return assert_struct_d_string(t->word); }

const char *f_token_nth_subtoken(const token *t, int32_t index) {
  if (!t || index < 0 || index >= t->nb_subtokens) return nullptr;
  return get_at_d_strings(nullptr, t->subtokens, static_cast<uint32_t>(index));
}

int32_t f_token_start(const token *t) { return t->start; }
void f_token_set_start(token *t, int32_t v) { t->start = v; }
int32_t f_token_end(const token *t) { return t->end; }
void f_token_set_end(token *t, int32_t v) { t->end = v; }
int32_t f_token_word_start(const token *t) { return t->word_start; }
void f_token_set_word_start(token *t, int32_t v) { t->word_start = v; }
int32_t f_token_word_end(const token *t) { return t->word_end; }
void f_token_set_word_end(token *t, int32_t v) { t->word_end = v; }
int32_t f_token_length_is_variable(const token *t) { return t->length_is_variable; }
void f_token_set_length_is_variable(token *t, int32_t v) { t->length_is_variable = static_cast<int8_t>(v); }
int32_t f_token_word_length(const token *t) {
  return t->length_is_variable ? 0 : t->word_end - t->word_start + 1;
}
const char *f_token_word(const token *t) { return t->word->buffer; }
d_string *f_token_d_string(token *t) { return t->word; }
int32_t f_token_type(const token *t) { return t->type; }
int32_t f_token_sent_id(const token *t) { return t->sent_id; }
void f_token_set_sent_id(token *t, int32_t v) { t->sent_id = v; }
int32_t f_token_nb_subtokens(const token *t) { return t->nb_subtokens; }
void f_token_increment_count(int32_t *count) { ++*count; }
