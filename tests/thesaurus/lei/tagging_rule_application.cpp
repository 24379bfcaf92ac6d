// Tagging rules compiled and applied to item graphs: the operators, which
// matches apply, the trace and the bound on passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei_gram.h"
#include "thesaurus/lei/lei_tagging_rules.h"
#include "thesaurus/lei/rule_matches_lei.h"
#include "thesaurus/lei/tei.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

struct Extra {
  const char *label;
  uint32_t start, end;
};

// Rules from their text lines, and graphs whose alphabet numbers labels as
// the rules do.
struct Tagging : ::testing::Test {
  lei_tagging_rules rules{};
  rule_matches_lei *matches = init_rule_matches_lei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer("[-A-Za-z0-9:]");
  tei *g = nullptr;

  void SetUp() override {
    g_reports.clear();
    set_pcatch(record);
  }
  void TearDown() override {
    unset_pcatch();
    set_trace_lei(0);
    if (g != nullptr) rm_tei(g, nullptr, 0);
    release_lei_tagging_rules(&rules);
    rm_rule_matches_lei(matches, 0);
    rm_tokenizer_o(tk, 0);
  }
  void compile(const std::vector<std::string> &lines) {
    ty *parser = build_ty_lei_gram();
    ty_engine *engine = init_ty_engine();
    lei_gram *gram = init_lei_gram();
    for (const std::string &l : lines) parse_line_lei_gram(gram, l.c_str(), parser, engine);
    ASSERT_EQ(compile_lei_tagging_rules(&rules, gram), 1);
    rm_lei_gram(gram, 0);
    rm_ty_engine(engine, 0);
    rm_ty(parser, 0);
  }
  void sentence(const char *text, const std::vector<Extra> &extras) {
    if (g == nullptr) {
      g = init_tei();
      g->ref_count = 1;
      g->alph = cp_alph_o(rules.alph);
      g->alph->ref_count = 1;
    }
    set_string_tei(g, text);
    tokenize_tei(g, tk);
    for (const Extra &e : extras) {
      tei_item *it = get_new_item_tei(g);
      it->kind = ITEM_TOKEN;
      it->label = inAddString_alph_o(g->alph, e.label);
      it->weight = 1;
      set_fixed_range_tei_item(it, e.start, e.end);
      add_item_tei(g, it);
    }
  }
  std::string label(uint32_t l) {
    d_string *s = init_d_string(16);
    getDString_alph_o(g->alph, s, l);
    std::string out = s->buffer;
    free_d_string(s);
    return out;
  }
  // Every item as label[start,end)=weight, then the relations.
  std::vector<std::string> items() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < g->nb_items; ++i) {
      const tei_item *it = get_item_tei(g, i);
      out.push_back(label(it->label) + "[" + std::to_string(it->range->start) + "," +
                    std::to_string(it->range->end) + ")=" + std::to_string(it->weight));
    }
    for (uint32_t r = 0;; ++r) {
      uint32_t s = 0, t = 0;
      int32_t type = 0;
      if (get_rel_info_tei(&s, &t, &type, r, g) == 0) break;
      out.push_back(std::to_string(type) + ":" + label(get_item_tei(g, s)->label) + "->" +
                    label(get_item_tei(g, t)->label));
    }
    return out;
  }
};

struct ApplyCase {
  const char *name;
  std::vector<std::string> rules;
  const char *text;
  std::vector<Extra> extras;
  std::vector<std::string> items;  // after application
  uint32_t passes;
};
void PrintTo(const ApplyCase &c, std::ostream *os) { *os << c.name; }

class Operators : public Tagging, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(Operators, ChangeTheGraphAsTheRulesSay) {
  compile(GetParam().rules);
  sentence(GetParam().text, GetParam().extras);
  EXPECT_EQ(apply_tagging_rules(g, &rules, matches), GetParam().passes);
  EXPECT_EQ(items(), GetParam().items);
  EXPECT_TRUE(g_reports.empty());
}

const std::string kDep = std::to_string(TREL_DEP) + ":";

INSTANTIATE_TEST_SUITE_P(
    Cases, Operators,
    ::testing::Values(
        ApplyCase{"AddOverTheMatchedItem",
                  {":DET/// :NN/NP/ADD/5"},
                  "the dog",
                  {{":DET", 0, 1}, {":NN", 1, 2}},
                  {"the[0,1)=1", "dog[1,2)=1", ":DET[0,1)=1", ":NN[1,2)=1", "NP[1,2)=5", kDep + ":NN->NP"},
                  1},
        ApplyCase{"WeightsOfSingleElements",
                  {"A//ADDW/2 B//ADDW/3"},
                  "A B",
                  {},
                  {"A[0,1)=3", "B[1,2)=4"},
                  1},
        ApplyCase{"WeightBracketStopsAtItsClose",
                  {"A//[ADDW/1 B///2 C//ADDW]/3 D//ADDW/4"},
                  "A B C D",
                  {},
                  {"A[0,1)=2", "B[1,2)=3", "C[2,3)=4", "D[3,4)=1"},
                  1},
        ApplyCase{"ItemBracketOverThreeElements",
                  {"DET/NP/[ADD/5 ADJ/// NN//ADD]/"},
                  "DET ADJ NN",
                  {},
                  {"DET[0,1)=1", "ADJ[1,2)=1", "NN[2,3)=1", "NP[0,3)=5", kDep + "DET->NP", kDep + "ADJ->NP",
                   kDep + "NN->NP"},
                  1},
        ApplyCase{"AnUnclosedBracketAddsNothing", {"X/Y/[ADD/1 Z///"}, "X Z", {}, {"X[0,1)=1", "Z[1,2)=1"}, 1},
        ApplyCase{"AFactOperatorChangesNothing", {"A//ADD_FACTI/"}, "A", {}, {"A[0,1)=1"}, 1},
        ApplyCase{"NoMatchNoPass", {"A//ADDW/1"}, "B", {}, {"B[0,1)=1"}, 0},
        // Both B items follow the same A item: one key, one application.
        ApplyCase{"OnlyTheFirstMatchFromOneItemApplies",
                  {"A/// B//ADDW/1"},
                  "A B",
                  {{"B", 1, 2}},
                  {"A[0,1)=1", "B[1,2)=1", "B[1,2)=2"},
                  1},
        ApplyCase{"OfTwoRulesWithTheSameInputsTheLaterMatches",
                  {"A//ADDW/1", "A//ADDW/5"},
                  "A",
                  {},
                  {"A[0,1)=6"},
                  1},
        // The added item makes a match of another rule in the next pass.
        ApplyCase{"AnAddedItemMatchesInALaterPass",
                  {"A/B/ADD/1", "B//ADDW/4"},
                  "A",
                  {},
                  {"A[0,1)=1", "B[0,1)=5", kDep + "A->B"},
                  2}),
    [](const ::testing::TestParamInfo<ApplyCase> &info) { return std::string(info.param.name); });

TEST_F(Tagging, SlotsAreTheElementsAndAClosingSlotPerRule) {
  compile({"NN/NP/ADD/5", "DET/NP/[ADD/5 ADJ/// NN//ADD]/", "A///7"});
  ASSERT_EQ(rules.nb_rules, 3u);
  EXPECT_EQ(rules.nb_slots, 1u + 3u + 1u + 3u);
  EXPECT_EQ(std::vector<uint32_t>(rules.first, rules.first + 3), std::vector<uint32_t>({0, 2, 6}));
  EXPECT_EQ(std::vector<uint32_t>(rules.count, rules.count + 3), std::vector<uint32_t>({1, 3, 1}));
  EXPECT_EQ(std::vector<uint32_t>(rules.op, rules.op + 8), std::vector<uint32_t>({1, 0, 2, 0, 3, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(rules.weight, rules.weight + 8), std::vector<int32_t>({5, 0, 5, 0, 0, 0, 7, 0}));
  EXPECT_EQ(rules.input[1], 100000001u);
  EXPECT_EQ(rules.input[5], 100000001u);
  EXPECT_EQ(rules.output[3], 100000000u);  // no output
  EXPECT_EQ(rules.input[0], rules.input[4]);  // NN, one label
  EXPECT_EQ(rules.output[0], rules.output[2]);  // NP
}

TEST_F(Tagging, TheTraceOfAMatchIsARuleLineAndAnElementLine) {
  compile({":NN/NP/ADD/5", "A//[ADDW/1 B///"});
  const std::pair<uint32_t, const char *> cases[] = {
      {0, "RULE 0 MATCHED:\n:NN/NP/[ADD]/5 \n"},
      {1, "RULE 1 MATCHED:\nA//[ADDW/1 B/// \n"},
  };
  for (const auto &[rule, expected] : cases) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *s = open_memstream(&buffer, &size);
    display_rule_trace_tagging_rules(s, rule, &rules, rules.count[rule]);
    fclose(s);
    EXPECT_EQ(std::string(buffer, size), expected);
    free(buffer);
  }
}

TEST_F(Tagging, TracesAreWrittenOnlyUnderTheTraceSwitch) {
  compile({":NN/NP/ADD/5"});
  for (int32_t flag : {0, 1}) {
    sentence("dog", {{":NN", 0, 1}});
    set_trace_lei(flag);
    testing::internal::CaptureStdout();
    apply_tagging_rules(g, &rules, matches);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), flag != 0 ? "RULE 0 MATCHED:\n:NN/NP/[ADD]/5 \n" : "");
  }
}

TEST_F(Tagging, EverySentenceIsTaggedAfresh) {
  // Item ids restart with each sentence; keys of the sentence before would
  // keep its matches from applying to this one.
  compile({"dog/NP/ADD/5"});
  for (int i = 0; i < 2; ++i) {
    sentence("dog", {});
    EXPECT_EQ(apply_tagging_rules(g, &rules, matches), 1u) << "sentence " << i;
    EXPECT_EQ(g->nb_items, 2u);
  }
}

TEST_F(Tagging, ARuleThatFeedsItselfStopsAtTheBoundWithAWarning) {
  compile({"A/A/ADD/1"});
  sentence("A", {});
  EXPECT_EQ(apply_tagging_rules(g, &rules, matches), LEI_TAGGING_MAX_PASSES);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "Tagging rules still matched after 100 passes; the rest is left out");
}

}  // namespace
