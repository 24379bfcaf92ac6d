// Matching a document with a category object: categories from matched
// rules, their weights, cutoffs and ranking, and categories left out.
#include "mcatobj_fixture.h"

#include "foundation/static_d_strings.h"
#include "readers/nxml.h"

namespace {

using F = std::vector<Found>;

TEST_F(ObjectTest, MatchedRulesBecomeTheirCategoriesInRuleResultOrder) {
  mcatobj *o = object({{"Animals", 5, "(AND,\"red\",\"fox\")"}, {"Zebras", 9, "(OR,\"zebra\")"}});
  EXPECT_EQ(found(o, "Red fox"), (F{{5, "Animals", 0.0f, 1}}));
  EXPECT_EQ(found(o, "zebra"), (F{{9, "Zebras", 0.0f, 1}}));
  // The rule result's order: rules as their matches come.
  EXPECT_EQ(found(o, "a zebra and a red fox"), (F{{9, "Zebras", 0.0f, 1}, {5, "Animals", 0.0f, 1}}));
  EXPECT_EQ(found(o, "nothing"), F{});
  EXPECT_EQ(match_mcatobj(result, input, nullptr, context, engine), 0u);
}

TEST_F(ObjectTest, TheWeightModelCombinesBiasAndRuleWeight) {
  mcatobj *o = object({{"A", 5, "(OR[0.25],\"zebra\")"}}, 4);
  o->weight_model = 1;
  o->bias = 2;
  o->bias_factors = floats({0.5f});
  o->rule_weight_factors = floats({3.0f});
  EXPECT_EQ(found(o, "zebra"), (F{{5, "A", 1.75f, 1}}));
  // The rule set's default mode applies only while the context has none.
  set_compute_weight_mcatobj_context(context, 0);
  EXPECT_EQ(found(o, "zebra"), (F{{5, "A", 0.0f, 1}}));
}

struct CutoffCase {
  const char *name;
  float own, context_default, object_default;
  float weight;  // bias x factor, rule weight factor 0
  int32_t above;
};

class Cutoffs : public ObjectTest, public testing::WithParamInterface<CutoffCase> {};

TEST_P(Cutoffs, FallBackFromTheCategoryToTheContextToTheObject) {
  const CutoffCase &c = GetParam();
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}}, 1);
  o->weight_model = 1;
  o->bias = 1;
  o->bias_factors = floats({c.weight});
  o->rule_weight_factors = floats({0.0f});
  o->cutoff_model = 1;
  o->cutoffs = floats({c.own});
  o->default_cutoff = c.object_default;
  set_default_relevancy_cutoff_mcatobj_context(context, c.context_default);
  EXPECT_EQ(found(o, "x"), (F{{1, "A", c.weight, c.above}}));
}

INSTANTIATE_TEST_SUITE_P(
    Object, Cutoffs,
    testing::Values(CutoffCase{"own_cutoff_reached", 0.5f, 0.9f, 0.9f, 0.6f, 1},
                    CutoffCase{"own_cutoff_missed", 0.7f, 0.1f, 0.1f, 0.6f, 0},
                    CutoffCase{"context_default_missed", 0.0f, 0.7f, 0.1f, 0.6f, 0},
                    CutoffCase{"context_default_reached", 0.0f, 0.5f, 0.9f, 0.6f, 1},
                    CutoffCase{"object_default_missed", 0.0f, 0.0f, 0.7f, 0.6f, 0},
                    CutoffCase{"object_default_reached", 0.0f, 0.0f, 0.6f, 0.6f, 1},
                    CutoffCase{"none_zero_weight_is_above", 0.0f, 0.0f, 0.0f, 0.0f, 1},
                    CutoffCase{"none_negative_weight_is_below", 0.0f, 0.0f, 0.0f, -1.0f, 0}),
    [](const auto &info) { return std::string(info.param.name); });

class Ranked : public ObjectTest {
 protected:
  mcatobj *three() {
    mcatobj *o = object({{"Low", 1, "(OR,\"a\")"}, {"High", 2, "(OR,\"b\")"}, {"Mid", 3, "(OR,\"c\")"}}, 1);
    o->weight_model = 1;
    o->bias = 1;
    o->bias_factors = floats({0.2f, 0.9f, 0.5f});
    o->rule_weight_factors = floats({0.0f, 0.0f, 0.0f});
    o->cutoff_model = 1;
    o->cutoffs = floats({0.4f, 0.4f, 0.4f});
    return o;
  }
};

TEST_F(Ranked, TheRelevancyCutoffDropsCategoriesBelowTheirCutoff) {
  mcatobj *o = three();
  EXPECT_EQ(found(o, "a b c"), (F{{2, "High", 0.9f, 1}, {3, "Mid", 0.5f, 1}, {1, "Low", 0.2f, 0}}));
  use_relevancy_cutoff_mcatobj_context(context, 1);
  EXPECT_EQ(found(o, "a b c"), (F{{2, "High", 0.9f, 1}, {3, "Mid", 0.5f, 1}}));
}

TEST_F(Ranked, EqualWeightsKeepRuleResultOrder) {
  mcatobj *o = three();
  free_df_tab(o->bias_factors);
  o->bias_factors = floats({0.5f, 0.5f, 0.5f});
  const F ranks = found(o, "c a b");
  ASSERT_EQ(ranks.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(ranks[k].id, get_internal_id_mcatobj_result(result, k) + 1) << k;
}

TEST_F(Ranked, WithoutWeightsTheRuleResultOrderStays) {
  mcatobj *o = three();
  set_compute_weight_mcatobj_context(context, 0);
  EXPECT_EQ(found(o, "a b c"), (F{{1, "Low", 0.0f, 1}, {2, "High", 0.0f, 1}, {3, "Mid", 0.0f, 1}}));
}

TEST_F(ObjectTest, ExcludedCategoriesVanish) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  o->excluded = static_cast<int32_t *>(kx_alloc0(8));
  o->excluded[0] = 1;
  EXPECT_EQ(found(o, "x"), F{});
  EXPECT_EQ(found(o, "x y"), (F{{2, "B", 0.0f, 1}}));
  // The kept category answers for its own rule-result entry.
  set_match_each_rule_mcatobj_context(context, 1);
  EXPECT_EQ(found(o, "x y"), (F{{2, "B", 0.0f, 1}}));
  EXPECT_EQ(get_nb_matches_in_rule_mcatobj_result(result, 0), 1);
  int32_t s, e;
  get_rule_matchpos_mcatobj_result(&s, &e, 0, 0, result);
  EXPECT_EQ(std::pair(s, e), std::pair(2, 2));
}

TEST_F(ObjectTest, RulesBeyondTheObjectsRulesAreNeverLookedUp) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  o->nb_rules = 1;  // the rule set has a rule the object does not know
  EXPECT_EQ(found(o, "y x"), (F{{1, "A", 0.0f, 1}}));
}

TEST_F(ObjectTest, MetadataTextsAreReportedAndEmptyOrMissingOnesAreNone) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  d_strings *d = strings({"about A"});
  o->descriptions = d_strings_to_static_d_strings(2, d);
  rm_d_strings(d, 0);
  d = strings({"", "me"});
  o->authors = d_strings_to_static_d_strings(2, d);
  rm_d_strings(d, 0);
  ASSERT_EQ(found(o, "x y").size(), 2u);
  EXPECT_STREQ(get_external_metadata_mcatobj_result(0, result), "about A");
  EXPECT_EQ(get_external_metadata_mcatobj_result(1, result), nullptr);
  EXPECT_EQ(get_external_author_metadata_mcatobj_result(0, result), nullptr);
  EXPECT_STREQ(get_external_author_metadata_mcatobj_result(1, result), "me");
  EXPECT_EQ(get_external_comments_metadata_mcatobj_result(0, result), nullptr);
}

TEST_F(ObjectTest, PositionMatchingReportsCategoriesWithoutMetadata) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  d_strings *d = strings({"about A", "about B"});
  o->descriptions = d_strings_to_static_d_strings(2, d);
  rm_d_strings(d, 0);
  EXPECT_EQ(ranked(matchpos_mcatobj(result, "y", o, context, engine)), (F{{2, "B", 0.0f, 1}}));
  EXPECT_EQ(get_external_metadata_mcatobj_result(0, result), nullptr);
  EXPECT_EQ(ranked(matchpos_mcatobj_ignore_mcat(result, "x", o, context, engine)), (F{{1, "A", 0.0f, 1}}));
}

TEST_F(ObjectTest, SeveralObjectsRankTheirRulesTogether) {
  mcatobj *a = object({{"A", 1, "(OR,\"x\")"}, {"C", 3, "(OR,\"z\")"}}, 2);
  mcatobj *b = object({{"B", 2, "(OR,\"y\")"}}, 2);
  nxml_doc *doc = init_nxml_doc();
  ASSERT_EQ(parse_doc_nxml(doc, "<doc>x y y z z z</doc>", get_nxml_engine_mcatobj_engine(engine)) != 0, true);
  mcatobj *both[] = {a, b};
  // Counts rank across the objects; no weights, flags or rule positions.
  EXPECT_EQ(ranked(match_multiple_mcatobj(result, doc, 2, 2, both, engine)),
            (F{{3, "C", 0.0f, 1}, {2, "B", 0.0f, 1}, {1, "A", 0.0f, 1}}));
  EXPECT_EQ(get_nb_matches_in_rule_mcatobj_result(result, 0), 0);
  EXPECT_EQ(get_matching_rule_term_pos_mcatobj_result(result, 0, 0), -1);
  // Without weights the triples keep object and rule order.
  EXPECT_EQ(ranked(match_multiple_mcatobj(result, doc, 0, 2, both, engine)),
            (F{{1, "A", 0.0f, 1}, {3, "C", 0.0f, 1}, {2, "B", 0.0f, 1}}));
  rm_nxml_doc(doc, 0);
}

}  // namespace
