#include "categories/mcatrules/mcat_result.h"

#include <cstring>
#include <utility>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_tables.h"
#include "categories/mcatrules/mcatrules.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"

using mcat_tables::grow;
using mcat_tables::next_size;

namespace {

constexpr int32_t kAbsent = 100000000;

template <typename Rows, typename T>
T *row_cell(Rows *rows, uint32_t row, uint32_t column) {
  if (row >= rows->row_count) {
    uint32_t n = next_size(rows->row_count, row + 1);
    if (!grow(&rows->widths, rows->row_count, n) || !grow(&rows->cells, rows->row_count, n))
      return nullptr;
    rows->row_count = n;
  }
  if (column >= rows->widths[row]) {
    uint32_t n = next_size(rows->widths[row], column + 1);
    if (!grow(&rows->cells[row], rows->widths[row], n)) return nullptr;
    rows->widths[row] = n;
  }
  return &rows->cells[row][column];
}

template <typename Rows>
void free_rows(Rows *rows) {
  for (uint32_t r = 0; r < rows->row_count; ++r) kx_free(rows->cells[r]);
  kx_free(rows->cells);
  kx_free(rows->widths);
  *rows = {};
}

bool reserve_rules(mcat_result *r, uint32_t need) {
  if (need <= r->rule_capacity) return true;
  uint32_t n = next_size(r->rule_capacity, need);
  if (!grow(&r->rule_ids, r->rule_capacity, n) || !grow(&r->rule_weights, r->rule_capacity, n))
    return false;
  r->rule_capacity = n;
  return true;
}

bool reserve_matches(mcat_result *r, uint32_t need) {
  if (need <= r->match_capacity) return true;
  uint32_t n = next_size(r->match_capacity, need);
  if (!grow(&r->match_chars, 2 * r->match_capacity, 2 * n) ||
      !grow(&r->match_words, 2 * r->match_capacity, 2 * n))
    return false;
  r->match_capacity = n;
  return true;
}

bool reserve_per_rule(mcat_result *r, uint32_t need) {
  if (need <= r->per_rule_capacity) return true;
  uint32_t n = next_size(r->per_rule_capacity, need), o = r->per_rule_capacity;
  if (!grow(&r->rule_match_counts, o, n) || !grow(&r->rule_match_counts_2, o, n) ||
      !grow(&r->rule_concepts, o, n) || !grow(&r->slot_concepts, o, n))
    return false;
  r->per_rule_capacity = n;
  return true;
}

// Characters of a word from the action list's word table, or -1 for a word
// beyond it.
int32_t word_char(const mcat_internal *a, int32_t word, int which) {
  if (!a || word < 0 || static_cast<uint32_t>(word) >= a->word_capacity) return -1;
  return a->word_chars[2 * word + which];
}

bool set_cell(mcat_rows *rows, uint32_t row, uint32_t column, int32_t value) {
  int32_t *c = set_mcat_rows(rows, row, column);
  if (c) *c = value;
  return c != nullptr;
}

}  // namespace

int32_t *set_mcat_rows(mcat_rows *rows, uint32_t row, uint32_t column) {
  return row_cell<mcat_rows, int32_t>(rows, row, column);
}

int32_t get_mcat_rows(const mcat_rows *rows, uint32_t row, uint32_t column) {
  if (row >= rows->row_count || column >= rows->widths[row]) return 0;
  return rows->cells[row][column];
}

float *set_mcat_float_rows(mcat_float_rows *rows, uint32_t row, uint32_t column) {
  return row_cell<mcat_float_rows, float>(rows, row, column);
}

float get_mcat_float_rows(const mcat_float_rows *rows, uint32_t row, uint32_t column) {
  if (row >= rows->row_count || column >= rows->widths[row]) return 0.0f;
  return rows->cells[row][column];
}

mcat_result *init_mcat_result() {
  auto *r = static_cast<mcat_result *>(kx_alloc0(sizeof(mcat_result)));
  if (!r) return nullptr;
  r->seen = init_hash_long(1000);
  r->phrases = init_d_string(100);
  r->output_pool = init_d_string(100);
  r->zone_count = 3;
  bool ok = r->seen && r->phrases && r->output_pool && reserve_rules(r, 1000) &&
            reserve_matches(r, 1000) && reserve_per_rule(r, 100) &&
            grow(&r->zone_bounds, 0, r->zone_count + 1);
  if (!ok) {
    rm_mcat_result(r, 0);
    return nullptr;
  }
  return r;
}

void rm_mcat_result(mcat_result *r, int32_t owner) {
  if (!r || r->owner != static_cast<uint32_t>(owner)) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  kx_free(r->rule_ids);
  kx_free(r->rule_weights);
  kx_free(r->match_chars);
  kx_free(r->match_words);
  kx_free(r->rule_match_counts);
  kx_free(r->rule_match_counts_2);
  kx_free(r->rule_concepts);
  kx_free(r->slot_concepts);
  kx_free(r->zone_bounds);
  kx_free(r->rule_term_counts);
  free_rows(&r->rule_chars);
  free_rows(&r->rule_words);
  free_rows(&r->rule_chars_2);
  free_rows(&r->rule_words_2);
  free_rows(&r->term_concepts);
  free_rows(&r->slot_term_concepts);
  free_rows(&r->term_outputs);
  free_rows(&r->slot_term_outputs);
  free_rows(&r->zone_scores);
  free_rows(&r->rule_term_positions);
  if (r->seen) free_hash_long(r->seen);
  if (r->phrases) free_d_string(r->phrases);
  if (r->output_pool) free_d_string(r->output_pool);
  kx_free(r);
}

void clear_mcat_result(mcat_result *r) {
  std::memset(r->rule_match_counts, 0, r->per_rule_capacity * sizeof(int32_t));
  r->rule_count = 0;
  r->match_count = 0;
  r->output_pool_length = 0;
  clear_d_string(r->output_pool);
}

uint32_t get_nb_rules_mcat_result(const mcat_result *r) { return r->rule_count; }

int32_t get_internal_id_mcat_result(const mcat_result *r, uint32_t i) {
  return i < r->rule_count ? r->rule_ids[i] : kAbsent;
}

void display_mcat_result(FILE *stream, const mcat_result *r) {
  std::fprintf(stream, "MCAT RESULT: %d\n", static_cast<int>(r->rule_count));
  for (uint32_t i = 0; i < r->rule_count; ++i) std::fprintf(stream, "%d\n", r->rule_ids[i]);
}

void get_matchpos_mcat_result(int32_t *start, int32_t *end, uint32_t k, const mcat_result *r) {
  bool in = k < r->match_capacity;
  *start = in ? r->match_chars[2 * k] : 0;
  *end = in ? r->match_chars[2 * k + 1] : 0;
}

void get_match_word_mcat_result(int32_t *first, int32_t *last, uint32_t k, const mcat_result *r) {
  bool in = k < r->match_capacity;
  *first = in ? r->match_words[2 * k] : 0;
  *last = in ? r->match_words[2 * k + 1] : 0;
}

int32_t get_nb_matches_in_rule_mcatrules_result(const mcat_result *r, uint32_t i) {
  return i < r->per_rule_capacity ? r->rule_match_counts[i] : 0;
}

void get_rule_matchpos_mcatrules_result(int32_t *start, int32_t *end, uint32_t i, uint32_t j,
                                        const mcat_result *r) {
  *start = get_mcat_rows(&r->rule_chars, i, 2 * j);
  *end = get_mcat_rows(&r->rule_chars, i, 2 * j + 1);
}

void get_rule_match_word_mcatrules_result(int32_t *first, int32_t *last, uint32_t i, uint32_t j,
                                          const mcat_result *r) {
  *first = get_mcat_rows(&r->rule_words, i, 2 * j);
  *last = get_mcat_rows(&r->rule_words, i, 2 * j + 1);
}

int32_t get_rule_concept_id_mcatrules_result(const mcat_result *r, uint32_t i) {
  return i < r->per_rule_capacity ? r->rule_concepts[i] : 0;
}

int32_t get_term_concept_id_mcatrules_result(const mcat_result *r, uint32_t i, uint32_t j) {
  return get_mcat_rows(&r->term_concepts, i, j);
}

namespace {
// The offset of match j's output in the pool, or -1.
int64_t output_offset(const mcat_result *r, uint32_t i, uint32_t j) {
  if (i >= r->term_outputs.row_count || j >= r->term_outputs.widths[i]) return -1;
  int32_t offset = r->term_outputs.cells[i][j];
  if (offset < 0 || static_cast<uint32_t>(offset) >= r->output_pool_length) return -1;
  return offset;
}
}  // namespace

int32_t term_has_output_mcatrules_result(const mcat_result *r, uint32_t i, uint32_t j) {
  return output_offset(r, i, j) >= 0 ? 1 : 0;
}

void get_term_output_mcatrules_result(d_string *out, const mcat_result *r, uint32_t i,
                                      uint32_t j) {
  int64_t offset = output_offset(r, i, j);
  if (offset < 0) return;
  const char *pool = r->output_pool->buffer;
  strcpy_d_string(out, pool + offset);
}

uint32_t nb_matched_phrases_mcatrules_result(const mcat_result *r) { return r->phrase_count; }

const char *get_matched_phrases_mcatrules_result(const mcat_result *r) {
  return r->phrases->buffer;
}

int32_t get_nb_matching_rule_terms_mcat_result(const mcat_result *r, uint32_t i) {
  if (i >= r->rule_count) return 0;
  int32_t rule = r->rule_ids[i];
  if (rule < 0 || static_cast<uint32_t>(rule) >= r->rule_term_capacity) return 0;
  return r->rule_term_counts[rule];
}

int32_t get_matching_rule_term_pos_mcat_result(const mcat_result *r, uint32_t i, uint32_t j) {
  int32_t n = get_nb_matching_rule_terms_mcat_result(r, i);
  if (i >= r->rule_count || j >= static_cast<uint32_t>(n)) return kAbsent;
  return get_mcat_rows(&r->rule_term_positions, static_cast<uint32_t>(r->rule_ids[i]), j);
}

void add_match_pos_result_internal(mcat_result *r, const mcat_internal *a, const mcatrules *rules,
                                   const int32_t *rec, int32_t per_rule, int32_t slot,
                                   uint32_t j) {
  if (!reserve_matches(r, r->match_count + 1)) return;
  int32_t first_char = word_char(a, rec[1], 0), last_char = word_char(a, rec[2], 1);
  uint32_t k = r->match_count;
  r->match_chars[2 * k] = first_char;
  r->match_chars[2 * k + 1] = last_char;
  r->match_words[2 * k] = rec[1];
  r->match_words[2 * k + 1] = rec[2];
  if (per_rule && slot >= 0) {
    uint32_t s = static_cast<uint32_t>(slot);
    set_cell(&r->rule_chars, s, 2 * j, first_char);
    set_cell(&r->rule_chars, s, 2 * j + 1, last_char);
    set_cell(&r->rule_words, s, 2 * j, rec[1]);
    set_cell(&r->rule_words, s, 2 * j + 1, rec[2]);
    // The rule set keeps no concept id per term: none.
    set_cell(&r->slot_term_concepts, s, j, kAbsent);
    int32_t term = rec[0];
    int32_t output = kAbsent;
    if (term >= 0 && static_cast<uint32_t>(term) < rules->term_count && rules->term_output_flags &&
        rules->term_output_flags[term] && rules->term_output_offsets) {
      int32_t at = rules->term_output_offsets[term];
      if (at >= 0 && static_cast<uint32_t>(at) < rules->output_pool_size) {
        const char *text = rules->output_pool + at;
        const void *nul = std::memchr(text, 0, rules->output_pool_size - static_cast<uint32_t>(at));
        size_t length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - text)
                            : rules->output_pool_size - static_cast<uint32_t>(at);
        output = static_cast<int32_t>(r->output_pool_length);
        // The pool holds NUL-terminated texts back to back; its own length
        // counts them all.
        for (size_t c = 0; c <= length; ++c)
          d_string_add_char_pos(r->output_pool, c < length ? text[c] : '\0',
                                r->output_pool_length + c);
        r->output_pool_length += static_cast<uint32_t>(length + 1);
      }
    }
    set_cell(&r->slot_term_outputs, s, j, output);
  }
  ++r->match_count;
}

namespace {

bool accepted(const int32_t *rec, const mcatrules *rules, const mcatrules_context *context) {
  int32_t term = rec[0];
  if (term < 0 || static_cast<uint32_t>(term) >= rules->term_count) return false;
  if (!rules->term_position_flags || !rules->term_position_flags[term]) return false;
  if (context && context->output_qualifier_terms) return true;
  int32_t again = rec[7];
  if (!rules->term_zero_marks || again < 0 || static_cast<uint32_t>(again) >= rules->term_count)
    return true;
  return rules->term_zero_marks[again] != 1;
}

}  // namespace

void add_match_pos_result(mcat_result *r, int32_t count, const int32_t *records, int32_t per_rule,
                          int32_t rule, int32_t slot, const mcat_internal *actions,
                          const mcatrules *rules, const mcatrules_context *context,
                          int32_t group_count, const int32_t *group_sizes,
                          const int32_t *group_records) {
  bool has_slot = slot >= 0 && reserve_per_rule(r, static_cast<uint32_t>(slot) + 1);
  int32_t groups = group_count > 0 ? group_count : 1;
  const int32_t *rec = group_count > 0 ? group_records : records;
  for (int32_t g = 0; g < groups; ++g) {
    int32_t n = group_count > 0 ? group_sizes[g] : count;
    uint32_t j = has_slot ? static_cast<uint32_t>(r->rule_match_counts[slot]) : 0;
    for (int32_t k = 0; k < n; ++k, rec += MCAT_RECORD_SIZE) {
      if (!accepted(rec, rules, context)) continue;
      add_match_pos_result_internal(r, actions, rules, rec, per_rule && has_slot, slot, j);
      if (per_rule && has_slot) ++j;
    }
    if (per_rule && has_slot) r->rule_match_counts[slot] = static_cast<int32_t>(j);
  }
  // The rule set keeps no concept id per rule: none.
  (void)rule;
  if (has_slot) r->slot_concepts[slot] = kAbsent;
}

int32_t report_rule_mcat_result(mcat_result *r, int32_t rule, float weight, uint32_t slot,
                                int32_t copy_rows) {
  const uint32_t k = r->rule_count;
  if (!reserve_rules(r, k + 1) || !reserve_per_rule(r, (k > slot ? k : slot) + 1)) return 0;
  r->rule_ids[k] = rule;
  r->rule_weights[k] = weight;
  r->rule_concepts[k] = r->slot_concepts[slot];
  ++r->rule_count;
  if (!copy_rows) return 1;
  const int32_t n = r->rule_match_counts[slot];
  r->rule_match_counts_2[k] = n;
  for (uint32_t j = 0; j < static_cast<uint32_t>(n > 0 ? n : 0); ++j) {
    if (!set_cell(&r->rule_chars_2, k, 2 * j, get_mcat_rows(&r->rule_chars, slot, 2 * j)) ||
        !set_cell(&r->rule_chars_2, k, 2 * j + 1, get_mcat_rows(&r->rule_chars, slot, 2 * j + 1)) ||
        !set_cell(&r->rule_words_2, k, 2 * j, get_mcat_rows(&r->rule_words, slot, 2 * j)) ||
        !set_cell(&r->rule_words_2, k, 2 * j + 1, get_mcat_rows(&r->rule_words, slot, 2 * j + 1)) ||
        !set_cell(&r->term_concepts, k, j, get_mcat_rows(&r->slot_term_concepts, slot, j)) ||
        !set_cell(&r->term_outputs, k, j, get_mcat_rows(&r->slot_term_outputs, slot, j)))
      return 0;
  }
  return 1;
}

void exchange_reported_tables_mcat_result(mcat_result *r) {
  std::swap(r->rule_match_counts, r->rule_match_counts_2);
  std::swap(r->rule_chars, r->rule_chars_2);
  std::swap(r->rule_words, r->rule_words_2);
}

int compare_matches_mcat_result(const int32_t *a, const int32_t *b) {
  uint32_t a0 = static_cast<uint32_t>(a[0]), b0 = static_cast<uint32_t>(b[0]);
  if (a0 != b0) return a0 < b0 ? -1 : 1;
  uint32_t a1 = static_cast<uint32_t>(a[1]), b1 = static_cast<uint32_t>(b[1]);
  if (a1 != b1) return a1 < b1 ? -1 : 1;
  return 0;
}

namespace {
void sift_down(int32_t *spans, uint32_t root, uint32_t n) {
  for (;;) {
    uint32_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && compare_matches_mcat_result(spans + 2 * child, spans + 2 * child + 2) < 0)
      ++child;
    if (compare_matches_mcat_result(spans + 2 * root, spans + 2 * child) >= 0) return;
    std::swap(spans[2 * root], spans[2 * child]);
    std::swap(spans[2 * root + 1], spans[2 * child + 1]);
    root = child;
  }
}
}  // namespace

void sort_u_matches_mcat_result(mcat_result *r) {
  uint32_t n = r->match_count;
  int32_t *s = r->match_chars;
  if (n < 2) return;
  for (uint32_t i = n / 2; i-- > 0;) sift_down(s, i, n);
  for (uint32_t end = n - 1; end > 0; --end) {
    std::swap(s[0], s[2 * end]);
    std::swap(s[1], s[2 * end + 1]);
    sift_down(s, 0, end);
  }
  uint32_t kept = 1;
  for (uint32_t i = 1; i < n; ++i) {
    if (compare_matches_mcat_result(s + 2 * i, s + 2 * (kept - 1)) == 0) continue;
    s[2 * kept] = s[2 * i];
    s[2 * kept + 1] = s[2 * i + 1];
    ++kept;
  }
  r->match_count = kept;
}

int32_t add_match_entry_mcat_result(mcat_result *r, int32_t first_char, int32_t last_char,
                                    int32_t first_word, int32_t last_word) {
  if (!reserve_matches(r, r->match_count + 1)) return 0;
  const uint32_t k = r->match_count++;
  r->match_chars[2 * k] = first_char;
  r->match_chars[2 * k + 1] = last_char;
  r->match_words[2 * k] = first_word;
  r->match_words[2 * k + 1] = last_word;
  return 1;
}

int32_t add_rule_entry_mcat_result(mcat_result *r, int32_t rule, int32_t first_char,
                                   int32_t last_char) {
  if (rule < 0 || !reserve_matches(r, r->match_count + 1) ||
      !reserve_per_rule(r, static_cast<uint32_t>(rule) + 1))
    return 0;
  const uint32_t k = r->match_count;
  const auto row = static_cast<uint32_t>(rule);
  if (get_info_hash_long(row, r->seen) == static_cast<uint32_t>(kAbsent)) {
    r->rule_match_counts[row] = 0;
    add_elt_hash_long(r->seen, row, 1);
  }
  if (!set_cell(&r->rule_chars, row, static_cast<uint32_t>(r->rule_match_counts[row]),
                static_cast<int32_t>(k)))
    return 0;
  ++r->rule_match_counts[row];
  r->match_chars[2 * k] = first_char;
  r->match_chars[2 * k + 1] = last_char;
  r->match_words[2 * k] = 0;
  r->match_words[2 * k + 1] = 0;
  r->match_count = k + 1;
  return 1;
}
