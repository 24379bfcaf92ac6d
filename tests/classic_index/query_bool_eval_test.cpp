// Boolean query evaluation over a small built index: groups against the
// documents' boolean terms, the one-shot text answer, an analysed text with
// its explanation, and the related-document term selection in its passes.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/specified_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

class BoolEval : public classic_test::QueryIndexes {
 protected:
  void SetUp() override { open("classic_bool_eval_", "[A-Za-z]"); }
  void build(const std::vector<std::string> &texts) {
    index_ = build_kept(texts);
    ASSERT_NE(index_, nullptr);
  }
  int32_t id(const char *w) const {
    return static_cast<int32_t>(index_->alph->inString(index_->alph, w, nullptr));
  }
  clmatcher *word_set(const std::vector<std::string> &words) {
    std::string text;
    for (const auto &w : words) text += w + ",x\n";
    const std::string path = (dir_ / "set.txt").string();
    std::ofstream(path, std::ios::binary) << text;
    set_trace_build_classifier(0);
    classifier *cl = build_classifier_with_strings(path.c_str(), 0, ',', 1);
    clmatcher *m = build_clmatcher(regset_to_tokenizer_o("[a-z]"), cl, nullptr);
    rm_classifier(cl, 0);
    return m;
  }
  std::vector<int32_t> documents() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < result_->nb_entries; ++i)
      v.push_back(get_at_dl_tab(result_->internal_ids, static_cast<uint32_t>(i)));
    std::sort(v.begin(), v.end());
    return v;
  }

  kx_index *index_ = nullptr;
};

TEST_F(BoolEval, GroupsAgainstBooleanTerms) {
  build({"a b c", "a e", "b", "a b", "c"});
  // Boolean terms: c for documents 0 and 3, e for documents 1 and 3.
  const int32_t c_only[] = {id("c"), 100000000};
  const int32_t c_and_e[] = {id("c"), id("e"), 100000000};
  const int32_t e_only[] = {id("e"), 100000000};
  add_bt_kx_index_docs(c_only, 2, 0, index_->docs);
  add_bt_kx_index_docs(e_only, 2, 1, index_->docs);
  add_bt_kx_index_docs(c_and_e, 3, 3, index_->docs);
  struct Case {
    const char *text;
    std::vector<int32_t> docs;
  };
  const Case cases[] = {
      {"a b", {0, 1, 2, 3}},
      {"a b AND c", {0, 3}},
      {"a b AND c e", {0, 1, 3}},
      {"a b AND c AND e", {3}},
      {"a AND zebra", {}},  // the group lost its only word: it fails every document
      {"zebra", {}},
      {"", {}},
  };
  for (const auto &c : cases) {
    clear_query_result(result_);
    EXPECT_EQ(bool_rank_query_kx_index(result_, c.text, index_, context_, engine_),
              static_cast<int32_t>(c.docs.size()))
        << c.text;
    EXPECT_EQ(documents(), c.docs) << c.text;
  }
  d_string *out = init_d_string(10);
  EXPECT_EQ(bool_standard_kx_index(out, "zebra", index_, nullptr), 0);
  EXPECT_EQ(std::string(out->buffer), "Number of documents: 0");
  EXPECT_EQ(bool_standard_kx_index(out, "a AND c e", index_, nullptr), 3);
  EXPECT_EQ(std::string(out->buffer).rfind("Number of documents: 3\nDoc: ", 0), 0u);
  free_d_string(out);
}

TEST_F(BoolEval, AnalysedTextWithExplanation) {
  build({"a b c", "a e", "b", "a b", "c"});
  internal_bool_query *q = init_internal_bool_query();
  set_text_internal_bool_query(q, "e or b");
  EXPECT_EQ(internal_bool_query_kx_index(result_, q, index_, context_, engine_, 1), 4);
  idx_transparency *t = result_->transparency;
  ASSERT_EQ(t->nb_terms, 2);
  EXPECT_EQ(std::string(get_at_dd_string(t->term_tokens, 0)), "e");  // the rarer first
  EXPECT_EQ(get_at_dl_tab(t->term_ids, 1), id("b"));
  d_string *out = init_d_string(10);
  to_string_idx_transparency(out, t);
  const std::string text(out->buffer);
  EXPECT_EQ(text.rfind("nbdoc=4\n", 0), 0u) << text;
  EXPECT_NE(text.find("token=\"e\" ft=1"), std::string::npos) << text;
  EXPECT_NE(text.find("nb_docs_term_contributed=3\n"), std::string::npos) << text;
  free_d_string(out);
  // A conjunction with a missing word answers nothing.
  set_text_internal_bool_query(q, "b and zebra");
  clear_query_result(result_);
  EXPECT_EQ(internal_bool_query_kx_index(result_, q, index_, context_, engine_, 0), 0);
  free_internal_bool_query(q);
}

TEST_F(BoolEval, RelatedDocumentTermsInFourPasses) {
  // Frequencies: alpha 1, beta 2, gamma 3, delta 4, zeta 5.
  build({"alpha beta gamma delta zeta", "beta gamma delta zeta", "gamma delta zeta", "delta zeta",
         "zeta"});
  index_->set1 = word_set({"gamma"});
  index_->set2 = word_set({"beta", "alpha"});
  dl_tab *ids = init_dl_tab(20);
  dd_string *tokens = init_dd_string(20);
  const uint32_t n = text_analysis_reldoc_kx_index(
      tokens, ids, "zeta beta alpha delta beta gamma zebra", index_->alph, index_, 1);
  ASSERT_EQ(n, 5u);
  std::vector<std::string> got;
  for (uint32_t i = 0; i < n; ++i) got.push_back(get_at_dd_string(tokens, i));
  // First set; second set seen twice; second set seen once; the rest.
  EXPECT_EQ(got, (std::vector<std::string>{"gamma", "beta", "alpha", "delta", "zeta"}));
  EXPECT_EQ(get_at_dl_tab(ids, 0), id("gamma"));
  rm_dd_string(tokens, 0);
  free_dl_tab(ids);
}

TEST_F(BoolEval, TwentyFirstSetTermsAnswerFifteen) {
  std::vector<std::string> words;
  std::string all;
  for (char c = 'a'; c < 'a' + 20; ++c) {
    words.push_back(std::string("w") + c);
    all += words.back() + " ";
  }
  // Letters only: the tokenizer cuts at anything else.
  for (auto &w : words) w[0] = 'q';
  all.clear();
  for (const auto &w : words) all += w + " ";
  build({all});
  index_->set1 = word_set(words);
  dl_tab *ids = init_dl_tab(20);
  EXPECT_EQ(text_analysis_reldoc_kx_index(nullptr, ids, all.c_str(), index_->alph, index_, 0), 15u);
  std::vector<int32_t> written(ids->cells, ids->cells + 20), expected;
  for (const auto &w : words) expected.push_back(id(w.c_str()));
  std::sort(written.begin(), written.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);  // all twenty were written
  free_dl_tab(ids);
}

}  // namespace
