// Tagging rules read from a rule text into a fact-extraction object and
// applied in an engine's match table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fst/alph_o.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_test_objects.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/tei.h"

namespace {

using thesaurus_test::lei_with_rules;


TEST(TaggingRulesOfAnObject, AnEngineHasItsMatchTableAndResultFromTheStart) {
  lei_engine *e = init_lei_engine();
  EXPECT_NE(e->rule_matches, nullptr);
  EXPECT_NE(e->result, nullptr);
  rm_lei_engine(e, nullptr, 0);
}

TEST(TaggingRulesOfAnObject, ARuleTextAppliesThroughTheEngine) {
  // The second line is rejected and adds nothing; the third is a rule.
  lei *o = lei_with_rules("dog/NP/ADD/5\r\nA/B/ADD/\nthe//ADDW/2\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nb_rules, 2u);
  lei_engine *e = init_lei_engine();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  tei *g = e->graph;
  set_alph_tei(g, o->rule_alph, e);
  set_string_tei(g, "the dog");
  tokenize_tei(g, tk);
  EXPECT_EQ(apply_lei(g, o, e), 1u);
  ASSERT_EQ(g->nb_items, 3u);
  EXPECT_EQ(get_item_tei(g, 0)->weight, 3);
  const tei_item *np = get_item_tei(g, 2);
  EXPECT_EQ(np->weight, 5);
  EXPECT_EQ(np->label, inAddString_alph_o(o->rule_alph, "NP"));
  char *buffer = nullptr;
  size_t size = 0;
  FILE *s = open_memstream(&buffer, &size);
  display_rule_trace_lei(s, 0, nullptr, nullptr, o, 1);
  fclose(s);
  EXPECT_EQ(std::string(buffer, size), "RULE 0 MATCHED:\ndog/NP/[ADD]/5 \n");
  free(buffer);
  rm_lei_engine(e, o, 0);
  rm_tokenizer_o(tk, 0);
  rm_lei(o, 0);
}

TEST(TaggingRulesOfAnObject, AnEmptyRuleTextGivesAnObjectWithoutRules) {
  lei *o = lei_with_rules("\nA/B/ADD/\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nb_rules, 0u);
  EXPECT_EQ(o->rule_alph, nullptr);
  EXPECT_EQ(o->rule_fso, nullptr);
  lei_engine *e = init_lei_engine();
  EXPECT_EQ(apply_lei(e->graph, o, e), 0u);
  rm_lei_engine(e, o, 0);
  rm_lei(o, 0);
}

}  // namespace
