#include "spell/query_speller/query_speller_result.h"

#include <cctype>
#include <cstring>
#include <string>

#include "encodings/chmap_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/float_matrix.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "spell/query_speller/query_speller.h"
#include "spell/rspeller/rspeller_result.h"

namespace {

int32_t get(const dl_tab *t, int32_t i) { return get_at_dl_tab(t, static_cast<uint32_t>(i)); }
void put(dl_tab *t, int32_t i, int32_t v) { set_at_dl_tab(t, static_cast<uint32_t>(i), v); }

bool upper_ascii(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool lower_ascii(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool segment_end(unsigned char c) { return c == 0 || c == ' ' || c == '-'; }

// The suggestion's text as stored, or in the query's encoding when the
// query was converted for the speller.
void copy_suggestion(d_string *out, int32_t i, int32_t k, const query_speller_result *r) {
  const int32_t slot = get(r->first_suggestion, i) + k;
  const char *text = get_buff_d_string(r->suggestion_text) + get(r->suggestion_offsets, slot);
  if (r->mapped && r->map != nullptr) {
    map_chmap(out, text, static_cast<kx_encoding>(r->query_encoding),
              static_cast<kx_encoding>(r->speller_encoding), r->map);
  } else {
    strcpy_d_string(out, text);
  }
}

}  // namespace

query_speller_result *init_query_speller_result() {
  auto *r = static_cast<query_speller_result *>(kx_alloc0(sizeof(query_speller_result)));
  r->word_spans = init_dl_tab(1000);
  r->byte_spans = init_dl_tab(1000);
  r->nb_suggestions = init_dl_tab(1000);
  r->first_suggestion = init_dl_tab(1000);
  r->suggestion_offsets = init_dl_tab(1000);
  r->suggestion_text = init_d_string(10000);
  r->weights = init_dl2_tab(100);
  r->freqs = init_dl2_tab(100);
  r->user_freqs = init_dl2_tab(100);
  r->costs = init_df2_tab(100);
  r->query = init_d_string(1000);
  r->ranked = init_rspeller_result();
  r->converted = init_d_string(100);
  r->start_map = init_dl_tab(100);
  r->end_map = init_dl_tab(100);
  r->scratch = init_d_string(100);
  r->scratch_map1 = init_dl_tab(100);
  r->scratch_map2 = init_dl_tab(100);
  return r;
}

void rm_query_speller_result(query_speller_result *r, int32_t owner) {
  if (r == nullptr || r->owner_tag != owner) return;
  if (r->ref_count > 1) {
    r->ref_count--;
    return;
  }
  for (dl_tab *t : {r->word_spans, r->byte_spans, r->nb_suggestions, r->first_suggestion,
                    r->suggestion_offsets, r->start_map, r->end_map, r->scratch_map1,
                    r->scratch_map2})
    free_dl_tab(t);
  for (d_string *s : {r->suggestion_text, r->query, r->converted, r->scratch}) free_d_string(s);
  free_dl2_tab(r->weights);
  free_dl2_tab(r->freqs);
  free_dl2_tab(r->user_freqs);
  free_df2_tab(r->costs);
  rm_rspeller_result(r->ranked, r->ranked->owner_tag);
  kx_free(r);
}

void clear_query_speller_result(query_speller_result *r) {
  r->count = 0;
  clear_d_string(r->query);
  clear_rspeller_result(r->ranked);
  r->mapped = 0;
}

int32_t nb_incorrect_words_query_speller_result(const query_speller_result *r) {
  return r->count;
}

int32_t nb_suggestions_for_word_query_speller_result(const query_speller_result *r, int32_t i) {
  if (i < 0 || i >= r->count) return 0;
  return get(r->nb_suggestions, i);
}

void restore_case_query_speller_result(const char *word, char *suggestion) {
  auto *w = reinterpret_cast<const unsigned char *>(word);
  auto *s = reinterpret_cast<unsigned char *>(suggestion);
  const unsigned char *start = s;
  if (*w == 0 || *s == 0) return;
  for (int32_t r = 0;; r++) {
    if (std::tolower(*w) == std::tolower(*s)) {
      if (upper_ascii(*w) && lower_ascii(*s)) *s = *w;
    } else {
      while (!segment_end(*w)) w++;
      // Two capitals before the difference: the word was typed in capitals.
      if (r > 1 && upper_ascii(start[r - 2]) && upper_ascii(start[r - 1])) {
        for (; !segment_end(*s); s++)
          if (lower_ascii(*s)) *s = static_cast<unsigned char>(*s - 'a' + 'A');
      } else {
        while (!segment_end(*s)) s++;
      }
    }
    if (*w == 0 || *s == 0 || w[1] == 0 || s[1] == 0) break;
    w++;
    s++;
  }
}

int32_t nth_suggestion_query_speller_result(d_string *out, int32_t i, int32_t k,
                                            const query_speller_result *r) {
  if (i < 0 || i >= r->count || k < 0 || k >= get(r->nb_suggestions, i)) return 0;
  copy_suggestion(out, i, k, r);
  const int32_t first = get(r->byte_spans, 2 * i);
  const uint64_t length = last_c_d_string(r->query);
  if (first >= 0 && static_cast<uint64_t>(first) < length)
    restore_case_query_speller_result(get_buff_d_string(r->query) + first, get_buff_d_string(out));
  return 1;
}

int32_t nth_weight_query_speller_result(int32_t i, int32_t k, const query_speller_result *r) {
  return get_at_dl2_tab(r->weights, static_cast<uint32_t>(i), static_cast<uint32_t>(k));
}
int32_t nth_freq_query_speller_result(int32_t i, int32_t k, const query_speller_result *r) {
  return get_at_dl2_tab(r->freqs, static_cast<uint32_t>(i), static_cast<uint32_t>(k));
}
int32_t nth_user_freq_query_speller_result(int32_t i, int32_t k,
                                           const query_speller_result *r) {
  return get_at_dl2_tab(r->user_freqs, static_cast<uint32_t>(i), static_cast<uint32_t>(k));
}
float nth_edit_distance_query_speller_result(int32_t i, int32_t k,
                                             const query_speller_result *r) {
  return get_at_df2_tab(r->costs, static_cast<uint32_t>(i), static_cast<uint32_t>(k));
}
int32_t get_word_start_query_speller_result(int32_t i, const query_speller_result *r) {
  return get(r->word_spans, 2 * i);
}
int32_t get_word_end_query_speller_result(int32_t i, const query_speller_result *r) {
  return get(r->word_spans, 2 * i + 1);
}
int32_t get_char_start_query_speller_result(int32_t i, const query_speller_result *r) {
  return get(r->byte_spans, 2 * i);
}
int32_t get_char_end_query_speller_result(int32_t i, const query_speller_result *r) {
  return get(r->byte_spans, 2 * i + 1);
}

int32_t get_word_string_query_speller_result(d_string *out, int32_t i,
                                             const query_speller_result *r) {
  if (i < 0 || i >= r->count) return 0;
  clear_d_string(out);
  const char *q = get_buff_d_string(r->query);
  const auto length = static_cast<int32_t>(last_c_d_string(r->query));
  for (int32_t b = get(r->byte_spans, 2 * i); b >= 0 && b <= get(r->byte_spans, 2 * i + 1) &&
                                              b < length && q[b] != 0;
       b++)
    d_string_add_char(out, q[b]);
  return 1;
}

void display_query_speller_result(FILE *stream, const query_speller_result *r) {
  d_string *word = init_d_string(100);
  d_string *sugg = init_d_string(100);
  for (int32_t i = 0; i < r->count; i++) {
    const int32_t n = get(r->nb_suggestions, i);
    if (n == 0) continue;
    get_word_string_query_speller_result(word, i, r);
    std::fprintf(stream, "%s [%d-%d]: ", get_buff_d_string(word), get(r->byte_spans, 2 * i),
                 get(r->byte_spans, 2 * i + 1));
    for (int32_t k = 0; k < n; k++) {
      nth_suggestion_query_speller_result(sugg, i, k, r);
      std::fprintf(stream, "%s |", get_buff_d_string(sugg));
    }
    std::fprintf(stream, "\n");
  }
  free_d_string(word);
  free_d_string(sugg);
}

int32_t nb_incorrect_nosugg_query_speller_result(const query_speller_result *r) {
  return r->ranked->nb_nosugg;
}

const char *get_incorrect_nosugg_query_speller_result(int32_t *start, int32_t *end,
                                                      int32_t *first, int32_t *next, int32_t j,
                                                      const query_speller_result *r) {
  const rspeller_result *ranked = r->ranked;
  if (j < 0 || j >= ranked->nb_nosugg) return nullptr;
  if (start) *start = get(ranked->nosugg_byte_spans, 2 * j);
  if (end) *end = get(ranked->nosugg_byte_spans, 2 * j + 1);
  if (first) *first = get(ranked->nosugg_token_spans, 2 * j);
  if (next) *next = get(ranked->nosugg_token_spans, 2 * j + 1);
  return get_at_d_strings(nullptr, ranked->nosugg_words, static_cast<uint32_t>(j));
}

void map_back_positions_query_speller_result(query_speller_result *r) {
  for (int32_t i = 0; i < r->count; i++) {
    const int32_t first = get(r->byte_spans, 2 * i), last = get(r->byte_spans, 2 * i + 1);
    put(r->byte_spans, 2 * i, get(r->start_map, first));
    put(r->byte_spans, 2 * i + 1, get(r->end_map, last));
  }
}

void cleanup_equal_words_query_speller_result(query_speller_result *r,
                                              query_speller_engine *engine) {
  d_string *word = get_ds_query_speller_engine(engine);
  d_string *sugg = get_ds_query_speller_engine(engine);
  for (int32_t i = r->count - 1; i >= 0; i--) {
    get_word_string_query_speller_result(word, i, r);
    if (!nth_suggestion_query_speller_result(sugg, i, 0, r)) continue;
    if (std::strcmp(get_buff_d_string(word), get_buff_d_string(sugg)) != 0) continue;
    for (int32_t j = i + 1; j < r->count; j++) {
      put(r->word_spans, 2 * (j - 1), get(r->word_spans, 2 * j));
      put(r->word_spans, 2 * (j - 1) + 1, get(r->word_spans, 2 * j + 1));
      put(r->byte_spans, 2 * (j - 1), get(r->byte_spans, 2 * j));
      put(r->byte_spans, 2 * (j - 1) + 1, get(r->byte_spans, 2 * j + 1));
      const int32_t n = get(r->nb_suggestions, j);
      put(r->nb_suggestions, j - 1, n);
      put(r->first_suggestion, j - 1, get(r->first_suggestion, j));
      const auto from = static_cast<uint32_t>(j), to = static_cast<uint32_t>(j - 1);
      for (uint32_t m = 0; m < static_cast<uint32_t>(n); m++) {
        set_at_dl2_tab(r->weights, to, m, get_at_dl2_tab(r->weights, from, m));
        set_at_dl2_tab(r->freqs, to, m, get_at_dl2_tab(r->freqs, from, m));
        set_at_dl2_tab(r->user_freqs, to, m, get_at_dl2_tab(r->user_freqs, from, m));
        set_at_df2_tab(r->costs, to, m, get_at_df2_tab(r->costs, from, m));
      }
    }
    r->count--;
  }
  release_ds_query_speller_engine(engine, sugg);
  release_ds_query_speller_engine(engine, word);
}
