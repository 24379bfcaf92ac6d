// One rule of a document from its stored code: term match groups, the tree
// walk over the rule's records, leaf values, matched-term ordinals,
// inherited constraints and the older position-free evaluator.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "categories/mcatrules/hand_rule_set.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_node.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/rule_eval.h"
#include "support/recording_hook.h"

namespace {

constexpr int32_t T = 1000;  // a term in rule code is 1000 + its number

TEST(TermGroups, ConsecutiveRecordsOfOneTermShareAGroup) {
  mcat_actions *a = init_mcat_actions();
  for (int32_t term : {4, 4, 7, 4}) {
    std::vector<int32_t> r = record(term, 1, 1);
    add_mcat_actions(a, term, r.data(), 1);
  }
  ASSERT_EQ(a->group_count, 3u);
  EXPECT_EQ(a->terms[0], 4);
  EXPECT_EQ(a->occurrences[0], 2);
  EXPECT_EQ(a->kept[0], 2);
  EXPECT_EQ(a->terms[1], 7);
  EXPECT_EQ(a->first_record[2], 27);
  EXPECT_EQ(a->pool_length, 36u);
  clear_mcat_actions(a);
  std::vector<int32_t> r = record(4, 1, 1);
  add_mcat_actions(a, 4, r.data(), 0);
  add_mcat_actions(a, 4, r.data(), 0);
  EXPECT_EQ(a->group_count, 1u);
  EXPECT_EQ(a->occurrences[0], 2);
  EXPECT_EQ(a->pool_length, 0u);
  rm_mcat_actions(a, 0);
}

struct Walk : ::testing::Test {
  RecordingHooks hooks;  // the engine is made without the repositories
  mcat_engine *engine = init_mcat_engine();
  mcatrules_context *context = init_mcatrules_context();
  ~Walk() override {
    rm_mcat_engine(engine, 0);
    rm_mcatrules_context(context, 0);
  }
  // Files records of (term, first word) under their rule and evaluates it.
  int32_t run(HandRuleSet &set, int32_t rule, const std::vector<std::pair<int32_t, int32_t>> &occ,
              int32_t kind, mcat_rule_outcome *out) {
    clear_mcat_internal(engine->actions, set.rules);
    for (const auto &[term, word] : occ) {
      std::vector<int32_t> r = record(term, word, word, word / 10);
      add_action_mcat_internal(engine->actions, term, 1, r.data(), context, set.rules, engine);
    }
    *out = {};
    return evaluate_rule_mcatrules_2(rule, get_slot_mcat_internal(engine->actions, rule),
                                     engine->actions, out, kind, set.rules, context, engine,
                                     engine->result);
  }
  mcat_node *node(uint32_t i) { return get_at_mcat_node_set(engine->nodes, i); }
};

TEST_F(Walk, AndOfATermAndANegatedTerm) {
  HandRuleSet set({0, 0}, 1);
  set.code({{1, 2, T + 0, 3, T + 1}});
  set_match_positions_mcatrules_context(context, 1);
  mcat_rule_outcome out;
  EXPECT_EQ(run(set, 0, {{0, 4}}, 1, &out), 1);
  ASSERT_EQ(out.record_count, 1u);
  EXPECT_EQ(out.records[1], 4);
  EXPECT_EQ(engine->actions->counters[0], 1);  // b was missing
  EXPECT_EQ(run(set, 0, {{0, 4}, {1, 6}}, 1, &out), 0);
}

TEST_F(Walk, LeafValuesByKind) {
  HandRuleSet set({0, 0}, 1);
  set.code({{2, 2, T + 0, T + 1}});
  struct Case {
    int32_t kind;
    int zero_mark;
    float leaf;
  };
  const Case cases[] = {{1, 0, 1.0f}, {2, 0, 3.0f}, {4, 0, 1.0f}, {0, 0, 0.0f}, {3, 0, 0.0f},
                        {1, 1, 0.0f}, {2, 1, 0.0f}, {4, 1, 0.0f}};
  mcat_rule_outcome out;
  for (const Case &k : cases) {
    set.qualifiers({k.zero_mark, 0});
    EXPECT_EQ(run(set, 0, {{0, 1}, {0, 2}, {0, 3}}, k.kind, &out), 1);
    EXPECT_EQ(node(0)->child_weights[0], k.leaf) << "kind " << k.kind << " mark " << k.zero_mark;
    kx_free(set.rules->term_zero_marks);
    set.rules->term_zero_marks = nullptr;
  }
}

TEST_F(Walk, FieldWeightsScaleTheLeafValue) {
  HandRuleSet set({0}, 1);
  set.code({{2, 1, T + 0}});
  add_xml_field_weighting_mcatrules_context(context, "title", 2.5f);
  clear_mcat_internal(engine->actions, set.rules);
  std::vector<int32_t> r = record(0, 1, 1);
  r[8] = 0;
  add_action_mcat_internal(engine->actions, 0, 1, r.data(), context, set.rules, engine);
  mcat_rule_outcome out{};
  EXPECT_EQ(evaluate_rule_mcatrules_2(0, 0, engine->actions, &out, 2, set.rules, context, engine,
                                      engine->result),
            1);
  EXPECT_EQ(out.weight, 2.5f);
}

TEST_F(Walk, MatchedTermOrdinalsAreListedOnce) {
  HandRuleSet set({0, 0, 0, 0}, 1);
  set.code({{2, 4, T + 0, T + 1, T + 2, T + 3}});
  set.ordinals({0, 1, 2, 3});
  set_rule_term_positions_mcatrules_context(context, 1);
  mcat_rule_outcome out;
  EXPECT_EQ(run(set, 0, {{3, 9}, {1, 2}, {1, 5}}, 1, &out), 1);
  EXPECT_EQ(engine->result->rule_term_counts[0], 2);
  EXPECT_EQ(get_mcat_rows(&engine->result->rule_term_positions, 0, 0), 1);
  EXPECT_EQ(get_mcat_rows(&engine->result->rule_term_positions, 0, 1), 3);
}

TEST_F(Walk, SingleTermRules) {
  HandRuleSet set({0, 1}, 2);
  set.code({{T + 0}, {T + 1}});
  set.ordinals({0, 0});
  set_rule_term_positions_mcatrules_context(context, 1);
  mcat_rule_outcome out;
  EXPECT_EQ(run(set, 0, {{0, 1}, {0, 2}}, 2, &out), 1);
  EXPECT_EQ(out.weight, 2.0f);
  EXPECT_EQ(out.record_count, 2u);
  EXPECT_EQ(engine->result->rule_term_counts[0], 1);
  EXPECT_EQ(run(set, 1, {{0, 1}}, 2, &out), 0);
}

TEST_F(Walk, ConstraintsReachEveryDescendant) {
  HandRuleSet set({0, 0, 0}, 2);
  // SENT(OR(AND(a, b), c)) and START_5(OR(AND(a, b))).
  set.code({{6, 1, 2, 2, 1, 2, T + 0, T + 1, T + 2}, {8, 5, 1, 2, 1, 1, 2, T + 0, T + 1}});
  mcat_rule_outcome out;
  run(set, 0, {{0, 1}, {1, 2}}, 1, &out);
  EXPECT_EQ(node(1)->sent_flag, 1);
  EXPECT_EQ(node(2)->sent_flag, 1);
  EXPECT_EQ(node(0)->sent_flag, 0);
  set.rules->term_rules[0] = set.rules->term_rules[1] = 1;
  run(set, 1, {{0, 1}, {1, 2}}, 1, &out);
  EXPECT_EQ(node(2)->start_flag, 1);
  EXPECT_EQ(node(2)->start, 5u);
}

TEST_F(Walk, TextTypeScalesTheCountArguments) {
  HandRuleSet set({0, 0, 0}, 2);
  set.code({{4, 3, 3, T + 0, T + 1, T + 2}, {11, 10, 1, T + 0}});
  set_text_type_mcatrules_context(context, 3);
  mcat_rule_outcome out;
  EXPECT_EQ(run(set, 0, {{0, 1}}, 1, &out), 1);  // MIN_3 became MIN_1
  EXPECT_EQ(node(0)->min_n, 1u);
  set.rules->term_rules[0] = 1;
  run(set, 1, {{0, 1}}, 1, &out);
  EXPECT_EQ(node(0)->minoc_n, 2u);
}

TEST_F(Walk, OlderEvaluatorOverTermNumbers) {
  HandRuleSet set({0, 0, 0}, 5);
  set.code({{1, 2, T + 0, T + 1}, {2, 2, T + 0, T + 1}, {4, 2, 3, T + 0, T + 1, T + 2},
            {5, 3, 2, T + 0, T + 1}, {T + 1}});
  struct Case {
    int32_t rule;
    std::vector<int32_t> terms;
    int32_t matched;
    float weight;
  };
  const Case cases[] = {{0, {1, 0}, 1, 2.0f / 3.0f}, {1, {0}, 1, 1.0f},  {2, {1, 0}, 1, 1.0f},
                        {0, {0}, 0, 1.0f / 3.0f},    {3, {0, 1}, 0, 0.0f}, {4, {1, 1}, 1, 1.0f},
                        {4, {0, 1}, 0, -1.0f}};
  for (const Case &k : cases) {
    std::vector<int32_t> terms = k.terms;
    uint32_t n = static_cast<uint32_t>(terms.size());
    float weight = -1.0f;
    EXPECT_EQ(evaluate_rule_mcatrules(k.rule, terms.data(), &n, 1, &weight, set.rules, engine),
              k.matched)
        << "rule " << k.rule;
    EXPECT_FLOAT_EQ(weight, k.weight) << "rule " << k.rule;
  }
  std::vector<int32_t> terms = {2, 0, 2, 2};
  uint32_t n = 4;
  float weight = 0;
  evaluate_rule_mcatrules(2, terms.data(), &n, 2, &weight, set.rules, engine);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(terms[0], 0);
  EXPECT_EQ(terms[1], 2);
  EXPECT_EQ(weight, 4.0f);
}

TEST(ThreadsRuleWalk, OneRuleSetServesEnginesOnSeveralThreads) {
  // Rule r: DIST_3 over terms 2r and 2r + 1; matches when their words are
  // close, which holds for even rules.
  const int32_t rules_n = 200;
  std::vector<int32_t> owners;
  std::vector<std::vector<int32_t>> codes;
  for (int32_t r = 0; r < rules_n; ++r) {
    owners.insert(owners.end(), {r, r});
    codes.push_back({5, 3, 2, T + 2 * r, T + 2 * r + 1});
  }
  HandRuleSet set(owners, rules_n);
  set.code(codes);
  std::vector<mcat_engine *> engines;
  std::vector<mcatrules_context *> contexts;
  {
    RecordingHooks hooks;  // made without the repositories
    for (int k = 0; k < 4; ++k) {
      engines.push_back(init_mcat_engine());
      contexts.push_back(init_mcatrules_context());
      set_match_positions_mcatrules_context(contexts.back(), 1);
    }
  }
  std::vector<std::vector<int32_t>> outcomes(engines.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < engines.size(); ++k)
    threads.emplace_back([&, k] {
      mcat_engine *e = engines[k];
      for (int round = 0; round < 20; ++round) {
        clear_mcat_internal(e->actions, set.rules);
        for (int32_t r = 0; r < rules_n; ++r)
          for (int32_t j = 0; j < 2; ++j) {
            int32_t w = 10 * r + j * (r % 2 ? 9 : 2);
            std::vector<int32_t> rec = record(2 * r + j, w, w);
            add_action_mcat_internal(e->actions, 2 * r + j, 1, rec.data(), contexts[k], set.rules, e);
          }
        outcomes[k].clear();
        for (int32_t r = 0; r < rules_n; ++r) {
          mcat_rule_outcome out{};
          int32_t m = evaluate_rule_mcatrules_2(r, get_slot_mcat_internal(e->actions, r),
                                                e->actions, &out, 1, set.rules, contexts[k], e,
                                                e->result);
          outcomes[k].push_back(m ? static_cast<int32_t>(out.record_count) : -1);
        }
      }
    });
  for (auto &t : threads) t.join();
  for (int32_t r = 0; r < rules_n; ++r) EXPECT_EQ(outcomes[0][r], r % 2 ? -1 : 2) << r;
  for (size_t k = 1; k < engines.size(); ++k) EXPECT_EQ(outcomes[k], outcomes[0]);
  for (size_t k = 0; k < engines.size(); ++k) {
    rm_mcat_engine(engines[k], 0);
    rm_mcatrules_context(contexts[k], 0);
  }
}

}  // namespace
