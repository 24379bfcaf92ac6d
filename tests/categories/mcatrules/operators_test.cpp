// Rule operators over their children's occurrences: which nodes match, the
// counts they pass up, the occurrences they keep, and the weights of each
// weight kind.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_node.h"

namespace {

struct Occ {
  int32_t first, last, sentence, paragraph, field;
};

// A child: its occurrences; an empty list is an unmatched child.
using Child = std::vector<Occ>;

struct Constraints {
  int sent = 0, par = 0;
  int dist = -1, maxpar = -1, maxsent = -1, parpos = -1, start = -1;
};

struct OpCase {
  std::string name;
  uint32_t op;
  uint32_t arg;
  std::vector<Child> children;
  bool matched;
  uint32_t count;                 // count A and count B alike
  std::vector<int32_t> kept;      // first words of the pool after evaluation; {-1}: not checked
  Constraints inherited = {};
  uint32_t groups = 0;
};

void PrintTo(const OpCase &k, std::ostream *os) { *os << k.name; }

void set_argument(mcat_node *n, uint32_t arg) {
  switch (n->op) {
    case MCAT_MIN: n->min_n = arg; break;
    case MCAT_DIST:
    case MCAT_NOTINDIST: n->dist_n = arg; break;
    case MCAT_START: n->start_n = arg; break;
    case MCAT_END: n->end_n = arg; break;
    case MCAT_MINOC: n->minoc_n = arg; break;
    case MCAT_MAXOC: n->maxoc_n = arg; break;
    case MCAT_MAXPAR: n->maxpar_n = arg; break;
    case MCAT_MAXSENT: n->maxsent_n = arg; break;
    case MCAT_PARPOS: n->parpos_p = arg; break;
    case MCAT_ORDDIST: n->orddist_n = arg; break;
    default: break;
  }
}

struct Evaluation {
  mcat_internal *actions = init_mcat_internal();
  mcat_node *node = init_mcat_node();
  Evaluation() {
    // Field 0: words 0 to 2; field 1: 40 to 60; field 2: 70 to 72. Word w
    // spans characters 10w to 10w + 4.
    const int32_t bounds[][2] = {{0, 2}, {40, 60}, {70, 72}};
    for (int f = 0; f < 3; ++f) {
      actions->field_first_words[f] = bounds[f][0];
      actions->field_last_words[f] = bounds[f][1];
      actions->field_word_counts[f] = bounds[f][1] - bounds[f][0] + 1;
    }
    for (int32_t w = 0; w < 100; ++w) {
      actions->word_chars[2 * w] = 10 * w;
      actions->word_chars[2 * w + 1] = 10 * w + 4;
    }
  }
  ~Evaluation() {
    rm_mcat_node(node, 0);
    rm_mcat_internal(actions, 0);
  }
  void load(const OpCase &k, const std::vector<float> &weights = {}) {
    clear_mcat_node(node);
    node->op = k.op;
    node->child_count = static_cast<uint32_t>(k.children.size());
    set_argument(node, k.arg);
    const Constraints &c = k.inherited;
    node->sent_flag = c.sent;
    node->par_flag = c.par;
    if (c.dist >= 0) node->dist_flag = 1, node->dist = static_cast<uint32_t>(c.dist);
    if (c.maxpar >= 0) node->maxpar_flag = 1, node->maxpar = static_cast<uint32_t>(c.maxpar);
    if (c.maxsent >= 0) node->maxsent_flag = 1, node->maxsent = static_cast<uint32_t>(c.maxsent);
    if (c.parpos >= 0) node->parpos_flag = 1, node->parpos = static_cast<uint32_t>(c.parpos);
    if (c.start >= 0) node->start_flag = 1, node->start = static_cast<uint32_t>(c.start);
    for (uint32_t i = 0; i < node->child_count; ++i) {
      const Child &child = k.children[i];
      float w = i < weights.size() ? weights[i] : (child.empty() ? 0.0f : 1.0f);
      set_child_value_mcat_node(node, i, 1, child.empty() ? 0 : 1, w);
      std::vector<int32_t> records;
      for (const Occ &o : child)
        records.insert(records.end(), {static_cast<int32_t>(100 + i), o.first, o.last, o.sentence,
                                       o.paragraph, o.field, 1, static_cast<int32_t>(100 + i),
                                       100000000});
      add_match_mcat_node(node, i, static_cast<uint32_t>(child.size()), records.data());
    }
  }
  std::vector<int32_t> pool_first_words() const {
    std::vector<int32_t> out;
    for (uint32_t k = 0; k < node->pool_count; ++k) out.push_back(node->pool[9 * k + 1]);
    return out;
  }
};

Occ at(int32_t w, int32_t s = 0, int32_t p = 0, int32_t f = 0) { return {w, w, s, p, f}; }
Occ span(int32_t a, int32_t b) { return {a, b, 0, 0, 0}; }

const std::vector<OpCase> &operator_cases() {
  static const std::vector<OpCase> cases = {
      // Counting operators.
      {"AndPassesTheSmallestCount", MCAT_AND, 0, {{at(1), at(2), at(3)}, {at(4)}, {at(5), at(6)}},
       true, 1, {-1}},
      {"AndNeedsEveryChild", MCAT_AND, 0, {{at(1)}, {}}, false, 0, {-1}},
      {"OrSumsTheMatchedChildren", MCAT_OR, 0, {{}, {at(1), at(2)}}, true, 2, {-1}},
      {"OrWithNothingMatched", MCAT_OR, 0, {{}, {}}, false, 0, {-1}},
      {"NotOfAnUnmatchedChild", MCAT_NOT, 0, {{}}, true, 1, {-1}},
      {"NotOfAMatchedChild", MCAT_NOT, 0, {{at(1)}}, false, 0, {-1}},
      {"MinTwoOfThree", MCAT_MIN, 2, {{at(1)}, {}, {at(3), at(4)}}, true, 3, {-1}},
      {"MinTwoOfThreeWithOneMatched", MCAT_MIN, 2, {{at(1)}, {}, {}}, false, 0, {-1}},
      {"MinocReachesItsTotal", MCAT_MINOC, 3, {{at(1), at(2)}, {at(3)}}, true, 3, {-1}},
      {"MinocBelowItsTotal", MCAT_MINOC, 4, {{at(1), at(2)}, {at(3)}}, false, 0, {-1}},
      {"MaxocAboveItsBound", MCAT_MAXOC, 2, {{at(1), at(2)}, {at(3)}}, false, 0, {-1}},
      {"MaxocWithinItsBound", MCAT_MAXOC, 2, {{}, {at(1), at(2)}}, true, 2, {-1}},
      // Units.
      {"SentKeepsTheSharedSentence", MCAT_SENT, 0, {{at(1, 1), at(9, 3)}, {at(10, 3)}}, true, 1,
       {9, 10}, {}, 1},
      {"SentWithoutASharedSentence", MCAT_SENT, 0, {{at(1, 1)}, {at(10, 3)}}, false, 0, {-1}},
      {"ParCountsEveryPivotOccurrence", MCAT_PAR, 0,
       {{at(1, 0, 2), at(2, 0, 2)}, {at(3, 0, 2), at(4, 0, 2), at(5, 0, 2)}}, true, 2,
       {1, 2, 3, 4, 5}, {}, 2},
      // Windows and sequences.
      {"DistBeyondItsWindow", MCAT_DIST, 3, {{at(10)}, {at(14)}}, false, 0, {-1}},
      {"DistWithinItsWindow", MCAT_DIST, 3, {{at(10)}, {at(13)}}, true, 1, {10, 13}, {}, 1},
      {"DistTwoWindows", MCAT_DIST, 2, {{at(1), at(20)}, {at(2), at(21)}}, true, 2,
       {1, 2, 20, 21}, {}, 2},
      {"OrdLaterChildrenMayShareAWord", MCAT_ORD, 0, {{at(5)}, {at(7)}, {at(7)}}, true, 1,
       {5, 7, 7}, {}, 1},
      {"OrdOutOfOrder", MCAT_ORD, 0, {{at(7)}, {at(5)}}, false, 0, {-1}},
      {"OrdMustFollowTheFirstChildStrictly", MCAT_ORD, 0, {{at(5)}, {at(5)}}, false, 0, {-1}},
      {"OrddistWithinItsSpan", MCAT_ORDDIST, 3, {{at(5)}, {at(7)}}, true, 1, {5, 7}, {}, 1},
      {"OrddistBeyondItsSpan", MCAT_ORDDIST, 3, {{at(5)}, {at(9)}}, false, 0, {-1}},
      // Filters.
      {"StartCountsFromTheFieldsFirstWord", MCAT_START, 5, {{at(43, 0, 0, 1), at(46, 0, 0, 1)}},
       true, 1, {43}},
      {"StartNothingEarlyEnough", MCAT_START, 5, {{at(45, 0, 0, 1)}}, false, 0, {-1}},
      {"EndInTheLastWords", MCAT_END, 2, {{at(58, 0, 0, 1), at(59, 0, 0, 1)}}, true, 1, {59}},
      {"EndInAFieldShorterThanItsBound", MCAT_END, 5, {{at(1, 0, 0, 0)}}, true, 1, {1}},
      {"EndInALaterShortField", MCAT_END, 5, {{at(70, 0, 0, 2)}}, true, 1, {70}},
      {"MaxparKeepsTheEarlyParagraphs", MCAT_MAXPAR, 2, {{at(1, 0, 1), at(2, 0, 2)}}, true, 1,
       {1}},
      {"MaxsentKeepsTheEarlySentences", MCAT_MAXSENT, 2, {{at(1, 0), at(2, 1), at(3, 2)}}, true,
       2, {1, 2}},
      {"ParposOneParagraph", MCAT_PARPOS, 1, {{at(1, 0, 0), at(2, 0, 1), at(3, 0, 1)}}, true, 1,
       {2, 3}},
      {"ParposEveryChildNeedsIt", MCAT_PARPOS, 1, {{at(2, 0, 1)}, {at(3, 0, 2)}}, false, 0, {-1}},
      // Exclusions.
      {"NotinInsideTheSecondChild", MCAT_NOTIN, 0, {{at(6)}, {span(5, 6)}}, false, 0, {-1}},
      {"NotinKeepsTheOtherOccurrences", MCAT_NOTIN, 0, {{at(6), at(20)}, {span(5, 6)}}, true, 1,
       {20}},
      {"NotinWithTheSecondUnmatched", MCAT_NOTIN, 0, {{at(6), at(20)}, {}}, true, 2, {6, 20}},
      {"NotinNeedsTheFirstChild", MCAT_NOTIN, 0, {{}, {at(3)}}, false, 0, {-1}},
      {"NotinsentOtherSentences", MCAT_NOTINSENT, 0, {{at(1, 1), at(5, 2)}, {at(3, 1)}}, true, 1,
       {5}},
      {"NotinparOtherParagraphs", MCAT_NOTINPAR, 0, {{at(1, 0, 1), at(5, 0, 2)}, {at(3, 0, 2)}},
       true, 1, {1}},
      {"NotindistNearOnEitherSide", MCAT_NOTINDIST, 2, {{at(5), at(10), at(20)}, {at(6), at(9)}},
       true, 1, {20}},
      // Inherited constraints.
      {"MinUnderSentNeedsTwoInOneSentence", MCAT_MIN, 2, {{at(1, 1)}, {at(2, 2)}, {at(3, 3)}},
       false, 0, {-1}, {.sent = 1}},
      {"MinUnderSentTwoInOneSentence", MCAT_MIN, 2, {{at(1, 1)}, {at(2, 2)}, {at(3, 2)}}, true, 3,
       {-1}, {.sent = 1}},
      {"MinocUnderSentCountsOneSentence", MCAT_MINOC, 2, {{at(1, 1)}, {at(2, 2)}}, false, 0, {-1},
       {.sent = 1}},
      {"MinocUnderSentPassesItsBound", MCAT_MINOC, 2, {{at(1, 1), at(4, 1)}, {at(2, 2)}}, true, 2,
       {-1}, {.sent = 1}},
      {"MaxocUnderSentCountsTheLastWindow", MCAT_MAXOC, 3, {{at(1, 1), at(4, 2)}, {at(2, 1)}}, true,
       1, {-1}, {.sent = 1}},
      {"OrdUnderParInOneParagraph", MCAT_ORD, 0, {{at(1, 0, 1), at(5, 0, 2)}, {at(6, 0, 2)}}, true,
       1, {5, 6}, {.par = 1}, 1},
      {"OrdUnderParAcrossParagraphs", MCAT_ORD, 0, {{at(1, 0, 1)}, {at(6, 0, 2)}}, false, 0, {-1},
       {.par = 1}},
      {"DistUnderStartTooLate", MCAT_DIST, 3, {{at(10)}, {at(11)}}, false, 0, {-1}, {.start = 5}},
  };
  return cases;
}

struct Operators : ::testing::TestWithParam<OpCase> {};

TEST_P(Operators, MatchCountsAndKeptOccurrencesAtEveryWeightKind) {
  const OpCase &k = GetParam();
  Evaluation e;
  for (int32_t kind = 0; kind <= 4; ++kind) {
    e.load(k);
    float weight = -1.0f;
    int32_t matched = evaluate_mcat_mode(e.node, &weight, kind, 1, e.actions, nullptr);
    EXPECT_EQ(matched, k.matched ? 1 : 0) << "kind " << kind;
    EXPECT_EQ(e.node->count_a, k.count) << "kind " << kind;
    EXPECT_EQ(e.node->count_b, k.count) << "kind " << kind;
    if (!k.matched || kind == 0 || kind == 3) {
      EXPECT_EQ(weight, 0.0f) << "kind " << kind;
    }
    if (k.matched && k.kept != std::vector<int32_t>{-1}) {
      EXPECT_EQ(e.pool_first_words(), k.kept) << "kind " << kind;
    }
    if (k.matched && k.groups) {
      EXPECT_EQ(e.node->group_count, k.groups) << "kind " << kind;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Operators, ::testing::ValuesIn(operator_cases()),
                         [](const auto &info) { return info.param.name; });

TEST(OperatorsWithoutPositions, AndPassesCountZeroAndDistStopsAtTheFirstWindow) {
  Evaluation e;
  OpCase k{"", MCAT_AND, 0, {{}, {}}, true, 0, {}};
  e.load(k);
  for (uint32_t c = 0; c < 2; ++c) e.node->child_matched[c] = 1;
  EXPECT_EQ(evaluate_mcat_mode(e.node, nullptr, 1, 0, e.actions, nullptr), 1);
  EXPECT_EQ(e.node->count_a, 0u);
  OpCase d{"", MCAT_DIST, 2, {{at(1), at(20)}, {at(2), at(21)}}, true, 1, {}};
  e.load(d);
  EXPECT_EQ(evaluate_mcat_mode(e.node, nullptr, 1, 0, e.actions, nullptr), 1);
  EXPECT_EQ(e.node->count_a, 1u);
}

TEST(OperatorsByCharacters, NotinComparesWordsWhenOnlyWordsAreKnown) {
  Evaluation e;
  // Words 5 and 6 end at the same character, so by characters word 6 lies
  // inside word 5's span; by word numbers it does not.
  e.actions->word_chars[2 * 5 + 1] = 64;
  e.actions->word_chars[2 * 6] = 60;
  OpCase k{"", MCAT_NOTIN, 0, {{at(6)}, {at(5)}}, false, 0, {}};
  e.load(k);
  EXPECT_EQ(evaluate_mcat_mode(e.node, nullptr, 1, 1, e.actions, nullptr), 0);
  e.actions->word_positions_only = 1;
  e.load(k);
  EXPECT_EQ(evaluate_mcat_mode(e.node, nullptr, 1, 1, e.actions, nullptr), 1);
}

struct WeightCase {
  std::string name;
  uint32_t op;
  uint32_t arg;
  std::vector<Child> children;
  std::vector<float> weights;
  int32_t kind;
  int32_t weight_type;
  float node_weight;
  float expected;
};

TEST(Weights, ByKindAndNodeWeightType) {
  const WeightCase cases[] = {
      {"MinBoolean", MCAT_MIN, 2, {{at(1)}, {at(2)}, {}}, {1, 1, 0}, 1, 0, 1, 1.5f},
      {"OrBooleanSecondOnly", MCAT_OR, 0, {{}, {at(1)}}, {0, 2}, 1, 0, 1, 1.5f},
      {"OrBooleanOneChild", MCAT_OR, 0, {{at(1)}}, {3}, 1, 0, 1, 1.0f},
      {"AndBoolean", MCAT_AND, 0, {{at(1)}, {at(2)}}, {1, 1}, 1, 0, 1, 2.0f / 3.0f},
      {"NotBoolean", MCAT_NOT, 0, {{}}, {0}, 1, 0, 1, 1.0f},
      {"NotinFirstChild", MCAT_NOTIN, 0, {{at(1)}, {}}, {0.25f, 0}, 1, 0, 1, 0.25f},
      {"AndCounts", MCAT_AND, 0, {{at(1)}, {at(2)}}, {3, 4}, 2, 0, 1, 7.0f},
      {"NotCounts", MCAT_NOT, 0, {{}}, {0}, 2, 0, 1, 0.0f},
      {"NotindistCounts", MCAT_NOTINDIST, 2, {{at(1)}, {}}, {5, 0}, 2, 0, 1, 5.0f},
      {"Relevancy", MCAT_AND, 0, {{at(1)}}, {1}, 3, 0, 1, 0.0f},
      {"NodeTypeNone", MCAT_AND, 0, {{at(1)}}, {9}, 4, 0, 2, 2.0f},
      {"NodeTypeFrequency", MCAT_AND, 0, {{at(1)}, {at(2)}}, {12, 8}, 4, 1, 1, 0.9685f},
      {"NodeTypeAncestor", MCAT_AND, 0, {{at(1)}, {at(2)}}, {0.5f, 0.25f}, 4, 2, 2, 1.5f},
      {"NodeTypeNormalised", MCAT_AND, 0, {{at(1)}, {at(2)}}, {0.5f, 0.5f}, 4, 3, 1, 0.75f},
      {"NodeTypeNormalisedScaled", MCAT_AND, 0, {{at(1)}, {at(2)}}, {0.5f, 0.5f}, 4, 3, 2, 1.5f},
      {"NodeTypeUnknown", MCAT_AND, 0, {{at(1)}}, {1}, 4, 7, 1, 0.0f},
      {"UnmatchedOr", MCAT_OR, 0, {{}, {}}, {0, 0}, 2, 0, 1, 0.0f},
  };
  Evaluation e;
  for (const WeightCase &k : cases) {
    e.load({k.name, k.op, k.arg, k.children, true, 0, {}}, k.weights);
    e.node->weight_type = k.weight_type;
    e.node->node_weight = k.node_weight;
    float weight = -1.0f;
    evaluate_mcat_mode(e.node, &weight, k.kind, 1, e.actions, nullptr);
    EXPECT_FLOAT_EQ(weight, k.expected) << k.name;
  }
}

TEST(Weights, FrequencyFlagMakesTypeNoneCountOccurrences) {
  Evaluation e;
  e.load({"", MCAT_MINOC, 1, {{at(1), at(2), at(3)}}, true, 0, {}});
  e.node->inherited_frequency = 1;
  float weight = 0;
  evaluate_mcat_mode(e.node, &weight, 4, 1, e.actions, nullptr);
  EXPECT_FLOAT_EQ(weight, 3.0f);  // count A of a non-AND, non-OR node
}

TEST(Weights, FreqNormalizeOverItsRanges) {
  const std::pair<int32_t, float> cases[] = {
      {0, 0.0f},      {1, 0.77389f},  {15, 0.949f},   {16, 0.9529f}, {20, 0.9685f},
      {21, 0.96955f}, {30, 0.9835f},  {31, 0.9848f},  {49, 0.9992f}, {50, 1.0f},
      {1000, 1.0f},   {-1, static_cast<float>(0.949 + -16 * 0.0039)}};
  for (const auto &[n, expected] : cases)
    EXPECT_EQ(freq_normalize(n), expected) << n;
}

TEST(NodeSet, NodesAreReusedInCreationOrder) {
  mcat_node_set *set = init_mcat_node_set();
  mcat_node *a = get_new_node_mcat_node_set(set);
  mcat_node *b = get_new_node_mcat_node_set(set);
  EXPECT_NE(a, b);
  clear_mcat_node_set(set);
  EXPECT_EQ(get_new_node_mcat_node_set(set), a);
  EXPECT_EQ(get_at_mcat_node_set(set, 1), b);
  EXPECT_EQ(get_at_mcat_node_set(set, 2), nullptr);
  EXPECT_EQ(set->created, 2u);
  rm_mcat_node_set(set, 0);
}

TEST(NodePool, SortsByFirstThenLastWord) {
  mcat_node *n = init_mcat_node();
  const int32_t records[] = {0, 9, 9, 0, 0, 0, 1, 0, 0,  0, 2, 5, 0, 0, 0, 1, 0, 0,
                             0, 2, 3, 0, 0, 0, 1, 0, 0};
  add_match_mcat_node(n, 0, 3, records);
  sort_matches_mcat_node(n);
  EXPECT_EQ(n->pool[1], 2);
  EXPECT_EQ(n->pool[2], 3);
  EXPECT_EQ(n->pool[9 + 2], 5);
  EXPECT_EQ(n->pool[18 + 1], 9);
  rm_mcat_node(n, 0);
}

}  // namespace
