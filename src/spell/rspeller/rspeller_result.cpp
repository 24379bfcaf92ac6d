#include "spell/rspeller/rspeller_result.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/float_matrix.h"
#include "foundation/hash_string.h"
#include "foundation/heaps_keyed.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspeller.h"

namespace {

constexpr int32_t LIST_END = 100000001;

int32_t get(const dl_tab *t, int32_t i) { return get_at_dl_tab(t, static_cast<uint32_t>(i)); }
void put(dl_tab *t, int32_t i, int32_t v) { set_at_dl_tab(t, static_cast<uint32_t>(i), v); }

// One byte per index; the length always covers the highest index written.
void put_byte(d_string *s, int32_t i, char v) {
  const auto at = static_cast<uint64_t>(i);
  d_string_adjust_size(s, at + 2);
  get_buff_d_string(s)[at] = v;
  if (last_c_d_string(s) < at + 1) {
    set_last_char_pos_d_string(s, at + 1);
    get_buff_d_string(s)[at + 1] = 0;
  }
}

bool byte_is_one(const d_string *s, int32_t i) {
  return i >= 0 && static_cast<uint64_t>(i) < last_c_d_string(s) &&
         get_buff_d_string(const_cast<d_string *>(s))[i] == 1;
}

bool covered(const rspeller_result *r, int32_t token) {
  return byte_is_one(r->covered, token);
}

}  // namespace

rspeller_result *init_rspeller_result() {
  auto *r = static_cast<rspeller_result *>(kx_alloc0(sizeof(rspeller_result)));
  r->input_text = init_d_string(100);
  r->token_spans = init_dl_tab(100);
  r->order = init_dl_tab(100);
  r->word_spans = init_dl_tab(100);
  r->byte_spans = init_dl_tab(100);
  r->nb_suggestions = init_dl_tab(100);
  r->weights = init_dl2_tab(100);
  r->freqs = init_dl2_tab(100);
  r->user_freqs = init_dl2_tab(100);
  r->costs = init_df2_tab(100);
  r->suggestions = init_d2_strings(100);
  r->seen = init_hash_string(100, 0);
  r->covered = init_d_string(100);
  r->token_word = init_dl_tab(100);
  r->token_span_start = init_dl_tab(100);
  r->token_span_end = init_dl_tab(100);
  r->nosugg_words = init_d_strings(100);
  r->nosugg_byte_spans = init_dl_tab(100);
  r->nosugg_token_spans = init_dl_tab(100);
  r->cand_spans = init_dl_tab(100);
  r->cand_words = init_d2_strings(100);
  r->cand_weights = init_dl_tab(100);
  r->cand_freqs = init_dl_tab(100);
  r->cand_user_freqs = init_dl_tab(100);
  r->cand_lengths = init_dl_tab(100);
  r->cand_costs = init_df_tab(100);
  r->cand_enabled = init_d_string(100);
  r->word_set = init_hash_string(100, 1);
  return r;
}

void rm_rspeller_result(rspeller_result *r, int32_t owner) {
  if (r == nullptr || r->owner_tag != owner) return;
  if (r->ref_count > 1) {
    r->ref_count--;
    return;
  }
  free_d_string(r->input_text);
  for (dl_tab *t : {r->token_spans, r->order, r->word_spans, r->byte_spans, r->nb_suggestions,
                    r->token_word, r->token_span_start, r->token_span_end,
                    r->nosugg_byte_spans, r->nosugg_token_spans, r->cand_spans,
                    r->cand_weights, r->cand_freqs, r->cand_user_freqs, r->cand_lengths})
    free_dl_tab(t);
  free_dl2_tab(r->weights);
  free_dl2_tab(r->freqs);
  free_dl2_tab(r->user_freqs);
  free_df2_tab(r->costs);
  free_d2_strings(r->suggestions);
  free_d2_strings(r->cand_words);
  free_hash_string(r->seen);
  free_hash_string(r->word_set);
  free_d_string(r->covered);
  free_d_string(r->cand_enabled);
  rm_d_strings(r->nosugg_words, r->nosugg_words ? r->nosugg_words->owner : 0);
  free_df_tab(r->cand_costs);
  kx_free(r);
}

void clear_rspeller_result(rspeller_result *r) {
  r->nb_tokens = 0;
  r->nb_words = 0;
  r->nb_candidates = 0;
  r->nb_simple_candidates = 0;
  r->nb_nosugg = 0;
  clear_hash_string(r->word_set);
  clear_hash_string(r->seen);
  clear_d2_strings(r->cand_words);
  clear_d2_strings(r->suggestions);
  clear_d_string(r->covered);
  clear_d_string(r->cand_enabled);
  clear_d_strings(r->nosugg_words);
  clear_d_string(r->input_text);
}

void set_covered_rspeller_result(rspeller_result *r, int32_t token, int32_t flag) {
  put_byte(r->covered, token, static_cast<char>(flag ? 1 : 0));
}

int32_t add_word_set_rspeller_result(rspeller_result *r, const char *word, int32_t g,
                                     d_string *scratch) {
  if (get_string_hash_string(scratch, word, r->word_set) == 100000000) {
    clear_d_string(scratch);
  } else {
    d_string_add_char(scratch, ',');
  }
  append_int_d_string(scratch, g);
  add_string_elt_hash_string(r->word_set, word, get_buff_d_string(scratch));
  return 1;
}

int32_t word_is_at_rspeller_result(const char *word, int32_t g, const rspeller_result *r,
                                   d_string *scratch) {
  if (get_string_hash_string(scratch, word, r->word_set) == 100000000) return 0;
  const char *p = get_buff_d_string(scratch);
  while (*p) {
    char *end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return 0;
    if (v == g) return 1;
    p = *end == ',' ? end + 1 : end;
  }
  return 0;
}

namespace {

int32_t new_candidate(rspeller_result *r, int32_t first, int32_t last, int32_t weight,
                      int32_t freq, int32_t user_freq, float cost, int32_t enabled) {
  const int32_t c = r->nb_candidates++;
  put(r->cand_spans, 2 * c, first);
  put(r->cand_spans, 2 * c + 1, last);
  put(r->cand_weights, c, weight);
  put(r->cand_freqs, c, freq);
  put(r->cand_user_freqs, c, user_freq);
  put(r->cand_lengths, c, last - first + 1);
  set_at_df_tab(r->cand_costs, static_cast<uint32_t>(c), cost);
  put_byte(r->cand_enabled, c, static_cast<char>(enabled));
  return c;
}

}  // namespace

int32_t add_simple_correction_rspeller_result(rspeller_result *r, int32_t g, const char *text,
                                              int32_t weight, int32_t freq, int32_t user_freq,
                                              float cost, int32_t enabled, d_string *scratch) {
  const int32_t c = new_candidate(r, g, g, weight, freq, user_freq, cost, enabled ? 1 : 0);
  set_at_d2_strings(r->cand_words, static_cast<uint32_t>(c), 0, text);
  add_word_set_rspeller_result(r, text, g, scratch);
  r->nb_simple_candidates++;
  return 1;
}

int32_t add_compound_correction_rspeller_result(rspeller_result *r, int32_t first, int32_t last,
                                                const char *const *words, int32_t weight,
                                                int32_t freq, float cost, int32_t user_freq,
                                                d_string *scratch) {
  if (last < first) return 0;
  // Compound candidates are always offered to the heap.
  const int32_t c = new_candidate(r, first, last, weight * 100, freq, user_freq, cost, 1);
  for (int32_t i = 0; i <= last - first; i++) {
    const char *w = words[i] ? words[i] : "";
    set_at_d2_strings(r->cand_words, static_cast<uint32_t>(c), static_cast<uint32_t>(i), w);
    add_word_set_rspeller_result(r, w, first + i, scratch);
  }
  return 1;
}

int32_t add_incorrect_nosugg_word_rspeller_result(rspeller_result *r, const char *word,
                                                  int32_t first_byte, int32_t last_byte,
                                                  int32_t token, int32_t next_token) {
  const int32_t j = r->nb_nosugg++;
  set_at_d_strings(r->nosugg_words, static_cast<uint32_t>(j), word);
  put(r->nosugg_byte_spans, 2 * j, first_byte);
  put(r->nosugg_byte_spans, 2 * j + 1, last_byte);
  put(r->nosugg_token_spans, 2 * j, token);
  put(r->nosugg_token_spans, 2 * j + 1, next_token);
  return 1;
}

int32_t add_valid_correction_rspeller_result(rspeller_result *r, int32_t first, int32_t last,
                                             uint32_t candidate, int32_t, int32_t weight,
                                             float cost, int32_t freq, int32_t user_freq,
                                             rspeller_engine *) {
  std::string text;
  for (int32_t i = 0; i <= last - first; i++) {
    const char *w = get_at_d2_strings(r->cand_words, candidate, static_cast<uint32_t>(i));
    if (w == nullptr) w = "";
    // The blank words that pad a multi-word correction add nothing, so the
    // correction carries no trailing blanks.
    if (w[std::strspn(w, " ")] == 0) continue;
    if (i > 0 && !text.empty()) text.push_back(' ');
    text += w;
  }
  const std::string key =
      std::to_string(first) + " " + std::to_string(last) + " " + text;
  if (get_info_hash_string(key.c_str(), r->seen) != 100000000) return 0;
  add_elt_hash_string(r->seen, key.c_str(), 1);
  int32_t word;
  if (covered(r, first)) {
    word = get(r->token_word, first);
  } else {
    word = r->nb_words++;
    for (int32_t t = first; t <= last; t++) {
      put_byte(r->covered, t, 1);
      put(r->token_word, t, word);
      put(r->token_span_start, t, first);
      put(r->token_span_end, t, last);
    }
    put(r->nb_suggestions, word, 0);
    put(r->word_spans, 2 * word, first);
    put(r->word_spans, 2 * word + 1, last + 1);
    put(r->byte_spans, 2 * word, get(r->token_spans, 2 * first));
    put(r->byte_spans, 2 * word + 1, get(r->token_spans, 2 * last + 1));
  }
  const int32_t k = get(r->nb_suggestions, word);
  const auto w = static_cast<uint32_t>(word), m = static_cast<uint32_t>(k);
  set_at_dl2_tab(r->weights, w, m, weight);
  set_at_dl2_tab(r->freqs, w, m, freq);
  set_at_dl2_tab(r->user_freqs, w, m, user_freq);
  set_at_df2_tab(r->costs, w, m, cost);
  set_at_d2_strings(r->suggestions, w, m, text.c_str());
  put(r->nb_suggestions, word, k + 1);
  return 1;
}

int32_t map_to_words_rspeller_result(rspeller_result *r, rspeller_engine *engine,
                                     int32_t suggest) {
  long_info_heap *heap = engine->heap;
  clear_long_info_heap(heap);
  for (int32_t c = 0; c < r->nb_candidates; c++) {
    const bool multi = get(r->cand_lengths, c) > 1;
    const bool enabled = byte_is_one(r->cand_enabled, c);
    if (multi || enabled)
      push_long_info_heap(heap, static_cast<uint32_t>(get(r->cand_weights, c)), c);
  }
  while (!eo_long_info_heap(heap)) {
    int32_t c = 0;
    pop_long_info_heap(heap, &c);
    const int32_t f = get(r->cand_spans, 2 * c), l = get(r->cand_spans, 2 * c + 1);
    if (f < 0 || l >= r->nb_tokens || l < f) continue;
    bool take = suggest != 0;
    if (!take) {
      int32_t first_covered = -1;
      for (int32_t t = f; t <= l && first_covered < 0; t++)
        if (covered(r, t)) first_covered = t;
      take = first_covered < 0 || (get(r->token_span_start, first_covered) == f &&
                                   get(r->token_span_end, first_covered) == l);
    }
    if (take) {
      float cost = 0;
      get_df_tab(r->cand_costs, static_cast<uint32_t>(c), &cost);
      add_valid_correction_rspeller_result(r, f, l, static_cast<uint32_t>(c), 0,
                                           get(r->cand_weights, c), cost, get(r->cand_freqs, c),
                                           get(r->cand_user_freqs, c), engine);
    }
  }
  return 1;
}

int32_t sort_rspeller_result(rspeller_result *r) {
  clear_dl_tab(r->order);
  int32_t n = 0;
  for (int32_t t = 0; t < r->nb_tokens;) {
    if (covered(r, t)) {
      const int32_t w = get(r->token_word, t);
      put(r->order, n++, w);
      t = get(r->word_spans, 2 * w + 1);
    } else {
      t++;
    }
  }
  return 1;
}

int32_t get_nb_incorrect_rspeller_result(const rspeller_result *r) { return r->nb_words; }

namespace {

int32_t word_at(int32_t j, const rspeller_result *r) { return get(r->order, j); }

}  // namespace

int32_t get_word_pos_rspeller_result(int32_t *first, int32_t *last, int32_t j,
                                     const rspeller_result *r) {
  const int32_t w = word_at(j, r);
  *first = get(r->word_spans, 2 * w);
  *last = get(r->word_spans, 2 * w + 1);
  return 1;
}

int32_t get_pos_rspeller_result(int32_t *first, int32_t *last, int32_t j,
                                const rspeller_result *r) {
  const int32_t w = word_at(j, r);
  *first = get(r->byte_spans, 2 * w);
  *last = get(r->byte_spans, 2 * w + 1);
  return 1;
}

int32_t nb_suggestions_rspeller_result(int32_t j, const rspeller_result *r) {
  return get(r->nb_suggestions, word_at(j, r));
}

const char *nth_suggestion_rspeller_result(int32_t j, int32_t k, const rspeller_result *r) {
  return get_at_d2_strings(r->suggestions, static_cast<uint32_t>(word_at(j, r)),
                           static_cast<uint32_t>(k));
}

int32_t nth_weight_rspeller_result(int32_t j, int32_t k, const rspeller_result *r) {
  return get_at_dl2_tab(r->weights, static_cast<uint32_t>(word_at(j, r)), static_cast<uint32_t>(k));
}

int32_t nth_freq_rspeller_result(int32_t j, int32_t k, const rspeller_result *r) {
  return get_at_dl2_tab(r->freqs, static_cast<uint32_t>(word_at(j, r)), static_cast<uint32_t>(k));
}

int32_t nth_user_freq_rspeller_result(int32_t j, int32_t k, const rspeller_result *r) {
  return get_at_dl2_tab(r->user_freqs, static_cast<uint32_t>(word_at(j, r)),
                        static_cast<uint32_t>(k));
}

float nth_edit_distance_rspeller_result(int32_t j, int32_t k, const rspeller_result *r) {
  return get_at_df2_tab(r->costs, static_cast<uint32_t>(word_at(j, r)), static_cast<uint32_t>(k));
}

int32_t to_query_speller_result_rspeller_result(query_speller_result *q,
                                                const rspeller_result *r) {
  q->count = r->nb_words;
  strcpy_d_string(q->query, get_buff_d_string(r->input_text));
  int32_t slot = 0;
  clear_d_string(q->suggestion_text);
  for (int32_t l = 0; l < r->nb_words; l++) {
    const int32_t w = word_at(l, r);
    put(q->word_spans, 2 * l, get(r->word_spans, 2 * w));
    put(q->word_spans, 2 * l + 1, get(r->word_spans, 2 * w + 1));
    put(q->byte_spans, 2 * l, get(r->byte_spans, 2 * w));
    put(q->byte_spans, 2 * l + 1, get(r->byte_spans, 2 * w + 1));
    const int32_t n = get(r->nb_suggestions, w);
    put(q->nb_suggestions, l, n);
    put(q->first_suggestion, l, slot);
    for (int32_t m = 0; m < n; m++) {
      const auto uw = static_cast<uint32_t>(w), um = static_cast<uint32_t>(m);
      put(q->suggestion_offsets, slot++, static_cast<int32_t>(last_c_d_string(q->suggestion_text)));
      const char *text = get_at_d2_strings(r->suggestions, uw, um);
      memcat_d_string(q->suggestion_text, text ? text : "", text ? std::strlen(text) + 1 : 1);
      const auto ul = static_cast<uint32_t>(l);
      set_at_dl2_tab(q->weights, ul, um, get_at_dl2_tab(r->weights, uw, um));
      set_at_dl2_tab(q->freqs, ul, um, get_at_dl2_tab(r->freqs, uw, um));
      set_at_dl2_tab(q->user_freqs, ul, um, get_at_dl2_tab(r->user_freqs, uw, um));
      set_at_df2_tab(q->costs, ul, um, get_at_df2_tab(r->costs, uw, um));
    }
    put(q->suggestion_offsets, slot++, LIST_END);
  }
  return 1;
}

int32_t remove_disabled_rspeller_result() { return 1; }
int32_t get_size_rspeller_result() { return 0; }
