// The trigger-set walker over hand-built trigger sets: a row per operator
// and mode (groups, captures, pushed labels, the constraint groups, the two
// pops of an ordered distance group, both paths of an alignment, prediction
// and completion of sub-rules), the bound on the node table, closes at the
// outermost level, missing sub-rule starts, a group's span, and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/pli/pli_args.h"
#include "oxle_support.h"
#include "support/recording_hook.h"
#include "walker_support.h"

namespace {

using namespace oxle_test;
using Path = std::vector<uint32_t>;
using Arcs = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;

// Rule labels: 43 and on.
const std::vector<std::string> names = {"a", "b", "c", "PER", "X", "NP", "NP2"};
enum : uint32_t { A = 43, B, C, PER, X, NP, NP2 };
constexpr uint32_t MARK = WALK_CAPTURE_MARK;

// A static trigger set holding the paths from state 0 (shared prefixes).
ox_trigset *from_paths(const std::vector<Path> &paths) {
  AT_L44 *a = init_at_l44(10);
  add_state_at_l44(a);
  for (Path p : paths) {
    p.push_back(100000001);
    add_path_tree_at_l44(a, 0, p.data(), 5);
  }
  FSOBJECT *f = at_l44_to_fsobject(a);
  ox_trigset *t = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  return t;
}

ox_trigset *from_arcs(uint32_t states, const Arcs &arcs) {
  FSOBJECT *f = automaton(states, arcs);
  ox_trigset *t = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  return t;
}

std::string value(uint32_t v) {
  if (v == MARK) return "|";
  if (v >= 43 && v < 43 + names.size()) return names[v - 43];
  return std::to_string(v);
}

// Each recorded match as "action/label [memory, top first] (arguments)".
std::vector<std::string> matches_of(const trigset_match_result *r) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < r->nb_matches; ++i) {
    const pli_prog_env *env = get_match_trigset_match_result(r, i);
    std::string s = std::to_string(env->action) + "/" + std::to_string(env->label) + " [";
    for (uint32_t k = 0; k < env->mem_length; ++k)
      s += (k ? " " : "") + value(static_cast<uint32_t>(get_at_dl_tab(env->mem_stack, k)));
    s += "] (";
    for (uint32_t k = 0; k < env->nb_arg_words; ++k)
      s += (k ? " " : "") + std::to_string(get_at_dl_tab(env->arg_words, k));
    out.push_back(s + ")");
  }
  return out;
}

struct Walked {
  Engine engine;
  Words words{names};
  std::vector<std::string> run(ox_trigset *t, const ox *rules = nullptr) {
    clear_trigset_match_result(engine->match_result);
    match_trigset_ox(engine->match_result, words.l, rules, t, nullptr, engine.get());
    auto got = matches_of(engine->match_result);
    std::sort(got.begin(), got.end());
    return got;
  }
};

struct WalkCase {
  std::string name;
  std::vector<std::string> words;
  std::vector<uint32_t> sentences, paragraphs;
  std::function<void(Words &)> items;  // further lattice items
  std::function<ox_trigset *()> trigset;
  std::vector<std::string> matches;    // sorted
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class Walker : public testing::TestWithParam<WalkCase> {};

TEST_P(Walker, RecordsTheMatches) {
  const WalkCase &c = GetParam();
  RecordingHooks hooks;
  Walked w;
  w.words.set(c.words, c.sentences, c.paragraphs);
  if (c.items) c.items(w.words);
  ox_trigset *t = c.trigset();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(w.run(t), c.matches);
  EXPECT_EQ(hooks.count(), 0u) << hooks.reports().front().text;
  rm_ox_trigset(t, 0);
}

const std::vector<std::string> abcab = {"a", "b", "c", "a", "b"};
const std::vector<std::string> abcabc = {"a", "b", "c", "a", "b", "c"};

// Two groups, a then c, inside the operator that opens and closes them.
Path two_groups(std::initializer_list<uint32_t> open, uint32_t close) {
  Path p(open);
  for (uint32_t v : Path{2, 4, A, 5, PER, 3, 2, 4, C, 5, PER, 3, close, 7, 29, 10})
    p.push_back(v);
  return p;
}

const WalkCase walk_cases[] = {
    {"an_action_at_state_0_matches_an_empty_lattice", {}, {}, {}, nullptr,
     [] { return from_paths({{7, 29, 10}}); }, {"29/10 [] ()"}},
    {"a_captured_word_sequence_anywhere", abcab, {}, {}, nullptr,
     [] { return from_paths({{2, 4, A, B, 5, PER, 3, 7, 29, 10, 36, 0, 1}}); },
     {"29/10 [PER 1 0 |] (36 0 1)", "29/10 [PER 4 3 |] (36 0 1)"}},
    {"labels_of_one_group_match_consecutive_items", abcab, {}, {}, nullptr,
     [] { return from_paths({{2, 4, B, C, 5, PER, 3, 7, 29, 10}, {2, 4, A, C, 5, X, 3, 7, 28, 11}}); },
     {"29/10 [PER 2 1 |] ()"}},
    {"a_closed_group_leaves_the_position_unanchored", abcab, {}, {}, nullptr,
     [] { return from_paths({{2, A, 3, 2, 4, C, 5, PER, 3, 7, 29, 10}}); },
     {"29/10 [PER 2 |] ()", "29/10 [PER 2 |] ()"}},
    {"a_group_closed_inside_its_capture_has_no_memory", abcab, {}, {}, nullptr,
     [] { return from_paths({{2, 4, A, 3, 3, 7, 29, 10}}); }, {"29/10 [] ()", "29/10 [] ()"}},
    {"a_capture_flag_follows_the_capture_label", {"a"}, {}, {}, nullptr,
     [] { return from_paths({{2, 4, A, 5, PER, 20, 3, 7, 29, 10}}); }, {"29/10 [20 PER 0 |] ()"}},
    {"a_pushed_label_is_on_the_memory", {}, {}, {}, nullptr,
     [] { return from_paths({{10, PER, 7, 29, 10}}); }, {"29/10 [PER] ()"}},
    {"a_skipped_label_matches_nothing", {}, {}, {}, nullptr,
     [] { return from_paths({{27, PER, 7, 30, 10}}); }, {"30/10 [] ()"}},
    {"an_unordered_group_only_groups", abcab, {}, {}, nullptr,
     [] { return from_paths({two_groups({11}, 12)}); },
     {"29/10 [PER 2 | PER 0 |] ()", "29/10 [PER 2 | PER 3 |] ()"}},
    {"a_sentence_group_keeps_its_items_in_one_sentence", abcab, {0, 0, 0, 1, 1}, {}, nullptr,
     [] { return from_paths({two_groups({23}, 24)}); }, {"29/10 [PER 2 | PER 0 |] ()"}},
    {"an_unordered_close_keeps_the_constraints", abcab, {0, 0, 0, 1, 1}, {}, nullptr,
     [] {
       Path p = {23, 11, 2, 4, A, 5, PER, 3, 12, 2, 4, C, 5, PER, 3, 24, 7, 29, 10};
       return from_paths({p});
     },
     {"29/10 [PER 2 | PER 0 |] ()"}},
    {"a_paragraph_group_keeps_its_items_in_one_paragraph", abcab, {}, {0, 0, 1, 1, 1}, nullptr,
     [] { return from_paths({two_groups({41}, 42)}); }, {"29/10 [PER 2 | PER 3 |] ()"}},
    {"an_ordered_group_keeps_the_text_order", abcab, {}, {}, nullptr,
     [] {
       Path p = {25, 2, 4, C, 5, PER, 3, 2, 4, A, 5, PER, 3, 26, 7, 29, 10};
       return from_paths({p});
     },
     {"29/10 [PER 3 | PER 2 |] ()"}},
    {"a_distance_group_opens_a_window_both_ways", abcab, {}, {}, nullptr,
     [] { return from_paths({two_groups({13, 1}, 14)}); }, {"29/10 [PER 2 | PER 3 |] ()"}},
    {"an_ordered_distance_group_looks_forward_only", abcabc, {}, {}, nullptr,
     [] { return from_paths({two_groups({15, 2}, 16)}); },
     {"29/10 [PER 2 | PER 0 |] ()", "29/10 [PER 5 | PER 3 |] ()"}},
    {"an_ordered_distance_close_pops_both_entries", abcabc, {}, {}, nullptr,
     [] {
       Path p = {15, 2, 2, 4, A, 5, PER, 3, 2, 4, C, 5, PER, 3, 16, 2, 4, B, 5, X, 3, 7, 29, 10};
       return from_paths({p});
     },
     // b anywhere after the group: an order entry left behind would keep b
     // from starting before c.
     {"29/10 [X 1 | PER 2 | PER 0 |] ()", "29/10 [X 1 | PER 5 | PER 3 |] ()",
      "29/10 [X 4 | PER 2 | PER 0 |] ()", "29/10 [X 4 | PER 5 | PER 3 |] ()"}},
    {"an_alignment_captures_its_first_part", abcab,
     {}, {},
     [](Words &w) {
       w.item("PER", 3, 5);  // id 5: a b
       w.item("PER", 0, 1);  // id 6: the words end one word later
     },
     [] {
       return from_paths({{27, PER, 21, 2, 4, PER, 5, PER, 3, 2, A, B, 3, 22, 7, 30, 10}});
     },
     {"30/10 [PER 5 |] ()"}},
    {"an_alignment_captures_its_second_part", abcab, {}, {},
     [](Words &w) {
       w.item("PER", 3, 5);
       w.item("PER", 0, 1);
     },
     [] { return from_paths({{21, 2, PER, 3, 2, 4, A, B, 5, X, 3, 22, 7, 29, 10}}); },
     {"29/10 [X 4 3 |] ()"}},
    {"an_alignment_captures_inside_its_first_part", abcab, {}, {},
     [](Words &w) {
       w.item("PER", 3, 5);
       w.item("PER", 0, 1);
     },
     [] { return from_paths({{21, 2, A, 4, B, 5, X, 3, 2, PER, 3, 22, 7, 29, 10}}); },
     {"29/10 [X 4 |] ()"}},
    {"an_alignment_captures_two_items_of_its_first_part", abcab, {}, {},
     [](Words &w) {
       w.item("PER", 3, 5);
       w.item("PER", 0, 1);
     },
     [] { return from_paths({{21, 2, 4, A, B, 5, X, 3, 2, PER, 3, 22, 7, 29, 10}}); },
     {"29/10 [X 4 3 |] ()"}},
    {"sub_rules_predicted_at_the_start_complete_into_the_rule", abcab, {}, {}, nullptr,
     [] {
       // 0 -17-> 1 (NP -> 3), 0 -18-> 2 (NP -> 4); the sub-rule from 4:
       // 2 4 a 5 PER 3 19 NP; after it, 3: 7 29 10.
       return from_arcs(19, {{0, 17, 1}, {0, 18, 2}, {1, NP, 3}, {2, NP, 4}, {3, 7, 5},
                             {5, 29, 6}, {6, 10, 7}, {4, 2, 8}, {8, 4, 9}, {9, A, 10},
                             {10, 5, 11}, {11, PER, 12}, {12, 3, 13}, {13, 19, 14},
                             {14, NP, 15}});
     },
     {"29/10 [PER 0 |] ()", "29/10 [PER 3 |] ()"}},
    {"a_sub_rule_predicted_inside_a_rule", {"c", "a", "b"}, {}, {}, nullptr,
     [] {
       // 0 -27 X-> 2; 2 -17-> 3 (NP -> 5), 2 -18-> 4 (NP -> 6); the
       // sub-rule from 6: 2 4 b 5 PER 3 19 NP; after it, 5: 7 29 10.
       return from_arcs(20, {{0, 27, 1}, {1, X, 2}, {2, 17, 3}, {2, 18, 4}, {3, NP, 5},
                             {4, NP, 6}, {5, 7, 7}, {7, 29, 8}, {8, 10, 9}, {6, 2, 10},
                             {10, 4, 11}, {11, B, 12}, {12, 5, 13}, {13, PER, 14},
                             {14, 3, 15}, {15, 19, 16}, {16, NP, 17}});
     },
     {"29/10 [PER 2 |] ()"}},
    {"a_sub_rule_nobody_waits_for_completes_nothing", abcab, {}, {}, nullptr,
     [] {
       return from_arcs(19, {{0, 17, 1}, {0, 18, 2}, {1, NP, 3}, {2, NP, 4}, {3, 7, 5},
                             {5, 29, 6}, {6, 10, 7}, {4, 2, 8}, {8, 4, 9}, {9, A, 10},
                             {10, 5, 11}, {11, PER, 12}, {12, 3, 13}, {13, 19, 14},
                             {14, NP2, 15}});
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Operators, Walker, testing::ValuesIn(walk_cases),
                         [](const auto &info) { return info.param.name; });

TEST(Walker, WalksADynamicTriggerSet) {
  Walked w;
  w.words.set(abcab);
  ox_trigset *dynamic = w.engine->match_result->dynamic_trigset;
  const uint32_t words[] = {A, B};
  const uint32_t args[] = {38, 2, 39};
  add_match_to_dynamic_ox_trigset(dynamic, words, 2, args, 3, 10, PER, w.engine->pools);
  match_trigset_ox(w.engine->dynamic_match_result, w.words.l, nullptr, dynamic, nullptr,
                   w.engine.get());
  auto got = matches_of(w.engine->dynamic_match_result);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"29/10 [PER 1 0 |] (38 2 39)",
                                           "29/10 [PER 4 3 |] (38 2 39)"}));
}

// ---------------------------------------------------------------------------
// Bounds and unsound trigger sets

// The nodes of the last trace dump.
size_t traced_nodes(const std::string &out) {
  const size_t last = out.rfind("[ops]/[mem]/[con]\n");
  if (last == std::string::npos) return 0;
  return static_cast<size_t>(std::count(out.begin() + static_cast<long>(last), out.end(), '\n')) - 1;
}

std::string traced(Walked &w, ox_trigset *t) {
  ox rules{};
  rules.trace = 1;
  testing::internal::CaptureStdout();
  w.run(t, &rules);
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(Walker, ANodeTableLimitStopsAnEndlessWalkAndKeepsItsMatches) {
  RecordingHooks hooks;
  Walked w;
  w.words.set(abcab);
  // Every node records a match and skips back to state 0: no end.
  ox_trigset *t = from_arcs(5, {{0, 7, 1}, {1, 29, 2}, {2, 10, 3}, {0, 27, 4}, {4, X, 0}});
  // The first node (14 cells), then per round a match (a new record of 200
  // cells, no memory) and the next node (14): five rounds fill 1084 cells.
  set_node_limit_trigset_match_result(w.engine->match_result, 1084);
  const auto got = w.run(t);
  EXPECT_EQ(got.size(), 5u);
  EXPECT_TRUE(hooks.saw("Trigger-set walk stopped at 1084 cells"));
  EXPECT_EQ(hooks.reports().front().level, KX_LEVEL_WARNING);
  EXPECT_EQ(hooks.count(), 1u);
  EXPECT_EQ(w.engine->match_result->node_limit, 1084u);
  // A second walk reuses the five records, which hold no memory: five rounds
  // of 14 cells, then four new ones of 214 (940 cells).
  EXPECT_EQ(w.run(t).size(), 9u);
  EXPECT_TRUE(hooks.saw("Trigger-set walk stopped at 940 cells"));
  set_node_limit_trigset_match_result(w.engine->match_result, 0);
  EXPECT_EQ(w.engine->match_result->node_limit, WALK_DEFAULT_NODE_LIMIT);
  rm_ox_trigset(t, 0);
}

// Rules whose captures close into the end of their rule, and others: at
// every node-table limit the walk records the same matches, in the same
// order, and stops at the same figure. Each row lists the limits at which
// the outcome changes: (limit, matches recorded, cells in the warning, or
// RAN when the walk ran to its end); a limit between two rows has the lower
// row's outcome.
constexpr uint32_t RAN = ~0u;

struct LimitRow {
  uint32_t limit, matches, stopped_at;
};

struct LimitCase {
  std::string name;
  std::vector<std::string> words;
  std::vector<Path> paths;
  std::vector<std::string> in_order;  // every match, in the order recorded
  std::vector<LimitRow> rows;
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

class WalkerLimits : public testing::TestWithParam<LimitCase> {};

// The matches in the order recorded, and the figure of the warning (RAN
// when the walk ran to its end).
std::pair<std::vector<std::string>, uint32_t> walk_limited(const LimitCase &c, uint32_t limit) {
  RecordingHooks hooks;
  Walked w;
  w.words.set(c.words);
  ox_trigset *t = from_paths(c.paths);
  set_node_limit_trigset_match_result(w.engine->match_result, limit);
  clear_trigset_match_result(w.engine->match_result);
  match_trigset_ox(w.engine->match_result, w.words.l, nullptr, t, nullptr, w.engine.get());
  rm_ox_trigset(t, 0);
  uint32_t at = RAN;
  for (const auto &r : hooks.reports())
    if (r.text.rfind("Trigger-set walk stopped at ", 0) == 0)
      at = static_cast<uint32_t>(std::stoul(r.text.substr(28)));
  return {matches_of(w.engine->match_result), at};
}

TEST_P(WalkerLimits, StopWhereTheNodesWouldFillTheTable) {
  const LimitCase &c = GetParam();
  const uint32_t last = c.rows.back().limit;
  EXPECT_EQ(walk_limited(c, 0).first, c.in_order);
  size_t row = 0;
  for (uint32_t limit = c.rows.front().limit; limit <= last + 1; ++limit) {
    while (row + 1 < c.rows.size() && c.rows[row + 1].limit <= limit) ++row;
    const auto [matches, at] = walk_limited(c, limit);
    ASSERT_EQ(matches.size(), c.rows[row].matches) << "limit " << limit;
    ASSERT_EQ(at, c.rows[row].stopped_at) << "limit " << limit;
    // What a limited walk keeps is how the whole walk begins.
    for (size_t k = 0; k < matches.size(); ++k) ASSERT_EQ(matches[k], c.in_order[k]);
  }
}

const LimitCase limit_cases[] = {
    {"a_capture_that_closes_its_rule", abcab, {{2, 4, A, B, 5, PER, 3, 7, 29, 10}},
     {"29/10 [PER 4 3 |] ()", "29/10 [PER 1 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {45, 0, 45}, {61, 0, 61}, {77, 0, 77}, {93, 0, 93},
      {109, 0, 109}, {123, 0, 123}, {327, 1, 327}, {343, 1, 343}, {359, 1, 359}, {373, 1, 373},
      {577, 2, RAN}}},
    {"a_capture_flag_before_the_close", abcab, {{2, 4, A, 5, PER, 20, 3, 7, 29, 10}},
     {"29/10 [20 PER 3 |] ()", "29/10 [20 PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {45, 0, 45}, {61, 0, 61}, {77, 0, 77}, {94, 0, 94},
      {108, 0, 108}, {312, 1, 312}, {329, 1, 329}, {343, 1, 343}, {547, 2, RAN}}},
    {"an_action_inside_a_sentence_group", abcab, {{23, 2, 4, A, 5, PER, 3, 7, 29, 10}},
     {"29/10 [PER 3 |] ()", "29/10 [PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {30, 0, 30}, {46, 0, 46}, {62, 0, 62}, {80, 0, 80}, {98, 0, 98},
      {114, 0, 114}, {129, 0, 129}, {332, 1, 332}, {348, 1, 348}, {363, 1, 363}, {566, 2, RAN}}},
    {"a_second_group_after_the_first_capture", abcab,
     {{2, 4, A, 5, PER, 3, 2, 4, C, 5, X, 3, 7, 29, 10}},
     {"29/10 [X 2 | PER 3 |] ()", "29/10 [X 2 | PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {45, 0, 45}, {61, 0, 61}, {77, 0, 77}, {93, 0, 93},
      {107, 0, 107}, {122, 0, 122}, {138, 0, 138}, {154, 0, 154}, {170, 0, 170}, {184, 0, 184},
      {390, 1, 390}, {406, 1, 406}, {420, 1, 420}, {435, 1, 435}, {451, 1, 451}, {467, 1, 467},
      {483, 1, 483}, {497, 1, 497}, {703, 2, RAN}}},
    {"an_unordered_group_that_closes_after_the_capture", abcab,
     {{11, 2, 4, A, 5, PER, 3, 12, 7, 29, 10}},
     {"29/10 [PER 3 |] ()", "29/10 [PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {44, 0, 44}, {60, 0, 60}, {76, 0, 76}, {92, 0, 92},
      {108, 0, 108}, {123, 0, 123}, {137, 0, 137}, {340, 1, 340}, {356, 1, 356}, {371, 1, 371},
      {385, 1, 385}, {588, 2, RAN}}},
    {"rules_that_share_their_first_label", abcabc,
     {{2, 4, A, 5, PER, 3, 7, 29, 10}, {2, 4, A, B, 5, X, 3, 7, 28, 11},
      {2, 4, B, 5, X, 3, 7, 29, 12}},
     {"29/12 [X 4 |] ()", "29/12 [X 1 |] ()", "28/11 [X 4 3 |] ()", "29/10 [PER 3 |] ()",
      "28/11 [X 1 0 |] ()", "29/10 [PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {45, 0, 45}, {61, 0, 61}, {77, 0, 77}, {93, 0, 93},
      {109, 0, 109}, {125, 0, 125}, {139, 0, 139}, {342, 1, 342}, {358, 1, 358}, {372, 1, 372},
      {575, 2, 575}, {591, 2, 591}, {607, 2, 607}, {623, 2, 623}, {637, 2, 637}, {841, 3, 841},
      {855, 3, 855}, {1058, 4, 1058}, {1074, 4, 1074}, {1090, 4, 1090}, {1106, 4, 1106},
      {1120, 4, 1120}, {1324, 5, 1324}, {1338, 5, 1338}, {1541, 6, RAN}}},
    {"one_capture_with_two_actions_and_two_labels", abcab,
     {{2, 4, A, 5, PER, 3, 7, 29, 10, 36, 0, 0}, {2, 4, A, 5, PER, 3, 7, 28, 11},
      {2, 4, A, 5, PER, 3, 7, 29, 12}},
     {"28/11 [PER 3 |] ()", "29/10 [PER 3 |] (36 0 0)", "29/12 [PER 3 |] ()", "28/11 [PER 0 |] ()",
      "29/10 [PER 0 |] (36 0 0)", "29/12 [PER 0 |] ()"},
     {{1, 0, 0}, {14, 0, 14}, {29, 0, 29}, {45, 0, 45}, {61, 0, 61}, {77, 0, 77}, {93, 0, 93},
      {107, 0, 107}, {310, 1, 310}, {516, 2, 516}, {719, 3, 719}, {735, 3, 735}, {749, 3, 749},
      {952, 4, 952}, {1158, 5, 1158}, {1361, 6, RAN}}},
};

INSTANTIATE_TEST_SUITE_P(Tails, WalkerLimits, testing::ValuesIn(limit_cases),
                         [](const auto &info) { return info.param.name; });

class OutermostClose : public testing::TestWithParam<uint32_t> {};

TEST_P(OutermostClose, CreatesNoNode) {
  RecordingHooks hooks;
  Walked w;
  w.words.set(abcab);
  ox_trigset *t = from_paths({{GetParam(), 7, 29, 10}});
  const std::string out = traced(w, t);
  EXPECT_EQ(traced_nodes(out), 1u);
  EXPECT_EQ(w.engine->nb_walker_nodes, 1u);  // the engine counts the nodes stored
  EXPECT_EQ(w.engine->match_result->nb_matches, 0u);
  EXPECT_EQ(hooks.count(), 0u);
  rm_ox_trigset(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Closes, OutermostClose, testing::Values(12u, 14u, 16u, 24u, 26u, 42u),
                         [](const auto &info) { return "label_" + std::to_string(info.param); });

class OperatorModes : public testing::TestWithParam<uint32_t> {};

TEST_P(OperatorModes, PassOverLabelsTheyDoNotInterpret) {
  Walked w;
  w.words.set(abcab);
  ox_trigset *t = from_paths({{GetParam(), 7, 29, 10}});
  EXPECT_TRUE(w.run(t).empty());
  rm_ox_trigset(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Labels, OperatorModes, testing::Values(0u, 3u, 5u, 18u, 20u, 22u, 43u),
                         [](const auto &info) { return "label_" + std::to_string(info.param); });

TEST(Walker, ASubRuleMissingFromTheStartMapCreatesNoNode) {
  RecordingHooks hooks;
  Walked w;
  w.words.set(abcab);
  // As the rule predicted inside a rule, but the start map has no NP.
  ox_trigset *t = from_arcs(10, {{0, 27, 1}, {1, X, 2}, {2, 17, 3}, {2, 18, 4}, {3, NP, 5},
                                 {4, NP2, 6}, {5, 7, 7}, {7, 29, 8}, {8, 10, 9}});
  const std::string out = traced(w, t);
  EXPECT_TRUE(hooks.saw("[3244] Missing rec"));
  EXPECT_EQ(traced_nodes(out), 2u);  // the start and the skip
  EXPECT_EQ(w.engine->nb_walker_nodes, 2u);
  EXPECT_EQ(w.engine->match_result->nb_matches, 0u);
  rm_ox_trigset(t, 0);
}

TEST(Walker, TheFirstPassOfAPredictionKeepsARepeatedStartState) {
  Walked w;
  w.words.set({});
  // NP and NP2 both start at state 4; a skip stores a second node.
  ox_trigset *t = from_arcs(7, {{0, 17, 1}, {0, 18, 2}, {1, NP, 3}, {1, NP2, 3}, {2, NP, 4},
                                {2, NP2, 4}, {0, 27, 5}, {5, X, 6}});
  // Node 0 holds (0, 0), (4, 0), (4, 0): the next node's items begin at 7.
  EXPECT_NE(traced(w, t).find("\n14:100000000 100000000 7 "), std::string::npos);
  rm_ox_trigset(t, 0);
}

TEST(Walker, ADynamicTriggerSetNeverPredicts) {
  const Arcs arcs = {{0, 17, 1}, {1, NP, 2}, {0, 18, 3}, {3, NP, 4},
                     {4, 7, 5},  {5, 29, 6}, {6, 10, 7}};
  Walked w;
  w.words.set({});
  ox_trigset *t = from_arcs(8, arcs);
  EXPECT_EQ(w.run(t), (std::vector<std::string>{"29/10 [] ()"}));
  rm_ox_trigset(t, 0);
  ox_trigset *dynamic = init_ox_trigset();
  dynamic->dynamic = init_at_l44(10);
  for (int i = 0; i < 8; ++i) add_state_at_l44(dynamic->dynamic);
  for (const auto &[from, label, to] : arcs) add_tr_at_l44_ordered(dynamic->dynamic, from, label, to);
  dynamic->nb_states = dynamic->dynamic->nb_states;
  EXPECT_TRUE(w.run(dynamic).empty());
  rm_at_l44(dynamic->dynamic, 0);
  dynamic->dynamic = nullptr;
  rm_ox_trigset(dynamic, 0);
}

// ---------------------------------------------------------------------------
// The walker's stack operations, prediction and completion on their own

// A stored node with these operator and constraint cells, linked as given.
uint32_t stored(node_set *set, trigset_node *w, const Path &ops, const Path &con,
                uint32_t prev_op = ABSENT, uint32_t prev_con = ABSENT, uint32_t below = 0) {
  reset_trigset_node(w);
  for (uint32_t v : ops) set_at_dl_tab(w->ops, w->nb_ops++, static_cast<int32_t>(v));
  for (uint32_t v : con) set_at_dl_tab(w->con, w->nb_con++, static_cast<int32_t>(v));
  w->header[NODE_TYPE] = ops.empty() ? 0 : static_cast<int32_t>(ops.back());
  w->header[NODE_PREV_OP] = static_cast<int32_t>(prev_op);
  w->header[NODE_PREV_CON] = static_cast<int32_t>(prev_con);
  w->header[NODE_CONS_SIZE] = static_cast<int32_t>(con.size() + below);
  return store_trigset_node(set, w);
}

Path working_con(const trigset_node *w) {
  Path out;
  for (uint32_t k = 0; k < w->nb_con; ++k) out.push_back(static_cast<uint32_t>(get_at_dl_tab(w->con, k)));
  return out;
}

struct PopCase {
  std::string name;
  Path segment;  // of the node whose stack is popped
  Path kept;
};

void PrintTo(const PopCase &c, std::ostream *os) { *os << c.name; }

class ConstraintPop : public testing::TestWithParam<PopCase> {};

// Over a stack whose lower segment (in another node) holds one sentence
// entry: the top segment loses its topmost sentence, order or distance
// entry and what lies above it; the lower segment stays linked.
TEST_P(ConstraintPop, DropsTheTopmostEntryAndWhatLiesAboveIt) {
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  const uint32_t lower = stored(set, w, {}, {CON_SENT});
  const uint32_t top = stored(set, w, {}, GetParam().segment, ABSENT, lower, 1);
  reset_trigset_node(w);
  ASSERT_EQ(pop_con_stack_trigset_node(set, top, w), 1);
  EXPECT_EQ(working_con(w), GetParam().kept);
  EXPECT_EQ(static_cast<uint32_t>(w->header[NODE_CONS_SIZE]), GetParam().kept.size() + 1);
  EXPECT_EQ(static_cast<uint32_t>(w->header[NODE_PREV_CON]), lower);
  free_trigset_node(w);
  free_node_set(set, engine.get());
}

INSTANTIATE_TEST_SUITE_P(
    Segments, ConstraintPop,
    testing::Values(PopCase{"a_sentence_group", {CON_GROUP, CON_SENT}, {CON_GROUP}},
                    PopCase{"an_anchored_order_below_a_paragraph", {CON_GROUP, CON_ORD_AT, 4, CON_PARA_AT, 1}, {CON_GROUP}},
                    PopCase{"a_distance_with_its_cells", {CON_GROUP, CON_DIST_AT, 2, 0, 5}, {CON_GROUP}},
                    // The paragraph entry is none of the three: no such
                    // entry, the whole segment goes.
                    PopCase{"a_paragraph_group_alone", {CON_GROUP, CON_PARA}, {}},
                    PopCase{"the_entry_first_in_its_segment", {CON_SENT, CON_GROUP, CON_PARA}, {}}),
    [](const auto &info) { return info.param.name; });

TEST(WalkerStacks, APopOfANodeWithoutOwnCellsWorksOnTheSegmentItLinksTo) {
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  const uint32_t lower = stored(set, w, {}, {CON_GROUP, CON_ORD});
  const uint32_t top = stored(set, w, {}, {}, ABSENT, lower, 2);
  reset_trigset_node(w);
  ASSERT_EQ(pop_con_stack_trigset_node(set, top, w), 1);
  EXPECT_EQ(working_con(w), Path{CON_GROUP});
  EXPECT_EQ(w->header[NODE_CONS_SIZE], 1);
  EXPECT_EQ(static_cast<uint32_t>(w->header[NODE_PREV_CON]), ABSENT);
  free_trigset_node(w);
  free_node_set(set, engine.get());
}

TEST(WalkerStacks, EmptyStacksAreErrorsAndLeaveTheWorkingNode) {
  RecordingHooks hooks;
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  const uint32_t bare = stored(set, w, {}, {});
  reset_trigset_node(w);
  EXPECT_EQ(pop_con_stack_trigset_node(set, bare, w), 0);
  EXPECT_TRUE(hooks.saw("pop an empty constraint stack"));
  EXPECT_EQ(replace_op_stack_trigset_node(set, bare, w, WALK_ALIGNED), 0);
  EXPECT_TRUE(hooks.saw("Incorrect op stack size"));
  EXPECT_EQ(w->nb_con + w->nb_ops, 0u);
  EXPECT_EQ(w->header[NODE_TYPE], 0);
  free_trigset_node(w);
  free_node_set(set, engine.get());
}

TEST(WalkerStacks, AReplacedTopKeepsTheCellsBelowAndTheLink) {
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  const uint32_t frame = stored(set, w, {WALK_IN_SENT}, {});
  const uint32_t n = stored(set, w, {WALK_IN_MATCH, WALK_ALIGNED_MATCH_1}, {}, frame);
  reset_trigset_node(w);
  ASSERT_EQ(replace_op_stack_trigset_node(set, n, w, WALK_ALIGNED), 1);
  ASSERT_EQ(w->nb_ops, 2u);
  EXPECT_EQ(get_at_dl_tab(w->ops, 0), static_cast<int32_t>(WALK_IN_MATCH));
  EXPECT_EQ(get_at_dl_tab(w->ops, 1), static_cast<int32_t>(WALK_ALIGNED));
  EXPECT_EQ(w->header[NODE_TYPE], static_cast<int32_t>(WALK_ALIGNED));
  EXPECT_EQ(static_cast<uint32_t>(w->header[NODE_PREV_OP]), frame);
  free_trigset_node(w);
  free_node_set(set, engine.get());
}

std::vector<std::pair<uint32_t, uint32_t>> working_items(const trigset_node *w) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint32_t k = 0; k < w->nb_items; ++k)
    out.emplace_back(get_at_dl_tab(w->items, 2 * k), get_at_dl_tab(w->items, 2 * k + 1));
  return out;
}

// State 0 predicts NP (start state 3), which predicts NP2 through a start
// map of its own (start state 6) and NP again (not listed twice).
TEST(WalkerPrediction, TheClosureListsEachStartStateOnceAfterTheFirstPass) {
  Engine engine;
  trigset_node *w = init_trigset_node();
  ox_trigset *t = from_arcs(8, {{0, 17, 1}, {0, 18, 2}, {1, NP, 3}, {2, NP, 3}, {3, 17, 4},
                                {3, 18, 5}, {4, NP2, 6}, {4, NP, 7}, {5, NP2, 6}, {5, NP, 3}});
  reset_trigset_node(w);
  EXPECT_EQ(applies_predictor(t, 0, 9, 2, w, engine.get()), 2u);
  using Items = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(working_items(w), (Items{{3, 9}, {6, 9}}));
  // A sub-rule missing from the start map adds nothing, with its message.
  RecordingHooks hooks;
  reset_trigset_node(w);
  EXPECT_EQ(applies_predictor(t, 0, 9, 6, w, engine.get()), 0u);
  EXPECT_TRUE(hooks.saw("[3244] Missing rec"));
  EXPECT_EQ(applies_predictor(t, 6, 9, 2, w, engine.get()), 0u);
  EXPECT_TRUE(hooks.saw("[3243] Incorrect OX in match_ox"));
  rm_ox_trigset(t, 0);
  free_trigset_node(w);
}

// The origin node waits in states 1 and 2; only state 1's prediction
// (through 3) holds the finished sub-rule NP.
TEST(WalkerPrediction, ACompletionResumesTheItemsThatWaitForTheSubRule) {
  RecordingHooks hooks;
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  ox_trigset *t = from_arcs(9, {{1, 17, 3}, {2, 17, 4}, {3, NP, 5}, {4, NP2, 6}, {7, NP, 8}, {8, X, 0}});
  reset_trigset_node(w);
  set_at_dl_tab(w->items, 0, 1);
  set_at_dl_tab(w->items, 1, 11);
  set_at_dl_tab(w->items, 2, 2);
  set_at_dl_tab(w->items, 3, 12);
  w->nb_items = 2;
  const uint32_t origin = store_trigset_node(set, w);
  using Items = std::vector<std::pair<uint32_t, uint32_t>>;
  reset_trigset_node(w);
  EXPECT_EQ(applies_completer(t, set, origin, 7, w), 1u);
  EXPECT_EQ(working_items(w), (Items{{5, 11}}));
  // State 8 names X, which nobody waits for; state 5 has no transition.
  reset_trigset_node(w);
  EXPECT_EQ(applies_completer(t, set, origin, 8, w), 0u);
  EXPECT_FALSE(hooks.saw("[1347] Incorrect internal"));
  EXPECT_EQ(applies_completer(t, set, origin, 5, w), 0u);
  EXPECT_TRUE(hooks.saw("[1347] Incorrect internal"));
  rm_ox_trigset(t, 0);
  free_trigset_node(w);
  free_node_set(set, engine.get());
}

// ---------------------------------------------------------------------------
// A group's span

// The items of each recorded match's capture (its memory between the capture
// label and the capture mark), longest first.
std::vector<std::vector<uint32_t>> captures_of(const trigset_match_result *r) {
  std::vector<std::vector<uint32_t>> out;
  for (uint32_t i = 0; i < r->nb_matches; ++i) {
    const pli_prog_env *env = get_match_trigset_match_result(r, i);
    std::vector<uint32_t> items;
    for (uint32_t k = 1; k < env->mem_length; ++k) {
      const auto v = static_cast<uint32_t>(get_at_dl_tab(env->mem_stack, k));
      if (v == MARK) break;
      items.push_back(v);
    }
    out.push_back(items);
  }
  std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
  return out;
}

// 2, 4, first, then any number of `more`, 5, PER, 3, 7, 29, 10.
ox_trigset *run_rule(const std::vector<uint32_t> &first, const std::vector<uint32_t> &more) {
  Arcs arcs = {{0, 2, 1}, {1, 4, 2}, {3, 5, 4}, {4, PER, 5}, {5, 3, 6}, {6, 7, 7}, {7, 29, 8}, {8, 10, 9}};
  for (uint32_t l : first) arcs.emplace_back(2, l, 3);
  for (uint32_t l : more) arcs.emplace_back(3, l, 3);
  return from_arcs(10, arcs);
}

TEST(WalkerSpan, AGroupTakesItemsUpToItsSpan) {
  Walked w;
  const uint32_t n = WALK_GROUP_SPAN + 3;
  w.words.set(std::vector<std::string>(n, "a"));
  ox_trigset *t = run_rule({A}, {A});
  w.run(t);
  const auto got = captures_of(w.engine->match_result);
  // Every run of one to WALK_GROUP_SPAN words, none longer.
  uint32_t runs = 0;
  for (uint32_t s = 0; s < n; ++s) runs += std::min(WALK_GROUP_SPAN, n - s);
  EXPECT_EQ(got.size(), runs);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().size(), WALK_GROUP_SPAN);
  rm_ox_trigset(t, 0);
}

TEST(WalkerSpan, AFirstItemLongerThanTheSpanIsTakenAlone) {
  Walked w;
  const uint32_t n = WALK_GROUP_SPAN + 4;
  w.words.set(std::vector<std::string>(n, "a"));
  const uint32_t long_item = w.words.item("b", 0, WALK_GROUP_SPAN + 2);
  ox_trigset *t = run_rule({B}, {A});
  w.run(t);
  EXPECT_EQ(captures_of(w.engine->match_result),
            (std::vector<std::vector<uint32_t>>{{long_item}}));
  rm_ox_trigset(t, 0);
}

// The span counts from the group's first item, which the capture that
// opens after it does not hold.
TEST(WalkerSpan, CountsFromTheGroupsFirstItemThroughALaterCapture) {
  Walked w;
  w.words.set(std::vector<std::string>(WALK_GROUP_SPAN + 3, "a"));
  ox_trigset *t = from_arcs(11, {{0, 2, 1}, {1, A, 2}, {2, 4, 3}, {3, A, 4}, {4, A, 4}, {4, 5, 5},
                                 {5, PER, 6}, {6, 3, 7}, {7, 7, 8}, {8, 29, 9}, {9, 10, 10}});
  w.run(t);
  const auto got = captures_of(w.engine->match_result);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().size(), WALK_GROUP_SPAN - 1);
  rm_ox_trigset(t, 0);
}

// A rule such as (:N | :PN)+ over a run of matching words: twice the run,
// twice the nodes and matches (they grew as the square of its length).
TEST(WalkerSpan, ARunOfMatchingWordsCostsWorkLinearInItsLength) {
  auto cost = [](uint32_t n) {
    Walked w;
    w.words.set(std::vector<std::string>(n, "a"));
    ox_trigset *t = run_rule({A}, {A});
    w.run(t);
    rm_ox_trigset(t, 0);
    return std::make_pair(w.engine->nb_walker_nodes, uint64_t{w.engine->match_result->nb_matches});
  };
  const auto [nodes, matches] = cost(150);
  const auto [nodes2, matches2] = cost(300);
  EXPECT_LE(nodes2, 2 * nodes + WALK_GROUP_SPAN * WALK_GROUP_SPAN);
  EXPECT_LE(matches2, 2 * matches + WALK_GROUP_SPAN * WALK_GROUP_SPAN);
}

// ---------------------------------------------------------------------------
// The trace

TEST(WalkerTrace, EveryStorePrintsTheWholeNodeTable) {
  Walked w;
  w.words.set({});
  ox_trigset *t = from_paths({{10, PER, 7, 29, 10}});
  const std::string head =
      "==========================================>\n"
      "node_id:ti/trans_pos/x2/type/prev_op/op_size/prev_mem/mem_size/prev_con/con_size/"
      "cons_size/reg1/reg2/reg3/[ops]/[mem]/[con]\n";
  const std::string node0 =
      "0:100000000 100000000 0 0 100000000 0 100000000 0 100000000 0 0 0 0 0 \tOP:\tMEM:\tCON:\n";
  const std::string node1 = "14:100000000 100000000 3 0 100000000 0 100000000 1 100000000 0 0 0 0 0 "
                            "\tOP:\tMEM:" + std::to_string(PER) + " \tCON:\n";
  EXPECT_EQ(traced(w, t), head + node0 + head + node0 + node1);
  rm_ox_trigset(t, 0);
}

TEST(WalkerTrace, DisplaysOfANodeAndOfTheWorkingNode) {
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *n = init_trigset_node();
  n->header[NODE_LAST_ITEM] = 4;
  n->header[NODE_GRAPH_STATE] = static_cast<int32_t>(ABSENT);
  n->header[NODE_TYPE] = WALK_IN_MATCH_PUSH;
  n->header[NODE_PREV_OP] = 0;
  for (uint32_t k = 0; k < 2; ++k) set_at_dl_tab(n->items, k, static_cast<int32_t>(7 + k));
  n->nb_items = 1;
  set_at_dl_tab(n->ops, 0, 1);
  set_at_dl_tab(n->ops, 1, 2);
  n->nb_ops = 2;
  set_at_dl_tab(n->mem, 0, static_cast<int32_t>(MARK));
  set_at_dl_tab(n->mem, 1, 3);
  n->nb_mem = 2;
  testing::internal::CaptureStdout();
  display_trigset_node_std(n);
  const uint32_t id = store_trigset_node(set, n);
  display_node_in_node_set_std(set, id);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "NODE: TI(last_item=4,graph_state=100000000) X2([ox_state:7,trigset_node_id:8],)\n"
            "OPS\t\t[ tp=(IN_MATCH_PUSH) prevop=(0) opst_len=(2) ]\n"
            "MSINFO\t\t[ prev=(OUT) memst_len=(2) ]\n"
            "OPSTACK\t\t[1,2]\n"
            "MEMSTACK\t[100000100,3]\n"
            "NODE: TI(last_item=4,graph_state=100000000) X2(0)\n"
            "OPS\t\t[ tp=2(IN_MATCH_PUSH)0]\n");
  free_trigset_node(n);
  free_node_set(set, engine.get());
}

}  // namespace
