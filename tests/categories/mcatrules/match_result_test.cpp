// What a document's matching reports: the reported rules, the spans of the
// accepted records, their outputs, and the distinct document-level spans.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "categories/mcatrules/hand_rule_set.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "foundation/d_string.h"

namespace {

std::string displayed(const mcat_result *r) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  display_mcat_result(f, r);
  std::fclose(f);
  std::string s(buffer, size);
  free(buffer);
  return s;
}

struct Result : ::testing::Test {
  // Terms 0, 1, 2 of rule 0; term 3 of rule 1.
  HandRuleSet set{{0, 0, 0, 1}, 2};
  mcat_result *r = init_mcat_result();
  mcat_internal *actions = init_mcat_internal();
  mcatrules_context *context = init_mcatrules_context();
  Result() {
    // Word w spans characters 10w to 10w + 4.
    for (int32_t w = 0; w < 50; ++w) {
      actions->word_chars[2 * w] = 10 * w;
      actions->word_chars[2 * w + 1] = 10 * w + 4;
    }
  }
  ~Result() override {
    rm_mcat_result(r, 0);
    rm_mcat_internal(actions, 0);
    rm_mcatrules_context(context, 0);
  }
  void add(const std::vector<std::vector<int32_t>> &records, int32_t slot, int32_t per_rule = 1) {
    std::vector<int32_t> flat;
    for (const auto &x : records) flat.insert(flat.end(), x.begin(), x.end());
    add_match_pos_result(r, static_cast<int32_t>(records.size()), flat.data(), per_rule, 0, slot,
                         actions, set.rules, context, 0, nullptr, nullptr);
  }
  std::vector<int32_t> chars() {
    std::vector<int32_t> out;
    for (uint32_t k = 0; k < r->match_count; ++k) {
      int32_t s, e;
      get_matchpos_mcat_result(&s, &e, k, r);
      out.insert(out.end(), {s, e});
    }
    return out;
  }
};

TEST_F(Result, NewResultDisplaysTheHeaderOnly) {
  EXPECT_EQ(displayed(r), "MCAT RESULT: 0\n");
  EXPECT_EQ(r->zone_count, 3u);
  EXPECT_EQ(get_internal_id_mcat_result(r, 0), 100000000);
  r->rule_ids[0] = 12;
  r->rule_ids[1] = 4;
  r->rule_count = 2;
  EXPECT_EQ(displayed(r), "MCAT RESULT: 2\n12\n4\n");
}

TEST_F(Result, RecordsEnterDocumentAndRuleSpans) {
  add({record(0, 2, 3), record(1, 5, 5)}, 1);
  EXPECT_EQ(chars(), (std::vector<int32_t>{20, 34, 50, 54}));
  int32_t first, last;
  get_match_word_mcat_result(&first, &last, 0, r);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  // Row 1 is the slot; before the driver's ordering rows are slots.
  EXPECT_EQ(get_nb_matches_in_rule_mcatrules_result(r, 1), 2);
  get_rule_matchpos_mcatrules_result(&first, &last, 1, 1, r);
  EXPECT_EQ(first, 50);
  EXPECT_EQ(last, 54);
  get_rule_match_word_mcatrules_result(&first, &last, 1, 0, r);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  // A second call continues the slot's matches.
  add({record(2, 7, 7)}, 1);
  EXPECT_EQ(get_nb_matches_in_rule_mcatrules_result(r, 1), 3);
  EXPECT_EQ(r->slot_concepts[1], 100000000);
}

TEST_F(Result, GroupsContinueTheSlotsCount) {
  std::vector<int32_t> flat;
  for (const auto &x : {record(0, 1, 1), record(1, 2, 2), record(0, 8, 8)})
    flat.insert(flat.end(), x.begin(), x.end());
  const int32_t sizes[] = {2, 1};
  add_match_pos_result(r, 0, nullptr, 1, 0, 0, actions, set.rules, context, 2, sizes, flat.data());
  EXPECT_EQ(r->match_count, 3u);
  EXPECT_EQ(get_nb_matches_in_rule_mcatrules_result(r, 0), 3);
  int32_t first, last;
  get_rule_match_word_mcatrules_result(&first, &last, 0, 2, r);
  EXPECT_EQ(first, 8);
}

TEST_F(Result, UnreportedAndQualifierTermsAreLeftOut) {
  set.rules->term_position_flags[1] = 0;
  set.qualifiers({0, 0, 1, 0});
  set_output_qualifier_terms_context(context, 0);
  add({record(1, 1, 1), record(2, 2, 2), record(0, 3, 3)}, 0);
  EXPECT_EQ(chars(), (std::vector<int32_t>{30, 34}));
  // Only the qualifier term: no spans, the rule's concept id still stored.
  r->slot_concepts[4] = 7;
  add({record(2, 2, 2)}, 4);
  EXPECT_EQ(r->match_count, 1u);
  EXPECT_EQ(r->slot_concepts[4], 100000000);
  set_output_qualifier_terms_context(context, 1);
  add({record(2, 2, 2)}, 4);
  EXPECT_EQ(r->match_count, 2u);
}

TEST_F(Result, OutputTextsFillThePoolWithTheirTerminator) {
  set.outputs({{0, "abc"}, {2, "de"}});
  add({record(0, 1, 1), record(1, 2, 2), record(2, 3, 3)}, 0);
  EXPECT_EQ(r->output_pool_length, 7u);
  EXPECT_EQ(get_mcat_rows(&r->slot_term_outputs, 0, 0), 0);
  EXPECT_EQ(get_mcat_rows(&r->slot_term_outputs, 0, 1), 100000000);
  EXPECT_EQ(get_mcat_rows(&r->slot_term_outputs, 0, 2), 4);
  EXPECT_EQ(std::string(r->output_pool->buffer + 4), "de");
  // The getters read the reported-order tables, which the driver fills.
  *set_mcat_rows(&r->term_outputs, 0, 0) = 4;
  *set_mcat_rows(&r->term_outputs, 0, 1) = 100000000;
  EXPECT_EQ(term_has_output_mcatrules_result(r, 0, 0), 1);
  EXPECT_EQ(term_has_output_mcatrules_result(r, 0, 1), 0);
  d_string *out = strdup_d_string("kept");
  get_term_output_mcatrules_result(out, r, 0, 1);
  EXPECT_EQ(std::string(out->buffer), "kept");
  get_term_output_mcatrules_result(out, r, 0, 0);
  EXPECT_EQ(std::string(out->buffer), "de");
  free_d_string(out);
  clear_mcat_result(r);
  EXPECT_EQ(r->output_pool_length, 0u);
  EXPECT_EQ(get_nb_matches_in_rule_mcatrules_result(r, 0), 0);
}

TEST_F(Result, EqualSpansCollapseInOrder) {
  // Two terms on the same words, and spans out of order.
  add({record(0, 9, 9), record(1, 2, 3), record(2, 2, 3), record(0, 2, 2), record(1, 9, 9)}, 0, 0);
  sort_u_matches_mcat_result(r);
  EXPECT_EQ(chars(), (std::vector<int32_t>{20, 24, 20, 34, 90, 94}));
}

TEST_F(Result, MatchingRuleTermPositionsAreBounded) {
  r->rule_ids[0] = 1;
  r->rule_count = 1;
  r->rule_term_counts = static_cast<int32_t *>(kx_alloc0(4 * sizeof(int32_t)));
  r->rule_term_capacity = 4;
  r->rule_term_counts[1] = 2;
  *set_mcat_rows(&r->rule_term_positions, 1, 0) = 0;
  *set_mcat_rows(&r->rule_term_positions, 1, 1) = 2;
  EXPECT_EQ(get_nb_matching_rule_terms_mcat_result(r, 0), 2);
  EXPECT_EQ(get_matching_rule_term_pos_mcat_result(r, 0, 1), 2);
  EXPECT_EQ(get_matching_rule_term_pos_mcat_result(r, 0, 2), 100000000);
  EXPECT_EQ(get_matching_rule_term_pos_mcat_result(r, 1, 0), 100000000);
  EXPECT_EQ(get_nb_matching_rule_terms_mcat_result(r, 1), 0);
}

}  // namespace
