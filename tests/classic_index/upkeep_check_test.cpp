// The consistency check, the repair of boolean-term flags and tdpos, and
// the text dump of an index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_check.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::MemoryFile;

class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_check_");
    tk_ = classic_test::counting_tokenizer("[a-z]");
    const std::vector<std::string> texts = {"a b", "b c", "c c a"};
    x_ = classic_test::saved_and_loaded(classic_test::build_from_texts(dir_, texts, tk_), (dir_ / "p").string());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    rm_kx_index(x_, 0);
    rm_tokenizer_o(tk_, 0);
    fs::remove_all(dir_);
  }
  std::string check() {
    ::testing::internal::CaptureStdout();
    check_kx_index(x_);
    return ::testing::internal::GetCapturedStdout();
  }
  std::vector<int32_t> tdpos() const {
    return std::vector<int32_t>(x_->tdpos->cells, x_->tdpos->cells + x_->highest_term_id + 1);
  }
  fs::path dir_;
  tokenizer_o *tk_ = nullptr;
  kx_index *x_ = nullptr;
};

TEST_F(Check, SoundIndexReportsOnlyTheHeadings) { EXPECT_EQ(check(), "checking tdpos\nchecking ld\n"); }

TEST_F(Check, FaultsReported) {
  // Terms a (1: docs 0, 2), b (2: docs 0, 1), c (3: docs 1, 2); id 0 has
  // no postings.
  ASSERT_EQ(x_->highest_term_id, 3u);
  const std::vector<int32_t> good = tdpos();
  struct Case {
    const char *what;
    std::vector<int32_t> tdpos;
    int32_t lastdoc_of_b;
    uint32_t n;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"decreasing tdpos", {good[0], good[1], good[3], good[2]}, 1, 3,
       "tdpos[3](" + std::to_string(good[2]) + ")<tdpos[2](" + std::to_string(good[3]) + ") ft=2 bool=0\n"},
      {"lastdoc", good, 0, 3, "checking ld\nLast document of term 2 is not consitent: 0!=1\n"},
      {"a posting of document N", good, 1, 2,
       "The document recorded for term 1: 2 is greater than the total number of documents, i.e. 2\n"
       "The document recorded for term 3: 2 is greater than the total number of documents, i.e. 2\n"},
      {"of documents beyond N", good, 1, 1,
       "The document recorded for term 1: 2 is greater than the total number of documents, i.e. 1\n"
       "The document recorded for term 2: 1 is greater than the total number of documents, i.e. 1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 4; ++i) x_->tdpos->cells[i] = c.tdpos[i];
    x_->lastdoc->cells[2] = c.lastdoc_of_b;
    x_->docs->n = c.n;
    const std::string out = check();
    EXPECT_NE(out.find(c.report), std::string::npos) << out;
  }
  for (uint32_t i = 0; i < 4; ++i) x_->tdpos->cells[i] = good[i];
  x_->lastdoc->cells[2] = 1;
  x_->docs->n = 3;
}

TEST_F(Check, RepairMakesTdposNonDecreasingAndFlagsListTerms) {
  const std::vector<int32_t> good = tdpos();
  // A term without postings whose tdpos drops is not reported, but repaired.
  x_->ft->cells[2] = 0;
  x_->tdpos->cells[2] = -1;
  EXPECT_EQ(check(), "checking tdpos\nchecking ld\n");
  const std::vector<uint8_t> flags_before(x_->docs->bt_flags->buffer, x_->docs->bt_flags->buffer + x_->docs->bt_flags_length);
  repair_kx_index(x_);
  EXPECT_EQ(tdpos(), (std::vector<int32_t>{good[0], good[1], good[3], good[3]}));
  // Lists hold nothing: only tdpos changed.
  EXPECT_EQ(std::vector<uint8_t>(x_->docs->bt_flags->buffer, x_->docs->bt_flags->buffer + x_->docs->bt_flags_length),
            flags_before);
  // A drop with no later value at least its predecessor takes the last one.
  x_->tdpos->cells[1] = 50;
  x_->tdpos->cells[2] = 10;
  x_->tdpos->cells[3] = 20;
  repair_kx_index(x_);
  EXPECT_EQ(tdpos(), (std::vector<int32_t>{0, 50, 20, 20}));
  const int32_t list[] = {3, 100000000};
  add_bt_kx_index_docs(list, 2, 1, x_->docs);
  EXPECT_EQ(is_a_bool_term_kx_index(3, x_), 0);
  repair_kx_index(x_);
  EXPECT_EQ(is_a_bool_term_kx_index(3, x_), 1);
  EXPECT_EQ(is_a_bool_term_kx_index(1, x_), 0);
}

TEST_F(Check, DumpListsEveryTermsPostings) {
  MemoryFile out;
  display_kx_index(out.stream(), x_);
  const auto b = out.bytes();
  const std::string text(b.begin(), b.end());
  EXPECT_EQ(text.rfind("KX_INDEX:\n", 0), 0u);
  const std::vector<int32_t> p = tdpos();
  const std::string terms = std::to_string(x_->term_count) + " tokens (unique words)\n" +
                            "[0,ft=0,tdpos=0,lastdoc=100000000]:TD:\n" + "[1,ft=2,tdpos=" + std::to_string(p[1]) + ",lastdoc=2]:TD:0(1),2(1),\n" +
                            "[2,ft=2,tdpos=" + std::to_string(p[2]) + ",lastdoc=1]:TD:0(1),1(1),\n" +
                            "[3,ft=2,tdpos=" + std::to_string(p[3]) + ",lastdoc=2]:TD:1(1),2(2),\n";
  EXPECT_NE(text.find(terms), std::string::npos) << text;
}

}  // namespace
