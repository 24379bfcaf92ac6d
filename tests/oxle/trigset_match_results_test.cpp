// The matches one trigger-set walk records (memory stacks copied top first
// through the node links, environments reused), the constraint test under
// every kind of constraint entry, and the orderings of the result flush.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/jeepsort.h"
#include "fst/layouts/at_l44.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/pli/pli_args.h"
#include "support/recording_hook.h"
#include "walker_support.h"

namespace {

using namespace oxle_test;
using Cells = std::vector<uint32_t>;

// Stores a node with the given links and own memory / constraint cells.
uint32_t store(node_set *set, trigset_node *w, uint32_t prev_mem, const Cells &mem,
               uint32_t prev_con, const Cells &con, uint32_t cons_below = 0) {
  reset_trigset_node(w);
  w->header[NODE_LAST_ITEM] = w->header[NODE_GRAPH_STATE] = static_cast<int32_t>(ABSENT);
  w->header[NODE_PREV_MEM] = static_cast<int32_t>(prev_mem);
  w->header[NODE_PREV_CON] = static_cast<int32_t>(prev_con);
  for (uint32_t v : mem) set_at_dl_tab(w->mem, w->nb_mem++, static_cast<int32_t>(v));
  for (uint32_t v : con) set_at_dl_tab(w->con, w->nb_con++, static_cast<int32_t>(v));
  w->header[NODE_CONS_SIZE] = static_cast<int32_t>(cons_below + con.size());
  return store_trigset_node(set, w);
}

struct Nodes {
  Engine engine;
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  ~Nodes() {
    free_trigset_node(w);
    free_node_set(set, engine.get());
  }
};

Cells memory_of(const pli_prog_env *env) {
  Cells out;
  for (uint32_t i = 0; i < env->mem_length; ++i)
    out.push_back(static_cast<uint32_t>(get_at_dl_tab(env->mem_stack, i)));
  return out;
}

TEST(TrigsetMatchResult, CopiesTheMemoryStackTopFirstThroughTheLinks) {
  Nodes x;
  const uint32_t a = store(x.set, x.w, ABSENT, {WALK_CAPTURE_MARK, 7, 8}, ABSENT, {});
  const uint32_t b = store(x.set, x.w, a, {}, ABSENT, {});  // an empty segment in between
  const uint32_t c = store(x.set, x.w, a, {9, 50}, ABSENT, {});
  const uint32_t args[] = {38, 4, 39};
  trigset_match_result *r = x.engine->match_result;
  add_match_ox_trigset_match_result(r, x.set, c, 29, 10, args, 3);
  add_match_ox_trigset_match_result(r, x.set, b, 30, 11, nullptr, 0);
  ASSERT_EQ(r->nb_matches, 2u);
  const pli_prog_env *first = get_match_trigset_match_result(r, 0);
  EXPECT_EQ(first->action, 29u);
  EXPECT_EQ(first->label, 10u);
  EXPECT_EQ(memory_of(first), (Cells{50, 9, 8, 7, WALK_CAPTURE_MARK}));
  EXPECT_EQ(first->cursor, 0u);
  ASSERT_EQ(first->nb_arg_words, 3u);
  EXPECT_EQ(get_at_dl_tab(first->arg_words, 2), 39);
  EXPECT_EQ(memory_of(get_match_trigset_match_result(r, 1)), (Cells{8, 7, WALK_CAPTURE_MARK}));
  EXPECT_EQ(get_match_trigset_match_result(r, 2), nullptr);
}

TEST(TrigsetMatchResult, ANodeWithoutMemoryGivesAnEmptyStack) {
  Nodes x;
  const uint32_t a = store(x.set, x.w, ABSENT, {}, ABSENT, {});
  add_match_ox_trigset_match_result(x.engine->match_result, x.set, a, 29, 10, nullptr, 0);
  EXPECT_EQ(get_match_trigset_match_result(x.engine->match_result, 0)->mem_length, 0u);
}

TEST(TrigsetMatchResult, ClearKeepsTheEnvironmentsAndEmptiesTheDynamicSet) {
  Nodes x;
  trigset_match_result *r = x.engine->match_result;
  const uint32_t a = store(x.set, x.w, ABSENT, {5}, ABSENT, {});
  for (int i = 0; i < 3; ++i) add_match_ox_trigset_match_result(r, x.set, a, 29, 10, nullptr, 0);
  const pli_prog_env *env = get_match_trigset_match_result(r, 0);
  const uint32_t words[] = {50, 51};
  add_match_to_dynamic_ox_trigset(r->dynamic_trigset, words, 2, nullptr, 0, 10, 60,
                                  x.engine->pools);
  r->dynamic_added = 1;
  EXPECT_GT(r->dynamic_trigset->nb_states, 1u);

  clear_trigset_match_result(r);
  EXPECT_EQ(r->nb_matches, 0u);
  EXPECT_EQ(r->nb_envs, 3u);
  EXPECT_EQ(r->dynamic_added, 0);
  EXPECT_EQ(r->dynamic_trigset->nb_states, 1u);
  EXPECT_EQ(r->dynamic_trigset->dynamic->nb_states, 1u);
  ox_trigset_cursor cursor;
  EXPECT_EQ(first_trans_ox_trigset(r->dynamic_trigset, &cursor, 0), 0);
  add_match_ox_trigset_match_result(r, x.set, a, 30, 10, nullptr, 0);
  EXPECT_EQ(get_match_trigset_match_result(r, 0), env);  // reused
  EXPECT_EQ(r->nb_envs, 3u);
}

TEST(TrigsetMatchResult, ReleaseActsOnlyForItsOwnerAndLastReference) {
  trigset_match_result *r = init_trigset_match_result();
  r->owner = 3;
  r->ref_count = 2;
  rm_trigset_match_result(r, 1);  // another owner: nothing
  EXPECT_EQ(r->ref_count, 2);
  rm_trigset_match_result(r, 3);
  EXPECT_EQ(r->ref_count, 1);
  rm_trigset_match_result(r, 3);  // freed; the sanitizer build watches for leaks
}

// ---------------------------------------------------------------------------
// The constraint test

// Ten words: sentences 0 (words 0-3), 1 (4-6), 2 (7-9); paragraphs 0 (0-6),
// 1 (7-9).
const std::vector<uint32_t> sentences = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
const std::vector<uint32_t> paragraphs = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1};

struct ConstraintCase {
  std::string name;
  Cells parent;  // constraint cells of the parent's parent node (bottom first)
  Cells own;     // the node's own cells, above them
  uint32_t start, end;
  int32_t pass;
  Cells rewritten;  // the working node's own segment; empty when shared
  bool shared;
  std::string message = "";
};

void PrintTo(const ConstraintCase &c, std::ostream *os) { *os << c.name; }

class Constraints : public testing::TestWithParam<ConstraintCase> {};

TEST_P(Constraints, TestAnItemAndRewriteTheStack) {
  const ConstraintCase &c = GetParam();
  RecordingHooks hooks;
  Nodes x;
  Words words;
  words.set({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, sentences, paragraphs);
  const uint32_t up = c.parent.empty() ? ABSENT : store(x.set, x.w, ABSENT, {}, ABSENT, c.parent);
  const uint32_t n = store(x.set, x.w, ABSENT, {}, up, c.own,
                           static_cast<uint32_t>(c.parent.size()));
  ti_item item{};
  item.start = c.start;
  item.end = c.end;
  reset_trigset_node(x.w);
  EXPECT_EQ(applies_constraints(nullptr, words.l, &item, x.set, x.w, n, x.engine.get()), c.pass);
  if (c.shared) {
    EXPECT_EQ(x.w->nb_con, 0u);
    const uint32_t link = !c.own.empty() ? n : up;
    EXPECT_EQ(static_cast<uint32_t>(x.w->header[NODE_PREV_CON]), link);
    EXPECT_EQ(static_cast<uint32_t>(x.w->header[NODE_CONS_SIZE]), c.parent.size() + c.own.size());
  } else if (c.pass) {
    Cells got;
    for (uint32_t k = 0; k < x.w->nb_con; ++k)
      got.push_back(static_cast<uint32_t>(get_at_dl_tab(x.w->con, k)));
    EXPECT_EQ(got, c.rewritten);
    EXPECT_EQ(static_cast<uint32_t>(x.w->header[NODE_CONS_SIZE]), got.size());
    EXPECT_EQ(static_cast<uint32_t>(x.w->header[NODE_PREV_CON]), ABSENT);
  }
  EXPECT_EQ(hooks.saw(c.message), !c.message.empty());
}

const ConstraintCase constraint_cases[] = {
    {"empty_stack_shares", {}, {}, 2, 4, 1, {}, true},
    {"same_sentence_anchors_the_sentence", {}, {CON_SENT}, 1, 4, 1, {CON_SENT_AT, 0}, false},
    {"same_sentence_refuses_an_item_over_two_sentences", {}, {CON_SENT}, 3, 5, 0, {}, false},
    {"anchored_sentence_passes_and_shares", {}, {CON_SENT_AT, 1}, 4, 6, 1, {}, true},
    {"anchored_sentence_ends_at_its_last_word", {}, {CON_SENT_AT, 1}, 5, 7, 1, {}, true},
    {"anchored_sentence_refuses_another_sentence", {}, {CON_SENT_AT, 0}, 4, 5, 0, {}, false},
    {"same_paragraph_anchors_the_paragraph", {}, {CON_PARA}, 7, 10, 1, {CON_PARA_AT, 1}, false},
    {"same_paragraph_refuses_two_paragraphs", {}, {CON_PARA}, 5, 8, 0, {}, false},
    {"anchored_paragraph_shares", {}, {CON_PARA_AT, 0}, 0, 7, 1, {}, true},
    {"anchored_paragraph_refuses_another", {}, {CON_PARA_AT, 0}, 7, 8, 0, {}, false},
    {"order_records_the_start", {}, {CON_ORD}, 3, 4, 1, {CON_ORD_AT, 3}, false},
    {"order_passes_at_the_same_start", {}, {CON_ORD_AT, 3}, 3, 5, 1, {CON_ORD_AT, 3}, false},
    {"order_refuses_a_word_earlier", {}, {CON_ORD_AT, 3}, 2, 3, 0, {}, false},
    {"distance_opens_a_window", {}, {CON_DIST, 2}, 5, 6, 1, {CON_DIST_AT, 2, 3, 7}, false},
    {"distance_larger_than_the_start_gives_low_0", {}, {CON_DIST, 5}, 2, 3, 1,
     {CON_DIST_AT, 5, 0, 7}, false},
    {"window_under_a_group_narrows", {}, {CON_DIST_AT, 2, 3, 7, CON_GROUP}, 6, 7, 1,
     {CON_DIST_AT, 2, 4, 7}, false},
    {"window_under_a_group_keeps_low_near_its_start", {}, {CON_DIST_AT, 2, 3, 7, CON_GROUP}, 4, 5,
     1, {CON_DIST_AT, 2, 3, 6}, false},
    {"window_under_a_group_refuses_after_high", {}, {CON_DIST_AT, 2, 3, 7, CON_GROUP}, 8, 9, 0, {},
     false},
    {"window_under_a_group_refuses_before_low", {}, {CON_DIST_AT, 2, 3, 7, CON_GROUP}, 2, 3, 0, {},
     false},
    {"window_without_a_group_moves_its_high", {}, {CON_DIST_AT, 2, 3, 7}, 9, 10, 1,
     {CON_DIST_AT, 2, 3, 11}, false},
    {"group_markers_do_not_survive_a_rewrite", {}, {CON_GROUP, CON_ORD}, 1, 2, 1,
     {CON_ORD_AT, 1}, false},
    {"group_markers_alone_share", {}, {CON_GROUP}, 1, 2, 1, {}, true},
    {"entries_of_linked_nodes_count_bottom_first", {CON_SENT}, {CON_GROUP, CON_ORD}, 1, 2, 1,
     {CON_SENT_AT, 0, CON_ORD_AT, 1}, false},
    {"anchored_entries_over_links_share", {CON_SENT_AT, 2}, {CON_PARA_AT, 1}, 8, 9, 1, {}, true},
    {"a_stop_at_the_first_failing_entry", {CON_SENT_AT, 0}, {CON_ORD}, 4, 5, 0, {}, false},
    {"an_unknown_cell_is_reported_and_skipped", {}, {12345, CON_ORD}, 1, 2, 1, {CON_ORD_AT, 1},
     false, "unrecognized constraints in the stack"},
};

INSTANTIATE_TEST_SUITE_P(Entries, Constraints, testing::ValuesIn(constraint_cases),
                         [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Orderings of the result flush

struct Candidate {
  uint32_t id, weight, start, end;
};

std::vector<uint32_t> sorted(const std::vector<Candidate> &items, jeepsort_compare compare) {
  ox_item_candidates c{init_dl_tab(100), init_dl_tab(100)};
  uint32_t k = 0;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const Candidate &x = items[i];
    set_at_dl_tab(c.order, i, static_cast<int32_t>(k));
    for (uint32_t v : {x.id, x.weight, x.end - x.start + 1, x.start, x.end})
      set_at_dl_tab(c.records, k++, static_cast<int32_t>(v));
  }
  jeepsort(static_cast<uint32_t>(items.size()), compare, exchange_items_callback, &c);
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < items.size(); ++i)
    ids.push_back(static_cast<uint32_t>(get_at_dl_tab(c.records, get_at_dl_tab(c.order, i))));
  free_dl_tab(c.records);
  free_dl_tab(c.order);
  return ids;
}

struct OrderCase {
  std::string name;
  jeepsort_compare compare;
  std::vector<Candidate> items;
  std::vector<uint32_t> ids;
};

void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class Orderings : public testing::TestWithParam<OrderCase> {};

TEST_P(Orderings, SortCandidates) {
  EXPECT_EQ(sorted(GetParam().items, GetParam().compare), GetParam().ids);
}

const std::vector<Candidate> mixed = {
    {0, 10, 0, 2}, {1, 20, 3, 4}, {2, 10, 5, 9}, {3, 20, 1, 1}, {4, 10, 0, 2}, {5, 10, 0, 1}};

const OrderCase order_cases[] = {
    {"by_length_longer_first_at_equal_weight", compare_items_callback,
     {{0, 10, 2, 3}, {1, 10, 0, 4}}, {1, 0}},
    {"by_length_then_weight_start_end_id", compare_items_callback, mixed, {2, 0, 4, 1, 5, 3}},
    {"by_weight_then_longer", compare_items_by_weight_callback, mixed, {1, 3, 2, 0, 4, 5}},
    {"by_weight_then_shorter", compare_items_by_weight_shortest_callback, mixed,
     {3, 1, 5, 0, 4, 2}},
    {"by_weight_shortest_puts_the_shorter_first_at_equal_weight",
     compare_items_by_weight_shortest_callback, {{0, 10, 0, 4}, {1, 10, 2, 3}}, {1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Flush, Orderings, testing::ValuesIn(order_cases),
                         [](const auto &info) { return info.param.name; });

TEST(Orderings, LabelIdsAscend) {
  dl_tab *ids = init_dl_tab(10);
  const int32_t values[] = {40, 7, 99, 7, 12};
  for (int32_t i = 0; i < 5; ++i) set_at_dl_tab(ids, i, values[i]);
  jeepsort(5, compare_item_ids_callback, exchange_items_ids_callback, ids);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < 5; ++i) got.push_back(get_at_dl_tab(ids, i));
  EXPECT_EQ(got, (std::vector<int32_t>{7, 7, 12, 40, 99}));
  free_dl_tab(ids);
}

}  // namespace
