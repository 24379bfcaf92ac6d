// Boolean document lists over built, saved and loaded indexes: phrases by
// token positions, the OR query with phrases and its text form, allowed
// maps, clause conjunctions, list merges and sorting, id conversions, the
// restriction of a ranked list, words to ids and the clause cursors.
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
#include "classic_index/kx_index_io.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_lists.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::ReportLog;

std::string fill(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "f ";
  return s;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_lists_");
    tk_ = classic_test::counting_tokenizer("[A-Za-z]");
    engine_ = init_query_engine();
    // Token positions count words from 0.
    texts_ = {fill(10) + "a b c",      // 0: a 10, b 11, c 12
              fill(10) + "a q b c",    // 1: a 10, b 12, c 13
              fill(10) + "x y y",      // 2
              "b c a",                 // 3
              "q"};                    // 4
    built_ = build(texts_);
    ASSERT_NE(built_, nullptr);
    const std::string prefix = (dir_ / "ix").string();
    ASSERT_EQ(save_index_kx_index(prefix.c_str(), built_), 1);
    index_ = load_kx_index(prefix.c_str());
    ASSERT_NE(index_, nullptr);
  }
  void TearDown() override {
    rm_query_engine(engine_, nullptr, 0);
    if (index_ != nullptr) rm_kx_index(index_, 0);
    if (built_ != nullptr) rm_kx_index(built_, 0);
    rm_tokenizer_o(tk_, 0);
    fs::remove_all(dir_);
  }
  kx_index *build(const std::vector<std::string> &texts) {
    kx_index *index = classic_test::build_from_texts(dir_, texts, tk_, "d", ".txt");
    return index;
  }
  int32_t id(const char *w) const {
    return static_cast<int32_t>(index_->alph->inString(index_->alph, w, nullptr));
  }
  std::vector<int32_t> phrase(const std::vector<const char *> &words) const {
    std::vector<int32_t> v;
    for (const char *w : words) v.push_back(id(w));
    v.push_back(100000000);
    return v;
  }
  static std::vector<int32_t> cells(const dl_tab *t, uint32_t n) {
    return std::vector<int32_t>(t->cells, t->cells + n);
  }

  fs::path dir_;
  tokenizer_o *tk_ = nullptr;
  query_engine *engine_ = nullptr;
  std::vector<std::string> texts_;
  kx_index *built_ = nullptr;
  kx_index *index_ = nullptr;
};

TEST_F(Lists, PhrasesByTokenPositions) {
  ASSERT_GE(index_->posting_width, 3u);
  struct Case {
    std::vector<const char *> words;
    std::vector<int32_t> docs;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {0}},
      {{"b", "c"}, {0, 1, 3}},
      {{"x", "y", "y"}, {2}},
      {{"y", "y"}, {2}},
      {{"y", "x"}, {}},
      {{"c", "a"}, {3}},
      {{"a"}, {0, 1, 3}},
  };
  dl_tab *out = init_dl_tab(4);
  for (const auto &c : cases) {
    const auto terms = phrase(c.words);
    const uint32_t n = get_compound_docs_kx_index(out, terms.data(), index_);
    EXPECT_EQ(cells(out, n), c.docs) << c.words[0];
  }
  free_dl_tab(out);
}

TEST_F(Lists, PhraseOverMemoryPostingsIsReportedAndAnswersNothing) {
  ReportLog log;
  dl_tab *out = init_dl_tab(4);
  const auto terms = phrase({"a", "b"});
  // The built index holds its postings in memory.
  ASSERT_EQ(built_->postings_in_file, 0u);
  EXPECT_EQ(get_compound_docs_kx_index(out, terms.data(), built_), 0u);
  ASSERT_EQ(log.count(), 1u);
  EXPECT_EQ(log.reports()[0].level, 1);
  free_dl_tab(out);
}

TEST_F(Lists, OrQueryWithPhrasesAsText) {
  struct Case {
    const char *text;
    std::string out;
  };
  const Case cases[] = {
      {"x \"a b\"", "0\n2\n"},
      {"q \"b c\"", "0\n1\n3\n4\n"},
      {"x \"a zebra\"", "2\n"},  // the phrase with an unknown word gives nothing
      {"\"\"", ""},
      {"", ""},
      {"zebra \"b c", "0\n1\n3\n"},  // an open quote runs to the end
  };
  d_string *out = init_d_string(10);
  for (const auto &c : cases) {
    const uint32_t n = query_boolean_kx_index(out, c.text, index_);
    EXPECT_EQ(std::string(out->buffer, out->length), c.out) << c.text;
    EXPECT_EQ(n, static_cast<uint32_t>(std::count(c.out.begin(), c.out.end(), '\n')));
  }
  const std::string junk("\"\xff\x01\"\"\"a\"b", 9);
  query_boolean_kx_index(out, junk.c_str(), index_);
  free_d_string(out);
}

TEST_F(Lists, AllowedMapsAndUnions) {
  d_string *allowed = init_d_string(8);
  for (uint32_t d : {0u, 3u}) set_at_d_string(allowed, d, 1);
  set_at_d_string(allowed, 4, 0);
  dl_tab *out = init_dl_tab(4), *scratch = init_dl_tab(4);
  EXPECT_EQ(cells(out, get_td_filter_kx_index(out, allowed, static_cast<uint32_t>(id("a")), index_)),
            (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(get_td_filter_kx_index(out, allowed, 999999, index_), 0u);
  const int32_t list[] = {1, 2};
  const uint32_t n =
      add_td_filter_kx_index(out, scratch, 2, list, allowed, static_cast<uint32_t>(id("b")), index_);
  EXPECT_EQ(cells(out, n), (std::vector<int32_t>{0, 1, 2, 3}));
  const auto terms = phrase({"b", "c"});
  EXPECT_EQ(cells(out, get_compound_td_filter_kx_index(out, allowed, terms.data(), index_)),
            (std::vector<int32_t>{0, 3}));
  const int32_t list2[] = {2};
  EXPECT_EQ(cells(out, add_compound_td_filter_kx_index(out, scratch, 1, list2, allowed, terms.data(), index_)),
            (std::vector<int32_t>{0, 2, 3}));
  free_dl_tab(out);
  free_dl_tab(scratch);
  free_d_string(allowed);
}

TEST_F(Lists, ClauseConjunction) {
  internal_bool_query *q = init_internal_bool_query();
  alloc_groups_internal_bool_query(q, 2);
  add_term_internal_bool_query(q, 1, id("x"));
  add_term_internal_bool_query(q, 1, id("c"));
  add_term_internal_bool_query(q, 2, id("a"));
  d_string *out = init_d_string(8);
  EXPECT_EQ(get_bool_docs(out, q, index_), 0);
  std::string marks;
  for (uint32_t d = 0; d < 5; ++d) marks += get_at_d_string(out, d) == 'x' ? 'x' : '.';
  EXPECT_EQ(marks, "xx.x.");  // (x or c) and a
  free_d_string(out);
  free_internal_bool_query(q);
}

TEST(ListMerges, MergeSortAndConvert) {
  const int32_t a[] = {2, 5, 9}, b[] = {5, 9, 12};
  const float ra[] = {0.5f, 0.25f, 0.125f};
  int32_t out[3];
  float rel[3];
  ASSERT_EQ(merge_docs_kx_index(out, rel, a, ra, 3, b, 3), 2u);
  EXPECT_EQ(std::vector<int32_t>(out, out + 2), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(std::vector<float>(rel, rel + 2), (std::vector<float>{0.25f, 0.125f}));
  int32_t v[] = {7, -1, 3, 5};
  float c[] = {7, 1, 3, 5};
  sort_docs_kx_index(v, c, 4);
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{3, 5, 7, -1}));  // unsigned
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{3, 5, 7, 1}));
}

TEST_F(Lists, WordsToIdsAndConversions) {
  dl_tab *out = init_dl_tab(4);
  struct Case {
    const char *text;
    std::vector<const char *> words;
  };
  const Case cases[] = {
      {"a zebra b", {"a", "b"}},  // the unknown word is not glued to the next
      {"a b", {"a", "b"}},        // the last word is looked up
      {"  x  ", {"x"}},
      {"", {}},
  };
  for (const auto &c : cases) {
    std::vector<int32_t> expected;
    for (const char *w : c.words) expected.push_back(id(w));
    EXPECT_EQ(cells(out, tokenize_text_kx_index(out, c.text, index_)), expected) << c.text;
  }
  int32_t ids[] = {3, 1, 77};
  convert_to_universal_internal_ids_kx_index(ids, 3, index_);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{3, 1, 100000000}));
  convert_to_external_ids_kx_index(ids, 2, index_);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 2), (std::vector<int32_t>{3, 1}));
  free_dl_tab(out);
}

TEST_F(Lists, RestrictionAndPerDocumentTests) {
  // Documents carry type 0; "a" is not a boolean term, so postings decide.
  const int32_t docs[] = {4, 3, 0};
  const float rels[] = {3, 2, 1};
  const int32_t terms[] = {id("a")};
  const int32_t types0[] = {0}, types5[] = {5};
  int32_t out[3];
  float orel[3];
  uint32_t n = restrict_query_kx_index(out, orel, docs, rels, 3, terms, 1, types0, 1, index_);
  EXPECT_EQ(std::vector<int32_t>(out, out + n), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(std::vector<float>(orel, orel + n), (std::vector<float>{1, 2}));
  EXPECT_EQ(restrict_query_kx_index(out, orel, docs, rels, 3, terms, 1, types5, 1, index_), 0u);

  internal_bool_query *q = init_internal_bool_query();
  EXPECT_EQ(is_doc_type_match(1, q, index_), 1);
  q->nb_doc_types = 1;
  q->doc_types = static_cast<int32_t *>(std::calloc(1, sizeof(int32_t)));
  q->doc_types[0] = 3;
  EXPECT_EQ(is_doc_type_match(1, q, index_), 0);
  std::free(q->doc_types);
  q->doc_types = nullptr;
  q->nb_doc_types = 0;
  // Clause cursors over the file postings: (x or c) and a, ascending targets.
  preprocess_bool_query_kx_index(q, "f AND x c AND a", index_, nullptr, engine_);
  std::string held;
  for (uint32_t d = 0; d < 5; ++d) held += is_doc_in_bool_tds(d, q, index_) ? 'x' : '.';
  EXPECT_EQ(held, "xx.x.");
  EXPECT_EQ(is_doc_has_bool_term(0, q, index_, nullptr), 0);  // no boolean terms stored
  free_internal_bool_query(q);
}

TEST_F(Lists, BooleanGroupsReadTheListOfTheDocumentsOwner) {
  // Document 1 lists q, document 3 lists x and b; document 2 is owned by
  // document 1 and reads its list; documents 0 and 4 list nothing.
  kx_index_docs *d = index_->docs;
  const int32_t one[] = {id("q"), 100000000}, three[] = {id("x"), id("b"), 100000000};
  add_bt_kx_index_docs(one, 2, 1, d);
  add_bt_kx_index_docs(three, 3, 3, d);
  for (uint32_t i : {0u, 4u}) set_at_dl_tab(d->btpos, i, 100000000);
  for (uint32_t i = 0; i < 5; ++i) set_at_dl_tab(d->bt_owners, i, static_cast<int32_t>(i == 2 ? 1 : i));
  struct Case {
    std::vector<std::vector<const char *>> groups;  // groups 1, 2, ...
    const char *held;                               // documents 0..4
  };
  const Case cases[] = {
      {{{"q"}}, ".xx.."},
      {{{"b"}}, "...x."},
      {{{"c", "b"}}, "...x."},         // any term of a group
      {{{"q", "x"}}, ".xxx."},
      {{{"x"}, {"b"}}, "...x."},       // every group
      {{{"q"}, {"b"}}, "....."},
  };
  for (const Case &c : cases) {
    internal_bool_query *q = init_internal_bool_query();
    ASSERT_EQ(alloc_groups_internal_bool_query(q, static_cast<uint32_t>(c.groups.size())), 1);
    for (size_t g = 0; g < c.groups.size(); ++g)
      for (const char *w : c.groups[g]) add_term_internal_bool_query(q, static_cast<uint32_t>(g + 1), id(w));
    std::string held;
    for (uint32_t doc = 0; doc < 5; ++doc) held += is_doc_has_bool_term(doc, q, index_, nullptr) ? 'x' : '.';
    EXPECT_EQ(held, c.held) << c.groups.size() << " groups, first " << c.groups[0][0];
    free_internal_bool_query(q);
  }
}

}  // namespace
