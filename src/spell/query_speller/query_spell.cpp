#include "spell/query_speller/query_spell.h"

#include <cstring>
#include <string>

#include "encodings/chmap_conv.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/isin_fso.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t ABSENT = 100000000;
constexpr int32_t UTF8 = 85;

bool word_byte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

tokenizer_o *query_tokenizer(const query_speller *qs, const query_speller_context *c) {
  return c->html ? qs->html_tokenizer : qs->tokenizer;
}

// A sentence of the engine's pool, tokenised; given back by the caller.
struct pooled_sentence {
  query_speller_engine *engine;
  tokenizer_o *tk;
  sent_info *si = nullptr;
  pooled_sentence(query_speller_engine *e, tokenizer_o *t, const char *text) : engine(e), tk(t) {
    if (tk == nullptr) return;
    si = engine->sentences != nullptr ? get_sent_info_sent_info_engine(engine->sentences, tk)
                                      : init_sent_info();
    if (si != nullptr) tokenize_to_sent_info(si, text, tk);
  }
  ~pooled_sentence() {
    if (si == nullptr) return;
    if (engine->sentences != nullptr)
      release_sent_info_sent_info_engine(engine->sentences, si);
    else
      rm_sent_info(si, tk, 0);
  }
  uint32_t tokens() const { return si != nullptr ? nb_words_sent_info(si) : 0; }
  pooled_sentence(const pooled_sentence &) = delete;
  pooled_sentence &operator=(const pooled_sentence &) = delete;
};

// A scratch string of the engine's pool, given back at the end of scope.
struct pooled_string {
  query_speller_engine *engine;
  d_string *s;
  explicit pooled_string(query_speller_engine *e) : engine(e), s(get_ds_query_speller_engine(e)) {}
  ~pooled_string() { release_ds_query_speller_engine(engine, s); }
  pooled_string(const pooled_string &) = delete;
  pooled_string &operator=(const pooled_string &) = delete;
};

int32_t guess_language(const char *text, const query_speller *qs, const query_speller_context *c,
                       query_speller_engine *engine) {
  if (c->active_languages == nullptr) return 0;
  if (c->single_language) return c->active_languages[0];
  pooled_sentence sentence(engine, query_tokenizer(qs, c), text);
  if (sentence.tokens() == 0) return 0;
  return isin_lang_filter_multi_speller(sentence.si, c->active_languages, qs->multi);
}

// The ranked speller of a request: the active key's, none under a key
// speller's key, else the one of the guessed language.
const rspeller *select_rspeller(const char *text, const query_speller *qs,
                                const query_speller_context *c, query_speller_engine *engine) {
  if (c->active_key_is_rspeller) return get_rspeller_from_id_query_speller(qs, c->active_key);
  if (c->active_key_is_speller) return nullptr;
  return get_rspeller_query_speller(qs, guess_language(text, qs, c, engine));
}

// The key speller of the active key, or none.
thread_speller *active_key_speller(const query_speller *qs, const query_speller_context *c) {
  if (!qs->has_key_spellers || !c->active_key_is_speller || qs->multi == nullptr) return nullptr;
  if (c->active_key >= qs->multi->nb_languages) return nullptr;
  return qs->multi->key_spellers[c->active_key];
}

// The encoding of the speller that will serve the request, when it differs
// from the query's; 0 otherwise.
int32_t target_encoding(const query_speller *qs, const query_speller_context *c) {
  if (qs->has_rspellers && c->active_key_is_rspeller) {
    const rspeller *rs = get_rspeller_from_id_query_speller(qs, c->active_key);
    if (rs != nullptr && rs->encoding != c->encoding && rs->speller != nullptr &&
        rs->speller->speller != nullptr)
      return static_cast<int32_t>(rs->speller->speller->encoding);
    return 0;
  }
  const thread_speller *ts = active_key_speller(qs, c);
  if (ts != nullptr && ts->speller != nullptr &&
      static_cast<int32_t>(ts->speller->encoding) != c->encoding)
    return static_cast<int32_t>(ts->speller->encoding);
  return 0;
}

// Weights from the costs; frequencies 1.
void rank_suggestions(query_speller_result *r) {
  for (int32_t i = 0; i < r->count; i++) {
    const auto row = static_cast<uint32_t>(i);
    const int32_t n = get_at_dl_tab(r->nb_suggestions, row);
    for (uint32_t k = 0; k < static_cast<uint32_t>(n); k++) {
      set_at_dl2_tab(r->weights, row, k, weight_rspeller(get_at_df2_tab(r->costs, row, k)));
      set_at_dl2_tab(r->freqs, row, k, 1);
      set_at_dl2_tab(r->user_freqs, row, k, 1);
    }
  }
}

// The query lowered for the thread spellers. A query brought into the
// speller's encoding is lowered in that encoding (the speller's letters,
// else the case semantic's): lowering it as UTF-8 would take its accented
// bytes for broken sequences.
void lower_query(d_string *out, const char *text, const query_speller *qs,
                 const query_speller_context *c, const query_speller_result *r) {
  const accentuated_char *letters = nullptr;
  if (r->mapped) {
    const thread_speller *ts = active_key_speller(qs, c);
    if (ts != nullptr && ts->speller != nullptr) letters = ts->speller->alphabet;
  }
  if (letters == nullptr && qs->case_sem != nullptr) letters = qs->case_sem->accents;
  if (!r->mapped && c->encoding == UTF8 && qs->cmapping != nullptr) {
    tolower_all_utf8_char_case_mapping(out, text, qs->cmapping);
    return;
  }
  strcpy_d_string(out, text);
  if (letters != nullptr) tolower_all_brute_str_acc_char(get_buff_d_string(out), text, letters);
}

// The first special speller the request triggers: by its first token, then
// by a later one up to the trigger limit; none when the request is longer
// than every special speller takes.
thread_speller *triggered_special(const query_speller *qs, const sent_info *si, uint32_t tokens) {
  auto enabled = [&](uint32_t i) { return qs->max_query_words[i] >= tokens; };
  auto accepts = [](FSOBJECT *fso, const char *word) {
    return fso != nullptr && word != nullptr && isin_asword_det_fso(fso, word) != ABSENT;
  };
  for (uint32_t i = 0; i < qs->nb_special_spellers; i++)
    if (enabled(i) && accepts(qs->first_words_trigger[i], si_word(si, 0)))
      return qs->special_spellers[i];
  if (tokens < 2 || qs->max_words_trigger == 0) return nullptr;
  for (uint32_t p = 1; p < tokens && p <= qs->max_words_trigger; p++)
    for (uint32_t i = 0; i < qs->nb_special_spellers; i++)
      if (enabled(i) && accepts(qs->next_words_trigger[i], si_word(si, p)))
        return qs->special_spellers[i];
  return nullptr;
}

// Special spellers, then the multi-language speller, over the lowered
// query. Flags: a correction made for every word when suggesting.
void spell_with_thread_spellers(query_speller_result *r, const char *query, const char *text,
                                const query_speller *qs, const query_speller_context *c,
                                query_speller_engine *engine, int32_t suggest) {
  pooled_string lowered(engine);
  lower_query(lowered.s, text, qs, c, r);
  pooled_sentence sentence(engine, query_tokenizer(qs, c), get_buff_d_string(lowered.s));
  const uint32_t tokens = sentence.tokens();
  if (tokens == 0) return;
  // Words are corrected whatever their check says when every word is to get
  // suggestions; phrases are looked for when the context asks.
  const int32_t force = suggest;
  const int32_t phrases = c->correct_to_phrase;
  char *writable = get_buff_d_string(lowered.s);
  if (c->apply_special_dictionaries && qs->nb_special_spellers > 0) {
    thread_speller *special = triggered_special(qs, sentence.si, tokens);
    if (special != nullptr) {
      engine->ts_engine->spell_digit_words = static_cast<uint32_t>(c->accept_words_with_num);
      const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
          r->word_spans, r->byte_spans, r->nb_suggestions, r->first_suggestion,
          r->suggestion_offsets, r->suggestion_text, r->costs, sentence.si, writable, special, 0,
          2, phrases, force, engine->scratch, engine->ts_engine, nullptr);
      if (n > 0) {
        r->count = static_cast<int32_t>(n);
        rank_suggestions(r);
        strcpy_d_string(r->query, query);
        return;
      }
    }
  }
  const int32_t mapped = r->mapped;
  clear_query_speller_result(r);
  r->mapped = mapped;
  // A key request reads its key speller through a selection of its own:
  // the caller's context, which threads share, stays as it was.
  static const int32_t no_languages[1] = {1};
  int32_t key_selection[2] = {0, 1};
  const int32_t *selection = c->active_languages != nullptr ? c->active_languages : no_languages;
  int32_t mode = c->single_language;
  if (c->active_key_is_speller) {
    key_selection[0] = static_cast<int32_t>(c->active_key);
    selection = key_selection;
    mode = 2;
  }
  engine->ts_engine->spell_digit_words = static_cast<uint32_t>(c->accept_words_with_num);
  const uint32_t n = spell_and_correct_all_multi_speller(
      r->word_spans, r->byte_spans, r->nb_suggestions, r->first_suggestion, r->suggestion_offsets,
      r->suggestion_text, r->costs, sentence.si, writable, qs->multi, c->primary_spellers_only,
      selection, mode, static_cast<uint32_t>(c->min_char_spell_word), phrases, force,
      engine->scratch, engine->ts_engine, r);
  if (n > 0) {
    r->count = static_cast<int32_t>(n);
    rank_suggestions(r);
    strcpy_d_string(r->query, query);
  }
}

// Room for the ranked speller's suggestion texts of a long request, made
// once: a word with many long suggestions would otherwise grow its row on
// a request the warm-up did not reach.
void reserve_ranked_suggestions(query_speller_result *r) {
  if (r == nullptr || r->ranked == nullptr || r->ranked->suggestions == nullptr) return;
  const std::string room(1024, 'x');
  for (uint32_t row = 0; row < 8; row++) set_at_d2_strings(r->ranked->suggestions, row, 0, room.c_str());
  clear_d2_strings(r->ranked->suggestions);
}

}  // namespace

int32_t is_blocked_query_speller(const char *query, const query_speller_context *c) {
  if (query == nullptr || c == nullptr) return 0;
  const auto *q = reinterpret_cast<const unsigned char *>(query);
  const size_t length = std::strlen(query);
  bool by_byte = false;
  if (c->block_chars != nullptr)
    for (size_t i = 0; i < length && !by_byte; i++) by_byte = c->block_chars[q[i]] != 0;
  bool by_address = false;
  if (c->block_urls)
    for (size_t i = 1; i + 2 < length; i++)
      if (q[i + 1] == '.' && word_byte(q[i]) && word_byte(q[i + 2]))
        by_address = q[i - 1] != '.' && q[i - 1] != ' ';
  return by_byte || by_address ? 1 : 0;
}

int32_t spell_query_query_speller_impl(query_speller_result *r, const char *query,
                                       const query_speller *qs, const query_speller_context *c,
                                       query_speller_engine *engine, int32_t suggest) {
  if (r == nullptr) return 0;
  clear_query_speller_result(r);
  if (query == nullptr || qs == nullptr || c == nullptr || engine == nullptr) return 0;
  const char *text = query;
  if (c->encoding != 0 && qs->map != nullptr) {
    const int32_t target = target_encoding(qs, c);
    if (target != 0 &&
        map_map_chmap(r->converted, r->start_map, r->end_map, query,
                      static_cast<kx_encoding>(target), static_cast<kx_encoding>(c->encoding),
                      qs->map, r->scratch_map1, r->scratch_map2)) {
      r->query_encoding = c->encoding;
      r->speller_encoding = target;
      r->mapped = 1;
      r->map = qs->map;
      text = get_buff_d_string(r->converted);
    }
  }
  if (!is_blocked_query_speller(text, c)) {
    const rspeller *rs = qs->has_rspellers ? select_rspeller(text, qs, c, engine) : nullptr;
    if (rs != nullptr) {
      if (engine->rs_engine->ts_engine != nullptr)
        engine->rs_engine->ts_engine->spell_digit_words =
            static_cast<uint32_t>(c->accept_words_with_num);
      if (suggest)
        suggest_correct_string_rspeller(r->ranked, text, rs, c->rspeller_ctx, engine->rs_engine);
      else
        spell_string_rspeller(r->ranked, text, rs, c->rspeller_ctx, engine->rs_engine);
      to_query_speller_result_rspeller_result(r, r->ranked);
      strcpy_d_string(r->query, query);
    } else if (qs->has_key_spellers && qs->multi != nullptr) {
      spell_with_thread_spellers(r, query, text, qs, c, engine, suggest);
    }
  }
  if (r->mapped) map_back_positions_query_speller_result(r);
  if (!suggest) cleanup_equal_words_query_speller_result(r, engine);
  return r->count;
}

int32_t spell_query_query_speller(query_speller_result *r, const char *query,
                                  const query_speller *qs, const query_speller_context *c,
                                  query_speller_engine *engine) {
  return spell_query_query_speller_impl(r, query, qs, c, engine, 0);
}

int32_t suggest_correct_query_speller(query_speller_result *r, const char *query,
                                      const query_speller *qs, const query_speller_context *c,
                                      query_speller_engine *engine) {
  return spell_query_query_speller_impl(r, query, qs, c, engine, 1);
}

int32_t is_correct_query_speller(const char *text, const query_speller *qs,
                                 const query_speller_context *c, query_speller_engine *engine) {
  if (text == nullptr || qs == nullptr || c == nullptr || engine == nullptr) return 0;
  thread_speller *ts = nullptr;
  if (qs->has_rspellers) {
    const rspeller *rs = select_rspeller(text, qs, c, engine);
    if (rs != nullptr) ts = rs->speller;
  }
  if (ts == nullptr) ts = active_key_speller(qs, c);
  if (ts == nullptr) return 0;
  pooled_string copy(engine);
  strcpy_d_string(copy.s, text);
  if (c->encoding != 0 && qs->map != nullptr && ts->speller != nullptr &&
      static_cast<int32_t>(ts->speller->encoding) != c->encoding)
    map_chmap(copy.s, text, static_cast<kx_encoding>(ts->speller->encoding),
              static_cast<kx_encoding>(c->encoding), qs->map);
  if (is_blocked_query_speller(get_buff_d_string(copy.s), c)) return 1;
  tokenizer_o *tk = query_tokenizer(qs, c);
  pooled_sentence sentence(engine, tk, "");
  return is_phrase_correct_thread_speller(get_buff_d_string(copy.s), ts, sentence.si, tk,
                                          static_cast<uint32_t>(c->min_char_spell_word),
                                          c->accept_words_with_num);
}

int32_t apply_top_suggestions_query_speller(d_string *out, const char *query,
                                            const query_speller *qs,
                                            const query_speller_context *c,
                                            query_speller_engine *engine, int32_t suggest) {
  if (out == nullptr || query == nullptr) return 0;
  // The engine keeps the result and the suggestion string between requests,
  // so that a warm engine's request allocates none of them.
  if (engine != nullptr && engine->top_result == nullptr) {
    engine->top_result = init_query_speller_result();
    reserve_ranked_suggestions(engine->top_result);
  }
  if (engine != nullptr && engine->top_suggestion == nullptr)
    engine->top_suggestion = init_d_string(64);
  query_speller_result *own = engine == nullptr ? init_query_speller_result() : nullptr;
  query_speller_result *r = engine != nullptr ? engine->top_result : own;
  const int32_t n = spell_query_query_speller_impl(r, query, qs, c, engine, suggest != 0 ? 1 : 0);
  const auto length = static_cast<int32_t>(std::strlen(query));
  d_string *suggestion = engine != nullptr ? engine->top_suggestion : init_d_string(64);
  int32_t e = -1;
  for (int32_t i = 0; i < r->count; i++) {
    const int32_t first = get_char_start_query_speller_result(i, r);
    const int32_t last = get_char_end_query_speller_result(i, r);
    // Spans out of order or past the query are passed over rather than
    // read beyond it.
    if (first <= e || last < first || last >= length) continue;
    if (!nth_suggestion_query_speller_result(suggestion, i, 0, r)) continue;
    strncat_d_string(out, query + e + 1, static_cast<uint64_t>(first - e - 1));
    strcat_d_string(out, get_buff_d_string(suggestion));
    e = last;
  }
  strcat_d_string(out, query + e + 1);
  if (own != nullptr) {
    free_d_string(suggestion);
    rm_query_speller_result(own, own->owner_tag);
  }
  return n;
}

float get_edit_distance_query_speller(const char *a, const char *b, const query_speller *qs,
                                      const query_speller_context *c,
                                      query_speller_engine *engine) {
  if (a == nullptr || b == nullptr || qs == nullptr || c == nullptr || !qs->has_rspellers)
    return 0;
  const rspeller *rs = select_rspeller(a, qs, c, engine);
  if (rs == nullptr) return 0;
  return get_edit_distance_rspeller(a, b, rs, c->rspeller_ctx, engine->rs_engine);
}

int32_t get_best_lg_query_speller(const char *text, const query_speller *qs,
                                  const query_speller_context *c, query_speller_engine *engine) {
  if (text == nullptr || qs == nullptr || c == nullptr || engine == nullptr) return 0;
  return guess_language(text, qs, c, engine);
}

int32_t qs_check_and_correct_all_words_in_context_thread_speller(thread_speller *ts,
                                                                 const char *text,
                                                                 query_speller_result *r,
                                                                 query_speller_engine *engine,
                                                                 int32_t force) {
  if (ts == nullptr || ts->speller == nullptr || text == nullptr || r == nullptr) return 0;
  tokenizer_o *tk = ts->speller->tokenizer;
  pooled_string copy(engine);
  strcpy_d_string(copy.s, text);
  pooled_sentence sentence(engine, tk, text);
  if (sentence.si == nullptr) return 0;
  const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
      r->word_spans, r->byte_spans, r->nb_suggestions, r->first_suggestion, r->suggestion_offsets,
      r->suggestion_text, r->costs, sentence.si, get_buff_d_string(copy.s), ts, 0, 2, 1, force,
      engine->scratch, engine->ts_engine, r);
  strcpy_d_string(r->query, text);
  r->count = static_cast<int32_t>(n);
  rank_suggestions(r);
  if (!force) cleanup_equal_words_query_speller_result(r, engine);
  return r->count;
}
