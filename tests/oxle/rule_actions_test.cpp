// The rule actions over recorded matches: facts with their arguments,
// exclusions and relations; concepts with co-reference and learning;
// removal; no-break spans; the two co-reference actions, whose entries
// name captured items by index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "oxle/ox/ox_execute_pli.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_walker.h"
#include "support/recording_hook.h"
#include "walker_support.h"

namespace {

using namespace oxle_test;
using Values = std::vector<uint32_t>;

const std::vector<std::string> names = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7",
                                        "FACT", "ARG1", "ARG2", "PER", "NP", "M", "X", "Y"};
enum : uint32_t { W0 = 43, W1, W2, W3, W4, W5, W6, W7, FACT, ARG1, ARG2, PER, NP, M, X, Y };
constexpr uint32_t MARK = WALK_CAPTURE_MARK;

struct Actions {
  Engine engine;
  Words words{names};
  node_set *set = init_node_set(engine.get());
  trigset_node *w = init_trigset_node();
  explicit Actions(uint32_t nb_words = 6) {
    std::vector<std::string> ws;
    for (uint32_t i = 0; i < nb_words; ++i) ws.push_back("w" + std::to_string(i));
    words.set(ws);
  }
  ~Actions() {
    free_trigset_node(w);
    free_node_set(set, engine.get());
  }
  Actions(const Actions &) = delete;
  // A recorded match whose memory stack reads `memory` (top first).
  void match(uint32_t action, uint32_t label, const Values &memory, const Values &args = {}) {
    reset_trigset_node(w);
    for (uint32_t k = memory.size(); k-- > 0;)
      set_at_dl_tab(w->mem, w->nb_mem++, static_cast<int32_t>(memory[k]));
    const uint32_t id = store_trigset_node(set, w);
    add_match_ox_trigset_match_result(engine->match_result, set, id, action, label, args.data(),
                                      static_cast<uint32_t>(args.size()));
  }
  int32_t run() {
    const int32_t r = execute_all_trigset_matches_ox(engine->match_result, words.l, nullptr,
                                                     nullptr, engine.get());
    engine->match_result->nb_matches = 0;
    return r;
  }
  // The items the actions added that are in the lattice, as
  // "kind:LABEL[start,end)pN".
  std::vector<std::string> added() const {
    std::vector<std::string> out;
    for (uint32_t id = words.l->nb_words; id < words.l->nb_items; ++id) {
      const ti_item *it = get_item_at_ti(words.l, id);
      if (!it->active || get_at_d_string(words.l->item_removed, id)) continue;
      out.push_back(std::to_string(it->kind) + ":" + names[it->label - 43] + "[" +
                    std::to_string(it->start) + "," + std::to_string(it->end) + ")p" +
                    std::to_string(it->priority));
    }
    return out;
  }
  bool present(uint32_t id) const {
    const ti_item *it = get_item_at_ti(words.l, id);
    return it && it->active && !get_at_d_string(words.l->item_removed, id);
  }
  uint32_t export_ref(uint32_t id) const { return get_info_hash_long(id, engine.e.export_refs); }
  // The labels of the dynamic trigger set, first transition after first
  // transition from state 0: the one learned path.
  Values learned() const {
    const ox_trigset *t = engine.e.match_result->dynamic_trigset;
    Values out;
    ox_trigset_cursor c;
    for (uint32_t s = 0; first_trans_ox_trigset(t, &c, s); s = c.target) out.push_back(c.label);
    return out;
  }
  std::vector<std::string> relations() const {
    std::vector<std::string> out;
    for (uint32_t r = 0; r < words.l->rel->nb_relations; ++r) {
      uint32_t a, b, type;
      get_rel_info_ti(&a, &b, &type, r, words.l);
      out.push_back(std::to_string(type) + ":" + std::to_string(a) + ">" + std::to_string(b));
    }
    return out;
  }
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Facts

TEST(FactAction, AFactCoversItsArgumentsAndRelatesToEach) {
  Actions a;
  a.match(28, 20, {FACT, ARG1, 0, MARK, ARG2, 4, 3, MARK}, {32, X, 7, 8, 32, Y});
  EXPECT_EQ(a.run(), 1);
  // ids 6 (fact), 7 and 8 (arguments)
  EXPECT_EQ(a.added(), (Strings{"2:FACT[0,5)p20", "3:ARG1[0,1)p0", "3:ARG2[3,5)p0"}));
  EXPECT_EQ(a.relations(), (Strings{"1:6>7", "1:6>8"}));
  ti *l = a.words.l;
  EXPECT_EQ(get_info_hash_long(6, l->fact_exclusions), 0u);
  EXPECT_EQ(get_at_dl_tab(l->exclusion_first, 0), 0);
  EXPECT_EQ(get_at_dl_tab(l->exclusion_count, 0), 2);
  EXPECT_EQ(l->nb_exclusion_labels, 2);
  EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(l->exclusion_labels, 1)), Y);
}

TEST(FactAction, TheCheckedFactRefusesTwoArgumentsOfOneText) {
  // Words 0 and 2 are both "w0".
  Actions a;
  a.words.set({"w0", "w1", "w0"});
  a.match(33, 20, {FACT, ARG1, 0, MARK, ARG2, 2, MARK});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"3:ARG1[0,1)p0", "3:ARG2[2,3)p0"}));
  EXPECT_TRUE(a.relations().empty());
  a.match(28, 20, {FACT, ARG1, 0, MARK, ARG2, 2, MARK});  // unchecked
  a.run();
  EXPECT_EQ(a.added().size(), 5u);
  EXPECT_EQ(a.relations().size(), 2u);
}

TEST(FactAction, AnEqualFactAddsItsArgumentsButNoSecondFact) {
  Actions a;
  a.match(28, 20, {FACT, ARG1, 1, MARK});
  a.match(28, 20, {FACT, ARG1, 1, MARK});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"2:FACT[1,2)p20", "3:ARG1[1,2)p0", "3:ARG1[1,2)p0"}));
  EXPECT_EQ(a.relations(), (Strings{"1:6>7"}));
}

// ---------------------------------------------------------------------------
// Concepts

TEST(ConceptAction, AConceptCoversItsCaptureOnce) {
  Actions a;
  a.match(29, 15, {PER, 4, 3, MARK});
  EXPECT_EQ(a.run(), 1);
  a.match(29, 15, {PER, 4, 3, MARK});
  EXPECT_EQ(a.run(), 0);  // an equal concept exists
  EXPECT_EQ(a.added(), (Strings{"1:PER[3,5)p15"}));
  EXPECT_FALSE(a.engine->match_result->dynamic_added);
}

struct CorefCase {
  std::string name;
  uint32_t antecedent_start;
  uint32_t direction;
  bool added;
};

void PrintTo(const CorefCase &c, std::ostream *os) { *os << c.name; }

class ConceptCoref : public testing::TestWithParam<CorefCase> {};

TEST_P(ConceptCoref, TheDirectionDecidesAndLearningHappensAnyway) {
  const CorefCase &c = GetParam();
  Actions a;
  const uint32_t antecedent = a.words.item("PER", c.antecedent_start, c.antecedent_start + 1);
  a.match(29, 15, {20, PER, 3, 2, MARK}, {38, antecedent, c.direction});
  a.run();
  EXPECT_EQ(a.added().size(), c.added ? 2u : 1u);
  if (c.added) {
    EXPECT_EQ(a.export_ref(antecedent + 1), antecedent);
  }
  EXPECT_TRUE(a.engine->match_result->dynamic_added);
  EXPECT_EQ(a.learned(), (Values{2, 4, W2, W3, 5, PER, 3, 7, 29, 15}));
}

const CorefCase coref_cases[] = {
    {"backward_refuses_an_antecedent_starting_after", 4, 39, false},
    {"backward_takes_an_antecedent_starting_before", 0, 39, true},
    {"forward_refuses_an_antecedent_starting_before", 0, 40, false},
    {"forward_takes_an_antecedent_starting_after", 4, 40, true},
    {"another_direction_takes_any_antecedent", 4, 41, true},
};

INSTANTIATE_TEST_SUITE_P(Directions, ConceptCoref, testing::ValuesIn(coref_cases),
                         [](const auto &info) { return info.param.name; });

TEST(ConceptAction, LearningTeachesTheWordsOfEveryItemInTextOrder) {
  Actions a;
  const uint32_t first = a.words.item("NP", 0, 2), second = a.words.item("NP", 2, 4);
  a.match(29, 15, {20, PER, second, first, MARK});
  a.run();
  EXPECT_EQ(a.learned(), (Values{2, 4, W0, W1, W2, W3, 5, PER, 3, 7, 29, 15}));
}

TEST(ConceptAction, IdsOfNoItemAreLeftOutOfTheSpanAndOfWhatIsLearned) {
  Actions a;
  const uint32_t first = a.words.item("NP", 0, 2), second = a.words.item("NP", 2, 4);
  a.match(29, 15, {PER, 99, 4, 98, 3, 97, MARK});
  a.match(29, 15, {20, X, 97, second, 98, first, 99, MARK});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"0:NP[0,2)p0", "0:NP[2,4)p0", "1:PER[3,5)p15", "1:X[0,4)p15"}));
  EXPECT_EQ(a.learned(), (Values{2, 4, W0, W1, W2, W3, 5, X, 3, 7, 29, 15}));
}

// ---------------------------------------------------------------------------
// Removal and no-break spans

TEST(RemoveAction, RemovesTheCapturedItems) {
  Actions a;
  a.match(30, 10, {NP, 2, 1, MARK});
  a.run();
  EXPECT_FALSE(a.present(1));
  EXPECT_FALSE(a.present(2));
  EXPECT_TRUE(a.present(3));
  EXPECT_FALSE(a.engine->match_result->dynamic_added);
}

TEST(RemoveAction, LearningTeachesTheFirstWordOfEachItemInTextOrder) {
  Actions a;
  a.match(30, 10, {20, NP, 4, 1, MARK});
  a.run();
  EXPECT_FALSE(a.present(1));
  EXPECT_FALSE(a.present(4));
  EXPECT_EQ(a.learned(),
            (Values{27, NP, 21, 2, 4, NP, 5, NP, 3, 2, W1, W4, 3, 22, 7, 30, 10}));
}

TEST(NoBreakAction, NoItemStartsOrEndsInsideTheSpan) {
  Actions a(8);
  const uint32_t span = a.words.item("NP", 2, 6);
  const uint32_t outer = a.words.item("NP", 1, 7);
  const uint32_t inner = a.words.item("NP", 3, 4);
  const uint32_t left = a.words.item("NP", 0, 3);
  a.match(31, 10, {X, span, MARK});
  a.run();
  for (uint32_t p = 0; p <= 8; ++p)
    EXPECT_EQ(get_at_dl_tab(a.words.l->no_break, p), p >= 3 && p <= 5 ? 1 : 0) << p;
  EXPECT_TRUE(a.present(span));
  EXPECT_TRUE(a.present(outer));
  EXPECT_FALSE(a.present(inner));
  EXPECT_FALSE(a.present(left));
  for (uint32_t word : {0u, 1u, 6u, 7u}) EXPECT_TRUE(a.present(word)) << word;
  for (uint32_t word : {2u, 3u, 4u, 5u}) EXPECT_FALSE(a.present(word)) << word;
  EXPECT_EQ(a.words.item("NP", 4, 7), ABSENT);
}

// ---------------------------------------------------------------------------
// Co-reference actions

TEST(CorefSequenceAction, AConceptEntryAndALearningEntryWithItsPair) {
  Actions a;
  // Captured items 1, 2, 3 (text order); the concept over P[0]..P[1].
  a.match(34, 15, {PER, 3, 2, 1, MARK}, {36, 0, 1, 38, 0, 41, M, 1, 2});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"1:PER[1,3)p15"}));
  EXPECT_EQ(a.export_ref(6), 0u);  // the co-reference entry overrides the own id
  EXPECT_EQ(a.learned(), (Values{2, 4, W2, W3, 5, M, 3, 7, 29, 15, 38, 6}));
}

TEST(CorefSequenceAction, LearningBeforeTheConceptHasPriority10AndNoPair) {
  Actions a;
  a.match(34, 15, {PER, 2, 1, MARK}, {40, M, 0, 0, 36, 0, 1});
  a.run();
  EXPECT_EQ(a.learned(), (Values{2, 4, W1, 5, M, 3, 7, 29, 10, 40}));
  EXPECT_EQ(a.added(), (Strings{"1:PER[1,3)p15"}));
}

TEST(CorefSequenceAction, IndexesCountTheIdsOfTheFirstCaptureOnly) {
  // A second capture below the first: positions by stack length would put
  // the items beyond the table.
  Actions a;
  a.match(34, 15, {PER, 1, 0, MARK, X, 4, MARK}, {36, 0, 1});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"1:PER[0,2)p15"}));
}

TEST(CorefSequenceAction, IndexesOutsideTheIdsSkipTheirEntry) {
  RecordingHooks hooks;
  Actions a;
  a.match(34, 15, {PER, 1, 0, MARK}, {36, 0, 7, M, 5, 9, 36, 1, 1, M, 0, 100000000});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"1:PER[1,2)p15"}));
  EXPECT_FALSE(a.engine->match_result->dynamic_added);
}

TEST(CorefRuleAction, GroupsAreNumberedInTextOrder) {
  Actions a;
  // Group 0: items 0, 1 (read last); group 1: items 3, 4.
  a.match(35, 15, {PER, 4, 3, MARK, Y, 1, 0, MARK}, {38, 9, 41, 36, 1, 0, 1, 37, M, 0, 0, 1});
  a.run();
  EXPECT_EQ(a.added(), (Strings{"1:PER[3,5)p15"}));
  EXPECT_EQ(a.learned(), (Values{2, 4, W0, W1, 5, M, 3, 7, 29, 15, 38, 6, 37}));
  EXPECT_EQ(a.export_ref(6), 9u);
}

TEST(CorefRuleAction, AnExistingConceptTiesTheLearnedPathsToTheNewRecord) {
  Actions a;
  const uint32_t existing = a.words.item("PER", 0, 2, 15, TI_KIND_CONCEPT);
  a.match(35, 15, {PER, 1, 0, MARK}, {36, 0, 0, 1, M, 0, 1, 1});
  a.run();
  const uint32_t record = existing + 1;
  EXPECT_EQ(a.export_ref(record), record);
  EXPECT_EQ(a.export_ref(existing), ABSENT);
  EXPECT_EQ(a.learned(), (Values{2, 4, W1, 5, M, 3, 7, 29, 15, 38, record}));
}

TEST(CorefRuleAction, GroupsAndIndexesOutsideTheIdsSkipTheirEntry) {
  Actions a;
  a.match(35, 15, {PER, 1, 0, MARK}, {36, 3, 0, 0, M, 0, 0, 5, M, 7, 0, 0});
  a.run();
  EXPECT_TRUE(a.added().empty());
  EXPECT_FALSE(a.engine->match_result->dynamic_added);
}

// ---------------------------------------------------------------------------
// Each action on its own

// An action is an operation of its own, over the match it is given whatever
// that match's code (0 here: the dispatch would pass over them all).
TEST(ActionFunctions, EachActsOnTheMatchItIsGiven) {
  Actions a;
  a.match(0, 20, {FACT, ARG1, 1, MARK});
  a.match(0, 15, {PER, 4, 3, MARK});
  a.match(0, 15, {PER, 4, 3, MARK});
  a.match(0, 15, {X, 0, MARK});
  a.match(0, 15, {X, 2, MARK});
  a.match(0, 16, {NP, 2, 1, MARK}, {36, 0, 1});
  a.match(0, 17, {M, 5, MARK}, {36, 0, 0, 0});
  auto match = [&](uint32_t i) { return get_match_trigset_match_result(a.engine->match_result, i); };
  ti *l = a.words.l;
  ox_engine *e = a.engine.get();
  EXPECT_EQ(execute_sequence_ox(match(0), l, nullptr, nullptr, e, 1), 1);
  EXPECT_EQ(execute_concept_sequence_ox(match(1), l, nullptr, nullptr, e), 1);
  EXPECT_EQ(execute_concept_sequence_ox(match(2), l, nullptr, nullptr, e), 0) << "an equal concept";
  EXPECT_EQ(execute_remove_item_ox(match(3), l, nullptr, nullptr, e), 1);
  EXPECT_FALSE(a.present(0));
  EXPECT_EQ(execute_no_break_ox(match(4), l, nullptr, nullptr, e), 1);
  EXPECT_EQ(execute_coref_concept_sequence_ox(match(5), l, nullptr, nullptr, e), 1);
  EXPECT_EQ(execute_coref_concept_rule_ox(match(6), l, nullptr, nullptr, e), 1);
  EXPECT_EQ(a.added(), (Strings{"2:FACT[1,2)p20", "3:ARG1[1,2)p0", "1:PER[3,5)p15", "1:NP[1,3)p16",
                                "1:M[5,6)p17"}));
  EXPECT_EQ(a.relations(), (Strings{"1:6>7"}));
}

// ---------------------------------------------------------------------------
// Dispatch

TEST(ActionDispatch, CodesWithoutActionArePassedOver) {
  Actions a;
  for (uint32_t code : {0u, 27u, 32u, 36u, 100u}) a.match(code, 15, {PER, 1, MARK});
  EXPECT_EQ(a.run(), 0);
  EXPECT_TRUE(a.added().empty());
  a.match(32, 15, {PER, 1, MARK});
  a.match(30, 15, {PER, 1, MARK});
  EXPECT_EQ(a.run(), 1);
}

TEST(ActionDispatch, EmptyOrCutStacksActOnNothing) {
  Actions a;
  for (uint32_t code : {28u, 29u, 30u, 31u, 33u, 34u, 35u}) {
    a.match(code, 15, {});
    a.match(code, 15, {100000000});
    a.match(code, 15, {PER, 99, MARK}, {36, 0, 0, 36, 0, 0, 0, 38});
    a.match(code, 15, {20});
  }
  a.run();
  EXPECT_TRUE(a.added().empty());
}

}  // namespace
