// The identifier's text modes: short texts through its own tokenizer, and
// the full identifier that weighs two tokenizers (single-byte and UTF-8
// words), short texts, ambiguity, language switches and segments.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/lid.h"
#include "morphology/morph_io.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kUtf8 = 142;
constexpr int32_t kAbsent = 100000000;

bool in(int32_t id, std::initializer_list<int32_t> set) {
  return std::find(set.begin(), set.end(), id) != set.end();
}

bool latin(int32_t id) {
  return in(id, {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 23, 44, 145, 146, 147, 149, 150, 151, 152, 153,
                 154, 165, 186});
}

bool script_id(int32_t id) { return in(id, {21, 22, 15, 141, 142, 123, 28}); }

bool twins(int32_t a, int32_t b) { return a + kUtf8 == b || b + kUtf8 == a; }

// One counted word: its place and its ids of its tokenizer's band.
struct counted_word {
  int32_t start, end, sentence_end;
  std::vector<int32_t> ids;
};

struct tally {
  int32_t counts[LANGUAGE_ID_LIMIT] = {};
  int32_t uniq[LANGUAGE_ID_LIMIT] = {};
  int32_t words[2] = {}, hits[2] = {};
  std::vector<counted_word> list[2];
};

// Counts the words of one tokenizer: band 0 the single-byte ids (below
// 143), band 1 the UTF-8 ids (144 to 286).
void count_words(tally &t, int band, const char *text, tokenizer_o *tk, const unsigned char *table,
                 int32_t limit, int32_t word_limit, bool keep, bool record, bool two,
                 language_id *lid, hash_long *filter) {
  token *tok = tk->getToken(tk);
  std::string lower;
  int32_t ids[LANGUAGE_ID_LIMIT];
  const auto wanted = [band](int32_t id) { return band == 0 ? id < 143 : id >= 144 && id <= 286; };
  for (token *r = tk->first_token(tk, tok, text); r != nullptr; r = tk->next_token(tk, tok, text)) {
    const char *w = get_buff_d_string(tok->word);
    if (std::isdigit(static_cast<unsigned char>(w[0]))) continue;
    lower.assign(std::strlen(w) + 1, '\0');
    tolower_all_brute_str_direct(lower.data(), w, table);
    const size_t len = std::strlen(w);
    const uint32_t n = identify_word_language_id(ids, lower.c_str(), lid, filter);
    ++t.words[band];
    if (n >= 1 && static_cast<int32_t>(n) <= limit) {
      for (uint32_t k = 0; k < n; ++k)
        if (wanted(ids[k])) ++t.counts[ids[k]];
      ++t.hits[band];
    }
    if (two && n == 2 && len >= 5 && twins(ids[0], ids[1])) {
      // A twin pair counts for the encoding this tokenizer reads.
      const int32_t id = band == 0 ? std::min(ids[0], ids[1]) : std::max(ids[0], ids[1]);
      if (wanted(id)) ++t.uniq[id];
    } else if (n == 1 && len >= 5 && wanted(ids[0])) {
      ++t.uniq[ids[0]];
    }
    if (record) {
      counted_word c{tok->start, tok->end, tok->sentence_end, {}};
      for (uint32_t k = 0; k < n; ++k)
        if (wanted(ids[k])) c.ids.push_back(ids[k]);
      t.list[band].push_back(std::move(c));
    }
    // The word lists need every token; a plain count stops at the limit.
    if (!keep && t.words[band] >= word_limit) break;
  }
  tk->rmToken(tk, tok, 0);
}

struct entry {
  int32_t count = 0, id = 0;
};

// The windows of the switch analysis over the winning band's words: 1 when
// windows decisive for best and for second were both seen.
bool windows_switch(const std::vector<counted_word> &words, int32_t size, int32_t best,
                    int32_t second) {
  std::vector<int32_t> in_window(LANGUAGE_ID_LIMIT, 0);
  int32_t total = 0;
  bool seen_best = false, seen_second = false;
  auto decide = [&](bool first) {
    if (total < 5) return;
    int32_t top = 0, top_id = 0, runner = 0;
    for (int32_t id = 0; id < LANGUAGE_ID_LIMIT; ++id) {
      if (in_window[id] > top) {
        runner = top;
        top = in_window[id];
        top_id = id;
      } else if (in_window[id] > runner) {
        runner = in_window[id];
      }
    }
    const bool decisive = first ? 2 * top >= total && top >= 2 * runner
                                : 2 * top > total && top > 2 * runner;
    if (!decisive) return;
    seen_best = seen_best || top_id == best;
    seen_second = seen_second || top_id == second;
  };
  auto add = [&](const counted_word &w, int d) {
    for (int32_t id : w.ids) {
      if (d < 0 && in_window[id] == 0) continue;
      in_window[id] += d;
      total += d;
    }
  };
  const size_t first = size > 1 ? static_cast<size_t>(size - 1) : 1;
  size_t i = 0;
  for (; i < words.size() && i < first; ++i) add(words[i], 1);
  decide(true);
  // Every later word enters a window in turn, the oldest leaving it.
  for (; i < words.size() && !(seen_best && seen_second); ++i) {
    add(words[i - first], -1);
    add(words[i], 1);
    decide(false);
  }
  return seen_best && seen_second;
}

void segments(const std::vector<counted_word> &words, int32_t best, int32_t second,
              int32_t *nb_segments, dl_tab *flags, dl_tab *offsets) {
  std::vector<int32_t> tags;
  for (const counted_word &w : words) {
    const bool b = std::find(w.ids.begin(), w.ids.end(), best) != w.ids.end();
    const bool s = std::find(w.ids.begin(), w.ids.end(), second) != w.ids.end();
    tags.push_back(b && s ? kAbsent : b ? best : s ? second : 0);
  }
  const auto open = [](int32_t tag) { return tag == 0 || tag == kAbsent; };
  // Unsure words between two equal tags take that tag.
  for (size_t i = 0; i < tags.size();) {
    if (!open(tags[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < tags.size() && open(tags[j])) ++j;
    if (i > 0 && j < tags.size() && tags[i - 1] == tags[j])
      for (size_t k = i; k < j; ++k) tags[k] = tags[j];
    i = j;
  }
  for (size_t i = 0; i < tags.size();) {
    if (open(tags[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < tags.size() && tags[j + 1] == tags[i]) ++j;
    set_at_dl_tab(flags, static_cast<uint32_t>(*nb_segments), tags[i] != best ? 1 : 0);
    set_at_dl_tab(offsets, static_cast<uint32_t>(2 * *nb_segments), words[i].start);
    set_at_dl_tab(offsets, static_cast<uint32_t>(2 * *nb_segments + 1), words[j].end);
    ++*nb_segments;
    i = j + 1;
  }
}

}  // namespace

int32_t keep_one_encoding_per_lg_language_id(int32_t *counts, int32_t *ids, int32_t *n,
                                             int32_t words_a, int32_t words_b) {
  const auto ratio = [&](int32_t k) {
    const int32_t words = ids[k] < 143 ? words_a : words_b;
    return words > 0 ? static_cast<double>(counts[k]) / words : 0.0;
  };
  for (int32_t j = 0; j < *n; ++j)
    for (int32_t k = j + 1; k < *n;) {
      if (!twins(ids[j], ids[k])) {
        ++k;
        continue;
      }
      if (ratio(k) > ratio(j)) {
        counts[j] = counts[k];
        ids[j] = ids[k];
      }
      for (int32_t m = k; m + 1 < *n; ++m) {
        counts[m] = counts[m + 1];
        ids[m] = ids[m + 1];
      }
      --*n;
    }
  return *n;
}

int32_t short_text_test_chlangid(int32_t *status, int32_t words, int32_t hits, int32_t best,
                                 int32_t best_count, int32_t second, float r,
                                 int32_t second_count) {
  if (hits < 4) {
    if (best_count < static_cast<int32_t>(r * 0.5 * hits + 0.5)) {
      *status = 2;
      return 0;
    }
    if (best_count <= second_count || second_count >= 2) {
      if (best == 2 || second == 2) return 2;
      *status = 2;
      return 0;
    }
    return best;
  }
  // Signed: the encoding choice can leave the second ahead of the best.
  const int32_t lead = best_count - second_count;
  if (static_cast<int32_t>(r * 0.33 * words) < hits &&
      static_cast<int32_t>(hits * r * 0.5) < best_count && lead > 2) {
    if (!latin(best) && r * 0.5 <= static_cast<double>(second_count) / best_count) {
      *status = 2;
      return 0;
    }
    return best;
  }
  *status = 2;
  return 0;
}

int32_t combine_language_ids() { return 0; }

int32_t get_lang_short_text_language_id(const char *text, const int32_t *preferred,
                                        language_id *lid) {
  if (lid->tkzo == nullptr) {
    morph_report(KX_LEVEL_ERROR, "No tokenizer defined for the language identifier\n");
    return 0;
  }
  d_string *lower = init_d_string(std::strlen(text) + 1);
  tolower_all_brute_std(lower, text);
  sent_info *si = init_sent_info();
  tokenize_to_sent_info(si, get_buff_d_string(lower), lid->tkzo);
  int32_t result = 0;
  if (si->nb_words > 0) {
    const uint32_t n = std::max<uint32_t>(LANGUAGE_ID_LIMIT, lid->nb_languages);
    std::vector<int32_t> counts(n, 0);
    int32_t ids[LANGUAGE_ID_LIMIT];
    for (uint32_t w = 0; w < si->nb_words; ++w) {
      const token *t = static_cast<const token *>(get_at_dp_tab(si->tokens, w));
      if (t == nullptr || t->word == nullptr) continue;
      const uint32_t k = identify_word_language_id(ids, t->word->buffer, lid, nullptr);
      for (uint32_t i = 0; i < k; ++i) ++counts[static_cast<uint32_t>(ids[i])];
    }
    const int32_t top = *std::max_element(counts.begin(), counts.end());
    for (const int32_t *p = preferred; *p != 1; ++p) {
      if (*p < 0 || static_cast<uint32_t>(*p) >= n || counts[static_cast<uint32_t>(*p)] != top)
        continue;
      result = *p;
      if (result != 0) break;  // an id 0 is kept only while nothing better turns up
    }
  }
  rm_sent_info(si, lid->tkzo, 0);
  free_d_string(lower);
  return result;
}

int32_t which_lang_fast_text_language_id(const char *text, language_id *lid, tokenizer_o *a,
                                         tokenizer_o *b, const unsigned char *case_table,
                                         int32_t limit, float r, int32_t word_limit,
                                         int32_t *script_flag, int32_t *status, int32_t keep,
                                         int32_t window, int32_t *switch_flag,
                                         int32_t *second_language, int32_t *table,
                                         int32_t segment_mode, int32_t *nb_segments,
                                         dl_tab *segment_flags, dl_tab *segment_offsets,
                                         hash_long *filter) {
  const unsigned char *lower = case_table != nullptr ? case_table : get_std_tolower_tab();
  if (b != nullptr) limit *= 2;
  if (word_limit == kAbsent) word_limit = 1000;
  if (segment_mode) *nb_segments = 0;
  tally t;
  const bool record = keep != 0 || segment_mode != 0;
  if (keep != 0 || word_limit != 0) {
    count_words(t, 0, text, a, lower, limit, word_limit, keep != 0, record, b != nullptr, lid,
                filter);
    if (b != nullptr)
      count_words(t, 1, text, b, lower, limit, word_limit, keep != 0, record, true, lid, filter);
  }
  // The three largest counts (ties keep the lower id first).
  int32_t counts[3] = {}, ids[3] = {}, n = 0;
  for (int32_t id = 0; id < LANGUAGE_ID_LIMIT; ++id) {
    const int32_t c = t.counts[id];
    if (c <= 0) continue;
    int32_t at = n;
    while (at > 0 && counts[at - 1] < c) --at;
    if (at >= 3) continue;
    for (int32_t m = std::min(n, 2); m > at; --m) {
      counts[m] = counts[m - 1];
      ids[m] = ids[m - 1];
    }
    counts[at] = c;
    ids[at] = id;
    n = std::min(n + 1, 3);
  }
  int32_t uniq_id = 0;
  for (int32_t id = 1; id < LANGUAGE_ID_LIMIT; ++id)
    if (t.uniq[id] > t.uniq[uniq_id]) uniq_id = id;
  keep_one_encoding_per_lg_language_id(counts, ids, &n, t.words[0], t.words[1]);
  for (int32_t k = n; k < 3; ++k) counts[k] = ids[k] = 0;
  int32_t best = ids[0], best_count = counts[0], second = ids[1], second_count = counts[1];
  const int32_t third_count = counts[2];
  const int band = best >= 144 ? 1 : 0;
  const int32_t words = t.words[band], hits = t.hits[band];
  if (table != nullptr) {
    table[1] = words;
    int32_t pairs = 0;
    for (int32_t k = 0; k < 3 && (k == 0 ? n > 0 : counts[k] != 0); ++k) {
      table[2 + 2 * k] = ids[k];
      table[3 + 2 * k] = counts[k];
      ++pairs;
    }
    table[0] = pairs;
  }
  *status = 0;
  *script_flag = 0;
  int32_t result = 0;
  const auto one_segment = [&] {
    if (!segment_mode) return;
    set_at_dl_tab(segment_flags, 0, 0);
    set_at_dl_tab(segment_offsets, 0, 0);
    set_at_dl_tab(segment_offsets, 1, static_cast<int32_t>(std::strlen(text)));
    *nb_segments = 1;
  };
  if (best_count == 0) {
    *status = 1;
    one_segment();
    return 0;
  }
  if ((script_id(best) && words < 20 * best_count) ||
      ((best_count == second_count || best == 2) && script_id(second) && words < 20 * second_count))
    *script_flag = 1;
  const int32_t m = get_max_ratio(best, second);
  if (in(best, {142, 15, 141})) {
    second = 0;
    second_count = 0;
    for (int32_t id = 0; id < LANGUAGE_ID_LIMIT; ++id)
      if (!in(id, {142, 15, 141}) && t.counts[id] > second_count) {
        second = id;
        second_count = t.counts[id];
      }
  }
  bool accept = uniq_id == best && (best == 5 || best == 147);
  if (words <= 20 * r && latin(best)) accept = accept || best == 2 || second_count + 1 < best_count;
  if (words < static_cast<int32_t>(r * 10)) {
    if (best == 23 || best == 24) {
      *status = 2;
      one_segment();
      return 0;
    }
    result = short_text_test_chlangid(status, words, hits, best, best_count, second, r, second_count);
    one_segment();
    return result;
  }
  const auto reset_script = [&](bool with_second) {
    const int32_t other = (best == 2 || best_count == second_count) ? second : best;
    if (in(best, {123, 28}) || (with_second && in(other, {123, 28}))) *script_flag = 0;
  };
  if (static_cast<double>(best_count) / words < r * 0.1) {
    *status = 3;
    reset_script(true);
    one_segment();
    return 0;
  }
  const double second_share = static_cast<double>(second_count) / best_count * 100 * r;
  const double third_share =
      second_count > 0 ? static_cast<double>(third_count) / second_count * 100 * r : 0.0;
  bool provisional = false, analyse = false;
  if (accept || (second_share <= m && second_count + 1 < best_count)) {
    result = best;
    analyse = keep != 0 && words > 0 && static_cast<double>(second_count) / words >= r * 0.1 &&
              third_share <= get_max_ratio(second, third_count > 0 ? ids[2] : 0);
  } else if (keep == 0 || (best != 2 && second != 2) ||
             third_share > get_max_ratio(second, third_count > 0 ? ids[2] : 0)) {
    *status = 4;
    reset_script(keep != 0);
    one_segment();
    return 0;
  } else {
    result = best;
    provisional = analyse = true;
  }
  bool switched = false;
  if (analyse && (best == 2 || second == 2)) {
    const bool french = best == 3 || second == 3;
    if (second_count >= (french ? 8 : 11)) {
      switched = french || windows_switch(t.list[band], window, best, second);
    }
    if (switched) {
      *switch_flag = 1;
      *second_language = second;
    } else if (provisional) {
      *status = 4;
      reset_script(false);
      result = 0;
    }
  } else if (provisional) {
    *status = 4;
    reset_script(false);
    result = 0;
  }
  if (segment_mode) {
    if ((!switched && *status != 4) || keep == 0) one_segment();
    else segments(t.list[band], best, second, nb_segments, segment_flags, segment_offsets);
  }
  return result;
}
