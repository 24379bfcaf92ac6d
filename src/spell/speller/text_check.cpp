// Text checking and correction in context.
#include "spell/speller/text_check.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lexicons/clmatcher.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "fst/p_engine.h"
#include "spell/cspeller/cspeller.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/suggest_flow.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "tokenize/classifier.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NONE = 100000000;
constexpr int32_t END_OF_LIST = 100000001;
constexpr uint32_t RIGHT_TOKENS = 5;
constexpr uint32_t SCRATCH_COSTS = 100;

// A d_string from the pool, else a new one; given back the same way.
struct pooled_string {
  p_engine *pool;
  d_string *s;
  explicit pooled_string(p_engine *p) : pool(p), s(p != nullptr ? get_ds_p_engine(p) : nullptr) {
    if (s == nullptr) {
      pool = nullptr;
      s = init_d_string(64);
    }
    clear_d_string(s);
  }
  ~pooled_string() {
    if (pool != nullptr)
      release_ds_p_engine(pool, s);
    else
      free_d_string(s);
  }
  pooled_string(const pooled_string &) = delete;
  pooled_string &operator=(const pooled_string &) = delete;
};

struct pooled_table {
  p_engine *pool;
  dl_tab *t;
  explicit pooled_table(p_engine *p) : pool(p), t(p != nullptr ? get_dl_p_engine(p) : nullptr) {
    if (t == nullptr) {
      pool = nullptr;
      t = init_dl_tab(16);
    }
  }
  ~pooled_table() {
    if (pool != nullptr)
      release_dl_p_engine(pool, t);
    else
      free_dl_tab(t);
  }
  pooled_table(const pooled_table &) = delete;
  pooled_table &operator=(const pooled_table &) = delete;
};

bool predefined_entry(const thread_speller *ts, const char *word, d_string *out) {
  if (ts->predefined == nullptr) return false;
  d_string *info = out != nullptr ? out : init_d_string(16);
  const bool found = lookup_string_entry_classifier(info, word, 0, ts->predefined, nullptr) != 0;
  if (out == nullptr) free_d_string(info);
  return found;
}

// Whether a word needs a correction (the order both text operations use).
bool misspelled(const char *word, thread_speller *ts, uint32_t min_length, bool spell_digits,
                bool force, thread_speller_engine *engine) {
  if (std::strlen(word) < min_length) return predefined_entry(ts, word, nullptr);
  if (!spell_digits && has_num(word) != 0) return false;
  if (force) return true;
  std::string copy = word;
  return is_word_correct_thread_speller(copy.data(), ts, engine) == 0;
}

// The byte after a word set to NUL for the correctors, and put back.
struct word_cut {
  char *at;
  char kept;
  word_cut(char *text, int32_t last) : at(text + last + 1), kept(*at) { *at = 0; }
  ~word_cut() { *at = kept; }
};

// The end the correctors see: a following '.' is part of the word.
int32_t corrector_end(const char *text, int32_t end) {
  return text[end + 1] == '.' ? end + 1 : end;
}

// Records of the tables, one convention for every correction: word span
// [first, last + 1), byte span (first's start, last's end), costs by
// correction, each suggestion list ended by END_OF_LIST.
struct correction_tables {
  dl_tab *spans, *offsets, *counts, *first_slots, *suggestion_offsets;
  d_string *suggestions;
  df2_tab *costs;
  uint32_t k = 0;
  uint32_t slot = 0;

  void begin(uint32_t first_word, uint32_t next_word, int32_t start, int32_t end) {
    set_at_dl_tab(spans, 2 * k, static_cast<int32_t>(first_word));
    set_at_dl_tab(spans, 2 * k + 1, static_cast<int32_t>(next_word));
    set_at_dl_tab(offsets, 2 * k, start);
    set_at_dl_tab(offsets, 2 * k + 1, end);
    set_at_dl_tab(first_slots, k, static_cast<int32_t>(slot));
  }
  void add(const char *text, size_t length) {
    set_at_dl_tab(suggestion_offsets, slot++, static_cast<int32_t>(suggestions->length));
    memcat_d_string(suggestions, text, length);
    d_string_add_char(suggestions, '\0');
  }
  void end(uint32_t count) {
    set_at_dl_tab(counts, k, static_cast<int32_t>(count));
    set_at_dl_tab(suggestion_offsets, slot++, END_OF_LIST);
    ++k;
  }
};

const char *nth_of(const d_string *text, const dl_tab *offsets, uint32_t j) {
  return text->buffer + get_at_dl_tab(offsets, j);
}

// The speller's suggestions with costs for the word, then the context
// check; the costs land in `costs` (a scratch table when null).
uint32_t phase_suggestions(d_string *out, dl_tab *offsets, df_tab *costs, char separator,
                           const char *word, thread_speller *ts, thread_speller_engine *engine) {
  speller *sp = ts->speller;
  return internal_suggest_correction_with_cost_speller(out, offsets, costs, separator, word, sp,
                                                       sp->active_fso, engine->word_state,
                                                       engine->editd);
}

void trace_correcting(const char *word) {
  if (trace_thread_spelling != 0) printf(" CORRECTING(%s) ", word);
}

void trace_rejected(const char *word, const char *suggestion) {
  if (trace_thread_spelling != 0) printf(" CORRECTION_REJECTED:(%s->%s) ", word, suggestion);
}

token *context_cursor(thread_speller_engine *engine, tokenizer_o *tk) {
  if (engine->context_tokenizer != tk) {
    if (engine->context_tokenizer != nullptr) {
      if (engine->context_cursor != nullptr)
        rmToken_tokenizer_o(engine->context_tokenizer, static_cast<token *>(engine->context_cursor),
                            0);
      rm_tokenizer_o(engine->context_tokenizer, 0);
    }
    engine->context_cursor = getToken_tokenizer_o(tk);
    engine->context_tokenizer = tk;
    add_count_tokenizer_o(tk);
  }
  return static_cast<token *>(engine->context_cursor);
}

}  // namespace

int32_t is_phrase_correct_thread_speller(char *text, thread_speller *ts, sent_info *si,
                                         tokenizer_o *tk, uint32_t min_length,
                                         int32_t spell_digit_words) {
  if (ts == nullptr || text == nullptr || si == nullptr) return 1;
  if (tk == nullptr && ts->speller != nullptr) tk = ts->speller->tokenizer;
  if (tk == nullptr) return 1;
  if (tokenize_to_sent_info(si, text, tk) == 0) return 1;
  thread_speller_engine *engine = init_thread_speller_engine();
  if (engine == nullptr) return 0;
  int32_t answer = 1;
  for (uint32_t i = 0; i < nb_words_sent_info(si); ++i) {
    const char *word = si_word(si, i);
    if (word == nullptr || word[0] == 0) continue;
    if (std::strlen(word) < min_length) {
      if (predefined_entry(ts, word, nullptr)) {
        answer = 0;
        break;
      }
      continue;
    }
    if (misspelled(word, ts, min_length, spell_digit_words != 0, false, engine)) {
      answer = 0;
      break;
    }
    answer = 1;
  }
  rm_thread_speller_engine(engine, engine->owner_tag);
  return answer;
}

int32_t check_context_speller(d_string *suggestions, dl_tab *offsets, const char *text,
                              int32_t start, int32_t end, uint32_t *count, int32_t *first_word,
                              int32_t *last_word, d_string *context, speller *sp,
                              p_engine *pool, thread_speller_engine *engine) {
  if (first_word != nullptr) *first_word = NONE;
  if (last_word != nullptr) *last_word = NONE;
  const clmatcher *m = sp != nullptr ? sp->context_matcher : nullptr;
  if (m == nullptr || m->cl == nullptr || m->tokenizer == nullptr || engine == nullptr ||
      (*count < 2 && sp->context_required == 0))
    return 1;
  tokenizer_o *tk = m->tokenizer;
  token *t = context_cursor(engine, tk);
  if (t == nullptr) return 1;
  std::string left, right;
  bool seen = false;
  uint32_t after = 0;
  for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
    const std::string word(t->word->buffer, t->word->length);
    if (!seen) {
      if (t->start == start && t->end == end) {
        seen = true;
        continue;
      }
      if (!left.empty()) left += '/';
      left += word;
    } else {
      if (after++ == RIGHT_TOKENS) break;
      right += '/';
      right += word;
    }
  }
  if (!seen) return 1;
  if (!left.empty()) left += '/';
  const size_t P = left.size();
  pooled_string joined(pool), lowered(pool);
  pooled_table spans(pool), bytes(pool);
  int32_t chosen = -1;
  int32_t chosen_first = NONE, chosen_last = NONE;
  std::string phrase;
  for (uint32_t j = 0; j < *count; ++j) {
    std::string suggestion = nth_of(suggestions, offsets, j);
    for (char &c : suggestion)
      if (c == '/') c = ' ';
    const std::string whole = left + suggestion + right;
    strcpy_d_string(lowered.s, whole.c_str());
    if (m->cs != nullptr && m->cs->accents != nullptr)
      tolower_all_brute_str_acc_char(lowered.s->buffer, whole.c_str(), m->cs->accents);
    // The suggestion's own last byte: a shorter or longer suggestion than
    // the word still has to be covered whole.
    const size_t L = P + (suggestion.empty() ? 0 : suggestion.size() - 1);
    strcpy_d_string(joined.s, lowered.s->buffer);
    int32_t n = match_pattern_with_string_classifier(spans.t, bytes.t, nullptr, joined.s->buffer,
                                                     '/', m->cl, 0, 0, nullptr);
    if (n == 0 && sp->context_classifier != nullptr)
      n = match_pattern_with_string_classifier(spans.t, bytes.t, nullptr, joined.s->buffer, '/',
                                               sp->context_classifier, 0, 0, nullptr);
    if (chosen >= 0) continue;
    for (int32_t i = 0; i < n; ++i) {
      const auto from = static_cast<size_t>(get_at_dl_tab(bytes.t, 2 * i));
      auto to = static_cast<size_t>(get_at_dl_tab(bytes.t, 2 * i + 1));
      if (from > P || to < L) continue;
      chosen = static_cast<int32_t>(j);
      chosen_first = get_at_dl_tab(spans.t, 2 * i);
      chosen_last = get_at_dl_tab(spans.t, 2 * i + 1);
      const std::string &low = lowered.s->buffer;
      if (to >= low.size()) to = low.size() - 1;
      phrase = low.substr(from, to - from + 1);
      for (char &c : phrase)
        if (c == '/') c = ' ';
      break;
    }
  }
  if (chosen >= 0) {
    const std::string keep = nth_of(suggestions, offsets, static_cast<uint32_t>(chosen));
    clear_d_string(suggestions);
    memcat_d_string(suggestions, keep.c_str(), keep.size() + 1);
    suggestions->length = keep.size();
    set_at_dl_tab(offsets, 0, 0);
    *count = 1;
    if (context != nullptr) {
      strcpy_d_string(context, phrase.c_str());
      if (first_word != nullptr) *first_word = chosen_first;
      if (last_word != nullptr) *last_word = chosen_last;
    }
  } else if (sp->context_required != 0) {
    *count = 0;
  }
  return 1;
}

uint32_t correct_word_in_context_thread_speller(d_string *text_out, dl_tab *offsets,
                                                df2_tab *costs, char separator, char *text,
                                                int32_t start, int32_t end, int32_t *first_word,
                                                int32_t *last_word, d_string *context,
                                                thread_speller *ts,
                                                thread_speller_engine *engine, p_engine *pool) {
  if (ts == nullptr || text == nullptr || engine == nullptr) return 0;
  const int32_t last = corrector_end(text, end);
  uint32_t n = 0;
  if (ts->cspeller != nullptr) {
    {
      word_cut cut(text, last);
      n = static_cast<uint32_t>(
          suggest_correction_cspeller(text_out, offsets, separator, text + start, ts->cspeller,
                                      pool));
    }
    if (n > 0) {
      if (text_out->buffer[0] == text[start]) return n;
      word_cut cut(text, last);
      trace_rejected(text + start, text_out->buffer);
      n = 0;
    }
  }
  if (ts->speller == nullptr) return n;
  df_tab *scratch = init_df_tab(SCRATCH_COSTS);
  {
    word_cut cut(text, last);
    n = phase_suggestions(text_out, offsets, scratch, separator, text + start, ts, engine);
  }
  if (costs != nullptr)
    for (uint32_t j = 0; j < n; ++j) set_at_df2_tab(costs, 0, j, *get_at_df_tab(scratch, j));
  free_df_tab(scratch);
  check_context_speller(text_out, offsets, text, start, end, &n, first_word, last_word, context,
                        ts->speller, pool, engine);
  return n;
}

uint32_t check_and_correct_all_words_in_context_thread_speller(
    dl_tab *spans, dl_tab *offsets, dl_tab *counts, dl_tab *first_slots,
    dl_tab *suggestion_offsets, d_string *suggestions, df2_tab *costs, sent_info *si, char *text,
    thread_speller *ts, int32_t, uint32_t min_length, int32_t context_spans, int32_t force,
    p_engine *pool, thread_speller_engine *engine, query_speller_result *result) {
  if (ts == nullptr || si == nullptr || text == nullptr || engine == nullptr) return 0;
  clear_d_string(suggestions);
  const uint32_t nb = nb_words_sent_info(si);
  std::vector<bool> wrong(nb, false);
  for (uint32_t i = 0; i < nb; ++i) {
    const char *word = si_word(si, i);
    if (word != nullptr && word[0] != 0)
      wrong[i] = misspelled(word, ts, min_length, engine->spell_digit_words != 0, force != 0,
                            engine);
  }
  correction_tables out{spans, offsets, counts, first_slots, suggestion_offsets, suggestions,
                        costs};
  pooled_string found(pool), phrase(pool), entry(pool);
  pooled_table found_offsets(pool);
  df_tab *scratch = init_df_tab(SCRATCH_COSTS);
  for (uint32_t i = 0; i < nb; ++i) {
    if (!wrong[i]) continue;
    const char *word = si_word(si, i);
    const int32_t s = si_start(si, i), e = si_end(si, i);
    if (predefined_entry(ts, word, entry.s)) {
      trace_correcting(word);
      out.begin(i, i + 1, s, e);
      uint32_t parts = 0;
      const char *from = entry.s->buffer;
      for (const char *p = from;; ++p)
        if (*p == ':' || *p == 0) {
          out.add(from, static_cast<size_t>(p - from));
          ++parts;
          if (*p == 0) break;
          from = p + 1;
        }
      out.end(parts);
      continue;
    }
    trace_correcting(word);
    const int32_t last = corrector_end(text, e);
    uint32_t n = 0;
    bool from_phases = false;
    int32_t f = NONE, l = NONE;
    if (ts->cspeller != nullptr) {
      {
        word_cut cut(text, last);
        n = static_cast<uint32_t>(suggest_correction_cspeller(found.s, found_offsets.t, 0,
                                                              text + s, ts->cspeller, pool));
      }
      if (n > 0 && found.s->buffer[0] != text[s]) {
        word_cut cut(text, last);
        trace_rejected(text + s, found.s->buffer);
        n = 0;
      }
    }
    if (n == 0 && ts->speller != nullptr) {
      {
        word_cut cut(text, last);
        n = phase_suggestions(found.s, found_offsets.t, scratch, 0, text + s, ts, engine);
      }
      from_phases = true;
      check_context_speller(found.s, found_offsets.t, text, s, e, &n, &f, &l,
                            context_spans != 0 ? phrase.s : nullptr, ts->speller, pool, engine);
    }
    if (n == 0) {
      if (result != nullptr && result->ranked != nullptr) {
        const std::string copy(text + s, static_cast<size_t>(e - s + 1));
        add_incorrect_nosugg_word_rspeller_result(result->ranked, copy.c_str(), s, e,
                                                  static_cast<int32_t>(i),
                                                  static_cast<int32_t>(i + 1));
      }
      continue;
    }
    const bool phrase_span = context_spans != 0 && f != NONE && l != NONE && f >= 0 && f <= l &&
                             static_cast<uint32_t>(l) < nb;
    if (phrase_span)
      out.begin(static_cast<uint32_t>(f), static_cast<uint32_t>(l) + 1,
                si_start(si, static_cast<uint32_t>(f)), si_end(si, static_cast<uint32_t>(l)));
    else
      out.begin(i, i + 1, s, e);
    if (costs != nullptr && from_phases)
      for (uint32_t j = 0; j < n; ++j) set_at_df2_tab(costs, out.k, j, *get_at_df_tab(scratch, j));
    if (phrase_span) {
      out.add(phrase.s->buffer, phrase.s->length);
    } else {
      for (uint32_t j = 0; j < n; ++j) {
        const char *sug = nth_of(found.s, found_offsets.t, j);
        out.add(sug, std::strlen(sug));
      }
    }
    out.end(phrase_span ? 1 : n);
  }
  free_df_tab(scratch);
  return out.k;
}

uint32_t spell_buff_thread_speller(query_speller_result *result, const char *text,
                                   thread_speller *ts, query_speller_context *settings,
                                   query_speller_engine *engine) {
  if (result == nullptr) return 0;
  clear_query_speller_result(result);
  if (text == nullptr || ts == nullptr || engine == nullptr) return 0;
  speller *sp = ts->speller;
  if (sp == nullptr) return 0;
  std::string copy = text;
  if (sp->alphabet != nullptr) tolower_all_brute_str_acc_char(copy.data(), text, sp->alphabet);
  tokenizer_o *tk = sp->tokenizer;
  sent_info *si = engine->sentences != nullptr
                      ? get_sent_info_sent_info_engine(engine->sentences, tk)
                      : init_sent_info();
  if (si == nullptr) return 0;
  tokenize_to_sent_info(si, copy.c_str(), tk);
  const int32_t force = settings != nullptr ? settings->correct_to_phrase : 0;
  const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
      result->word_spans, result->byte_spans, result->nb_suggestions, result->first_suggestion,
      result->suggestion_offsets, result->suggestion_text, result->costs, si, copy.data(), ts, 0,
      2, 0, force, engine->scratch, engine->ts_engine, nullptr);
  if (engine->sentences != nullptr)
    release_sent_info_sent_info_engine(engine->sentences, si);
  else
    rm_sent_info(si, tk, 0);
  result->count = static_cast<int32_t>(n);
  if (n != 0 && result->query != nullptr) strcpy_d_string(result->query, text);
  return n;
}
