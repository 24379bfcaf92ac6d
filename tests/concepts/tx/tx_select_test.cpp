// Match selection: per-pattern pruning, then one of the priority, longest
// and non-overlapping rules, and the survivors written to the result.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_result.h"
#include "concepts/tx/tx_select.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "tx_fixture.h"

namespace {

enum Rule { NONE, LONGEST, NONOVERLAPPING, PRIORITIES };

struct Span {
  const char *pattern;
  uint32_t first, last;
  std::string info;  // the serial's info text; survivors show which record won
  bool operator==(const Span &o) const {
    return std::string(pattern) == o.pattern && first == o.first && last == o.last &&
           info == o.info;
  }
};

std::ostream &operator<<(std::ostream &os, const Span &s) {
  return os << s.pattern << " " << s.first << "-" << s.last << " (" << s.info << ")";
}

struct SelectCase {
  const char *name;
  int32_t pruning_mode;
  Rule rule;
  const char *relations;             // relation lines, for PRIORITIES
  std::vector<int32_t> per_pattern;  // priorities of P, Q, R instead of relations
  const char *only;                  // the one pattern the filter admits, if any
  std::vector<Span> records;         // in production order; info given by serial
  std::vector<Span> survivors;       // in result order
};

void PrintTo(const SelectCase &c, std::ostream *os) { *os << c.name; }

std::vector<Span> select(const SelectCase &c) {
  tx_data *data = tx_test::make_data({{"P", 3}, {"Q", 3}, {"R", 3}});
  if (!c.per_pattern.empty()) {
    data->has_priorities = 1;
    data->priorities = tx_test::cells<int32_t>(3);
    for (size_t i = 0; i < 3; ++i) data->priorities[i] = c.per_pattern[i];
  }
  tx_context *ctx = c.per_pattern.empty() ? init_tx_context() : get_from_data_tx_context(data);
  ctx->pruning_mode = c.pruning_mode;
  ctx->longest_match = c.rule == LONGEST;
  ctx->nonoverlapping = c.rule == NONOVERLAPPING;
  if (c.rule == PRIORITIES && c.per_pattern.empty()) {
    set_pattern_priority_from_text_tx_context(ctx, c.relations, std::strlen(c.relations), data);
    ctx->use_priorities = 1;
  }
  if (c.only != nullptr) add_pattern_filter_tx_context(ctx, c.only, data);

  // Word w of "a b c d e f g h" is byte 2w.
  tx_result *result = init_tx_result();
  strcpy_d_string(result->text, "a b c d e f g h");
  dl_tab *records = init_dl_tab(16), *map = init_dl_tab(16), *offsets = init_dl_tab(16);
  d_string *infos = init_d_string(16);
  for (int32_t w = 0; w < 8; ++w) {
    set_at_dl_tab(map, 2 * w, 2 * w);
    set_at_dl_tab(map, 2 * w + 1, 2 * w);
  }
  uint32_t n = 0;
  for (const Span &s : c.records) {
    const int32_t cells[5] = {static_cast<int32_t>(s.first), static_cast<int32_t>(s.last),
                              static_cast<int32_t>(get_info_hash_string(s.pattern, data->name_to_id)),
                              1, static_cast<int32_t>(n)};
    for (int k = 0; k < 5; ++k) set_at_dl_tab(records, 5 * n + k, cells[k]);
    set_at_dl_tab(offsets, n, static_cast<int32_t>(infos->length));
    const std::string info = "s" + std::to_string(n);
    memcat_d_string(infos, info.c_str(), info.size() + 1);
    set_at_dl_tab(offsets, n + 1, static_cast<int32_t>(infos->length));
    ++n;
  }
  if (n > 0) prune_matches_new(records, n, 3, ctx, nullptr);
  add_valid_matches_to_result(result, records, n, n, n, nullptr, map, infos, offsets, nullptr,
                              nullptr, 0, 0, ctx, nullptr, data, 0, nullptr);
  std::vector<Span> out;
  d_string *name = init_d_string(8), *info = init_d_string(8);
  for (uint32_t i = 0; i < get_nb_matches_tx_result(result); ++i) {
    get_pattern_names_tx_result(name, i, result, data);
    get_string_info_tx_result(info, i, result);
    const char *p = get_buff_d_string(name);
    out.push_back({*p == 'P' ? "P" : *p == 'Q' ? "Q" : "R",
                   static_cast<uint32_t>(get_word_start_tx_result(i, result)),
                   static_cast<uint32_t>(get_word_end_tx_result(i, result)),
                   get_buff_d_string(info)});
  }
  free_d_string(name);
  free_d_string(info);
  free_d_string(infos);
  free_dl_tab(records);
  free_dl_tab(map);
  free_dl_tab(offsets);
  rm_tx_result(result, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
  return out;
}

class Selection : public testing::TestWithParam<SelectCase> {};

TEST_P(Selection, KeepsTheExpectedMatches) {
  EXPECT_EQ(select(GetParam()), GetParam().survivors);
}

const SelectCase kSelectCases[] = {
    // Per-pattern pruning.
    {"merge_joins_touching_spans", 1, NONE, "", {}, nullptr,
     {{"P", 0, 2}, {"P", 2, 5}}, {{"P", 0, 5, "s0"}}},
    {"merge_leaves_adjacent_spans", 1, NONE, "", {}, nullptr,
     {{"P", 0, 2}, {"P", 3, 5}}, {{"P", 0, 2, "s0"}, {"P", 3, 5, "s1"}}},
    {"contained_keeps_partial_overlap", 2, NONE, "", {}, nullptr,
     {{"P", 0, 2}, {"P", 2, 5}}, {{"P", 0, 2, "s0"}, {"P", 2, 5, "s1"}}},
    {"exact_keeps_partial_overlap", 0, NONE, "", {}, nullptr,
     {{"P", 0, 2}, {"P", 2, 5}}, {{"P", 0, 2, "s0"}, {"P", 2, 5, "s1"}}},
    {"contained_drops_inner_span", 2, NONE, "", {}, nullptr,
     {{"P", 1, 3}, {"P", 0, 5}}, {{"P", 0, 5, "s1"}}},
    {"exact_duplicate_keeps_first_made", 0, NONE, "", {}, nullptr,
     {{"P", 3, 4}, {"P", 3, 4}}, {{"P", 3, 4, "s0"}}},
    {"merge_duplicate_keeps_first_made", 1, NONE, "", {}, nullptr,
     {{"P", 3, 4}, {"P", 3, 4}}, {{"P", 3, 4, "s0"}}},
    {"contained_duplicate_keeps_first_made", 2, NONE, "", {}, nullptr,
     {{"P", 3, 4}, {"P", 3, 4}}, {{"P", 3, 4, "s0"}}},
    // Longest and non-overlapping.
    {"longest_keeps_longest_and_isolated", 0, LONGEST, "", {}, nullptr,
     {{"P", 0, 1}, {"Q", 0, 3}, {"R", 4, 4}}, {{"Q", 0, 3, "s1"}, {"R", 4, 4, "s2"}}},
    {"nonoverlapping_keeps_shortest_and_isolated", 0, NONOVERLAPPING, "", {}, nullptr,
     {{"P", 0, 1}, {"Q", 0, 3}, {"R", 4, 4}}, {{"P", 0, 1, "s0"}, {"R", 4, 4, "s2"}}},
    {"longest_tie_keeps_lower_pattern", 0, LONGEST, "", {}, nullptr,
     {{"Q", 2, 3}, {"P", 2, 3}}, {{"P", 2, 3, "s1"}}},
    // A span pruning removed must not win: here it would take the shorter
    // live rival down and leave nothing.
    {"nonoverlapping_ignores_pruned_span", 2, NONOVERLAPPING, "", {}, nullptr,
     {{"P", 0, 5}, {"P", 1, 3}, {"Q", 0, 4}}, {{"Q", 0, 4, "s2"}}},
    {"longest_ignores_pruned_span", 1, LONGEST, "", {}, nullptr,
     {{"P", 1, 2}, {"P", 2, 6}, {"Q", 0, 3}}, {{"P", 1, 6, "s0"}}},
    // Relation tables.
    {"priority_higher_wins_same_span", 0, PRIORITIES, "Q > P\n", {}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 3}}, {{"Q", 2, 3, "s1"}}},
    {"priority_without_relation_rejects_both", 0, PRIORITIES, "", {}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 3}}, {}},
    {"priority_same_keeps_both", 0, PRIORITIES, "Q ~ P\n", {}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 3}}, {{"P", 2, 3, "s0"}, {"Q", 2, 3, "s1"}}},
    {"priority_much_higher_longer_rejects_shorter", 0, PRIORITIES, "Q >> P\n", {}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 6}}, {{"Q", 2, 6, "s1"}}},
    {"priority_higher_longer_rejects_longer", 0, PRIORITIES, "Q > P\n", {}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 6}}, {{"P", 2, 3, "s0"}}},
    {"priority_staggered_rejects_both", 0, PRIORITIES, "Q >> P\n", {}, nullptr,
     {{"P", 2, 4}, {"Q", 3, 6}}, {}},
    {"priority_disjoint_spans_untouched", 0, PRIORITIES, "", {}, nullptr,
     {{"P", 0, 1}, {"Q", 3, 4}}, {{"P", 0, 1, "s0"}, {"Q", 3, 4, "s1"}}},
    // One priority per pattern: the higher wins as ">" does, equal ones stay.
    {"per_pattern_higher_wins", 0, PRIORITIES, "", {1, 5, 0}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 3}}, {{"Q", 2, 3, "s1"}}},
    {"per_pattern_equal_keeps_both", 0, PRIORITIES, "", {4, 4, 0}, nullptr,
     {{"P", 2, 3}, {"Q", 2, 3}}, {{"P", 2, 3, "s0"}, {"Q", 2, 3, "s1"}}},
    // The filter.
    {"filter_drops_unadmitted_pattern", 0, NONE, "", {}, "Q",
     {{"P", 0, 0}, {"Q", 1, 1}}, {{"Q", 1, 1, "s1"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Selection, testing::ValuesIn(kSelectCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The earlier path's selection over (start, end) spans with keep bytes.
enum EarlierRule { KEEP_LONGEST, KEEP_NONOVERLAPPING, PRUNE_MERGE };

struct EarlierCase {
  const char *name;
  EarlierRule rule;
  std::vector<uint32_t> spans;    // pairs, end exclusive (PRUNE_MERGE: inclusive)
  std::vector<uint32_t> weights;  // none when empty
  std::vector<uint32_t> ids;      // PRUNE_MERGE: pattern of each candidate
  std::vector<uint8_t> keep;
  std::vector<uint32_t> spans_after;  // PRUNE_MERGE: the rewritten spans
};

void PrintTo(const EarlierCase &c, std::ostream *os) { *os << c.name; }

class EarlierSelection : public testing::TestWithParam<EarlierCase> {};

TEST_P(EarlierSelection, SetsKeepBytes) {
  const EarlierCase &c = GetParam();
  const uint32_t n = static_cast<uint32_t>(c.spans.size() / 2);
  std::vector<uint8_t> keep(n, 9);
  std::vector<uint32_t> spans = c.spans;
  const uint32_t *w = c.weights.empty() ? nullptr : c.weights.data();
  if (c.rule == KEEP_LONGEST) longest_matches_tx(keep.data(), spans.data(), w, n, 10);
  if (c.rule == KEEP_NONOVERLAPPING)
    nonoverlapping_matches_tx(keep.data(), spans.data(), w, n, 10, nullptr);
  if (c.rule == PRUNE_MERGE) {
    tx_context *ctx = init_tx_context();
    prune_matches(keep.data(), spans.data(), n - 1, 1, c.ids.data(), c.ids.data() + n - 1, ctx,
                  nullptr);
    rm_tx_context(ctx, 0);
    EXPECT_EQ(spans, c.spans_after);
  }
  EXPECT_EQ(keep, c.keep);
}

const EarlierCase kEarlierCases[] = {
    {"longest_keeps_longest_per_start_and_end", KEEP_LONGEST,
     {0, 2, 0, 4, 5, 6, 3, 4}, {}, {}, {0, 1, 1, 0}, {}},
    {"longest_same_span_keeps_first", KEEP_LONGEST, {1, 3, 1, 3}, {}, {}, {1, 0}, {}},
    {"longest_weight_decides_among_equal_spans", KEEP_LONGEST, {1, 3, 1, 3}, {1, 7}, {}, {0, 1}, {}},
    {"nonoverlapping_longer_score_wins", KEEP_NONOVERLAPPING,
     {0, 2, 0, 4, 5, 6}, {}, {}, {0, 1, 1}, {}},
    {"nonoverlapping_equal_twins_keep_first", KEEP_NONOVERLAPPING, {2, 4, 2, 4}, {}, {}, {1, 0}, {}},
    {"nonoverlapping_unblocked_loser_returns", KEEP_NONOVERLAPPING,
     {0, 6, 4, 9, 7, 10}, {}, {}, {1, 0, 1}, {}},
    {"prune_merges_one_pattern_overlaps", PRUNE_MERGE,
     {0, 2, 2, 5, 1, 3}, {}, {4, 4, 6}, {1, 0, 1}, {0, 5, 2, 5, 1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EarlierSelection, testing::ValuesIn(kEarlierCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
