// Sentences over a word tokenizer whose tokens carry the sentence-end flag,
// lines, and sentences read from a stream.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NO_CUT = 2147483647;

// The walk through any tokenizer's slots: tokens are records, the last
// accepted one is copied into the cursor's word token.
struct SlotWalk {
  using Tok = token;
  tokenizer_o *tk;
  sentence_token *s;
  const char *text;
  bool first(token *t) { return tk->first_token(tk, t, text) != nullptr; }
  bool next(token *t) { return tk->next_token(tk, t, text) != nullptr; }
  bool next_in_sentence(token *t, int32_t) { return next(t); }
  void accept(const token *t) {
    tk->cpToken(tk, s->word_token, t);
    s->end = t->end;
  }
  void restore(token *t) { tk->cpToken(tk, t, s->word_token); }
  static char first_byte(const token *t) { return t->word->buffer[0]; }
  token *keep(const token *t) {
    token *mark = tk->getToken(tk);
    tk->cpToken(tk, mark, t);
    return mark;
  }
  void release(token *mark) { tk->rmToken(tk, mark, 0); }
  void done() {}
};

// The walk of the grammar-file kind by steps: no token text is made or
// copied on the way; the word token is filled once, for the sentence's
// last token.
struct GramStepWalk {
  using Tok = gram_step;
  sentence_token *s;
  const gram_walk &w;
  gram_step accepted{};
  gram_step mark{};
  bool first(gram_step *t) { return first_step_gram_tokenizer(t, w); }
  bool next(gram_step *t) { return next_step_gram_tokenizer(t, w); }
  // Tokens inside a sentence that are neither sentence ends nor quotes
  // need nothing but acceptance: without abbreviations the plain words are
  // passed over by their bytes, then the walk steps on to the next token
  // that matters in one call.
  bool next_in_sentence(gram_step *t, int32_t stop) {
    if (!w.abbreviations && skip_plain_words_gram_tokenizer(t, w, stop)) return true;
    // The tokens that change nothing are accepted at once, the last one.
    gram_step passed;
    bool any = false;
    const bool found = next_notable_step_gram_tokenizer(t, w, stop, &passed, &any);
    if (any) accept(&passed);
    return found;
  }
  void accept(const gram_step *t) {
    accepted = *t;
    s->end = t->end;
  }
  void restore(gram_step *t) { *t = accepted; }
  static char first_byte(const gram_step *t) { return static_cast<char>(t->first); }
  gram_step *keep(const gram_step *t) {
    mark = *t;
    return &mark;
  }
  void release(gram_step *) {}
  void done() { token_of_step_gram_tokenizer(s->word_token, accepted, w); }
};

// The step walk's tables, kept in the cursor from one sentence to the next
// and made again when the record, its tables or its abbreviation automaton
// (the record, its tables and sizes) are no longer those they were made
// from.
struct StepTables {
  const gram_tokenizer *g;
  unsigned char alpha[256];
  unsigned char separator[256];
  unsigned char digit[256];
  const FSOBJECT *abbreviations;
  const void *abbreviation_object;
  uint32_t abbreviation_states;
  uint32_t abbreviation_transitions;
  gram_walk w;
};

bool same_abbreviations(const StepTables *kept, const FSOBJECT *a) {
  if (kept->abbreviations != a) return false;
  return a == nullptr || (kept->abbreviation_object == a->fso_object &&
                          kept->abbreviation_states == a->nb_states &&
                          kept->abbreviation_transitions == a->nb_transitions);
}

const gram_walk *step_walk(sentence_token *s, const gram_tokenizer *g, const char *text,
                           token *t) {
  auto *kept = static_cast<StepTables *>(s->step_tables);
  if (!kept) {
    kept = static_cast<StepTables *>(kx_alloc0(sizeof(StepTables)));
    if (!kept) return nullptr;
    s->step_tables = kept;
  }
  void *cursor = t->kind_data ? *static_cast<void **>(t->kind_data) : nullptr;
  const FSOBJECT *a = g->abbreviations;
  if (kept->g != g || std::memcmp(kept->alpha, g->alpha, 256) != 0 ||
      std::memcmp(kept->separator, g->separator, 256) != 0 ||
      std::memcmp(kept->digit, g->digit, 256) != 0 || !same_abbreviations(kept, a)) {
    kept->g = g;
    std::memcpy(kept->alpha, g->alpha, 256);
    std::memcpy(kept->separator, g->separator, 256);
    std::memcpy(kept->digit, g->digit, 256);
    kept->abbreviations = a;
    kept->abbreviation_object = a != nullptr ? a->fso_object : nullptr;
    kept->abbreviation_states = a != nullptr ? a->nb_states : 0;
    kept->abbreviation_transitions = a != nullptr ? a->nb_transitions : 0;
    kept->w = start_walk_gram_tokenizer(g, text, t);
  }
  kept->w.text = text;
  kept->w.cursor = cursor;
  return &kept->w;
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

// The walk from the sentence's first token t (already found).
template <typename W>
void sentence_from(W &walk, sentence_token *s, typename W::Tok *t, bool first) {
  auto beyond_limit = [&](const typename W::Tok *x) {
    return !s->unlimited && x->start - s->start >= SENTENCE_LIMIT;
  };
  auto single_quote = [](char c) { return c == '\'' || c == '`'; };
  int quotes = 0;
  bool at_end = t->sentence_end || beyond_limit(t);
  bool alone = at_end && !first;
  if (!at_end) {
    for (;;) {
      walk.accept(t);
      char c = W::first_byte(t);
      if (c == '"') {
        quotes ^= 1;
      } else if (single_quote(c)) {
        if (walk.next(t) && single_quote(W::first_byte(t))) {
          walk.accept(t);
          quotes ^= 1;
        } else {
          // The peeked token is read again by the step below.
          walk.restore(t);
        }
      }
      // The tokens skipped to the next are neither quotes nor sentence ends
      // and start before the cut.
      if (!walk.next_in_sentence(t, s->unlimited ? NO_CUT : s->start + SENTENCE_LIMIT)) break;
      if (t->sentence_end || beyond_limit(t)) {
        at_end = true;
        break;
      }
    }
  }
  if (!at_end) return;
  walk.accept(t);
  if (alone || !(quotes & 1)) return;
  // An open quotation takes its closing mark.
  if (!walk.next(t)) return;
  char c = W::first_byte(t);
  if (c == '"') {
    walk.accept(t);
  } else if (single_quote(c)) {
    typename W::Tok *mark = walk.keep(t);
    if (walk.next(t) && W::first_byte(t) == c) {
      walk.accept(mark);
      walk.accept(t);
    }
    walk.release(mark);
  }
}

void copy_text(sentence_token *s, const char *text) {
  const auto n = static_cast<uint64_t>(s->end - s->start + 1);
  d_string *out = s->text;
  if (n + 2 <= out->capacity && s->end >= s->start) {
    // A sentence lies inside the text (no NUL in it) and fits the buffer.
    std::memcpy(out->buffer, text + s->start, n);
    out->buffer[n] = 0;
    out->length = n;
    return;
  }
  ncpy_d_string(out, text + s->start, n);
}

// The first sentence, or with `from_last` the one after the cursor's last
// token.
template <typename W>
sentence_token *sentence_of(W &walk, sentence_token *s, typename W::Tok *t, bool from_last) {
  if (from_last) {
    walk.restore(t);
    if (!walk.next(t)) return nullptr;
    s->start = t->start;
  } else {
    s->start = 0;
    if (!walk.first(t)) return nullptr;
  }
  sentence_from(walk, s, t, !from_last);
  walk.done();
  return s;
}

sentence_token *sentence_token_from(sentence_token *s, const char *text, tokenizer_o *tk,
                                    bool from_last) {
  token *t = walk_token(s, tk);
  sentence_token *r;
  const gram_walk *w = walks_as_gram_tokenizer(tk)
                           ? step_walk(s, static_cast<gram_tokenizer *>(tk->impl), text, t)
                           : nullptr;
  if (w) {
    GramStepWalk walk{s, *w};
    if (from_last) walk.accepted = step_of_token_gram_tokenizer(s->word_token);
    gram_step step{};
    r = sentence_of(walk, s, &step, from_last);
  } else {
    SlotWalk walk{tk, s, text};
    r = sentence_of(walk, s, t, from_last);
  }
  if (r) copy_text(s, text);
  return r;
}

}  // namespace

sentence_token *first_sentence_token(sentence_token *s, const char *text, tokenizer_o *tk,
                                     ltk_engine *) {
  return sentence_token_from(s, text, tk, false);
}

sentence_token *next_sentence_token(sentence_token *s, const char *text, tokenizer_o *tk,
                                    ltk_engine *) {
  return sentence_token_from(s, text, tk, true);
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
    if (!d_string_fgets(line, in)) return 0;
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
