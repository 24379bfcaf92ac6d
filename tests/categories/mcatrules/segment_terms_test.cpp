// One segment's term matches as match records: records per term of a
// matched action set, phrases, term values, global concept matches placed
// in the segment that holds them, and term limits of concept terms.
#include <string>
#include <vector>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "hand_rule_set.h"
#include "mcat_fixtures.h"
#include "support/test_names.h"

namespace {

// Terms 0 to 3 of rules 0 to 3; term 3 is the concept term.
class SegmentTerms : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    enter_build_folder(dir);
    fs::current_path(old);
    tk = word_tokenizer();
    add_count_tokenizer_o(tk);  // the matcher's
    init_mcat();
    engine = init_mcat_engine();
    engine->driver = init_mcat_driver_scratch();
    context = init_mcatrules_context();
    input = init_mcat_input();
    set_type_mcat_input(input, "txt");
    clear_mcat_internal(engine->actions, set.rules);
  }
  void TearDown() override {
    if (matcher) rm_mcat_matcher(matcher, 0);
    if (factors) rm_static_hash_string(factors, 0);
    rm_mcat_input(input, 0);
    rm_mcatrules_context(context, 0);
    rm_mcat_engine(engine, 0);
    free_mcat();
    tk->rm(tk, 0);
    ScratchTest::TearDown();
  }
  // The field's terms ("text,term" lines); their action sets become the
  // rule set's, and concept_set a last one of term 3 alone.
  void terms(const std::string &lines) {
    uint32_t count = 0, pool_size = 0;
    int32_t exist = 0, absent = 0, concept_entries = 0;
    dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
    matcher = build_mcat_matcher(file("terms", lines).c_str(), &count, starts, &pool_size, pool,
                                 &exist, &absent, &concept_entries, nullptr, 0, tk, nullptr,
                                 nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(matcher, nullptr);
    std::vector<int32_t> s(starts->cells, starts->cells + count);
    std::vector<int32_t> p(pool->cells, pool->cells + pool_size);
    concept_set = static_cast<int32_t>(s.size());
    s.push_back(static_cast<int32_t>(p.size()));
    p.push_back(3);
    p.push_back(100000001);
    mcatrules *r = set.rules;
    r->action_set_count = static_cast<uint32_t>(s.size());
    r->action_set_starts = kx_copy(s);
    r->action_pool_size = static_cast<uint32_t>(p.size());
    r->action_pool = kx_copy(p);
    // Concept 0 fires the concept set in field 0 and nothing in field 1.
    r->concept_set_count = 1;
    r->concept_set_starts = kx_copy(std::vector<int32_t>{0});
    r->concept_pool = kx_copy(std::vector<int32_t>{concept_set, 100000000, 100000001});
    r->concept_pool_size = 3;
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
  // Global concept matches of concept 0 at the given byte spans.
  void concepts(const std::vector<std::pair<int32_t, int32_t>> &spans) {
    mcat_driver_scratch *d = engine->driver;
    clear_d_string(d->concept_strings);
    for (size_t k = 0; k < spans.size(); ++k) {
      set_at_dl_tab(d->concept_offsets, static_cast<uint32_t>(2 * k), spans[k].first);
      set_at_dl_tab(d->concept_offsets, static_cast<uint32_t>(2 * k + 1), spans[k].second);
      memcat_d_string(d->concept_strings, "0", 2);
    }
    global = static_cast<uint32_t>(spans.size());
    cursor[0] = cursor[1] = 0;
  }
  void limit(int32_t term, uint32_t n) {
    set.rules->term_limits = init_hash_long(10);
    add_elt_hash_long(set.rules->term_limits, static_cast<uint32_t>(term), n);
    set.rules->term_limit_count = 1;
  }
  // Matches one segment of the document text (which the input holds too).
  void segment(const std::string &document, uint32_t start, uint32_t length, int32_t sentence = 0,
               uint32_t field = 0) {
    set_string_mcat_input(input, document.c_str());
    const std::string text = document.substr(start, length);
    mcat_document_pass pass{engine->actions, set.rules, context, engine, input, nullptr, 0,
                            nullptr, factors, global > 0 ? 1 : 0, global};
    mcat_segment seg{text.c_str(), text.c_str(), 1, 1, start, sentence, 0, field, 100000000};
    add_cm_actions_from_text_mcatrules(&pass, &seg, matcher, &words, 0, cursor);
  }
  // (term, first word, value) of every record of the rule.
  std::vector<std::vector<int32_t>> records(int32_t rule) const {
    std::vector<std::vector<int32_t>> out;
    const mcat_internal *l = engine->actions;
    const int32_t slot = get_slot_mcat_internal(l, rule);
    if (slot < 0) return out;
    for (uint32_t k = 0; k < l->slot_record_counts[slot]; ++k) {
      const int32_t *r = l->slot_records[slot] + k * MCAT_RECORD_SIZE;
      out.push_back({r[0], r[1], r[6]});
    }
    return out;
  }
  std::vector<std::string> phrases() const {
    std::vector<std::string> out;
    const d_string *p = engine->actions->phrases;
    for (uint64_t at = 0; at < p->length; at += out.back().size() + 1) out.emplace_back(p->buffer + at);
    return out;
  }

  fs::path old = fs::current_path();
  HandRuleSet set{{0, 1, 2, 3}, 4};
  tokenizer_o *tk = nullptr;
  mcat_engine *engine = nullptr;
  mcatrules_context *context = nullptr;
  mcat_input *input = nullptr;
  mcat_matcher *matcher = nullptr;
  static_hash_string *factors = nullptr;
  int32_t concept_set = 0;
  uint32_t global = 0;
  uint32_t words = 0;
  uint32_t cursor[2] = {0, 0};
};

TEST_F(SegmentTerms, EveryTermOfEachMatchInMatchAndPoolOrder) {
  terms("fox,1\nfox,2\n");
  segment("fox and fox", 0, 11);
  EXPECT_EQ(records(1), (std::vector<std::vector<int32_t>>{{1, 0, 1}, {1, 2, 1}}));
  EXPECT_EQ(records(2), (std::vector<std::vector<int32_t>>{{2, 0, 1}, {2, 2, 1}}));
  EXPECT_EQ(words, 3u);
  // Words of a later segment of the field follow on.
  segment("fox and fox", 8, 3);
  EXPECT_EQ(records(1).back(), (std::vector<int32_t>{1, 3, 1}));
  EXPECT_EQ(engine->actions->word_chars[2 * 3], 8);
}

TEST_F(SegmentTerms, MultiWordMatchesArePhrasesWithoutTheirBlanks) {
  terms("new york,0\nfox,1\n");
  set_matching_phrases_mcatrule_context(context, 1);
  segment("New York fox", 0, 12);
  EXPECT_EQ(phrases(), (std::vector<std::string>{"NewYork"}));
  EXPECT_EQ(engine->actions->phrase_count, 1u);
}

TEST_F(SegmentTerms, ConceptPhrasesJoinTheFieldsPhrasesInsteadOfOverwritingThem) {
  terms("new york,0\n");
  set_matching_phrases_mcatrule_context(context, 1);
  for (int round = 0; round < 2; ++round) {
    concepts({{13, 21}});
    segment("New York and big apple", 0, 22);
  }
  EXPECT_EQ(phrases(), (std::vector<std::string>{"NewYork", "bigapple", "NewYork", "bigapple"}));
  EXPECT_EQ(engine->actions->phrase_count, 4u);
}

struct ValueCase {
  std::string name;
  int32_t mode;
  std::string text;
  int32_t value;
};

class TermValues : public SegmentTerms, public testing::WithParamInterface<ValueCase> {};

TEST_P(TermValues, NormalizationFactorsInRelevancyModeOnly) {
  const ValueCase &c = GetParam();
  terms("new york,0\nfox,0\n");
  hash_string *h = init_hash_string(10, 0);
  add_elt_hash_string(h, "new york", 3);
  factors = hash_string_to_static_hash_string(h);
  free_hash_string(h);
  set_compute_weight_mcatrules_context(context, c.mode);
  segment(c.text, 0, static_cast<uint32_t>(c.text.size()));
  ASSERT_EQ(records(0).size(), 1u);
  EXPECT_EQ(records(0)[0][2], c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, TermValues,
    testing::Values(ValueCase{"listed_text_lowercased", 3, "New York", 3},
                    ValueCase{"text_not_listed", 3, "fox", 1},
                    ValueCase{"other_mode", 2, "New York", 1}),
    quv_test::named_by<&ValueCase::name>);

TEST_F(SegmentTerms, GlobalConceptMatchesGoToTheSegmentThatHoldsThem) {
  terms("fox,1\n");
  const std::string text = "alpha beta. gamma delta";
  // Across the boundary, then inside the second sentence.
  concepts({{6, 16}, {12, 16}});
  segment(text, 0, 11, 0);
  EXPECT_TRUE(records(3).empty());
  segment(text, 12, 11, 1);
  EXPECT_EQ(records(3), (std::vector<std::vector<int32_t>>{{3, 2, 1}}));
  EXPECT_EQ(cursor[0], 2u);
}

TEST_F(SegmentTerms, ConceptsWithoutASetInTheFieldGiveNothing) {
  terms("fox,1\n");
  concepts({{0, 4}});
  segment("alpha", 0, 5, 0, 1);
  EXPECT_TRUE(records(3).empty());
}

struct LimitCase {
  std::string name;
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> matches;
  std::vector<int32_t> first_words;  // of the records added
};

class TermLimits : public SegmentTerms, public testing::WithParamInterface<LimitCase> {};

TEST_P(TermLimits, AConceptTermCountsFromItsSecondDifferentText) {
  const LimitCase &c = GetParam();
  terms("fox,1\n");
  limit(3, 2);
  concepts(c.matches);
  segment(c.text, 0, static_cast<uint32_t>(c.text.size()));
  std::vector<int32_t> firsts;
  for (const auto &r : records(3)) firsts.push_back(r[1]);
  EXPECT_EQ(firsts, c.first_words);
}

INSTANTIATE_TEST_SUITE_P(
    Limit2, TermLimits,
    testing::Values(
        // The two A are held; B releases them in their order and follows.
        LimitCase{"a_a_b", "alpha x alpha y beta", {{0, 4}, {8, 12}, {16, 19}}, {0, 2, 4}},
        LimitCase{"a_a_held", "alpha x alpha", {{0, 4}, {8, 12}}, {}},
        LimitCase{"a_b", "alpha x beta", {{0, 4}, {8, 11}}, {0, 2}},
        LimitCase{"a_b_then_a_counts", "alpha x beta y alpha", {{0, 4}, {8, 11}, {15, 19}},
                  {0, 2, 4}}),
    quv_test::named_by<&LimitCase::name>);

TEST_F(SegmentTerms, MatchedTextsOfEarlierFieldsDoNotCountAgain) {
  terms("fox,1\n");
  limit(3, 2);
  concepts({{0, 4}});
  segment("alpha", 0, 5);
  reset_term_limits_mcatrules(engine);
  // Field 2 holds A (already seen) and B: B is the first new text there.
  words = 0;
  concepts({{0, 4}, {6, 9}});
  segment("alpha beta", 0, 10);
  EXPECT_TRUE(records(3).empty());
}

}  // namespace
