#include "spell/rspeller/rspell.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "grammar/fso_algorithms/dictionary_transducers.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/speller.h"
#include "spell/speller/suggest_flow.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "tokenize/classifier.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t PREDEFINED_WEIGHT = 999;
constexpr int32_t VARIANT_WEIGHT = 50;
constexpr int32_t JOIN_WEIGHT = 500;
constexpr int32_t COMP_PREDEFINED_WEIGHT = 1000;

// ':'-separated parts of an entry; an empty entry is one empty part.
std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

bool entry_of(d_string *out, const char *key, const classifier *cl, classifier_engine *engine) {
  if (cl == nullptr || key == nullptr) return false;
  clear_d_string(out);
  return lookup_string_entry_classifier(out, key, 0, cl, engine) == 1;
}

int32_t number_of(d_string *scratch, const char *key, const classifier *cl,
                  classifier_engine *engine) {
  if (!entry_of(scratch, key, cl, engine)) return 0;
  return static_cast<int32_t>(std::atol(get_buff_d_string(scratch)));
}

int32_t mix(int32_t f, int32_t u) {
  if (f == 0) return u;
  if (u == 0) return f;
  return static_cast<int32_t>(static_cast<double>(f) * 0.45 + static_cast<double>(u) * 0.55);
}

// The text joined by '/' (the way classifier patterns are written) matches
// a blacklisted pattern.
bool blacklisted(const rspeller *rs, std::string joined, rspeller_engine *engine, dl_tab *spans,
                 dl_tab *offsets, d_string *info) {
  if (rs->blacklisted_sugg == nullptr) return false;
  clear_dl_tab(spans);
  clear_d_string(info);
  return match_pattern_with_string_classifier(spans, offsets, info, joined.data(), '/',
                                              rs->blacklisted_sugg, 0, 1, engine->cl_engine) != 0;
}

std::string tokens_joined(const char *text, tokenizer_o *tk, rspeller_engine *engine) {
  std::string out;
  if (tk == nullptr) return text;
  sent_info *si = get_sent_info_sent_info_engine(engine->sentences, tk);
  const uint32_t n = tokenize_to_sent_info(si, text, tk);
  for (uint32_t i = 0; i < n; i++) {
    auto *t = static_cast<token *>(get_at_dp_tab(si->tokens, i));
    if (i) out.push_back('/');
    out += get_buff_d_string(t->word);
  }
  release_sent_info_sent_info_engine(engine->sentences, si);
  return out;
}

}  // namespace

int32_t weight_rspeller(float cost) {
  const float hundredths = cost * 100.0f;
  const double nudged =
      static_cast<double>(hundredths) + (hundredths < 0 ? -0.00001 : 0.00001);
  const auto t = static_cast<int32_t>(static_cast<float>(nudged));
  return t < 100 ? 100 - t : 0;
}

void rerank_costs_rspeller(float *costs, const int32_t *mixes, uint32_t n) {
  // A close suggestion that is clearly more frequent moves just ahead;
  // costs changed earlier take part in later comparisons.
  for (uint32_t i = 1; i < n; i++)
    for (uint32_t k = 0; k < i; k++)
      if (costs[i] <= costs[k] + 0.15f && mixes[i] >= mixes[k] + 1 && costs[k] - 0.01f < costs[i])
        costs[i] = costs[k] - 0.01f;
}

int32_t mix_frequencies_rspeller(int32_t simple, int32_t user) { return mix(simple, user); }

int32_t get_contexts_rspeller(dl_tab *spans, dl_tab *freqs, d2_strings *words,
                              const char *candidate, int32_t g, const rspeller *rs,
                              const rspeller_result *result, rspeller_engine *engine) {
  clear_dl_tab(spans);
  clear_dl_tab(freqs);
  clear_d2_strings(words);
  int32_t kept = 0;
  d_string *entry = get_ds_dt_engine(engine->scratch);
  d_string *scratch = get_ds_dt_engine(engine->scratch);
  for (const classifier *cl : {rs->compound_freq, rs->user_compound_freq}) {
    if (!entry_of(entry, candidate, cl, engine->cl_engine)) continue;
    const std::string text(get_buff_d_string(entry));
    size_t from = 0;
    while (from <= text.size()) {
      const size_t semi = text.find(';', from);
      if (semi == std::string::npos) break;
      size_t end = text.find(':', semi);
      if (end == std::string::npos) end = text.size();
      const std::vector<std::string> record = split(text.substr(from, semi - from), '/');
      const int32_t freq = std::atoi(text.substr(semi + 1, end - semi - 1).c_str());
      from = end + 1;
      int32_t x = -1;
      for (size_t i = 0; i < record.size() && x < 0; i++)
        if (record[i] == "_x") x = static_cast<int32_t>(i);
      const auto k = static_cast<int32_t>(record.size());
      if (x < 0 || x > g) continue;
      const int32_t start = g - x, last = start + k - 1;
      if (last >= result->nb_tokens) continue;
      bool fits = true;
      for (int32_t i = 0; i < k && fits; i++) {
        const std::string &w = i == x ? std::string(candidate) : record[static_cast<size_t>(i)];
        fits = word_is_at_rspeller_result(w.c_str(), start + i, result, scratch) == 1;
      }
      if (!fits) continue;
      set_at_dl_tab(spans, static_cast<uint32_t>(2 * kept), start);
      set_at_dl_tab(spans, static_cast<uint32_t>(2 * kept + 1), last);
      set_at_dl_tab(freqs, static_cast<uint32_t>(kept), freq);
      for (int32_t i = 0; i < k; i++)
        set_at_d2_strings(words, static_cast<uint32_t>(kept), static_cast<uint32_t>(i),
                          i == x ? candidate : record[static_cast<size_t>(i)].c_str());
      kept++;
    }
  }
  release_ds_dt_engine(engine->scratch, scratch);
  release_ds_dt_engine(engine->scratch, entry);
  return kept;
}

int32_t spell_string_rspeller(rspeller_result *result, const char *text, const rspeller *rs,
                              const rspeller_context *context, rspeller_engine *engine) {
  return spell_string_rspeller_impl(result, text, rs, context, engine, 0);
}

int32_t suggest_correct_string_rspeller(rspeller_result *result, const char *text,
                                        const rspeller *rs, const rspeller_context *context,
                                        rspeller_engine *engine) {
  return spell_string_rspeller_impl(result, text, rs, context, engine, 1);
}

int32_t spell_string_rspeller_impl(rspeller_result *result, const char *text, const rspeller *rs,
                                   const rspeller_context *context, rspeller_engine *engine,
                                   int32_t suggest) {
  clear_rspeller_result(result);
  strcpy_d_string(result->input_text, text ? text : "");
  tokenizer_o *tk = get_tkzo_rspeller(rs);
  thread_speller *ts = rs ? rs->speller : nullptr;
  if (text == nullptr || tk == nullptr || ts == nullptr) return 1;
  speller *sp = ts->speller;
  thread_speller_engine *tse = engine->ts_engine;
  const int32_t min_length = context ? context->min_char_spell_word : 0;
  const bool simple = context && context->simple_spelling;
  const bool merges = context && context->enable_merges;
  const bool to_phrase = context && context->correct_to_phrase;

  d_string *scratch = get_ds_dt_engine(engine->scratch);
  d_string *info = get_ds_dt_engine(engine->scratch);
  d_string *flat = get_ds_dt_engine(engine->scratch);
  d_string *suggestions = get_ds_dt_engine(engine->scratch);
  d_string *word = get_ds_dt_engine(engine->scratch);
  dl_tab *offsets = get_dl_dt_engine(engine->scratch);
  dl_tab *spans = get_dl_dt_engine(engine->scratch);
  dl_tab *byte_offsets = get_dl_dt_engine(engine->scratch);
  dl_tab *freqs = get_dl_dt_engine(engine->scratch);

  sent_info *si = get_sent_info_sent_info_engine(engine->sentences, tk);
  const uint32_t nb = tokenize_to_sent_info(si, text, tk);
  result->nb_tokens = static_cast<int32_t>(nb);
  sent_info_to_flat_string(flat, si, 0, nullptr);

  // Multi-word predefined corrections: (first token, last token, entry).
  std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> comp_matches;
  if (!suggest && rs->comp_predefined != nullptr && nb > 0) {
    clear_d_string(info);
    const int32_t m =
        match_pattern_with_string_classifier(spans, byte_offsets, info, get_buff_d_string(flat),
                                             '/', rs->comp_predefined, 1, 0, engine->cl_engine);
    const char *entry = get_buff_d_string(info);
    const char *entries_end = entry + last_c_d_string(info);
    for (int32_t i = 0; i < m && entry < entries_end; i++) {
      comp_matches.push_back({{get_at_dl_tab(spans, static_cast<uint32_t>(2 * i)),
                               get_at_dl_tab(spans, static_cast<uint32_t>(2 * i + 1))},
                              std::string(entry)});
      entry += std::strlen(entry) + 1;
    }
  }

  std::vector<std::pair<int32_t, std::string>> alternatives;
  bool pending = false;  // an earlier token is still uncorrected
  std::string previous;
  for (uint32_t gi = 0; gi < nb; gi++) {
    const auto g = static_cast<int32_t>(gi);
    auto *t = static_cast<token *>(get_at_dp_tab(si->tokens, gi));
    const std::string w = get_buff_d_string(t->word);
    const auto length = static_cast<int32_t>(w.size());
    set_covered_rspeller_result(result, g, 0);
    add_word_set_rspeller_result(result, w.c_str(), g, scratch);
    set_at_dl_tab(result->token_spans, 2 * gi, t->start);
    set_at_dl_tab(result->token_spans, 2 * gi + 1, t->end);

    bool predefined = false;
    if (entry_of(info, w.c_str(), ts->predefined, engine->cl_engine)) {
      predefined = true;
      for (const std::string &c : split(get_buff_d_string(info), ':')) {
        alternatives.push_back({g, c});
        add_simple_correction_rspeller_result(result, g, c.c_str(), PREDEFINED_WEIGHT, 1, 0, 0,
                                              1, scratch);
      }
    }
    if (!simple && entry_of(info, w.c_str(), rs->variations, engine->cl_engine)) {
      for (const std::string &v : split(get_buff_d_string(info), ':')) {
        alternatives.push_back({g, v});
        add_simple_correction_rspeller_result(result, g, v.c_str(), VARIANT_WEIGHT, 0, 0, 0, 0,
                                              scratch);
      }
    }
    bool correct = false;
    if (!suggest) {
      // A predefined correction stands in for the check.
      correct = predefined || length <= min_length;
      if (!correct) {
        strcpy_d_string(word, w.c_str());
        correct = is_word_correct_thread_speller_cond(get_buff_d_string(word), ts, tse,
                                                      tse ? static_cast<int32_t>(tse->spell_digit_words) : 0) != 0;
      }
    }
    const bool seek = sp != nullptr && tse != nullptr && length > min_length &&
                      (!correct || (!suggest && to_phrase));
    if (seek) {
      clear_d_string(suggestions);
      clear_dl_tab(offsets);
      clear_df_tab(engine->costs);
      const uint32_t n = internal_suggest_correction_with_cost_speller(
          suggestions, offsets, engine->costs, 0, w.c_str(), sp, sp->active_fso, tse->word_state,
          tse->editd);
      std::vector<std::string> texts;
      std::vector<float> costs;
      for (uint32_t i = 0; i < n; i++) {
        texts.emplace_back(get_buff_d_string(suggestions) + get_at_dl_tab(offsets, i));
        float c = 0;
        get_df_tab(engine->costs, i, &c);
        costs.push_back(c);
      }
      std::vector<int32_t> users(n, 0), mixes(n, 0);
      if (!correct) {
        for (uint32_t i = 0; i < n; i++) {
          const int32_t u = simple ? 0 : number_of(info, texts[i].c_str(), rs->user_simple_freq, engine->cl_engine);
          const int32_t f = simple ? 0 : number_of(info, texts[i].c_str(), rs->simple_freq, engine->cl_engine);
          users[i] = u;
          mixes[i] = mix(f, u);
        }
        rerank_costs_rspeller(costs.data(), mixes.data(), n);
      }
      bool added = false;
      for (uint32_t i = 0; i < n; i++) {
        const std::string &s = texts[i];
        if (blacklisted(rs, tokens_joined(s.c_str(), tk, engine), engine, spans, byte_offsets,
                        info))
          continue;
        if (rs->restrict_whitespace && s.find(' ') != std::string::npos &&
            ((rs->compound_freq && !lookup_entry_classifier(s.c_str(), '/', rs->compound_freq)) ||
             (rs->user_compound_freq &&
              !lookup_entry_classifier(s.c_str(), '/', rs->user_compound_freq))))
          continue;
        alternatives.push_back({g, s});
        add_word_set_rspeller_result(result, s.c_str(), g, scratch);
        if (!correct) {
          add_simple_correction_rspeller_result(result, g, s.c_str(), weight_rspeller(costs[i]),
                                                mixes[i], users[i], costs[i], 1, scratch);
          added = true;
        }
      }
      if (!correct && !added)
        add_incorrect_nosugg_word_rspeller_result(result, w.c_str(), t->start, t->end, g, g + 1);
    }
    if (merges) {
      const auto previous_length = static_cast<int32_t>(previous.size());
      if (g > 0 && (suggest || (pending && length >= 2) || (!correct && previous_length >= 2))) {
        strcpy_d_string(word, (previous + w).c_str());
        const std::string joined(get_buff_d_string(word));
        const bool join_correct = is_word_correct_thread_speller(get_buff_d_string(word), ts, tse) != 0;
        if (join_correct &&
            !blacklisted(rs, joined, engine, spans, byte_offsets, info)) {
          const char *parts[2] = {joined.c_str(), ""};
          add_compound_correction_rspeller_result(result, g - 1, g, parts, JOIN_WEIGHT, 0, 0, 0,
                                                  scratch);
        }
        pending = join_correct ? false : !correct;
      } else {
        pending = pending || !correct;
      }
    }
    previous = w;
  }

  if (nb >= 2 && !simple && !alternatives.empty()) {
    for (const auto &[g, a] : alternatives) {
      const int32_t k =
          get_contexts_rspeller(spans, freqs, engine->context_words, a.c_str(), g, rs, result, engine);
      for (int32_t c = 0; c < k; c++) {
        const int32_t first = get_at_dl_tab(spans, static_cast<uint32_t>(2 * c));
        const int32_t last = get_at_dl_tab(spans, static_cast<uint32_t>(2 * c + 1));
        std::vector<std::string> ws;
        std::string joined;
        for (int32_t i = 0; i <= last - first; i++) {
          const char *x = get_at_d2_strings(engine->context_words, static_cast<uint32_t>(c),
                                            static_cast<uint32_t>(i));
          ws.emplace_back(x ? x : "");
          if (i) joined.push_back('/');
          joined += ws.back();
        }
        if (blacklisted(rs, joined, engine, offsets, byte_offsets, info)) continue;
        std::vector<const char *> parts;
        for (const std::string &x : ws) parts.push_back(x.c_str());
        add_compound_correction_rspeller_result(result, first, last, parts.data(),
                                                get_at_dl_tab(freqs, static_cast<uint32_t>(c)),
                                                0, 0, 0, scratch);
      }
    }
  }

  for (const auto &[span, entry] : comp_matches) {
    const auto [first, last] = span;
    if (first < 0 || last < first || last >= result->nb_tokens) continue;
    for (const std::string &c : split(entry, ':')) {
      std::vector<const char *> parts(static_cast<size_t>(last - first + 1), " ");
      parts[0] = c.c_str();
      add_compound_correction_rspeller_result(result, first, last, parts.data(),
                                              COMP_PREDEFINED_WEIGHT, 0, 0, 0, scratch);
    }
  }

  map_to_words_rspeller_result(result, engine, suggest);
  sort_rspeller_result(result);

  release_sent_info_sent_info_engine(engine->sentences, si);
  for (dl_tab *t : {freqs, byte_offsets, spans, offsets}) release_dl_dt_engine(engine->scratch, t);
  for (d_string *s : {word, suggestions, flat, info, scratch}) release_ds_dt_engine(engine->scratch, s);
  return 1;
}

float get_edit_distance_rspeller(const char *a, const char *b, const rspeller *rs,
                                 const rspeller_context *, rspeller_engine *engine) {
  speller *sp = rs && rs->speller ? rs->speller->speller : nullptr;
  thread_speller_engine *tse = engine ? engine->ts_engine : nullptr;
  if (a == nullptr || b == nullptr || sp == nullptr || tse == nullptr) return 0;
  // The one entry "b,b" is read from memory: no file, no progress lines.
  const std::string line = std::string(b) + "," + b + "\n";
  FILE *stream = fmemopen(const_cast<char *>(line.data()), line.size(), "r");
  if (stream == nullptr) return 0;
  TR_L143 *tr = init_tr_l143(16);
  plmr *region = init_plmr(4096);
  const int32_t lines = lst_tr_l143_buff(tr, stream, ',', 0, region, 65536);
  std::fclose(stream);
  if (lines != 1) {
    rm_tr_l143(tr, 0);
    free_plmr(region);
    return 0;
  }
  FSOBJECT *fso = tr_l143_to_fsobject(tr);
  d_string *text = get_ds_dt_engine(engine->scratch);
  dl_tab *offsets = get_dl_dt_engine(engine->scratch);
  clear_df_tab(engine->costs);
  const uint32_t n = internal_suggest_correction_with_cost_speller(
      text, offsets, engine->costs, ',', a, sp, fso, tse->word_state, tse->editd);
  float cost = -1;
  if (n > 0) get_df_tab(engine->costs, 0, &cost);
  rm_fsobject(fso);
  free_plmr(region);
  release_dl_dt_engine(engine->scratch, offsets);
  release_ds_dt_engine(engine->scratch, text);
  return cost;
}
