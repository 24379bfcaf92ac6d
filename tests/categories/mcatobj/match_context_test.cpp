// The category context: active categories, settings passed to the rule
// context, the XML field weight file and restoring one context from another.
#include "mcatobj_fixture.h"

namespace {

TEST_F(ObjectTest, ActiveNamesFollowTheRuleContext) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  EXPECT_EQ(add_active_rule_mcatobj_context(context, "B", o, engine), 1);
  EXPECT_EQ(add_active_rule_mcatobj_context(context, "Nope", o, engine), 0);
  EXPECT_EQ(context->rule_context->active_count, 1u);
  EXPECT_STREQ(get_at_d_strings(nullptr, context->active_names, 0), "B");
  EXPECT_EQ(found(o, "x y"), (std::vector<Found>{{2, "B", 0.0f, 1}}));
  clear_mcatobj_context(context);
  EXPECT_EQ(found(o, "x y").size(), 2u);
}

TEST_F(ObjectTest, KeepApostrophesAndSpecialCharactersShareOneSetting) {
  set_keep_apos_mcatobj_context(context, 1);
  set_keep_special_char_mcatobj_context(context, 0);
  EXPECT_EQ(context->rule_context->keep_special_characters, 0);
  set_keep_special_char_mcatobj_context(context, 1);
  EXPECT_EQ(context->rule_context->keep_special_characters, 1);
}

struct WeightFileCase {
  const char *name;
  const char *text;
  int32_t answer;
  std::vector<std::pair<std::string, float>> kept;
};

class XmlFieldWeightFiles : public ObjectTest, public testing::WithParamInterface<WeightFileCase> {};

TEST_P(XmlFieldWeightFiles, KeepTheLinesBeforeAStop) {
  const WeightFileCase &c = GetParam();
  EXPECT_EQ(parse_xml_field_weight_file_mcatobj_context(context, file("weights.txt", c.text).c_str()),
            c.answer);
  const mcatrules_context *rc = context->rule_context;
  EXPECT_EQ(rc->field_weight_count, c.kept.size());
  for (const auto &[field, weight] : c.kept) {
    const uint32_t i = rc->field_weight_names ? get_info_hash_string(field.c_str(), rc->field_weight_names)
                                              : 100000000u;
    ASSERT_LT(i, rc->field_weight_count) << field;
    EXPECT_EQ(rc->field_weights[i], weight) << field;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Context, XmlFieldWeightFiles,
    testing::Values(WeightFileCase{"two_lines", "title:2.5\nbody:0.5\n", 1, {{"title", 2.5f}, {"body", 0.5f}}},
                    WeightFileCase{"stops_at_a_line_without_colon", "title:2.5\nbody\nlast:1\n", 0, {{"title", 2.5f}}},
                    WeightFileCase{"stops_at_an_empty_weight", "title:\n", 0, {}},
                    WeightFileCase{"empty_file", "", 1, {}},
                    WeightFileCase{"leading_number_only", "title:3x\n", 1, {{"title", 3.0f}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ObjectTest, AMissingWeightFileAnswersZero) {
  EXPECT_EQ(parse_xml_field_weight_file_mcatobj_context(context, nullptr), 0);
  EXPECT_EQ(parse_xml_field_weight_file_mcatobj_context(context, path("absent").c_str()), 0);
}

TEST_F(ObjectTest, RestoreCopiesTheWeightModeAndWhetherItWasSet) {
  mcatobj_context *source = init_mcatobj_context();
  restore_mcatobj_context(context, source);
  EXPECT_EQ(context->rule_context->compute_weight_set, 0);
  set_compute_weight_mcatobj_context(source, 3);
  set_match_each_rule_mcatobj_context(source, 1);
  use_relevancy_cutoff_mcatobj_context(source, 1);
  set_default_relevancy_cutoff_mcatobj_context(source, 0.25f);
  restore_mcatobj_context(context, source);
  EXPECT_EQ(context->rule_context->compute_weight, 3);
  EXPECT_NE(context->rule_context->compute_weight_set, 0);
  EXPECT_EQ(context->rule_context->match_each_rule, 1);
  EXPECT_EQ(context->use_relevancy_cutoff, 1u);
  EXPECT_EQ(context->default_relevancy_cutoff, 0.25f);
  rm_mcatobj_context(source, 0);
}

TEST_F(ObjectTest, EnginesAndInputsHandOutTheirParts) {
  EXPECT_EQ(get_default_input_mcatobj_engine(engine), engine->input);
  EXPECT_EQ(get_input_mcatobj_engine(engine), engine->rule_engine->input);
  EXPECT_EQ(get_nxml_engine_mcatobj_engine(engine), engine->rule_engine->xml_engine);
  set_type_mcatobj_input(input, "xml");
  EXPECT_EQ(is_xml_mcatobj_input(input), 1);
  set_type_mcatobj_input(input, "html");
  EXPECT_EQ(is_xml_mcatobj_input(input), 0);
}

}  // namespace
