// Boolean-term and posting updates from text files: the term texts built
// from field values, lists edited by document number and by address
// (updated terms end up exactly where the file puts them, removals, no
// repeats), boolean-term postings replaced and removed under a new prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_bool.h"
#include "classic_index/upkeep_context.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::list_of;
using classic_test::postings_of;
using classic_test::set_infos;
using classic_test::Bytes;
using classic_test::ReportLog;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

Bytes file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t id_of(const kx_index *x, const std::string &term) { return x->alph->inString(x->alph, term.c_str(), nullptr); }

// The documents carrying the term in their lists.
std::vector<int> carriers(const kx_index *x, const std::string &term) {
  const int32_t t = static_cast<int32_t>(id_of(x, term));
  std::vector<int> v;
  for (uint32_t i = 0; i < x->docs->n; ++i)
    for (int32_t e : list_of(x, i))
      if (e == t) v.push_back(static_cast<int>(i));
  return v;
}

int32_t field_number(const collection_context *, const char *name) {
  const std::string n(name);
  return n == "cat" ? 0 : n == "src" ? 1 : -1;
}

class BoolUpdates : public classic_test::UpkeepIndex {
 protected:
  void SetUp() override {
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i) texts.push_back(i % 2 ? "odd word" : "even word");
    ASSERT_NO_FATAL_FAILURE(load("classic_bool_", texts));
  }
};

TEST(BooleanTerms, FieldValuesEncodedByteByByte) {
  struct Case {
    std::string field, value, boolean, standard;
  };
  const std::vector<Case> cases = {
      {"lang", "en ", "xybt-lang-x101x110", "stbt-lang-x101x110"},
      {"lang", "  ", "", ""},
      {"f", " a\t", "xybt-f-x97", "stbt-f-x97x9"},  // the standard term strips blanks only
      {"f", "\xff", "xybt-f-x255", "stbt-f-x255"},
      {"", "", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(boolean_term_kx_upkeep(c.field, c.value), c.boolean) << c.field << "|" << c.value;
    EXPECT_EQ(std_boolean_term_kx_upkeep(c.field, c.value), c.standard) << c.field << "|" << c.value;
  }
  int32_t v[] = {5, 3, 5, 1, 3};
  EXPECT_EQ(sort_bt(v, v + 5) - v, 3);
  EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{1, 3, 5}));
  const uint32_t a[] = {1, 9}, b[] = {1, 2}, c[] = {0, 9};
  EXPECT_EQ(long_compare_kx_index_docs(a, b), 0);
  EXPECT_EQ(long2_compare_kx_index_docs(a, b), 1);
  EXPECT_EQ(long_compare_kx_index_docs(c, a), -1);
}

TEST_F(BoolUpdates, UpdatedTermsEndUpExactlyWhereTheFilePutsThem) {
  update_bool_kx_index(x_, file("first", "1,topic\n2,other\n").c_str());
  EXPECT_EQ(carriers(x_, "topic"), (std::vector<int>{1}));
  ReportLog log;
  update_bool_kx_index(x_, file("second", "3,topic\n7,topic\n7,topic\nx,topic\n99,topic\n3\n").c_str());
  EXPECT_EQ(carriers(x_, "topic"), (std::vector<int>{3, 7}));
  EXPECT_EQ(list_of(x_, 7).size(), 1u);  // no repeat
  EXPECT_EQ(carriers(x_, "other"), (std::vector<int>{2}));
  EXPECT_EQ(is_a_bool_term_kx_index(id_of(x_, "topic"), x_), 1);
  const std::string p = at("second");
  EXPECT_EQ(log.text(), p + ":4: not a document number and a term\n" + p + ":5: not a document number and a term\n" +
                            p + ":6: not a document number and a term\n");
  // Out of order: from the first line below a document passed, dropped.
  update_bool_kx_index(x_, file("third", "5,topic\n2,topic\n6,topic\n").c_str());
  EXPECT_EQ(carriers(x_, "topic"), (std::vector<int>{5}));
  // A new term is a new id with empty postings.
  const uint32_t t = id_of(x_, "topic");
  EXPECT_EQ(x_->highest_term_id, id_of(x_, "other") > t ? id_of(x_, "other") : t);
  EXPECT_EQ(get_at_dl_tab(x_->ft, t), 0);
  EXPECT_EQ(get_at_dl_tab(x_->tdpos, t), 100000000);
  EXPECT_EQ(get_at_dl_tab(x_->lastdoc, t), 100000000);
}

TEST_F(BoolUpdates, TermsByAddressAddedAndRemoved) {
  const std::string news = boolean_term_kx_upkeep("cat", "news");
  update_bool_with_url_kx_index(x_, file("a", "u4 <== cat:news\nu1 <== cat:news\nnowhere <== cat:news\n").c_str());
  EXPECT_EQ(carriers(x_, news), (std::vector<int>{1, 4}));
  EXPECT_STREQ(get_boolean_term_string_kx_index_docs(x_, id_of(x_, news)), news.c_str());
  update_bool_with_url_kx_index(x_, file("b", "u6 <== cat:news\n").c_str());
  EXPECT_EQ(carriers(x_, news), (std::vector<int>{6}));
  // An empty removal file only adds; adding twice leaves one entry.
  const std::string sport = boolean_term_kx_upkeep("cat", "sport");
  update_bool_with_url_kx_index_docs(x_, file("add", "u6 <== cat:sport\nu6 <== cat:sport\nu2 <== cat:sport\n").c_str(),
                                     file("none", "").c_str());
  EXPECT_EQ(carriers(x_, news), (std::vector<int>{6}));
  EXPECT_EQ(carriers(x_, sport), (std::vector<int>{2, 6}));
  EXPECT_EQ(list_of(x_, 6).size(), 2u);
  update_bool_with_url_kx_index_docs(x_, file("add2", "").c_str(),
                                     file("rm", "u6 <== cat:news\nu2 <== cat:absent\nu9 <== cat:sport\n").c_str());
  EXPECT_EQ(carriers(x_, news), (std::vector<int>{}));
  EXPECT_EQ(carriers(x_, sport), (std::vector<int>{2, 6}));
  delete_bool_kx_index_docs(x_, file("del", "cat:sport\ncat:unknown\n").c_str());
  EXPECT_EQ(carriers(x_, sport), (std::vector<int>{}));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(list_of(x_, i), (std::vector<int32_t>{})) << i;
}

TEST_F(BoolUpdates, StandardTermPostingsReplacedAtTheFieldsUnit) {
  kx_upkeep_context_service_table().index_field_number = field_number;
  const auto *context = reinterpret_cast<const collection_context *>(this);
  const std::string news = std_boolean_term_kx_upkeep("cat", "news"), web = std_boolean_term_kx_upkeep("src", "web");
  {
    ReportLog log;
    ASSERT_EQ(update_td_with_url_kx_index(x_, at("q").c_str(), context,
                                          file("u", "u4 <== cat:news\nu2 <== cat:news\nu4 <== cat:news\nu2 <== src:web\n"
                                                    "u7 <== src:web\nnowhere <== cat:news\n")
                                              .c_str()),
              1);
    EXPECT_EQ(log.text(), at("u") + ":5: the field's unit is beyond the documents\n");
  }
  EXPECT_EQ(postings_of(x_, news), (Pairs{{2, 1}, {4, 2}}));
  EXPECT_EQ(postings_of(x_, web), (Pairs{{3, 1}}));  // unit 7 + 1 lies beyond the documents
  EXPECT_EQ(get_at_dl_tab(x_->ft, id_of(x_, news)), 2);
  EXPECT_EQ(get_at_dl_tab(x_->lastdoc, id_of(x_, news)), 4);
  EXPECT_EQ(postings_of(x_, "odd"), (Pairs{{1, 1}, {3, 1}, {5, 1}, {7, 1}}));
  // The pending list replaces the term's postings.
  ASSERT_EQ(update_td_with_url_kx_index(x_, at("r").c_str(), context, file("v", "u0 <== cat:news\n").c_str()), 1);
  EXPECT_EQ(postings_of(x_, news), (Pairs{{0, 1}}));
  // Saved and loaded again, it reads its new files.
  ASSERT_EQ(save_index_kx_index(at("s").c_str(), x_), 1);
  kx_index *again = load_kx_index(at("s").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(postings_of(again, news), (Pairs{{0, 1}}));
  EXPECT_EQ(postings_of(again, web), (Pairs{{3, 1}}));
  rm_kx_index(again, 0);
  // A field the context does not have ends the process; nothing changed.
  const Bytes td = file_bytes(at("r") + ".td");
  ReportLog log;
  EXPECT_EQ(update_td_with_url_kx_index(x_, at("t").c_str(), context, file("w", "u1 <== lang:en\n").c_str()), 0);
  EXPECT_EQ(log.text(), "no such a field lang\n");
  EXPECT_FALSE(fs::exists(at("t") + ".td"));
  EXPECT_EQ(postings_of(x_, news), (Pairs{{0, 1}}));
}

TEST_F(BoolUpdates, StandardTermPostingsRemoved) {
  kx_upkeep_context_service_table().index_field_number = field_number;
  const auto *context = reinterpret_cast<const collection_context *>(this);
  const std::string news = std_boolean_term_kx_upkeep("cat", "news");
  ASSERT_EQ(update_td_with_url_kx_index(x_, at("q").c_str(), context, file("u", "u4 <== cat:news\n").c_str()), 1);
  // A term the alphabet lacks: the postings are rewritten unchanged.
  ASSERT_EQ(delete_td_with_url_kx_index(x_, at("r").c_str(), nullptr, file("d", "cat:absent\n").c_str()), 1);
  EXPECT_EQ(file_bytes(at("r") + ".td"), file_bytes(at("q") + ".td"));
  ASSERT_EQ(delete_td_with_url_kx_index(x_, at("s").c_str(), nullptr, file("e", "cat:news\n").c_str()), 1);
  EXPECT_EQ(postings_of(x_, news), (Pairs{}));
  EXPECT_EQ(get_at_dl_tab(x_->ft, id_of(x_, news)), 0);
  EXPECT_EQ(get_at_dl_tab(x_->lastdoc, id_of(x_, news)), 0);
  EXPECT_EQ(postings_of(x_, "even"), (Pairs{{0, 1}, {2, 1}, {4, 1}, {6, 1}}));
  ReportLog log;
  EXPECT_EQ(delete_td_with_url_kx_index(x_, at("s").c_str(), nullptr, file("f", "").c_str()), 0);
  EXPECT_EQ(log.text(), at("s") + ".td: cannot open file for writing\n");
}

}  // namespace
