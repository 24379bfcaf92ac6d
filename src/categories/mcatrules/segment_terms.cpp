// One segment's term matches turned into match records: the field's own
// matches, then the global concept matches that fall inside the segment,
// with term limits, character spans, phrases and term values.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/driver_internal.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/term_match.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kAbsent = 100000000;

int32_t cell(const dl_tab *t, uint64_t i) {
  return i < t->size ? t->cells[i] : 0;
}

// Appends the bytes b0..b1 of text without their blanks as one phrase, when
// they hold a blank: the phrases of a document are kept in match order.
void add_phrase(mcat_internal *list, const char *text, uint64_t length, int32_t b0, int32_t b1) {
  if (b0 < 0 || b1 < b0 || static_cast<uint64_t>(b1) >= length) return;
  const char *from = text + b0;
  const size_t n = static_cast<size_t>(b1 - b0 + 1);
  if (!std::memchr(from, ' ', n)) return;
  uint64_t at = list->phrases->length;
  for (size_t k = 0; k < n; ++k)
    if (from[k] != ' ') d_string_add_char_pos(list->phrases, from[k], at++);
  d_string_add_char_pos(list->phrases, '\0', at++);
  set_last_char_pos_d_string(list->phrases, at);
  ++list->phrase_count;
}

// The normalization factor of the bytes b0..b1 in weight mode 3, else 1.
int32_t term_value(const mcat_document_pass *p, const char *text, uint64_t length, int32_t b0,
                   int32_t b1) {
  if (!p->factors || !p->context || p->context->compute_weight != 3) return 1;
  if (b0 < 0 || b1 < b0 || static_cast<uint64_t>(b1) >= length) return 1;
  std::string &key = p->engine->driver->phrase;
  key.assign(text + b0, static_cast<size_t>(b1 - b0 + 1));
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const uint32_t v = get_info_static_hash_string(key.c_str(), p->factors);
  return v == static_cast<uint32_t>(kAbsent) ? 1 : static_cast<int32_t>(v);
}

void add_record(const mcat_document_pass *p, const int32_t *record) {
  add_action_mcat_internal(p->actions, record[0], 1, record, p->context, p->rules, p->engine);
}

// A record of a concept term with a limit of n different matched texts per
// field: held until n texts were seen, then released with every record
// held before it.
void limited_record(const mcat_document_pass *p, const int32_t *record, int32_t n,
                    int32_t c0, int32_t c1) {
  mcat_driver_scratch *d = p->engine->driver;
  const int32_t t = record[0];
  uint32_t k = 0;
  while (k < d->limited_count && d->limited[k].term != t) ++k;
  if (k == d->limited_count) {
    if (d->limited.size() <= k) d->limited.emplace_back();
    d->limited[k].term = t;
    d->limited[k].distinct = 0;
    d->limited[k].held.clear();
    ++d->limited_count;
  }
  mcat_driver_scratch::limited_term &lt = d->limited[k];
  // The key: the raw text of the match and the term; without a raw text,
  // "#" and the term.
  const d_string *raw = p->input ? p->input->text : nullptr;
  clear_d_string(d->key);
  if (raw && c0 >= 0 && c1 >= c0 && static_cast<uint64_t>(c1) < raw->length)
    memcpy_d_string(d->key, raw->buffer + c0, static_cast<uint64_t>(c1 - c0 + 1));
  char number[24];
  const int len = std::snprintf(number, sizeof number, "#%d", t);
  memcat_d_string(d->key, number, static_cast<uint64_t>(len));
  const bool known = get_info_ws_hash_string(d->key->buffer, static_cast<uint32_t>(d->key->length),
                                             d->limit_keys) != static_cast<uint32_t>(kAbsent);
  auto hold = [&] {
    lt.held.push_back(static_cast<uint32_t>(d->held.size()));
    d->held.insert(d->held.end(), record, record + MCAT_RECORD_SIZE);
  };
  if (lt.distinct + 1 < n) {
    if (!known) {
      add_elt_ws_hash_string(d->limit_keys, d->key->buffer, static_cast<uint32_t>(d->key->length), 1);
      ++lt.distinct;
    }
    hold();
  } else if (lt.distinct + 1 == n) {
    if (known) {
      hold();
      return;
    }
    add_elt_ws_hash_string(d->limit_keys, d->key->buffer, static_cast<uint32_t>(d->key->length), 1);
    for (uint32_t at : lt.held) add_record(p, d->held.data() + at);
    lt.held.clear();
    lt.distinct = n;
    add_record(p, record);
  } else {
    add_record(p, record);
  }
}

}  // namespace

void reset_term_limits_mcatrules(mcat_engine *engine) {
  if (!engine || !engine->driver) return;
  engine->driver->limited_count = 0;
  engine->driver->held.clear();
}

uint32_t add_cm_actions_from_text_mcatrules(const mcat_document_pass *p, const mcat_segment *seg,
                                            const mcat_matcher *matcher, uint32_t *field_words,
                                            uint32_t word_base, uint32_t cursor[2]) {
  mcat_driver_scratch *d = p->engine->driver;
  mcat_internal *list = p->actions;
  const mcatrules *rules = p->rules;
  mcatrules_context *context = p->context;
  const bool xml = p->input && p->input->xml;
  const uint32_t F = *field_words, B = word_base;
  const char *text = seg->text;
  const uint64_t length = std::strlen(text);

  // Longest matches: the context's option wins; else the field's own.
  int32_t longest = context && context->use_longest_match ? 1 : 0;
  const mcat_field_manager *fm = rules->field_manager;
  if (fm && fm->longest_match_loaded && fm->longest_match && !longest)
    longest = cell(fm->longest_match, seg->field_instance) ? 1 : 0;

  uint32_t N = 0;
  int32_t counted = 0;
  const int32_t m = match_string_mcat_matcher(
      d->words, d->offsets, d->strings, &N, text, nullptr, seg->first, seg->last, longest, matcher,
      p->engine, p->case_map, p->ignore, context, p->punctuation, &counted, nullptr,
      p->global_done);
  const dl_tab *spans = p->engine->term_scratch ? p->engine->term_scratch->word_spans : nullptr;
  const bool phrases = context && context->matching_phrases;
  int32_t record[MCAT_RECORD_SIZE];

  // Character spans of the words W0 and W1: document positions of the
  // match's bytes (XML), else the bytes of its words in the segment.
  auto char_spans = [&](uint32_t W0, uint32_t W1, int32_t w0, int32_t w1, int32_t b0, int32_t b1) {
    if (xml) {
      set_word_char_mcat_internal(list, W0, 0, cell(d->field_map, seg->start + static_cast<uint32_t>(b0)));
      set_word_char_mcat_internal(list, W1, 1, cell(d->field_map, seg->start + static_cast<uint32_t>(b1)));
    } else if (spans) {
      const uint64_t a = 2u * static_cast<uint64_t>(w0 + 1), b = 2u * static_cast<uint64_t>(w1 + 1);
      set_word_char_mcat_internal(list, W0, 0, cell(spans, a) + static_cast<int32_t>(seg->start));
      set_word_char_mcat_internal(list, W0, 1, cell(spans, a + 1) + static_cast<int32_t>(seg->start));
      set_word_char_mcat_internal(list, W1, 0, cell(spans, b) + static_cast<int32_t>(seg->start));
      set_word_char_mcat_internal(list, W1, 1, cell(spans, b + 1) + static_cast<int32_t>(seg->start));
    }
  };
  auto fill = [&](int32_t t, uint32_t W0, uint32_t W1, int32_t v) {
    record[0] = t;
    record[1] = static_cast<int32_t>(W0);
    record[2] = static_cast<int32_t>(W1);
    record[3] = seg->sentence;
    record[4] = seg->paragraph;
    record[5] = static_cast<int32_t>(seg->field_instance);
    record[6] = v;
    record[7] = t;
    record[8] = seg->field_weight_index;
  };

  uint64_t at = 0;
  for (int32_t i = 0; i < m && at < d->strings->length; ++i) {
    const int32_t w0 = d->words->cells[2 * i], w1 = d->words->cells[2 * i + 1];
    const int32_t b0 = d->offsets->cells[2 * i], b1 = d->offsets->cells[2 * i + 1];
    const uint32_t W0 = static_cast<uint32_t>(w0) + F + B, W1 = static_cast<uint32_t>(w1) + F + B;
    char_spans(W0, W1, w0, w1, b0, b1);
    if (phrases) add_phrase(list, text, length, b0, b1);
    const int32_t v = term_value(p, text, length, b0, b1);
    const char *s = d->strings->buffer + at;
    at += std::strlen(s) + 1;
    for_each_set_term(rules, std::atol(s), [&](int32_t t) {
      fill(t, W0, W1, v);
      add_record(p, record);
    });
  }

  // Global concept matches inside the segment.
  if (p->global_count > 0) {
    int64_t span0, span1;
    if (xml) {
      for (uint64_t j = 0; j < length; ++j)
        set_at_dl_tab(d->reverse, static_cast<uint32_t>(cell(d->field_map, seg->start + j)),
                      static_cast<int32_t>(j));
      span0 = cell(d->field_map, seg->start);
      span1 = length ? cell(d->field_map, seg->start + length - 1)
                     : (seg->start ? cell(d->field_map, seg->start - 1) : span0 - 1);
    } else {
      span0 = seg->start;
      span1 = static_cast<int64_t>(seg->start + length) - 1;
    }
    const dl_tab *token_map = p->engine->term_scratch->token_map;
    uint32_t i = cursor[0];
    uint64_t o = cursor[1];
    while (i < p->global_count) {
      int32_t c0 = d->concept_offsets->cells[2 * i], c1 = d->concept_offsets->cells[2 * i + 1];
      if (xml) c0 = cell(d->global_map, static_cast<uint32_t>(c0)), c1 = cell(d->global_map, static_cast<uint32_t>(c1));
      const char *s = o < d->concept_strings->length ? d->concept_strings->buffer + o : "";
      const uint64_t skip = std::strlen(s) + 1;
      if (c0 < span0) {  // across a boundary, or before the field
        ++i;
        o += skip;
        continue;
      }
      if (c1 > span1) break;  // for a later segment
      uint32_t W0, W1;
      if (xml) {
        W0 = static_cast<uint32_t>(cell(token_map, static_cast<uint32_t>(cell(d->reverse, static_cast<uint32_t>(c0))))) + F + B;
        W1 = static_cast<uint32_t>(cell(token_map, static_cast<uint32_t>(cell(d->reverse, static_cast<uint32_t>(c1))))) + F + B;
        set_word_char_mcat_internal(list, W0, 0, c0);
        set_word_char_mcat_internal(list, W1, 1, c1);
      } else {
        const int32_t w0 = cell(token_map, static_cast<uint64_t>(c0 - span0));
        const int32_t w1 = cell(token_map, static_cast<uint64_t>(c1 - span0));
        W0 = static_cast<uint32_t>(w0) + F + B;
        W1 = static_cast<uint32_t>(w1) + F + B;
        char_spans(W0, W1, w0, w1, 0, 0);
      }
      const long g = std::atol(s);
      o += skip;
      ++i;
      // The concept's action set in this field.
      int64_t K = kAbsent;
      if (g >= 0 && static_cast<uint64_t>(g) < rules->concept_set_count && rules->concept_set_starts) {
        const int64_t c = static_cast<int64_t>(rules->concept_set_starts[g]) + seg->field_instance;
        if (c >= 0 && static_cast<uint64_t>(c) < rules->concept_pool_size) K = rules->concept_pool[c];
      }
      if (K == kAbsent || K == KX_END_OF_LIST) continue;
      const int32_t l0 = static_cast<int32_t>(c0 - span0), l1 = static_cast<int32_t>(c1 - span0);
      if (phrases) add_phrase(list, text, length, l0, l1);
      const int32_t v = term_value(p, text, length, l0, l1);
      for_each_set_term(rules, K, [&](int32_t t) {
        fill(t, W0, W1, v);
        const uint32_t limit = rules->term_limits && rules->term_limit_count
                                   ? get_info_hash_long(static_cast<uint32_t>(t), rules->term_limits)
                                   : static_cast<uint32_t>(kAbsent);
        if (limit != static_cast<uint32_t>(kAbsent) && limit > 0)
          limited_record(p, record, static_cast<int32_t>(limit), c0, c1);
        else
          add_record(p, record);
      });
    }
    cursor[0] = i;
    cursor[1] = static_cast<uint32_t>(o);
  }
  *field_words = F + N;
  return *field_words;
}
