// Ranked lookup over small built indexes: term weights, the bounded
// accumulators, marks and stop words, long queries, type restriction, the
// merge of two halves, the one-shot text answer and the boolean-filtered
// accumulation with its explanation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_ranked.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

class RankedIndex : public classic_test::QueryIndexes {
 protected:
  void SetUp() override { open("classic_ranked_", "[A-Za-z+-]"); }
  kx_index *build(const std::vector<std::string> &texts) { return build_kept(texts); }
  static uint32_t id_of(kx_index *index, const char *word) {
    return classic_test::term_id(index, word);
  }
  // (internal id, relevance) of each entry.
  std::vector<std::pair<int32_t, float>> entries() const {
    std::vector<std::pair<int32_t, float>> v;
    for (int32_t i = 0; i < result_->nb_entries; ++i) {
      float f;
      get_doc_cosine_query_result(result_, static_cast<uint32_t>(i), &f);
      v.push_back({get_at_dl_tab(result_->internal_ids, static_cast<uint32_t>(i)), f});
    }
    return v;
  }
  // Nine documents; "rare" in document 4, "every" in all, "x" in 3, 5 and
  // 8, "y" in 5 and 8.
  kx_index *nine() {
    std::vector<std::string> t(9, "every");
    t[4] += " rare";
    for (int d : {3, 5, 8}) t[d] += " x";
    for (int d : {5, 8}) t[d] += " y";
    return build(t);
  }
};

TEST_F(RankedIndex, WeightsFromDocumentFrequency) {
  kx_index *index = nine();
  ASSERT_NE(index, nullptr);
  struct Case {
    const char *query;
    double weight;
    size_t entries;
  };
  const Case cases[] = {{"rare", 5.301898110478399, 1}, {"every", 0.011100838259683072, 9}};
  for (const auto &c : cases) {
    clear_query_result(result_);
    EXPECT_EQ(query_kx_index(result_, c.query, index, context_, engine_),
              static_cast<int32_t>(c.entries));
    auto e = entries();
    ASSERT_EQ(e.size(), c.entries) << c.query;
    EXPECT_NEAR(e[0].second, c.weight, 1e-6) << c.query;
  }
}

TEST_F(RankedIndex, BoundedAccumulators) {
  kx_index *index = nine();
  context_->max_accumulators = 2;
  query_kx_index(result_, "x y", index, context_, engine_);
  const double wx = std::pow(std::log(10.0 / 3.0), 2), wy = std::pow(std::log(10.0 / 2.0), 2);
  auto e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].first, 5);
  EXPECT_NEAR(e[0].second, wx + wy, 1e-5);
  EXPECT_EQ(e[1].first, 3);
  EXPECT_NEAR(e[1].second, wx, 1e-5);
  // Without the bound document 8 ties with 5.
  context_->max_accumulators = 1000;
  query_kx_index(result_, "x y", index, context_, engine_);
  EXPECT_EQ(result_->nb_entries, 3);
}

TEST_F(RankedIndex, MarksAndStopWords) {
  kx_index *index = build({"the cat", "The dog", "cat dog", "bird"});
  struct Case {
    const char *query;
    std::vector<int32_t> ranking;  // term ids, as words
    std::vector<const char *> words;
  };
  auto ids = [&](std::vector<const char *> words) {
    std::vector<int32_t> v;
    for (const char *w : words) v.push_back(static_cast<int32_t>(id_of(index, w)));
    return v;
  };
  auto ranking = [&](const char *q) {
    preprocess_query_kx_index(engine_->iquery, q, index, context_, engine_);
    std::vector<int32_t> v;
    for (int32_t i = 0; i < engine_->iquery->nb_terms; ++i)
      v.push_back(get_at_dl_tab(engine_->iquery->term_ids, static_cast<uint32_t>(i)));
    return v;
  };
  ASSERT_EQ(is_stop_word("the"), 0);
  EXPECT_EQ(ranking("the cat"), ids({"the", "cat"}));
  EXPECT_EQ(ranking("+ cat dog"), ids({"dog"}));
  EXPECT_EQ(ranking("- zebra cat dog"), ids({"dog"}));  // the unknown word keeps the mark
  EXPECT_EQ(ranking("bird - cat"), ids({"bird"}));
  // Offsets delimit each kept word in the texts, then the length and 0.
  ranking("cat bird");
  EXPECT_EQ(std::string(engine_->iquery->term_texts->buffer), "catbird");
  EXPECT_EQ(get_at_dl_tab(engine_->iquery->term_offsets, 1), 3);
  EXPECT_EQ(get_at_dl_tab(engine_->iquery->term_offsets, 2), 7);
  create_stop_words_list();
  create_stop_words_list();
  EXPECT_EQ(is_stop_word("the"), 1);
  EXPECT_EQ(is_stop_word("The"), 0);
  EXPECT_EQ(ranking("the The cat"), ids({"The", "cat"}));
}

TEST_F(RankedIndex, LongQueryKeepsTheRarestTerms) {
  // Term tK appears in the first K + 1 documents (frequency K + 1).
  std::vector<std::string> texts(10);
  for (int k = 0; k < 10; ++k)
    for (int d = 0; d <= k; ++d) texts[d] += " t" + std::string(1, static_cast<char>('a' + k));
  kx_index *index = build(texts);
  const char *query = "tj ti th tg tf te td tc tb ta";
  auto kept = [&]() {
    preprocess_query_kx_index(engine_->iquery, query, index, context_, engine_);
    std::vector<uint32_t> fts;
    for (int32_t i = 0; i < engine_->iquery->nb_terms; ++i)
      fts.push_back(get_ft_kx_index(
          static_cast<uint32_t>(get_at_dl_tab(engine_->iquery->term_ids, static_cast<uint32_t>(i))),
          index));
    return fts;
  };
  set_long_queries_query_context(context_, 0, 1);
  context_->min_docs_divisor = 0;
  EXPECT_EQ(kept(), (std::vector<uint32_t>{1, 2, 3, 4}));
  // With the divisor the threshold is raised to 20: 1+2+3+4 = 10 is short,
  // and no single further term reaches 20, so the last popped is added.
  context_->min_docs_divisor = 5;
  EXPECT_EQ(kept(), (std::vector<uint32_t>{1, 2, 3, 4, 10}));
  set_long_queries_query_context(context_, 0, 0);
  EXPECT_EQ(kept().size(), 10u);
}

TEST_F(RankedIndex, TypeRestrictionWithNoValueSelectsNothing) {
  kx_index *index = nine();
  kx_index_docs *docs = index->docs;
  // One type field of 2 bits; every document has value 0 (bit 0 set).
  int32_t *old_widths = docs->type_widths;
  const uint32_t old_fields = docs->nb_type_fields;
  const int32_t old_stride = docs->type_stride;
  const uint32_t old_length = docs->type_length;
  d_string *old_bits = docs->type_bits;
  int32_t widths[] = {2};
  docs->type_widths = widths;
  docs->nb_type_fields = 1;
  docs->type_stride = 1;
  d_string *bits = init_d_string(16);
  for (uint32_t i = 0; i < 9; ++i) bits->buffer[i] = static_cast<char>(i == 5 ? 0x40 : 0x80);
  docs->type_bits = bits;
  docs->type_length = 9;
  const int32_t fields[] = {0};
  const int32_t value1[] = {1, 100000001};
  set_search_types_query_context(context_, index, 1, fields, value1);
  query_kx_index(result_, "x", index, context_, engine_);
  EXPECT_EQ(entries(), (std::vector<std::pair<int32_t, float>>{
                           {5, static_cast<float>(std::pow(std::log(10.0 / 3.0), 2))}}));
  std::memset(context_->type_mask, 0, 1);  // no value of the field selected
  query_kx_index(result_, "x", index, context_, engine_);
  EXPECT_EQ(result_->nb_entries, 0);
  docs->type_widths = old_widths;
  docs->nb_type_fields = old_fields;
  docs->type_stride = old_stride;
  docs->type_length = old_length;
  docs->type_bits = old_bits;
  free_d_string(bits);
}

TEST_F(RankedIndex, OneShotTextAnswer) {
  kx_index *index = build({"cat", "dog cat", "bird"});
  d_string *out = init_d_string(10);
  EXPECT_EQ(query_standard_kx_index(out, "bird", index, nullptr), 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Number of documents: 1\nDoc: 2\t%f",
                std::pow(std::log(4.0), 2));
  EXPECT_EQ(std::string(out->buffer), expected);
  EXPECT_EQ(query_standard_kx_index(out, "zebra", index, nullptr), 0);
  EXPECT_EQ(std::string(out->buffer), "Number of documents: 0");
  const std::string junk("\xff\x00\x80+--+", 7);
  query_standard_kx_index(out, junk.c_str(), index, nullptr);
  free_d_string(out);
}

TEST(RankedMerge, HalvesConcatenatedWithRaisedNumbers) {
  query_result *a = init_query_result(), *b = init_query_result(), *out = init_query_result();
  query_engine *engine = init_query_engine();
  query_context *context = init_query_context();
  a->nb_entries = 2;
  b->nb_entries = 3;
  a->total_hits = 4;
  b->total_hits = 3;
  const float ra[] = {3, 1}, rb[] = {5, 2, 0.5};
  for (uint32_t i = 0; i < 2; ++i) {
    set_at_dl_tab(a->internal_ids, i, static_cast<int32_t>(i + 1));
    set_at_df_tab(a->relevances, i, ra[i]);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    set_at_dl_tab(b->internal_ids, i, static_cast<int32_t>(i));
    set_at_df_tab(b->relevances, i, rb[i]);
  }
  EXPECT_EQ(merge_query_result_kx_index(out, a, b, engine, 10, context, nullptr, nullptr, nullptr),
            5);
  EXPECT_EQ(out->total_hits, 7);
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < 5; ++i) ids.push_back(get_at_dl_tab(out->internal_ids, i));
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 10, 11, 12}));
  // The older merge re-ranks through the heap and the date flush, cut to
  // max_results.
  context->max_results = 3;
  context->date_order = 0;
  clear_query_result(out);
  EXPECT_EQ(merge_query_result_kx_index_old(out, a, b, engine, 10, context, nullptr, nullptr, 0),
            3);
  ids.clear();
  for (uint32_t i = 0; i < 3; ++i) ids.push_back(get_at_dl_tab(out->internal_ids, i));
  EXPECT_EQ(ids, (std::vector<int32_t>{11, 1, 10}));  // pop order: ascending score
  rm_query_context(context, 0);
  rm_query_engine(engine, nullptr, 0);
  rm_query_result(a, 0);
  rm_query_result(b, 0);
  rm_query_result(out, 0);
}

TEST_F(RankedIndex, BooleanFilteredAccumulation) {
  kx_index *index = nine();
  kx_index_docs *docs = index->docs;
  // Document 5 alone carries boolean term 77; document 8 is type 2.
  const int32_t bt[] = {77, 100000000};
  add_bt_kx_index_docs(bt, 2, 5, docs);
  const uint32_t x = id_of(index, "x"), y = id_of(index, "y"), rare = id_of(index, "rare");
  internal_bool_query *q = init_internal_bool_query();
  struct Case {
    uint32_t groups;
    std::vector<int32_t> group1;
    std::vector<int32_t> types;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {0, {}, {}, {5, 8, 3}},
      {1, {77}, {}, {5}},
      {1, {76, 77}, {}, {5}},
      {1, {}, {}, {}},   // an empty group fails every document
      {0, {}, {0}, {5, 8, 3}},
      {0, {}, {2}, {}},
  };
  for (const auto &c : cases) {
    alloc_groups_internal_bool_query(q, c.groups);
    for (uint32_t t : {x, y}) add_term_internal_bool_query(q, 0, static_cast<int32_t>(t));
    for (int32_t t : c.group1) add_term_internal_bool_query(q, 1, t);
    q->nb_doc_types = static_cast<int32_t>(c.types.size());
    if (!c.types.empty()) {
      q->doc_types = static_cast<int32_t *>(std::calloc(c.types.size(), sizeof(int32_t)));
      std::copy(c.types.begin(), c.types.end(), q->doc_types);
    }
    clear_query_result(result_);
    EXPECT_EQ(accumulator_bool_query_kx_index(result_, q, index, context_, engine_, nullptr, 0), 0);
    std::vector<int32_t> got;
    for (const auto &e : entries()) got.push_back(e.first);
    EXPECT_EQ(got, c.expected) << c.groups << " " << c.group1.size();
    if (q->doc_types != nullptr) {
      std::free(q->doc_types);
      q->doc_types = nullptr;
    }
  }
  // Document sets asked of an index without sets: nothing passes.
  alloc_groups_internal_bool_query(q, 0);
  add_term_internal_bool_query(q, 0, static_cast<int32_t>(x));
  q->nb_doc_sets = 1;
  set_at_dl_tab(q->doc_sets, 0, 3);
  accumulator_bool_query_kx_index(result_, q, index, context_, engine_, nullptr, 0);
  EXPECT_EQ(result_->nb_entries, 0);
  q->nb_doc_sets = 0;

  // The explanation: a term without documents contributed to none.
  alloc_groups_internal_bool_query(q, 0);
  add_term_internal_bool_query(q, 0, static_cast<int32_t>(rare));
  add_term_internal_bool_query(q, 0, 999);
  clear_query_result(result_);
  accumulator_bool_query_kx_index(result_, q, index, context_, engine_, nullptr, 1);
  d_string *out = init_d_string(10);
  to_string_idx_transparency(out, result_->transparency);
  const std::string text(out->buffer);
  EXPECT_NE(text.find("nbdoc=1\ndoc=4 rel=5.301898\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nb_docs_term_contributed=1\ndoc=4 rel=5.301898\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nb_docs_term_contributed=0\n"), std::string::npos) << text;
  free_d_string(out);
  free_internal_bool_query(q);
}

}  // namespace
