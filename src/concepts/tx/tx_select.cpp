#include "concepts/tx/tx_select.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/tables.h"
#include "morphology/mrph_engine.h"
#include "morphology/wtagger_engine.h"
#include "tokenize/sent_info.h"

namespace {

constexpr uint32_t kCells = 5;
enum : uint32_t { FIRST = 0, LAST = 1, PATTERN = 2, WEIGHT = 3, SERIAL = 4 };

uint32_t *rec(dl_tab *t, uint32_t i) {
  return reinterpret_cast<uint32_t *>(t->cells) + static_cast<size_t>(kCells) * i;
}
const uint32_t *rec(const dl_tab *t, uint32_t i) {
  return reinterpret_cast<const uint32_t *>(t->cells) + static_cast<size_t>(kCells) * i;
}

int cmp(uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); }

uint32_t cell(const dl_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->size) return 0;
  return static_cast<uint32_t>(t->cells[i]);
}

void prune_by_pattern(dl_tab *records, uint32_t count, int32_t mode) {
  uint32_t cur = 0;
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t *c = rec(records, cur), *r = rec(records, i);
    const bool same = r[PATTERN] == c[PATTERN];
    if (mode == 1) {
      if (same && r[FIRST] <= c[LAST]) {
        if (r[LAST] > c[LAST]) c[LAST] = r[LAST];
        r[SERIAL] = TX_REMOVED;
      } else {
        cur = i;
      }
    } else if (mode == 2) {
      if (!same || r[FIRST] > c[LAST]) {
        cur = i;
      } else if (r[LAST] <= c[LAST]) {
        r[SERIAL] = TX_REMOVED;
      } else if (r[FIRST] == c[FIRST]) {
        c[SERIAL] = TX_REMOVED;
        cur = i;
      } else {
        cur = i;
      }
    } else {
      if (same && r[FIRST] == c[FIRST] && r[LAST] == c[LAST]) r[SERIAL] = TX_REMOVED;
      else cur = i;
    }
  }
}

// Longest (longer replaces) or non-overlapping (shorter replaces), over the
// records that pruning left: a removed record would otherwise win a run of
// overlaps and take its live rivals down with it.
void thin_by_length(dl_tab *records, uint32_t count, bool longest) {
  std::vector<uint32_t> live;
  live.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (rec(records, i)[SERIAL] != TX_REMOVED) live.push_back(i);
  const size_t n = live.size();
  size_t i = 0;
  while (i + 1 < n) {
    const uint32_t *wi = rec(records, live[i]);
    if (wi[LAST] < rec(records, live[i + 1])[FIRST]) {
      ++i;
      continue;
    }
    size_t winner = i;
    uint32_t weight = wi[WEIGHT], length = wi[LAST] - wi[FIRST] + 1, last = wi[LAST];
    size_t j = i + 1;
    for (; j < n && rec(records, live[j])[FIRST] <= last; ++j) {
      uint32_t *r = rec(records, live[j]);
      const uint32_t len = r[LAST] - r[FIRST] + 1;
      const bool wins = r[WEIGHT] > weight ||
                        (r[WEIGHT] == weight && (longest ? len > length : len < length));
      if (wins) {
        for (size_t k = winner; k < j; ++k) rec(records, live[k])[SERIAL] = TX_REMOVED;
        winner = j;
        weight = r[WEIGHT];
        length = len;
        last = r[LAST];
      } else {
        r[SERIAL] = TX_REMOVED;
      }
    }
    i = j;
  }
}

void thin_by_priority(dl_tab *records, uint32_t count, uint32_t n, const tx_context *ctx) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    uint32_t *ri = rec(records, i);
    if (ri[SERIAL] == TX_REMOVED) continue;
    for (uint32_t j = i + 1; j < count; ++j) {
      uint32_t *rj = rec(records, j);
      if (rj[FIRST] > ri[LAST]) break;
      if (rj[SERIAL] == TX_REMOVED) continue;
      const uint32_t code = static_cast<uint32_t>(
          pattern_relation_tx_context(ctx, rj[PATTERN], ri[PATTERN], n));
      const int32_t choice =
          get_choice_based_on_priority(ri[FIRST], ri[LAST], rj[FIRST], rj[LAST], code);
      if (choice == 1 || choice == 0) rj[SERIAL] = TX_REJECTED;
      if (choice == -1 || choice == 0) ri[SERIAL] = TX_REJECTED;
    }
  }
}

// Bytes [from, to) of a string buffer, stopping at its first NUL.
void copy_stretch(d_string *out, const d_string *from, uint32_t start, uint32_t end) {
  clear_d_string(out);
  if (from == nullptr || start >= end || start >= from->length) return;
  const uint64_t stop = std::min<uint64_t>(end, from->length);
  const char *p = from->buffer + start;
  const size_t n = strnlen(p, static_cast<size_t>(stop - start));
  memcpy_d_string(out, p, n);
}

}  // namespace

int compare_by_pat(const void *a, const void *b) {
  uint32_t x[kCells], y[kCells];
  memcpy(x, a, sizeof x);
  memcpy(y, b, sizeof y);
  if (int c = cmp(x[PATTERN], y[PATTERN])) return c;
  if (int c = cmp(x[FIRST], y[FIRST])) return c;
  if (int c = cmp(y[LAST], x[LAST])) return c;
  if (int c = cmp(x[WEIGHT], y[WEIGHT])) return c;
  return cmp(x[SERIAL], y[SERIAL]);
}

int compare_by_pos(const void *a, const void *b) {
  uint32_t x[kCells], y[kCells];
  memcpy(x, a, sizeof x);
  memcpy(y, b, sizeof y);
  if (int c = cmp(x[FIRST], y[FIRST])) return c;
  if (int c = cmp(x[LAST], y[LAST])) return c;
  if (int c = cmp(y[WEIGHT], x[WEIGHT])) return c;
  if (int c = cmp(x[PATTERN], y[PATTERN])) return c;
  return cmp(x[SERIAL], y[SERIAL]);
}

int32_t get_choice_based_on_priority(uint32_t f1, uint32_t l1, uint32_t f2, uint32_t l2,
                                     uint32_t code) {
  if (f1 < f2 && l1 < f2) return code == 2 ? 1 : (code == 4 ? -1 : 0);
  if (f2 < f1 && l2 < l1) return 0;
  const bool same = f1 == f2 && l1 == l2;
  if (f2 > f1) return 0;
  switch (code) {
    case 1: return 2;
    case 2:
    case 3: return 1;
    case 4: return -1;
    case 5: return same ? -1 : 1;
    default: return same ? 0 : 1;
  }
}

void prune_matches_new(dl_tab *records, uint32_t count, uint32_t nb_patterns,
                       const tx_context *context, tx_engine * /*engine*/) {
  if (records == nullptr || count == 0 ||
      static_cast<uint64_t>(count) * kCells > records->size)
    return;
  hsort(records->cells, count, kCells * sizeof(uint32_t), compare_by_pat, nullptr);
  prune_by_pattern(records, count, context->pruning_mode);
  hsort(records->cells, count, kCells * sizeof(uint32_t), compare_by_pos, nullptr);
  if (context->use_priorities) thin_by_priority(records, count, nb_patterns, context);
  else if (context->longest_match) thin_by_length(records, count, true);
  else if (context->nonoverlapping) thin_by_length(records, count, false);
}

void add_valid_matches_to_result(tx_result *result, const dl_tab *records, uint32_t count,
                                 uint32_t a, uint32_t b, const dl_tab *regex_spans,
                                 const dl_tab *word_to_byte, const d_string *infos,
                                 const dl_tab *info_offsets, const d_string *analyses,
                                 const dl_tab *analysis_offsets, uint32_t byte_base,
                                 uint32_t word_base, const tx_context *context,
                                 tx_engine *engine, const tx_data *data,
                                 int32_t internal_encoding, const dl_tab *byte_map) {
  if (records == nullptr || static_cast<uint64_t>(count) * kCells > records->size) return;
  const bool remap = internal_encoding != 0 && internal_encoding != context->encoding &&
                     data->utf8_tokenizer == nullptr && data->chmap != nullptr &&
                     byte_map != nullptr;
  d_string *text = result->text;
  const uint64_t text_len = text->length;
  mrph_engine *pool =
      engine != nullptr && engine->tag_engine != nullptr ? engine->tag_engine->mrph : nullptr;
  d_string *str = pool != nullptr ? get_ds_mrph_engine(pool) : init_d_string(64);
  d_string *extra = pool != nullptr ? get_ds_mrph_engine(pool) : init_d_string(64);
  const sent_info *si = result->sentence;
  const uint32_t nw = si != nullptr ? nb_words_sent_info(si) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t *r = rec(records, i);
    const uint32_t u = r[SERIAL];
    if (u == TX_REMOVED || u == TX_REJECTED) continue;
    const uint32_t p = r[PATTERN];
    if (!pattern_admitted_tx_context(context, p)) continue;
    int64_t f = 0, l = -1;
    if (u < b && word_to_byte != nullptr) {
      f = cell(word_to_byte, 2 * r[FIRST]);
      l = cell(word_to_byte, 2 * r[LAST] + 1);
      if (remap) {
        // The map gives the first byte of a character of the (UTF-8) text:
        // the span ends after the last byte of its last character.
        f = cell(byte_map, static_cast<uint32_t>(f));
        l = cell(byte_map, static_cast<uint32_t>(l));
        while (l >= 0 && static_cast<uint64_t>(l + 1) < text_len &&
               (static_cast<unsigned char>(text->buffer[l + 1]) & 0xC0) == 0x80)
          ++l;
      }
    } else if (u >= b && u < a) {
      f = cell(regex_spans, 2 * (u - b));
      l = cell(regex_spans, 2 * (u - b) + 1);
    } else if (r[FIRST] < nw && r[LAST] < nw) {
      f = si_start(si, r[FIRST]);
      l = si_end(si, r[LAST]);
    }
    clear_d_string(str);
    const int64_t from = byte_base + f, to = byte_base + l;
    if (from <= to && from >= 0 && static_cast<uint64_t>(to) < text_len)
      memcpy_d_string(str, text->buffer + from, static_cast<size_t>(to - from + 1));
    clear_d_string(extra);
    const char *analysis = nullptr, *info = nullptr;
    if (u >= a) {
      const int32_t kind = p < data->nb_patterns && data->kinds ? data->kinds[p] : 0;
      if (context->show_analysis && (kind == 2 || kind == 4))
        copy_stretch(extra, analyses, cell(analysis_offsets, u - a),
                     cell(analysis_offsets, u - a + 1));
      analysis = get_buff_d_string(extra);
    } else {
      copy_stretch(extra, infos, cell(info_offsets, u), cell(info_offsets, u + 1));
      info = get_buff_d_string(extra);
    }
    add_match_tx_result(result, word_base + r[FIRST], word_base + r[LAST],
                        static_cast<int32_t>(from), static_cast<int32_t>(to), p,
                        get_buff_d_string(str), analysis, info, data);
  }
  for (d_string *t : {str, extra}) {
    if (pool != nullptr) release_ds_mrph_engine(pool, t);
    else free_d_string(t);
  }
}

void longest_matches_tx(uint8_t *keep, const uint32_t *spans, const uint32_t *weights,
                        uint32_t n, uint32_t length) {
  const uint32_t cells = length + 1;
  std::vector<uint32_t> max_end(cells, 0), min_start(cells, UINT32_MAX), max_weight(cells, 0);
  auto in = [&](uint32_t x) { return x < cells; };
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t s = spans[2 * i], e = spans[2 * i + 1];
    if (in(s)) max_end[s] = std::max(max_end[s], e);
    if (in(e)) min_start[e] = std::min(min_start[e], s);
  }
  if (weights != nullptr)
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t s = spans[2 * i], e = spans[2 * i + 1];
      if (in(s) && e == max_end[s]) max_weight[s] = std::max(max_weight[s], weights[i]);
    }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t s = spans[2 * i], e = spans[2 * i + 1];
    keep[i] = 0;
    if (!in(s) || !in(e)) continue;
    if (max_end[s] != e || min_start[e] != s) continue;
    if (weights != nullptr && weights[i] != max_weight[s]) continue;
    keep[i] = 1;
    max_end[s] = 100000000;
  }
}

void nonoverlapping_matches_tx(uint8_t *keep, const uint32_t *spans, const uint32_t *weights,
                               uint32_t n, uint32_t length, tx_engine * /*engine*/) {
  std::vector<uint64_t> table(length, 0), score(n);
  auto first = [&](uint32_t i) { return std::min(spans[2 * i], length); };
  auto last = [&](uint32_t i) { return std::min(spans[2 * i + 1], length); };
  auto fill = [&](uint32_t i) {
    for (uint32_t c = first(i); c < last(i); ++c) table[c] = std::max(table[c], score[i]);
  };
  auto beaten = [&](uint32_t i) {
    for (uint32_t c = first(i); c < last(i); ++c)
      if (table[c] > score[i]) return true;
    return false;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t s = spans[2 * i], e = spans[2 * i + 1];
    score[i] = (e > s ? static_cast<uint64_t>(e - s) : 0) * 100 + (weights ? weights[i] : 0);
    fill(i);
  }
  for (uint32_t i = 0; i < n; ++i) {
    keep[i] = 0;
    if (first(i) >= last(i)) {
      keep[i] = 1;
      continue;
    }
    if (beaten(i)) continue;
    keep[i] = 1;
    ++table[first(i)];
  }
  std::fill(table.begin(), table.end(), 0);
  for (uint32_t i = 0; i < n; ++i)
    if (keep[i]) fill(i);
  std::vector<uint8_t> open(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    if (keep[i]) continue;
    const bool blocked = (first(i) < length && table[first(i)] != 0) ||
                         (last(i) > 0 && last(i) - 1 < length && table[last(i) - 1] != 0);
    open[i] = !blocked;
  }
  for (uint32_t i = 0; i < n; ++i)
    if (open[i]) fill(i);
  for (uint32_t i = 0; i < n; ++i)
    if (open[i] && !beaten(i)) keep[i] = 1;
}

int tx::compare_lpc(const void *a, const void *b) {
  uint32_t x[4], y[4];
  memcpy(x, a, sizeof x);
  memcpy(y, b, sizeof y);
  if (int c = cmp(x[0], y[0])) return c;
  if (int c = cmp(x[1], y[1])) return c;
  if (int c = cmp(y[2], x[2])) return c;
  return cmp(x[3], y[3]);
}

void prune_matches(uint8_t *keep, uint32_t *spans, uint32_t n1, uint32_t n2, const uint32_t *ids1,
                   const uint32_t *ids2, const tx_context *context, tx_engine * /*engine*/) {
  const uint32_t n = n1 + n2;
  if (context->pruning_mode == 0) {
    for (uint32_t i = 0; i < n; ++i) keep[i] = 1;
    return;
  }
  std::vector<uint32_t> r(static_cast<size_t>(n) * 4);
  for (uint32_t i = 0; i < n; ++i) {
    r[4 * i] = i < n1 ? ids1[i] : ids2[i - n1];
    r[4 * i + 1] = spans[2 * i];
    r[4 * i + 2] = spans[2 * i + 1];
    r[4 * i + 3] = i;
  }
  if (n > 0) hsort(r.data(), n, 4 * sizeof(uint32_t), tx::compare_lpc, nullptr);
  constexpr uint32_t kMarked = 100000000;
  std::vector<uint8_t> marked(n, 0);
  uint32_t cur = 0;
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t *c = &r[4 * cur], *x = &r[4 * i];
    if (x[0] == c[0] && x[1] <= c[2]) {
      if (x[2] > c[2]) c[2] = x[2];
      marked[i] = 1;
      x[3] = kMarked;
    } else if (!marked[i]) {
      cur = i;
    }
  }
  for (uint32_t i = 0; i < n; ++i) keep[i] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (marked[i]) continue;
    const uint32_t k = r[4 * i + 3];
    keep[k] = 1;
    spans[2 * k] = r[4 * i + 1];
    spans[2 * k + 1] = r[4 * i + 2];
  }
}
