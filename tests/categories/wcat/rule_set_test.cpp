// A rule set carrying a categorizer: the driver runs it through the
// services table, its categories join the rules' results, and the rule set
// file keeps it.
#include "wcat_fixture.h"

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "readers/nxml.h"

namespace {

class CarriedCategorizer : public WcatTest {
 protected:
  void SetUp() override {
    WcatTest::SetUp();
    testing::internal::CaptureStderr();
    rules = build_from_config_mcatrules(file("rules", "0:(OR,\"zebra\")\n").c_str(),
                                        tokenizer.c_str(), nullptr, 0, nullptr, nullptr, 0, 0,
                                        nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(rules, nullptr);
    wcat *w = build_from_file_wcat(file("weights", "__threshold,Pets:1\ncat,x:0.5\ndog,x:0.5\n").c_str(),
                                   tokenizer.c_str(), semantic.c_str());
    ASSERT_NE(w, nullptr);
    w->category_ids = static_cast<int32_t *>(kx_alloc0(4));
    w->category_ids[0] = 5;
    w->nb_category_ids = 1;
    rules->wcat_obj = w;
    rules->wcat_flag = 1;
    engine = init_mcat_engine();
    context = init_mcatrules_context();
    result = init_mcat_result();
    input = init_mcat_input();
  }
  void TearDown() override {
    rm_mcat_input(input, 0);
    rm_mcat_result(result, 0);
    rm_mcatrules_context(context, 0);
    rm_mcat_engine(engine, 0);
    if (rules) rm_mcatrules(rules, 0);
    WcatTest::TearDown();
  }
  // Rule ids and weights in result order.
  std::vector<std::pair<int32_t, float>> run(const std::string &text, int32_t mode) {
    set_compute_weight_mcatrules_context(context, mode);
    set_match_each_rule_mcatrules_context(context, 1);
    set_type_mcat_input(input, "txt");
    set_string_mcat_input(input, text.c_str());
    const uint32_t n = match_mcatrules_2(result, input, rules, context, engine, nullptr, 0,
                                         nullptr, nullptr);
    std::vector<std::pair<int32_t, float>> out;
    for (uint32_t i = 0; i < n && i < result->rule_count; ++i)
      out.emplace_back(result->rule_ids[i], mode ? result->rule_weights[i] : 0.0f);
    return out;
  }
  mcatrules *rules = nullptr;
  mcat_engine *engine = nullptr;
  mcatrules_context *context = nullptr;
  mcat_result *result = nullptr;
  mcat_input *input = nullptr;
};

TEST_F(CarriedCategorizer, ItsCategoriesComeFirstAndKeepTheirSpans) {
  using V = std::vector<std::pair<int32_t, float>>;
  EXPECT_EQ(run("zebra cat dog", 0), (V{{5, 0.0f}, {0, 0.0f}}));
  ASSERT_EQ(get_nb_matches_in_rule_mcatrules_result(result, 0), 2);
  int32_t s, e;
  get_rule_matchpos_mcatrules_result(&s, &e, 0, 1, result);
  EXPECT_EQ(std::pair(s, e), std::pair(10, 12));
  EXPECT_EQ(run("cat", 0), (V{}));
}

TEST_F(CarriedCategorizer, WeighedTheyRankWithTheRulesByWeight) {
  using V = std::vector<std::pair<int32_t, float>>;
  const V found = run("cat zebra dog cat", 1);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], std::pair(5, 1.5f));
  EXPECT_EQ(found[1].first, 0);
  // The categorizer's row keeps its own spans after the ranking.
  ASSERT_EQ(get_nb_matches_in_rule_mcatrules_result(result, 0), 3);
  int32_t s, e;
  get_rule_matchpos_mcatrules_result(&s, &e, 0, 2, result);
  EXPECT_EQ(std::pair(s, e), std::pair(14, 16));
}

TEST_F(CarriedCategorizer, SeveralXmlFieldsKeepEachCategorizerEntryAtTheRunningTotal) {
  testing::internal::CaptureStderr();
  mcatrules *fielded = build_from_config_mcatrules(
      file("fielded", "0:(OR,_title:\"zebra\",_body:\"zebra\")\n").c_str(), tokenizer.c_str(),
      nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(fielded, nullptr);
  wcat *w = build_from_file_wcat(
      file("weights2", "__threshold,Pets:1\ncat,x:0.5\ndog,x:0.5\n__threshold,Farm:1\ncow,x:1\n").c_str(),
      tokenizer.c_str(), semantic.c_str());
  ASSERT_NE(w, nullptr);
  w->category_ids = static_cast<int32_t *>(kx_alloc0(8));
  w->category_ids[0] = 5;
  w->category_ids[1] = 6;
  w->nb_category_ids = 2;
  fielded->wcat_obj = w;
  fielded->wcat_flag = 1;
  std::swap(rules, fielded);
  set_compute_weight_mcatrules_context(context, 1);
  set_type_mcat_input(input, "xml");
  const std::string text = "<doc><title>cat dog cat</title><body>cow zebra</body></doc>";
  set_string_mcat_input(input, text.c_str());
  parse_doc_nxml(input->doc, text.c_str(), engine->xml_engine);
  const uint32_t n = match_mcatrules_2(result, input, rules, context, engine, nullptr, 0, nullptr, nullptr);
  std::vector<std::pair<int32_t, float>> found;
  for (uint32_t i = 0; i < n; ++i) found.emplace_back(result->rule_ids[i], result->rule_weights[i]);
  // Pets (title) and Farm (body) each keep their entry; the rule follows.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], std::pair(5, 1.5f));
  EXPECT_EQ(found[1], std::pair(6, 1.0f));
  EXPECT_EQ(found[2].first, 0);
  std::swap(rules, fielded);
  rm_mcatrules(fielded, 0);
}

TEST_F(CarriedCategorizer, TheRuleSetFileKeepsIt) {
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, rules); });
  FILE *f = stream_of(bytes);
  mcatrules *back = read_mcatrules(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->wcat_obj, nullptr);
  EXPECT_EQ(back->wcat_obj->nb_category_ids, 1u);
  EXPECT_EQ(written([&](FILE *g) { write_mcatrules(g, back); }), bytes);
  rm_mcatrules(back, 0);
}

}  // namespace
