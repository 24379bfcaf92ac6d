// The walk of the grammar-file tokenizer.
#include <algorithm>
#include <cstring>

#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/token.h"

namespace {

using uchar = unsigned char;

struct Walk {
  const gram_tokenizer *g;
  const uchar *s;
  int32_t limit;
  bool alpha(int32_t i) const { return g->alpha[s[i]] != 0; }
  bool sep(int32_t i) const { return g->separator[s[i]] != 0 || s[i] == '|'; }
  bool digit(int32_t i) const { return g->digit[s[i]] != 0; }
  bool apostrophe_digit(int32_t i) const { return s[i] == '\'' && s[i + 1] && digit(i + 1); }
};

token *finish(token *t, const char *text, int32_t start, int32_t past) {
  t->start = start;
  t->end = past - 1;
  set_text_token(t, text + start, static_cast<uint64_t>(past - start));
  return t;
}

// Follows the abbreviation automaton from its start as far as transitions
// go (below the limit); the end when the state reached is final, else -1.
int32_t abbreviation_end(const Walk &w, int32_t p, token *t) {
  FSOBJECT *a = w.g->abbreviations;
  if (!a || a->nb_states == 0) return -1;
  void *cursor = t->kind_data ? *static_cast<void **>(t->kind_data) : nullptr;
  bool own_cursor = cursor == nullptr;
  if (own_cursor) cursor = a->getTransX(a);
  uint32_t state = 0;
  int32_t q = p;
  while (w.s[q] && q < w.limit && a->firstTransLetX(a, cursor, state, w.s[q], 0)) {
    state = a->arrStateX(a, cursor);
    ++q;
  }
  if (own_cursor) a->freeTransX(a, cursor);
  return q > p && a->stateType(a, state) != 0 ? q : -1;
}

bool starts_with(const uchar *s, const char *prefix) {
  return std::strncmp(reinterpret_cast<const char *>(s), prefix, std::strlen(prefix)) == 0;
}

bool web_byte(const Walk &w, int32_t q) {
  uchar c = w.s[q];
  if (w.alpha(q) || w.digit(q)) return true;
  if (std::strchr("#%&+-/:=?_", c) && c) return true;
  return (c == '.' || c == ';') && w.s[q + 1] && w.alpha(q + 1);
}

token *word(const Walk &w, token *t, const char *text, int32_t p) {
  const uchar *s = w.s;
  const gram_tokenizer *g = w.g;
  int32_t q = p;
  bool run_dash = false;
  // Dotted words: the alphabetic run, then '.' and a letter.
  while (s[q] && q < w.limit &&
         (w.alpha(q) || (g->glue_dashes && s[q] == '-' && s[q + 1] && w.alpha(q + 1)))) {
    run_dash |= s[q] == '-';
    ++q;
  }
  const int32_t run_end = q;
  int32_t past = -1;
  if (q > p && s[q] == '.' && s[q + 1] && w.alpha(q + 1)) {
    while (s[q] == '.' || (s[q] && w.alpha(q))) ++q;
    past = q;
  } else if ((past = abbreviation_end(w, p, t)) < 0) {
    q = p;
    if (s[p] && w.alpha(p)) {
      if ((s[p] == 'w' || s[p] == 'h') && (starts_with(s + p, "www") || starts_with(s + p, "http")))
        t->type = GRAM_TYPE_WEB;
      if (s[p] == 'w' && s[p + 1] == '/') {
        past = p + 2;
      } else {
        // The alphabetic run already read continues every kind of word.
        q = std::max(p + 1, run_end);
        if (t->type == GRAM_TYPE_WORD && run_dash) t->hyphen = 1;
      }
    }
    if (past < 0) {
      while (s[q] && q < w.limit) {
        if (t->type == GRAM_TYPE_WEB) {
          if (!web_byte(w, q)) break;
        } else if (w.alpha(q) || w.digit(q) || s[q] == '/') {
          if (s[q] == '-') t->hyphen = 1;
        } else if (g->glue_dashes && s[q] == '-' && s[q + 1] && (w.alpha(q + 1) || w.digit(q + 1))) {
          t->hyphen = 1;
        } else {
          break;
        }
        ++q;
      }
      if (t->type == GRAM_TYPE_WORD && (g->language == 2 || g->language == 4) && s[q] == '\'') {
        static const char *const endings[] = {"'nt", "'t", "'T", "'d", "'re", "'ve", "'VE", "'ll"};
        for (const char *e : endings) {
          if (starts_with(s + q, e)) {
            ++q;
            while (s[q] && q < w.limit && w.alpha(q)) ++q;
            break;
          }
        }
      }
      past = q;
    }
  }
  if (past <= p) return nullptr;
  finish(t, text, p, past);
  if (g->cs) t->case_class = get_case_str_case_semantic(t->word->buffer, g->cs);
  return t;
}

token *number(const Walk &w, token *t, const char *text, int32_t p) {
  const uchar *s = w.s;
  int32_t q = p;
  while (s[q] && q < w.limit) {
    if (w.digit(q) || s[q] == '\'') {
      ++q;
    } else if ((s[q] == ',' || s[q] == '.' || s[q] == '/') && s[q + 1] && w.digit(q + 1)) {
      ++q;
    } else {
      break;
    }
  }
  if (q <= p) return nullptr;
  t->case_class = CASE_STR_DIGIT;
  return finish(t, text, p, q);
}

token *punctuation(const Walk &w, token *t, const char *text, int32_t p) {
  const uchar *s = w.s;
  t->case_class = CASE_STR_SEPARATOR;
  int32_t q = p + 1;
  if (s[p] == '!' || s[p] == '?') {
    t->sentence_end = 1;
  } else if (s[p] == '.') {
    while (s[q] == '.') ++q;
    t->sentence_end = 1;
  } else if (s[p] == '\'' && (s[p + 1] == 's' || s[p + 1] == 'S') && !w.g->alpha[s[p + 2]]) {
    q = p + 2;
  }
  return finish(t, text, p, q);
}

}  // namespace

token *find_token_from_pos_gram_tokenizer(token *t, int32_t position, const char *text,
                                          int32_t limit, gram_tokenizer *g, void *) {
  Walk w{g, reinterpret_cast<const uchar *>(text), limit};
  const uchar *s = w.s;
  t->word_start = t->word_end = position == 0 ? 0 : t->word_start + 1;
  t->length_is_variable = 0;
  t->case_class = CASE_STR_UNKNOWN;
  t->type = GRAM_TYPE_WORD;
  t->sentence_end = 0;
  t->start = t->end = t->hyphen = t->nb_subtokens = 0;
  int32_t p = position;
  while (s[p]) {
    if (s[p] == '-') {
      int32_t q = p;
      while (s[q] == '-') ++q;
      t->case_class = CASE_STR_SEPARATOR;
      return finish(t, text, p, q);
    }
    if (w.alpha(p) || w.sep(p) || w.digit(p) || p >= limit) break;
    ++p;
  }
  if (!s[p]) return nullptr;
  if (p < limit) {
    if (w.digit(p) || w.apostrophe_digit(p)) return number(w, t, text, p);
    if (w.alpha(p) && !w.sep(p)) return word(w, t, text, p);
    return punctuation(w, t, text, p);
  }
  if (p == limit) return nullptr;
  if (w.digit(p) || w.apostrophe_digit(p)) return number(w, t, text, p);
  return word(w, t, text, p);
}

token *first_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                         int32_t limit) {
  token *r = find_token_from_pos_gram_tokenizer(t, 0, text, limit, g, nullptr);
  t->ordinal = 0;
  return r;
}

token *next_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                        int32_t limit) {
  if (!text[0]) return nullptr;
  token *r = find_token_from_pos_gram_tokenizer(t, t->end + 1, text, limit, g, nullptr);
  t->ordinal++;
  return r;
}

token *first_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text) {
  return first_token_length_gram_tokenizer(t, g, text, 100000000);
}

token *next_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text) {
  return next_token_length_gram_tokenizer(t, g, text, 100000000);
}
