// Matching a compiled rule set against whole documents: which fields are
// read and how they are cut, how rules are weighed, thresholded, ordered
// and reported, macro levels, and what the driver leaves in the context.
#include "categories/mcatrules/driver.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "matching_fixture.h"
#include "readers/nxml.h"
#include "support/test_names.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"

namespace {

class Driver : public RuleSetMatching {
 protected:
  // Sentences end after a full stop.
  void sentences_by_full_stops() {
    rules->sentence_tokenizer = build_fpat_sentence_tkzo(build_from_str_fpat("."));
    ASSERT_NE(rules->sentence_tokenizer, nullptr);
  }
  uint32_t match(const std::string &text, const char *type = "txt") {
    set_type_mcat_input(input, type);
    set_string_mcat_input(input, text.c_str());
    if (input->xml) parse_doc_nxml(input->doc, text.c_str(), engine->xml_engine);
    return match_mcatrules_2(result, input, rules, context, engine, nullptr, 0, nullptr, nullptr);
  }
  std::vector<int32_t> reported() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < get_nb_rules_mcat_result(result); ++i)
      out.push_back(get_internal_id_mcat_result(result, i));
    return out;
  }
  std::vector<float> weights() const {
    return std::vector<float>(result->rule_weights, result->rule_weights + result->rule_count);
  }
  // Cell `cell` of every record the rule's slot received.
  std::vector<int32_t> record_cells(int32_t rule, int cell) const {
    std::vector<int32_t> out;
    const int32_t slot = get_slot_mcat_internal(engine->actions, rule);
    if (slot < 0) return out;
    for (uint32_t k = 0; k < engine->actions->slot_record_counts[slot]; ++k)
      out.push_back(engine->actions->slot_records[slot][k * MCAT_RECORD_SIZE + cell]);
    return out;
  }
  // Character spans of the reported rule's matches, or their word spans.
  std::vector<int32_t> rule_spans(uint32_t i, bool words = false) const {
    std::vector<int32_t> out;
    for (int32_t j = 0; j < get_nb_matches_in_rule_mcatrules_result(result, i); ++j) {
      int32_t a = 0, b = 0;
      if (words)
        get_rule_match_word_mcatrules_result(&a, &b, i, static_cast<uint32_t>(j), result);
      else
        get_rule_matchpos_mcatrules_result(&a, &b, i, static_cast<uint32_t>(j), result);
      out.push_back(a);
      out.push_back(b);
    }
    return out;
  }

};

// ------------------------------------------------------------ segments

struct LengthCase {
  std::string name;
  size_t length;             // of the whole text
  bool sentence_operator;    // the rule set uses SENT
  std::vector<int32_t> sentences;  // of the records of "alpha" and "beta"
};

class LongTexts : public Driver, public testing::WithParamInterface<LengthCase> {};

TEST_P(LongTexts, OnlyTextsOverTheLimitAreCutWithoutASentenceOperator) {
  const LengthCase &c = GetParam();
  build(c.sentence_operator ? "0:(SENT,\"alpha\",\"beta\")\n1:(OR,\"alpha\",\"beta\")\n"
                            : "0:(OR,\"zeta\")\n1:(OR,\"alpha\",\"beta\")\n");
  sentences_by_full_stops();
  std::string text = "alpha. beta ";
  text.resize(c.length, 'x');
  match(text);
  EXPECT_EQ(record_cells(1, 3), c.sentences);
}

INSTANTIATE_TEST_SUITE_P(
    Limit, LongTexts,
    testing::Values(LengthCase{"one_million_bytes_one_segment", 1000000, false, {0, 0}},
                    LengthCase{"one_more_byte_cut_into_sentences", 1000001, false, {0, 1}},
                    LengthCase{"short_text_with_sentence_operator", 100, true, {0, 1}},
                    LengthCase{"short_text_without", 100, false, {0, 0}}),
    quv_test::named_by<&LengthCase::name>);

TEST_F(Driver, BlankSentencesTakeNoNumberAndWordsRunOnAcrossSentences) {
  build("0:(SENT,\"alpha\",\"beta\")\n1:(OR,\"alpha\",\"beta\",\"gamma\")\n");
  sentences_by_full_stops();
  match("alpha. \n . beta gamma.");
  EXPECT_EQ(record_cells(1, 3), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(record_cells(1, 1), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(reported(), (std::vector<int32_t>{1}));
}

TEST_F(Driver, WithoutTheirTokenizerSentenceRulesSeeOneSegment) {
  build("0:(SENT,\"alpha\",\"beta\")\n");
  match("alpha. beta.");
  EXPECT_EQ(reported(), (std::vector<int32_t>{0}));
}

// ------------------------------------------------------------ fields

TEST_F(Driver, PlainTextWithoutFieldAllUsesFieldZero) {
  build("0:(OR,\"fox\")\n1:(OR,\"owl\")\n");
  EXPECT_EQ(match("a fox"), 1u);
  EXPECT_EQ(reported(), (std::vector<int32_t>{0}));
  EXPECT_EQ(match("no match"), 0u);
  EXPECT_EQ(reported(), std::vector<int32_t>{});
}

TEST_F(Driver, HtmlMarkupIsNotMatched) {
  build("0:(OR,\"fox\")\n1:(OR,\"owl\")\n");
  match("<p class=\"owl\">a fox</p>", "html");
  EXPECT_EQ(reported(), (std::vector<int32_t>{0}));
}

struct XmlFieldCase {
  std::string name;
  std::string rules;
  std::string document;
  std::vector<int32_t> reported;
};

class XmlFields : public Driver, public testing::WithParamInterface<XmlFieldCase> {};

TEST_P(XmlFields, FieldsAndTheirExistence) {
  const XmlFieldCase &c = GetParam();
  build(c.rules);
  match(c.document, "xml");
  EXPECT_EQ(reported(), c.reported);
}

const char *kAttributeRules =
    "0:(OR,_para\\type=\"x\":\"fox\")\n1:(OR,_para\\type=\"x\":\"dog\")\n2:(OR,_para:\"dog\")\n";
const char *kExistenceRules = "0:(OR,_title:1)\n1:(OR,_title:0)\n2:(OR,_body:\"fox\")\n";

INSTANTIATE_TEST_SUITE_P(
    Xml, XmlFields,
    testing::Values(
        XmlFieldCase{"attribute_value_restricts_the_elements", kAttributeRules,
                     "<doc><para type=\"x\">fox</para><para type=\"y\">dog</para></doc>", {0, 2}},
        // An attribute without a value restricts nothing.
        XmlFieldCase{"attribute_without_value", "0:(OR,_para\\type:\"dog\")\n",
                     "<doc><para type=\"x\">fox</para><para type=\"y\">dog</para></doc>", {0}},
        XmlFieldCase{"named_field_reads_its_element_only", "0:(OR,_title:\"fox\")\n",
                     "<doc><body>fox</body><title>owl</title></doc>", {}},
        XmlFieldCase{"empty_element_exists", kExistenceRules,
                     "<doc><title></title><body>fox</body></doc>", {0, 2}},
        XmlFieldCase{"element_with_text_exists", kExistenceRules,
                     "<doc><title>owl</title></doc>", {0}},
        XmlFieldCase{"missing_element_is_absent", kExistenceRules, "<doc><body>fox</body></doc>",
                     {1, 2}}),
    quv_test::named_by<&XmlFieldCase::name>);

TEST_F(Driver, DefaultNamesComeFirstEachWithItsOwnInstance) {
  testing::internal::CaptureStderr();
  rules = build_from_config_mcatrules(
      file("rules", "0:(AND,\"fox\",\"dog\")\n1:(OR,_note:\"owl\",_tag:\"owl\")\n").c_str(),
      path("words.tkz").c_str(), nullptr, 0, "title,body", nullptr, 0, 0, nullptr, nullptr, 0,
      nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(rules, nullptr);
  const mcat_field_manager *fm = rules->field_manager;
  ASSERT_EQ(fm->default_name_count, 2);
  match("<doc><tag>owl</tag><body>dog</body><note>owl</note><title>fox</title></doc>", "xml");
  EXPECT_EQ(reported(), (std::vector<int32_t>{0, 1}));
  // title, then body (field count + 1), then the named fields.
  EXPECT_EQ(record_cells(0, 5), (std::vector<int32_t>{fm->default_field_id,
                                                      static_cast<int32_t>(fm->field_count) + 1}));
  EXPECT_EQ(record_cells(0, 1), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(record_cells(1, 1), (std::vector<int32_t>{2, 3}));
}

// ------------------------------------------------------------ weights

struct ThresholdCase {
  std::string name;
  bool context_threshold;
  float threshold;           // the context's, or the rule set's default
  std::vector<int32_t> reported;
};

class Thresholds : public Driver, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(Thresholds, CountWeightsBelowTheThresholdAreDropped) {
  const ThresholdCase &c = GetParam();
  // Weights: rule 0 one occurrence, rule 1 two, rule 2 three.
  build("0:(OR,\"owl\")\n1:(OR,\"fox\")\n2:(OR,\"dog\")\n");
  set_compute_weight_mcatrules_context(context, 2);
  if (c.context_threshold)
    set_count_threshold_mcatrules_context(context, c.threshold);
  else
    rules->default_cutoff = c.threshold;
  match("owl fox fox dog dog dog");
  EXPECT_EQ(reported(), c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Mode2, Thresholds,
    testing::Values(ThresholdCase{"context_threshold_between", true, 2.5f, {2}},
                    ThresholdCase{"a_weight_equal_to_it_is_kept", true, 2.0f, {2, 1}},
                    ThresholdCase{"zero_drops_nothing", true, 0.0f, {2, 1, 0}},
                    ThresholdCase{"rule_set_default_without_one", false, 2.5f, {2}}),
    quv_test::named_by<&ThresholdCase::name>);

TEST_F(Driver, WeighedRulesComeByDecreasingWeightWithTheirOwnSpans) {
  build("0:(OR,\"owl\")\n1:(OR,\"fox\")\n");
  set_compute_weight_mcatrules_context(context, 2);
  set_match_each_rule_mcatrules_context(context, 1);
  EXPECT_EQ(match("owl fox fox"), 2u);
  EXPECT_EQ(reported(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(weights(), (std::vector<float>{2.0f, 1.0f}));
  EXPECT_EQ(rule_spans(0), (std::vector<int32_t>{4, 6, 8, 10}));
  EXPECT_EQ(rule_spans(1), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(rule_spans(0, true), (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(rule_spans(1, true), (std::vector<int32_t>{0, 0}));
}

TEST_F(Driver, EvaluationOrderWithoutWeights) {
  build("0:(OR,\"owl\")\n1:(OR,\"fox\")\n");
  set_match_each_rule_mcatrules_context(context, 1);
  match("fox owl fox");
  // Slots follow the first record each rule received.
  EXPECT_EQ(reported(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(rule_spans(0), (std::vector<int32_t>{0, 2, 8, 10}));
  EXPECT_EQ(rule_spans(1), (std::vector<int32_t>{4, 6}));
}

TEST_F(Driver, ParagraphMarkersAreAddedOnce) {
  build("0:(OR,\"fox\")\n");
  AT_L13 *aut = init_at_l13(8);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, ">p<", AT_L13_FINAL);
  rules->paragraph_tokenizer =
      build_fpat_sentence_tkzo(build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut)));
  match("fox");
  EXPECT_EQ(context->paragraph_markers_added, 1);
  EXPECT_TRUE(is_ignore_tag_mcatrules_context(context, "p"));
  // Names the caller clears stay cleared while the markers count as added.
  clear_ignore_tags_mcatrules_context(context);
  context->paragraph_markers_added = 1;
  match("fox");
  EXPECT_FALSE(is_ignore_tag_mcatrules_context(context, "p"));
}

TEST_F(Driver, RelevancyModeTurnsPositionsOnForGood) {
  build("0:(OR,\"fox\")\n");
  set_compute_weight_mcatrules_context(context, 3);
  ASSERT_EQ(context->match_positions, 0);
  match("fox");
  EXPECT_EQ(context->match_positions, 1);
  EXPECT_EQ(context->match_each_rule, 1);
  ASSERT_EQ(reported(), (std::vector<int32_t>{0}));
  // One match at word 0 of a 1-word text: no zone score, the early bonus.
  EXPECT_FLOAT_EQ(weights()[0], 1.0f);
}

// ------------------------------------------------------------ reporting

TEST_F(Driver, SecondaryRulesAreReportedWithoutPositions) {
  build("0:(OR,\"fox\")\n1:(OR,\"owl\")\n");
  add_active_rule_mcatrules_context(context, 0, 0);
  add_active_rule_mcatrules_context(context, 1, 1);
  set_match_each_rule_mcatrules_context(context, 1);
  match("owl fox");
  EXPECT_EQ(reported(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(result->match_count, 1u);
  EXPECT_EQ(rule_spans(0), std::vector<int32_t>{});
  EXPECT_EQ(rule_spans(1), (std::vector<int32_t>{4, 6}));
}

TEST_F(Driver, AllOrRulesWithoutPositionsAreReportedUnevaluated) {
  build("0:(OR,\"fox\",\"owl\")\n1:(AND,_tmac:\"@0\",\"dog\")\n");
  EXPECT_EQ(match("owl dog"), 2u);
  EXPECT_EQ(reported(), (std::vector<int32_t>{0, 1}));
  // The level-1 rule received one record for its macro term, all zero.
  EXPECT_EQ(record_cells(1, 1), (std::vector<int32_t>{1, 0}));
}

TEST_F(Driver, HigherLevelRulesSeeTheRecordsOfTheirMacros) {
  build("0:(OR,\"fox\")\n1:(DIST_1,_tmac:\"@0\",\"dog\")\n2:(OR,\"owl\")\n");
  set_match_each_rule_mcatrules_context(context, 1);
  // Rule 1 stands after rule 2: every level-0 rule comes first.
  match("fox dog owl");
  EXPECT_EQ(reported(), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(rule_spans(2), (std::vector<int32_t>{0, 2, 4, 6}));
  match("fox owl dog");
  EXPECT_EQ(reported(), (std::vector<int32_t>{0, 2}));
}

TEST_F(Driver, PhrasesOfTheDocumentInMatchOrder) {
  build("0:(OR,\"new york\",\"big apple\")\n");
  set_matching_phrases_mcatrule_context(context, 1);
  sentences_by_full_stops();
  rules->sentence_flag = 1;
  match("big apple. new york. apple");
  EXPECT_EQ(nb_matched_phrases_mcatrules_result(result), 2u);
  EXPECT_STREQ(get_matched_phrases_mcatrules_result(result), "bigapple,newyork");
}

// ------------------------------------------------------------ warm engine

size_t g_allocations = 0;
void *counted_alloc(size_t n) {
  ++g_allocations;
  return malloc(n);
}
void *counted_realloc(void *p, size_t n) {
  ++g_allocations;
  return realloc(p, n);
}

// The rules reported for each text, matched once to warm the engine and
// once more counting what the allocator hands out.
struct WarmRun {
  std::vector<std::vector<int32_t>> warm, again;
  uint64_t allocations;
};

template <class Match, class Reported>
WarmRun match_twice(const std::vector<std::string> &texts, Match match, Reported reported) {
  WarmRun run;
  for (const std::string &t : texts) {
    match(t);
    run.warm.push_back(reported());
  }
  g_allocations = 0;
  set_extern_malloc(counted_alloc, counted_realloc, free);
  for (const std::string &t : texts) {
    match(t);
    run.again.push_back(reported());
  }
  reset_extern_malloc();
  run.allocations = g_allocations;
  return run;
}

// Once an engine has matched a set of documents, matching them again takes
// nothing from the allocator: the token records, the classifier's answer
// text and every table are kept from call to call.
TEST_F(Driver, WarmEngineMatchesWithoutAllocating) {
  build("0:(OR,\"fox\",\"red fox\")\n1:(AND,\"dog\",(NOT,\"cat\"))\n"
        "2:(DIST_2,\"fox\",\"dog\")\n3:(ORD,\"dog\",\"owl\")\n4:(MINOC_2,\"owl\")\n");
  const std::vector<std::string> texts = {"The red fox and the dog. An owl, an owl.",
                                          "a cat and a dog", "nothing here at all", "",
                                          "fox fox fox dog owl owls"};
  const WarmRun run = match_twice(texts, [&](const std::string &t) { match(t); }, [&] { return reported(); });
  EXPECT_EQ(run.again, run.warm);
  EXPECT_EQ(run.warm[0], (std::vector<int32_t>{0, 1, 3, 4}));
  EXPECT_EQ(run.allocations, 0u);
}

// Wildcard, question-mark and literal terms go through the pattern sets'
// walks, whose cursors live in the walk.
TEST_F(Driver, WarmEngineMatchesPatternTermsWithoutAllocating) {
  build("0:(OR,\"fo*\")\n1:(AND,\"d?g\",\"ow*\")\n2:(OR,\"re*_L\")\n");
  const std::vector<std::string> texts = {"The red fox and the dog. An owl.", "a dig owl", "", "fog re* owl"};
  const WarmRun run = match_twice(texts, [&](const std::string &t) { match(t); }, [&] { return reported(); });
  EXPECT_EQ(run.again, run.warm);
  EXPECT_EQ(run.warm[0], (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(run.warm[1], (std::vector<int32_t>{1}));
  EXPECT_EQ(run.warm[3], (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(run.allocations, 0u);
}

// ------------------------------------------------------------ threads

using ThreadsDriver = RuleSetMatching;

TEST_F(ThreadsDriver, OneRuleSetServesEnginesOnSeveralThreads) {
  build("0:(OR,\"fox\")\n1:(DIST_1,_tmac:\"@0\",\"dog\")\n2:(MINOC_2,\"owl\")\n");
  const std::vector<std::string> texts = {"fox dog owl", "owl owl", "a dog fox", "nothing"};
  const std::vector<std::vector<int32_t>> expected = {{0, 1}, {2}, {0, 1}, {}};
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      mcat_engine *e = init_mcat_engine();
      mcatrules_context *c = init_mcatrules_context();
      mcat_result *r = init_mcat_result();
      mcat_input *in = init_mcat_input();
      set_type_mcat_input(in, "txt");
      set_match_each_rule_mcatrules_context(c, 1);
      for (int round = 0; round < 50; ++round)
        for (size_t k = 0; k < texts.size(); ++k) {
          const size_t which = (k + static_cast<size_t>(t)) % texts.size();
          set_string_mcat_input(in, texts[which].c_str());
          match_mcatrules_2(r, in, rules, c, e, nullptr, 0, nullptr, nullptr);
          std::vector<int32_t> got(r->rule_ids, r->rule_ids + r->rule_count);
          if (got != expected[which]) ++failures[static_cast<size_t>(t)];
        }
      rm_mcat_input(in, 0);
      rm_mcat_result(r, 0);
      rm_mcatrules_context(c, 0);
      rm_mcat_engine(e, 0);
    });
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
