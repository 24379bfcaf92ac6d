// Sentences over a word tokenizer whose tokens carry the sentence-end flag,
// lines, and sentences read from a stream.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "tokenize/read_line.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool begins_with_single_quote(const token *t) {
  char c = t->word->buffer[0];
  return c == '\'' || c == '`';
}

// The cursor's two tokens come from the tokenizer that walks with them.
token *walk_token(sentence_token *s, tokenizer_o *tk) {
  if (s->walk_owner != tk) {
    if (s->walk) s->walk_owner->rmToken(s->walk_owner, s->walk, 0);
    if (s->word_token) s->walk_owner->rmToken(s->walk_owner, s->word_token, 0);
    s->walk = tk->getToken(tk);
    s->word_token = tk->getToken(tk);
    s->walk_owner = tk;
  }
  return s->walk;
}

void accept(sentence_token *s, tokenizer_o *tk, const token *t) {
  tk->cpToken(tk, s->word_token, t);
  s->end = t->end;
}

// The walk from the sentence's first token t (already found).
void sentence_from(sentence_token *s, const char *text, tokenizer_o *tk, token *t, bool first) {
  auto beyond_limit = [&](const token *x) {
    return !s->unlimited && x->start - s->start >= SENTENCE_LIMIT;
  };
  int quotes = 0;
  bool at_end = t->sentence_end || beyond_limit(t);
  bool alone = at_end && !first;
  if (!at_end) {
    for (;;) {
      accept(s, tk, t);
      char c = t->word->buffer[0];
      if (c == '"') {
        quotes ^= 1;
      } else if (c == '\'' || c == '`') {
        if (tk->next_token(tk, t, text) && begins_with_single_quote(t)) {
          accept(s, tk, t);
          quotes ^= 1;
        } else {
          // The peeked token is read again by the step below.
          tk->cpToken(tk, t, s->word_token);
        }
      }
      if (!tk->next_token(tk, t, text)) break;
      if (t->sentence_end || beyond_limit(t)) {
        at_end = true;
        break;
      }
    }
  }
  if (!at_end) return;
  accept(s, tk, t);
  if (alone || !(quotes & 1)) return;
  // An open quotation takes its closing mark.
  if (!tk->next_token(tk, t, text)) return;
  char c = t->word->buffer[0];
  if (c == '"') {
    accept(s, tk, t);
  } else if (c == '\'' || c == '`') {
    token *mark = tk->getToken(tk);
    tk->cpToken(tk, mark, t);
    if (tk->next_token(tk, t, text) && t->word->buffer[0] == c) {
      accept(s, tk, mark);
      accept(s, tk, t);
    }
    tk->rmToken(tk, mark, 0);
  }
}

void copy_text(sentence_token *s, const char *text) {
  ncpy_d_string(s->text, text + s->start, static_cast<uint64_t>(s->end - s->start + 1));
}

}  // namespace

sentence_token *first_sentence_token(sentence_token *s, const char *text, tokenizer_o *tk,
                                     ltk_engine *) {
  token *t = walk_token(s, tk);
  s->start = 0;
  if (!tk->first_token(tk, t, text)) return nullptr;
  sentence_from(s, text, tk, t, true);
  copy_text(s, text);
  return s;
}

sentence_token *next_sentence_token(sentence_token *s, const char *text, tokenizer_o *tk,
                                    ltk_engine *) {
  token *t = walk_token(s, tk);
  tk->cpToken(tk, t, s->word_token);
  if (!tk->next_token(tk, t, text)) return nullptr;
  s->start = t->start;
  sentence_from(s, text, tk, t, false);
  copy_text(s, text);
  return s;
}

sentence_token *first_line_sentence_token(sentence_token *s, const char *text) {
  if (!text[0]) return nullptr;
  s->end = -1;
  return next_line_sentence_token(s, text);
}

sentence_token *next_line_sentence_token(sentence_token *s, const char *text) {
  int32_t start = s->end + 1;
  if (start > 0 && !text[start - 1]) return nullptr;
  if (!text[start]) return nullptr;
  const char *newline = std::strchr(text + start, '\n');
  s->start = start;
  s->end = newline ? static_cast<int32_t>(newline - text)
                   : start + static_cast<int32_t>(std::strlen(text + start)) - 1;
  copy_text(s, text);
  return s;
}

void map_local_to_global_sentence_token(dl_tab *out, int32_t first, const dl_tab *in,
                                        int32_t count, const sentence_token *s) {
  for (int32_t i = 0; i < count; ++i)
    set_at_dl_tab(out, static_cast<uint32_t>(first + i), get_at_dl_tab(in, static_cast<uint32_t>(i)) + s->start);
}

int32_t end_sentence_tokenizer_o(const char *text, tokenizer_o *tk, ltk_engine *) {
  token *t = tk->getToken(tk);
  int32_t end = 0;
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text)) {
    if (t->sentence_end && t->end > 0) {
      end = t->end;
      break;
    }
  }
  tk->rmToken(tk, t, 0);
  return end;
}

int32_t fgets_sentence_tokenizer_o(d_string *out, FILE *in, d_string *line, int32_t *position,
                                   tokenizer_o *tk, ltk_engine *pool) {
  clear_d_string(out);
  for (;;) {
    const char *rest = line->buffer + *position;
    int32_t e = rest[0] ? end_sentence_tokenizer_o(rest, tk, pool) : 0;
    if (e > 0) {
      memcat_d_string(out, rest, static_cast<uint64_t>(e + 1));
      *position += e + 1;
      return 1;
    }
    if (rest[0]) {
      // A sentence that runs over a line end has a blank in its place.
      strcat_d_string(out, rest);
      d_string_add_char(out, ' ');
    }
    *position = 0;
    if (!tkz_read_line(line, in)) return 0;
  }
}

void tokenize_sentences_file_tokenizer_o(FILE *out, FILE *in, tokenizer_o *tk) {
  d_string *sentence = init_d_string(1000);
  d_string *line = init_d_string(1000);
  int32_t position = 0;
  while (fgets_sentence_tokenizer_o(sentence, in, line, &position, tk, nullptr))
    std::fprintf(out, "%s\n", sentence->buffer);
  // Text after the last sentence end is written as a last line too.
  if (sentence->length > 0 && sentence->buffer[sentence->length - 1] == ' ')
    sentence->buffer[--sentence->length] = 0;
  if (sentence->length > 0) std::fprintf(out, "%s\n", sentence->buffer);
  free_d_string(line);
  free_d_string(sentence);
}
