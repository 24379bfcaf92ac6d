#include "categories/mcatrules/term_match.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "categories/mcatrules/token_pool.h"
#include "encodings/lexicons/clmatcher.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/utf8_conv.h"
#include "fst/layouts/at_l13.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_words.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

mcat_term_scratch *init_mcat_term_scratch() {
  auto *s = static_cast<mcat_term_scratch *>(kx_alloc0(sizeof(mcat_term_scratch)));
  if (!s) return nullptr;
  s->cased = init_d_string(256);
  s->lowered = init_d_string(256);
  s->lowered_map = init_dl_tab(256);
  s->cased_map = init_dl_tab(256);
  s->word_spans = init_dl_tab(64);
  s->token_map = init_dl_tab(256);
  s->text_map = init_dl_tab(256);
  s->found = init_dl_tab(32);
  s->found_words = init_dl_tab(32);
  s->found_offsets = init_dl_tab(32);
  s->values = init_dl_tab(16);
  s->found_strings = init_d_string(64);
  s->unused = init_d_string(16);
  s->classifiers = init_classifier_engine();
  if (!s->cased || !s->lowered || !s->lowered_map || !s->cased_map || !s->word_spans ||
      !s->token_map || !s->text_map || !s->found || !s->found_words || !s->found_offsets ||
      !s->values || !s->found_strings || !s->unused || !s->classifiers) {
    rm_mcat_term_scratch(s);
    return nullptr;
  }
  return s;
}

void rm_mcat_term_scratch(mcat_term_scratch *s) {
  if (!s) return;
  for (d_string *d : {s->cased, s->lowered, s->found_strings, s->unused})
    if (d) free_d_string(d);
  for (dl_tab *t : {s->lowered_map, s->cased_map, s->word_spans, s->token_map, s->text_map,
                    s->found, s->found_words, s->found_offsets, s->values})
    if (t) free_dl_tab(t);
  if (s->classifiers) rm_classifier_engine(s->classifiers, 0);
  if (s->alternates) rm_at_l13(s->alternates, 0);
  kx_free(s);
}

namespace {

// Builds S and L with their maps, a word at a time.
struct word_texts {
  mcat_term_scratch *s;
  const unsigned char *lower;  // Latin-1 lowercase table
  uint64_t s_len = 0, l_len = 0;
  int32_t a = 1;

  void to_s(unsigned char c) {
    d_string_add_char_pos(s->cased, static_cast<char>(c), s_len);
    set_at_dl_tab(s->cased_map, static_cast<uint32_t>(s_len++), a);
  }
  void to_l(unsigned char c) {
    d_string_add_char_pos(s->lowered, static_cast<char>(c), l_len);
    set_at_dl_tab(s->lowered_map, static_cast<uint32_t>(l_len++), a);
  }
  void to_both(unsigned char c) {
    to_s(c);
    to_l(c);
  }
  void marker(const char *m, int32_t word) {
    const int32_t keep = a;
    a = word;
    for (const char *p = m; *p; ++p) {
      to_s(static_cast<unsigned char>(*p));
      to_l(lower[static_cast<unsigned char>(*p)]);
    }
    a = keep;
  }
  void span(int32_t word, int32_t first, int32_t last) {
    set_at_dl_tab(s->word_spans, 2u * static_cast<uint32_t>(word), first);
    set_at_dl_tab(s->word_spans, 2u * static_cast<uint32_t>(word) + 1, last);
  }

  // The bytes of one token's word text, folded; a punctuation mapping to an
  // apostrophe or comma starts a new word that keeps the token's span.
  void fold(const unsigned char *t, uint64_t n, const case_mapping *cm,
            const uni_punc_mapping *pm, int32_t first, int32_t last) {
    uint64_t k = 0;
    char enc[8];
    while (k < n) {
      const unsigned char c = t[k];
      if (c == '/') {
        to_both(' ');
        to_both('s');
        ++k;
        continue;
      }
      if (pm) {
        int32_t len = 1;
        const uint32_t u = utf8_uni(&len, reinterpret_cast<const char *>(t + k));
        const int32_t v = get_uni_punc_mapping_value(pm, u);
        if (v != 0) {
          const int32_t m = uni2utf8(enc, static_cast<uint32_t>(v));
          if (enc[0] == '\'' || enc[0] == ',') {
            to_both('/');
            ++a;
            span(a, first, last);
          } else {
            for (int32_t i = 0; i < m; ++i) to_both(static_cast<unsigned char>(enc[i]));
          }
          k += static_cast<uint64_t>(len < 1 ? 1 : len);
          continue;
        }
      }
      if (c < 0x81) {
        to_s(c);
        to_l(lower[c]);
        ++k;
        continue;
      }
      if (cm) {
        int32_t len = 1;
        const uint32_t u = utf8_uni(&len, reinterpret_cast<const char *>(t + k));
        if (len < 1) len = 1;
        if (static_cast<uint64_t>(len) > n - k) len = static_cast<int32_t>(n - k);
        int32_t w = 0;
        if (u != 0xFFFF && cm->lower && u < cm->lower->size) w = cm->lower->cells[u];
        if (w != 0) {
          const int32_t m = uni2utf8(enc, static_cast<uint32_t>(w));
          for (int32_t i = 0; i < len; ++i) to_s(t[k + static_cast<uint64_t>(i)]);
          for (int32_t i = 0; i < m; ++i) to_l(static_cast<unsigned char>(enc[i]));
        } else {
          for (int32_t i = 0; i < len; ++i) to_both(t[k + static_cast<uint64_t>(i)]);
        }
        k += static_cast<uint64_t>(len);
        continue;
      }
      const unsigned char d = k + 1 < n ? t[k + 1] : 0;
      if (c == 0xC3 && d >= 0x80 && d <= 0x9F) {
        to_s(c), to_s(d), to_l(c), to_l(static_cast<unsigned char>(d + 0x20));
        k += 2;
      } else if (c == 0xC3 && d >= 0xA0 && d <= 0xBF) {
        to_both(c);
        ++k;
      } else if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {
        to_s(c), to_s(d), to_l(c), to_l(static_cast<unsigned char>(d + 0x20));
        k += 2;
      } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {
        to_s(c), to_s(d), to_l(0xD1), to_l(static_cast<unsigned char>(d - 0x20));
        k += 2;
      } else if (c == 0xC3 || c == 0xD0) {
        to_s(c);
        to_l(lower[c]);
        ++k;
      } else if (c <= 0xBF || c == 0xD7 || c >= 0xDF) {
        to_both(c);
        ++k;
      } else {
        to_s(c);
        to_l(lower[c]);
        ++k;
      }
    }
  }
};

void fill(dl_tab *t, uint64_t from, uint64_t to_inclusive, int32_t value) {
  for (uint64_t i = from; i <= to_inclusive; ++i) set_at_dl_tab(t, static_cast<uint32_t>(i), value);
}

// Appends the scratch's n matches to the outputs: word pairs capped, byte
// pairs, and their strings.
struct appender {
  dl_tab *words, *offsets;
  d_string *strings;
  int32_t total = 0;
  int32_t cap = 0;

  void add(const dl_tab *w, const dl_tab *o, const d_string *str, int32_t n, bool shift) {
    for (int32_t k = 0; k < n; ++k) {
      for (int32_t side = 0; side < 2; ++side) {
        int32_t v = w->cells[2 * k + side];
        if (shift) {
          if (v != 0) --v;
          if (v > cap) v = cap;
        }
        set_at_dl_tab(words, static_cast<uint32_t>(2 * (total + k) + side), v);
        set_at_dl_tab(offsets, static_cast<uint32_t>(2 * (total + k) + side),
                      o->cells[2 * k + side]);
      }
    }
    // The strings of the n matches, each NUL-ended.
    uint64_t at = 0;
    for (int32_t k = 0; k < n && at < str->length; ++k) {
      const uint64_t len = strnlen(str->buffer + at, str->length - at);
      memcat_d_string(strings, str->buffer + at, len + 1);
      at += len + 1;
    }
    total += n;
  }
};

// Pattern numbers as action sets: the number minus 1, NUL-ended.
void pattern_strings(d_string *out, const dl_tab *values, int32_t n) {
  clear_d_string(out);
  char number[16];
  for (int32_t k = 0; k < n; ++k) {
    const int len = snprintf(number, sizeof number, "%d", values->cells[k] - 1);
    memcat_d_string(out, number, static_cast<uint64_t>(len) + 1);
  }
}

// Word and byte pairs of n found positions in flat through its map; zeros
// when flat is empty, as nothing converts there.
void convert(mcat_term_scratch *s, int32_t n, const char *flat, const dl_tab *map) {
  for (int32_t k = 0; k < 2 * n; ++k) {
    set_at_dl_tab(s->found_words, static_cast<uint32_t>(k), 0);
    set_at_dl_tab(s->found_offsets, static_cast<uint32_t>(k), 0);
  }
  char_pos_to_word_pos_fpat(s->found_words, s->found_offsets, n, flat, '/', s->found, map,
                            s->word_spans);
}

}  // namespace

int32_t match_string_mcat_matcher(dl_tab *words, dl_tab *offsets, d_string *strings,
                                  uint32_t *last_word, const char *text, const char *second_text,
                                  int32_t alt_start, int32_t alt_end, int32_t longest,
                                  const mcat_matcher *matcher, mcat_engine *engine,
                                  const case_mapping *case_map, int32_t ignore,
                                  mcatrules_context *context, const uni_punc_mapping *punctuation,
                                  int32_t *counted, const mcat_concept_matcher *global_concepts,
                                  int32_t skip_concepts) {
  clear_d_string(strings);
  if (last_word) *last_word = 0;
  if (counted) *counted = 0;
  tokenizer_o *tk = matcher ? matcher->tokenizer
                    : global_concepts ? global_concepts->tokenizer
                                      : nullptr;
  mcat_token_pool *kept = matcher ? matcher->tokens : global_concepts ? global_concepts->tokens : nullptr;
  if (!tk || !engine || !text) {
    kx_exception(KX_LEVEL_ERROR, "NO Tokenizer found \n");
    return 0;
  }
  if (!engine->term_scratch) engine->term_scratch = init_mcat_term_scratch();
  mcat_term_scratch *s = engine->term_scratch;
  if (!s) return 0;

  // B: the two word texts.
  word_texts wt{s, get_std_tolower_tab()};
  wt.marker(alt_start ? "/\xBC\xBD" : "/!!", 0);
  wt.span(0, 0, 6);
  const uint64_t text_len = std::strlen(text);
  set_at_dl_tab(s->text_map, 0, 0);
  uint64_t j = 0, i = 0;
  int32_t count = 0;
  token *t = take_mcat_token(kept, tk);
  if (!t) return 0;
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text)) {
    const int32_t first = r->start, last = r->end;
    if (first < 0 || last < first || static_cast<uint64_t>(last) >= text_len) break;
    wt.span(wt.a, first, last);
    if (static_cast<uint64_t>(first) > j)
      fill(s->token_map, j, static_cast<uint64_t>(first) - 1, wt.a < 2 ? 0 : wt.a - 2);
    fill(s->token_map, static_cast<uint64_t>(first), static_cast<uint64_t>(last), wt.a - 1);
    j = static_cast<uint64_t>(last) + 1;
    wt.to_both('/');
    if (static_cast<uint64_t>(last) >= i) fill(s->text_map, i, static_cast<uint64_t>(last), wt.a);
    i = static_cast<uint64_t>(last) + 1;
    if (r->word && r->word->buffer)
      wt.fold(reinterpret_cast<const unsigned char *>(r->word->buffer), r->word->length, case_map,
              punctuation, first, last);
    if (r->type != 0 && r->type != 1 && r->type != 5 && r->type != 6) ++count;
    ++wt.a;
  }
  give_mcat_token(kept, tk, t);
  const char *end_marker = alt_end ? "/\xBD\xBC/" : "/!!/";
  wt.span(wt.a, static_cast<int32_t>(wt.s_len), static_cast<int32_t>(wt.s_len + 3));
  wt.marker(end_marker, wt.a - 1);
  // Every byte of the text and of a longer second text has a word.
  uint64_t map_end = text_len;
  if (second_text) {
    const uint64_t n2 = std::strlen(second_text);
    if (n2 > map_end) map_end = n2;
  }
  if (map_end >= i) fill(s->text_map, i, map_end, wt.a);
  d_string_add_char_pos(s->cased, 0, wt.s_len);
  d_string_add_char_pos(s->lowered, 0, wt.l_len);
  set_last_char_pos_d_string(s->cased, wt.s_len);
  set_last_char_pos_d_string(s->lowered, wt.l_len);
  if (last_word) *last_word = static_cast<uint32_t>(wt.a - 1);
  if (counted) *counted = count;

  appender out{words, offsets, strings, 0, wt.a == 1 ? 0 : wt.a - 2};
  char *cased = s->cased->buffer, *lowered = s->lowered->buffer;

  if (global_concepts) {
    clear_d_string(s->found_strings);
    const int32_t n = match_string_mcat_concept_matcher(s->found, s->found_strings, text,
                                                        global_concepts, engine, ignore, context);
    convert(s, n, text, s->text_map);
    out.add(s->found_words, s->found_offsets, s->found_strings, n, true);
    return out.total;
  }

  auto classify = [&](const clmatcher *cm, char *flat, const dl_tab *map) {
    if (!cm || !cm->cl) return;
    clear_d_string(s->found_strings);
    const int32_t n = match_pattern_with_string_classifier(s->found_words, s->found, s->found_strings,
                                                           flat, '/', cm->cl, longest, 1,
                                                           s->classifiers);
    if (n <= 0) return;
    convert(s, n, flat, map);
    out.add(s->found_words, s->found_offsets, s->found_strings, n, true);
  };
  auto patterns = [&](fpat *f, const char *flat, const dl_tab *map, int32_t type) {
    if (!f) return;
    const int32_t n = match_string_fpat(s->found, s->unused, s->values, flat, f, type);
    if (n <= 0) return;
    pattern_strings(s->found_strings, s->values, n);
    convert(s, n, flat, map);
    out.add(s->found_words, s->found_offsets, s->found_strings, n, true);
  };

  classify(matcher->plain, lowered, s->lowered_map);
  classify(matcher->plain_case, cased, s->cased_map);
  patterns(matcher->wildcard, lowered, s->lowered_map, longest);
  patterns(matcher->wildcard_case, cased, s->cased_map, longest);
  patterns(matcher->question, lowered, s->lowered_map, 0);
  patterns(matcher->question_case, cased, s->cased_map, 0);
  if (matcher->concept_terms && skip_concepts != 1) {
    clear_d_string(s->found_strings);
    const int32_t n = match_string_mcat_concept_matcher(s->found, s->found_strings, text,
                                                        matcher->concept_terms, engine, ignore,
                                                        context);
    if (n > 0) {
      convert(s, n, text, s->text_map);
      out.add(s->found_words, s->found_offsets, s->found_strings, n, true);
    }
  }
  if (matcher->numeric) {
    clear_d_string(s->found_strings);
    const int32_t n = match_string_mcat_numeric_matcher(s->found_words, s->found_offsets,
                                                        s->found_strings, text, matcher->numeric,
                                                        engine);
    if (n > 0) out.add(s->found_words, s->found_offsets, s->found_strings, n, false);
  }
  patterns(matcher->literal, second_text ? second_text : text, s->text_map, 0);
  return out.total;
}
