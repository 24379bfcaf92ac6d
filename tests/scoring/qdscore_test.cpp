// QDSCORE: new texts as OUT rows of LEXORINE's KEY data set.
#include <map>
#include <tuple>

#include "scoring_host.h"

namespace {

using Rows = std::vector<std::tuple<double, double, double>>;

class Qdscore : public ScoringHost {
 protected:
  Rows rows(const std::string &ds, const char *term, const char *doc, const char *count) {
    const auto t = numbers(ds, term), d = numbers(ds, doc), c = numbers(ds, count);
    Rows r;
    for (size_t i = 0; i < t.size() && i < d.size() && i < c.size(); ++i) r.emplace_back(t[i], d[i], c[i]);
    return r;
  }
  int32_t score(const std::string &input, const std::string &extra = "") {
    return run("data _null_; set " + input + "; rc = qdscore(text, \"work.cfg\", \"work.key\", \"work.qout\"" +
               extra + "); run;");
  }
};

TEST_F(Qdscore, ReproducesLexorinesOutRowsPerDocument) {
  lexorineCollection();
  ASSERT_EQ(score("work.docs"), 0);
  // LEXORINE's OUT numbers documents by their id, which runs 1, 2, ... as
  // the call count does.
  Rows lexorine = rows("work.out", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  Rows scored = rows("work.qout", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  ASSERT_FALSE(lexorine.empty());
  std::sort(lexorine.begin(), lexorine.end(), [](auto &a, auto &b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  EXPECT_EQ(scored, lexorine);
}

// A document without terms adds no rows but counts; one whose terms are
// all unknown fails its call (failed_calls_test.cpp).
TEST_F(Qdscore, SameTextTwiceCountsTwoDocumentsAndAnEmptyTextStillCounts) {
  lexorineCollection();
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(60)",
                                  {{"rain rain tonight"}, {""}, {"rain rain tonight"}}),
            0);
  ASSERT_EQ(score("work.new"), 0);
  const Rows r = rows("work.qout", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(std::get<1>(r[0]), 1.0);
  EXPECT_EQ(std::get<2>(r[0]), 2.0) << "rain twice";
  EXPECT_EQ(std::get<1>(r[2]), 3.0) << "the empty text was document 2";
  EXPECT_EQ(std::get<0>(r[2]), std::get<0>(r[0]));
  EXPECT_EQ(std::get<2>(r[2]), std::get<2>(r[0]));
}

// After a document with a known term, one whose terms are all new adds no
// rows with a note instead of failing its call.
TEST_F(Qdscore, ADocumentOfNewTermsAfterAKnownOneAddsNoRowsWithANote) {
  lexorineCollection();
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(60)", {{"rain"}, {"Quokka wombat"}}), 0);
  ASSERT_EQ(score("work.new"), 0);
  const Rows r = rows("work.qout", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(std::get<1>(r[0]), 1.0);
  EXPECT_TRUE(saw(710, 991));
  EXPECT_FALSE(saw(710, 989));
}

TEST_F(Qdscore, ALongerLaterTextIsNotCut) {
  lexorineCollection();
  std::string longText;
  for (int i = 0; i < 2000; ++i) longText += "shares ";
  longText += "rain";
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(20000)", {{"rain"}, {longText}}), 0);
  ASSERT_EQ(score("work.new"), 0);
  const Rows r = rows("work.qout", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  double shares = 0, rainInSecond = 0;
  for (const auto &row : r) {
    if (std::get<1>(row) != 2.0) continue;
    if (std::get<2>(row) == 2000.0) shares = 1;
    if (std::get<2>(row) == 1.0) rainInSecond = 1;
  }
  EXPECT_EQ(shares, 1) << "all 2000 occurrences";
  EXPECT_EQ(rainInSecond, 1) << "the last word of the long text";
}

TEST_F(Qdscore, AnEncodingMismatchRefusesEveryCall) {
  lexorineCollection();
  session_->set_encoding("cp_1252");
  ASSERT_NE(score("work.docs"), 0);
  EXPECT_TRUE(saw(710, 963));
  const std::string *sys = session_->get_macro("SYSLEXORINE");
  ASSERT_TRUE(sys);
  EXPECT_NE(sys->find("encoding"), std::string::npos) << *sys;
  EXPECT_TRUE(numbers("work.qout", "_TERMNUM_").empty());
}

TEST_F(Qdscore, EachStepStartsWithAFreshContext) {
  lexorineCollection();
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(20)", {{"rain"}}), 0);
  ASSERT_EQ(score("work.new"), 0);
  ASSERT_EQ(score("work.new"), 0);
  EXPECT_EQ(numbers("work.qout", "_DOCUMENT_"), (std::vector<double>{1.0})) << "the call count starts again";
}

// Data sets and calls QDSCORE refuses: failed_calls_test.cpp.

}  // namespace

namespace {

TEST_F(Qdscore, WithNamedFilesTheTextIsTheFilesContent) {
  lexorineCollection();
  std::ofstream(path("doc1.txt")) << "rain rain tonight\n";
  ASSERT_EQ(run("data work.cfgn; set work.cfg; namedfile = \"Y\"; run;"), 0);
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.files", "text char(200)", {{path("doc1.txt")}}), 0);
  ASSERT_EQ(run("data _null_; set work.files; rc = qdscore(text, \"work.cfgn\", \"work.key\", \"work.qout\"); run;"),
            0);
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.plain", "text char(200)", {{"rain rain tonight"}}), 0);
  ASSERT_EQ(run("data _null_; set work.plain; rc = qdscore(text, \"work.cfg\", \"work.key\", \"work.qplain\"); run;"),
            0);
  const auto named = rows("work.qout", "_TERMNUM_", "_DOCUMENT_", "_COUNT_");
  EXPECT_FALSE(named.empty());
  EXPECT_EQ(named, rows("work.qplain", "_TERMNUM_", "_DOCUMENT_", "_COUNT_"));
}

}  // namespace
