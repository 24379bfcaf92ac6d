// thstool rules: fact rules compiled from their source text into the rule
// automaton a configuration names, and source faults that leave OUT as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/thstool_run.h"
#include "tokenize/tokenizer_o.h"

namespace {

using thesaurus_test::ToolRun;

class ThstoolRules : public testing::Test, protected thesaurus_test::ThstoolRunner {};

TEST_F(ThstoolRules, TheAutomatonFindsTheSourcesFacts) {
  thesaurus_test::write_file(at("r.txt"), "EMPLOYS: Mary=PERSON-0 hired Bob=PERSON-1\n\nOWNS: Bob=PERSON-0 owns\n");
  const ToolRun r = run("rules " + at("r.txt") + " " + at("r.fso"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(thesaurus_test::file_bytes(at("r.fso")).substr(0, 8), std::string("\x6a\0\0\0\x1f\x02\0\0", 8));
  FSOBJECT *fso = load_fsobject(at("r.fso").c_str());
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(is_rule_shape_lei_fst_rules(fso));
  lei *o = init_lei();
  o->fst_rules = fso_to_lei_fst_rules(fso, nullptr, nullptr);
  o->fst_rules->ref_count = 1;
  lei_engine *e = init_lei_engine();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  tei *g = e->graph;
  set_string_tei(g, "Mary hired Bob owns");
  set_alph_tei(g, fso->getAlph(fso, 0), e);
  tokenize_tei(g, tk);
  apply_fso_rules_lei(g, o, 0, e);
  std::vector<std::string> facts;
  d_string *s = init_d_string(16);
  for (uint32_t i = 0; i < g->nb_items; ++i) {
    const tei_item *it = get_item_tei(g, i);
    if (it->kind != ITEM_FACT) continue;
    getDString_alph_o(g->alph, s, it->predicate_label);
    facts.push_back(std::string(s->buffer) + " " + std::to_string(it->range->start) + "-" +
                    std::to_string(it->range->end));
  }
  free_d_string(s);
  EXPECT_EQ(facts, (std::vector<std::string>{"EMPLOYS 0-3", "OWNS 2-4"}));
  rm_lei_engine(e, nullptr, 0);
  rm_lei(o, 0);
  rm_tokenizer_o(tk, 0);
}

struct Failing {
  const char *name;
  const char *text;
  int status;
  const char *err;
};

class ThstoolRulesFailures : public ThstoolRules, public testing::WithParamInterface<Failing> {};

TEST_P(ThstoolRulesFailures, LeaveTheEarlierOutputAsItWas) {
  thesaurus_test::write_file(at("r.txt"), GetParam().text);
  thesaurus_test::write_file(at("r.fso"), "earlier");
  const ToolRun r = run("rules " + at("r.txt") + " " + at("r.fso"));
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
  EXPECT_EQ(thesaurus_test::file_bytes(at("r.fso")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Thstool, ThstoolRulesFailures,
    testing::Values(Failing{"no_head", "P: a\nb c\n", 1, "r.txt: line 2: a rule starts with PREDICATE:"},
                    Failing{"empty", "", 1, "r.txt: no rule"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ThstoolRules, AMissingSourceOrAnExtraArgumentFails) {
  EXPECT_EQ(run("rules " + at("none.txt") + " " + at("r.fso")).status, 1);
  EXPECT_EQ(run("rules a b c").status, 2);
}

}  // namespace
