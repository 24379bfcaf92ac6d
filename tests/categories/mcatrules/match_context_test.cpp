// The options and the document of one evaluation: activation of rules and
// their related rules, text-type scaling, input types, ignored elements,
// field weights and the attached concepts context.
#include <gtest/gtest.h>

#include <string>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/hand_rule_set.h"
#include "foundation/d_string.h"

namespace {

struct Context : ::testing::Test {
  mcatrules_context *c = init_mcatrules_context();
  ~Context() override { rm_mcatrules_context(c, 0); }
};

TEST_F(Context, NewContextActivatesEveryRuleAndReportsQualifierTerms) {
  EXPECT_TRUE(is_rule_active_mcatrules_context(42, c));
  EXPECT_FALSE(is_secondary_rule_mcatrules_context(42, c));
  EXPECT_EQ(c->output_qualifier_terms, 1);
  EXPECT_EQ(c->compute_weight_set, 0);
}

TEST_F(Context, ActiveRulesRestrictAndKeepTheirFirstFlag) {
  add_active_rule_mcatrules_context(c, 7, 1);
  EXPECT_EQ(add_active_rule_mcatrules_context(c, 7, 0), 1);
  add_active_rule_mcatrules_context(c, 8, 0);
  EXPECT_EQ(c->active_count, 2u);
  EXPECT_TRUE(is_secondary_rule_mcatrules_context(7, c));
  EXPECT_FALSE(is_secondary_rule_mcatrules_context(8, c));
  EXPECT_FALSE(is_rule_active_mcatrules_context(9, c));
  EXPECT_FALSE(is_secondary_rule_mcatrules_context(9, c));
  clear_active_rules_mcatrules_context(c);
  EXPECT_TRUE(is_rule_active_mcatrules_context(9, c));
  // A cleared set takes rules again from position 0.
  add_active_rule_mcatrules_context(c, 3, 0);
  EXPECT_TRUE(is_rule_active_mcatrules_context(3, c));
  EXPECT_FALSE(is_rule_active_mcatrules_context(7, c));
}

TEST_F(Context, RelatedRulesAreClosedOverAsSecondary) {
  HandRuleSet set({0, 1, 2, 3}, 4);
  set.levels({2, 1, 0, 0}, 3);
  set.references({{2}, {}, {3}, {}});
  add_active_rule_mcatrules_context(c, 0, 0);
  activate_related_rules_mcatrules_context(c, set.rules);
  EXPECT_EQ(c->active_count, 3u);
  EXPECT_FALSE(is_secondary_rule_mcatrules_context(0, c));
  EXPECT_TRUE(is_secondary_rule_mcatrules_context(2, c));
  EXPECT_TRUE(is_secondary_rule_mcatrules_context(3, c));
  EXPECT_FALSE(is_rule_active_mcatrules_context(1, c));
}

TEST_F(Context, RelatedRulesNeedTheReferenceTables) {
  HandRuleSet set({0, 1}, 2);
  add_active_rule_mcatrules_context(c, 0, 0);
  activate_related_rules_mcatrules_context(c, set.rules);
  EXPECT_EQ(c->active_count, 1u);
}

TEST_F(Context, TextTypesSetTheThreeFactors) {
  struct Case {
    int before, type;
    float expected;
  };
  const Case cases[] = {{0, 0, 0.0f}, {0, 1, 0.5f},  {0, 2, 2.0f}, {0, 3, 0.25f},
                        {0, 4, 2.5f}, {2, 9, 2.0f},  {1, -1, 0.5f}, {4, 0, 0.0f}};
  for (const Case &k : cases) {
    set_text_type_mcatrules_context(c, k.before);
    set_text_type_mcatrules_context(c, k.type);
    for (float f : c->text_type_factors)
      EXPECT_EQ(f, k.expected) << "type " << k.type << " after " << k.before;
  }
}

TEST_F(Context, SettersThatTouchTwoFields) {
  set_compute_weight_mcatrules_context(c, 0);
  EXPECT_EQ(c->compute_weight_set, 1);
  set_match_each_rule_mcatrules_context(c, 1);
  EXPECT_EQ(c->match_positions, 1);
  EXPECT_EQ(c->match_each_rule, 1);
  set_count_threshold_mcatrules_context(c, 2.5f);
  EXPECT_EQ(c->count_threshold_set, 1);
  EXPECT_EQ(c->count_threshold, 2.5f);
}

TEST_F(Context, IgnoredNamesAndTheirClearing) {
  EXPECT_EQ(add_ignore_tag_mcatrules_context(c, "para"), 1);
  set_ignore_tags_mcatrules_context(c, 1);
  c->paragraph_markers_added = 1;
  EXPECT_TRUE(is_ignore_tag_mcatrules_context(c, "para"));
  EXPECT_FALSE(is_ignore_tag_mcatrules_context(c, "Para"));
  clear_ignore_tags_mcatrules_context(c);
  EXPECT_FALSE(is_ignore_tag_mcatrules_context(c, "para"));
  EXPECT_EQ(c->ignore_tags, 0);
  EXPECT_EQ(c->paragraph_markers_added, 0);
}

TEST_F(Context, FieldWeightsTakeTheNextIndexOnce) {
  EXPECT_NE(add_xml_field_weighting_mcatrules_context(c, "title", 2.0f), 0);
  EXPECT_NE(add_xml_field_weighting_mcatrules_context(c, "body", 0.5f), 0);
  EXPECT_EQ(add_xml_field_weighting_mcatrules_context(c, "title", 9.0f), 0);
  ASSERT_EQ(c->field_weight_count, 2u);
  EXPECT_EQ(c->field_weights[0], 2.0f);
  EXPECT_EQ(c->field_weights[1], 0.5f);
}

TEST_F(Context, AttachedConceptsContextIsCountedNeverFreed) {
  // Stands for a concepts context: records begin with their count.
  struct {
    uint32_t ref_count = 1;
    uint32_t owner = 0;
  } concepts;
  auto *cc = reinterpret_cast<concepts_context *>(&concepts);
  set_concepts_context_mcatrules_context(c, cc);
  EXPECT_EQ(concepts.ref_count, 2u);
  EXPECT_EQ(get_concepts_context_mcatrules_context(c), cc);
  rm_concepts_context_mcatrules_context(c);
  EXPECT_EQ(concepts.ref_count, 1u);
  EXPECT_EQ(get_concepts_context_mcatrules_context(c), nullptr);
}

TEST(ContextRelease, WrongOwnerAndSharedCountsKeepTheContext) {
  mcatrules_context *c = init_mcatrules_context();
  c->owner = 5;
  rm_mcatrules_context(c, 4);  // not the owner: nothing happens
  c->ref_count = 2;
  rm_mcatrules_context(c, 5);
  EXPECT_EQ(c->ref_count, 1u);
  rm_mcatrules_context(c, 5);  // freed (ASan reports a leak otherwise)
}

TEST(Input, TypeNamesByTheirFirstCharacters) {
  struct Case {
    const char *name;
    int xml, html;
  };
  const Case cases[] = {{"xml", 1, 0},   {"XMLDOC", 1, 0}, {"html", 0, 1}, {"HTML5", 0, 1},
                        {"htm", 0, 0},   {"txt", 0, 0},    {"text", 0, 0}, {"pdf", 0, 0},
                        {"", 0, 0},      {"xm", 0, 0}};
  mcat_input *in = init_mcat_input();
  EXPECT_EQ(in->xml, 1);
  for (const Case &k : cases) {
    set_type_mcat_input(in, k.name);
    EXPECT_EQ(in->xml, k.xml) << k.name;
    EXPECT_EQ(in->html, k.html) << k.name;
  }
  set_string_mcat_input(in, "Red fox");
  EXPECT_EQ(std::string(in->text->buffer), "Red fox");
  EXPECT_STREQ(detect_filename_format_mcat_input("a/b.html"), "html");
  rm_mcat_input(in, 0);
}

}  // namespace
