// ZXSCORE: the projection of one document (weighting, unknown terms, k of
// 0, the unit length) and the whole road: LEXORINE, ZXUTIL with CODE, and
// the written code run by a data step over new texts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "scoring/score_context.h"
#include "scoring_host.h"

namespace {

// Two terms (3 and 7) with rows (1, 0) and (0, 1) in a k = 2 factor matrix.
struct TwoTermMatrix {
  double values[4] = {1, 0, 0, 1};
  int64_t rowKeys[7] = {-1, -1, 0, -1, -1, -1, 1};
  factorMatrix m{};
  double weights[2] = {0.5, 2.0};
  TwoTermMatrix() {
    m.rows = 2;
    m.columns = 2;
    m.values = values;
    m.rowKeys = rowKeys;
    m.rowKeyCount = 7;
    m.slotKeyed = 1;
  }
};

// A document's term numbers become (number, count) pairs in number order,
// document after document with the same counts: whole numbers are counted
// by number, and any other number (a fraction, zero, beyond the counted
// range) sorts that document's numbers instead; no count stays behind.
TEST(ZxscorePairs, CountEachNumberInOrderDocumentAfterDocument) {
  struct Case {
    const char *name;
    std::vector<double> terms, pairs;
  };
  const double beyond = termPairsDense * 2;
  const std::vector<Case> cases = {
      {"repeats", {3, 1, 3, 2, 3}, {1, 1, 2, 1, 3, 3}},
      {"the next document", {2, 7}, {2, 1, 7, 1}},
      {"one number", {5, 5, 5, 5}, {5, 4}},
      {"the counted range's end", {termPairsDense, 1, termPairsDense}, {1, 1, termPairsDense, 2}},
      {"beyond it", {9, beyond, 9}, {9, 2, beyond, 1}},
      {"a fraction", {2.5, 1, 2.5}, {1, 1, 2.5, 2}},
      {"zero and below", {0, -3, 1, 0}, {-3, 1, 0, 2, 1, 1}},
      {"after them", {4, 1, 4}, {1, 1, 4, 2}},
  };
  std::vector<uint32_t> counts, seen;
  std::vector<double> pairs;
  for (const Case &c : cases) {
    std::vector<double> terms = c.terms;
    ASSERT_TRUE(termPairs(terms, counts, seen, pairs)) << c.name;
    EXPECT_EQ(pairs, c.pairs) << c.name;
  }
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u), static_cast<std::ptrdiff_t>(counts.size()));
}

TEST(ZxscoreProjection, WorkedExampleWithinOneUlp) {
  TwoTermMatrix t;
  double pairs[4] = {3, 2, 7, 1};
  zxlApWeight(pairs, 2, SW_LOG, t.weights, &t.m);
  EXPECT_NEAR(pairs[1], 0.792481250360578, std::nextafter(0.792481250360578, 1.0) - 0.792481250360578);
  EXPECT_EQ(pairs[3], 2.0);
  double out[2];
  ASSERT_EQ(zxlprj(out, 2, pairs, 2, &t.m), 0);
  EXPECT_LE(std::fabs(out[0] - 0.36837578626836087), std::nextafter(0.36837578626836087, 1.0) - 0.36837578626836087);
  EXPECT_LE(std::fabs(out[1] - 0.9296769762079552), std::nextafter(0.9296769762079552, 1.0) - 0.9296769762079552);
}

TEST(ZxscoreProjection, BinaryWeightingCountsAnOccurrenceOnce) {
  TwoTermMatrix t;
  double five[4] = {3, 5, 7, 1}, once[4] = {3, 1, 7, 1};
  zxlApWeight(five, 2, SW_BIN, t.weights, &t.m);
  zxlApWeight(once, 2, SW_BIN, t.weights, &t.m);
  EXPECT_EQ(five[1], once[1]);
  EXPECT_EQ(five[1], 0.5);
}

TEST(ZxscoreProjection, TermsWithoutARowAddNothingAndGiveAZeroVector) {
  TwoTermMatrix t;
  double pairs[4] = {1, 4, 9, 2};  // neither has a row
  double out[2] = {7, 7};
  ASSERT_EQ(zxlprj(out, 2, pairs, 2, &t.m), 0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
}

// The projection against the plain loop (each factor summed term by term
// in the pairs' order, then scaled to unit length), bit for bit, for odd
// and even k and a term without a row among the pairs.
TEST(ZxscoreProjection, SumsEveryFactorAsThePlainLoopDoesToTheBit) {
  constexpr int32_t kRows = 9, kWidest = 101;
  std::vector<double> values(kRows * kWidest);
  uint64_t state = 12345;
  for (double &v : values) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
  }
  std::vector<int64_t> rowKeys = {4, 0, -1, 7, 2, 8, 1, 3, 5, 6};
  const double pairs[] = {1, 0.3, 2, 1.7, 3, 2.0, 4, 0.11, 6, 5.5, 7, 0.25, 9, 1.0, 10, 3.3};
  const int32_t count = static_cast<int32_t>(std::size(pairs) / 2);
  for (int32_t k : {1, 2, 3, 8, 99, 100, 101}) {
    factorMatrix m{};
    m.rows = kRows;
    m.columns = kWidest;
    m.values = values.data();
    m.rowKeys = rowKeys.data();
    m.rowKeyCount = static_cast<int64_t>(rowKeys.size());
    m.slotKeyed = 1;
    std::vector<double> plain(k, 0.0), out(k, 9.0);
    for (int32_t i = 0; i < count; ++i) {
      const int64_t r = rowKeys[static_cast<size_t>(pairs[2 * i]) - 1];
      if (r < 0) continue;
      for (int32_t f = 0; f < k; ++f) plain[f] += pairs[2 * i + 1] * values[r * kWidest + f];
    }
    double sum = 0.0;
    for (int32_t f = 0; f < k; ++f) sum += plain[f] * plain[f];
    for (int32_t f = 0; f < k; ++f) plain[f] *= 1.0 / std::sqrt(sum);
    ASSERT_EQ(zxlprj(out.data(), k, pairs, count, &m), 0);
    EXPECT_EQ(std::memcmp(out.data(), plain.data(), sizeof(double) * k), 0) << "k = " << k;
  }
}

class ScoringRoad : public ScoringHost {
 protected:
  // Every 40th fortune as WORK.DOCS, with LEXORINE's OUT, KEY and CFG.
  void fortunesCollection() {
    const std::string src = QUV_SOURCE_DIR, csv = path("fortunes.csv");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + src + "/tests/zxutil/fortunes_subset.py " + src + "/examples " +
                           csv + " 40")
                              .c_str()),
              0);
    ASSERT_EQ(run("proc import datafile=\"" + csv + "\" out=work.docs dbms=csv; run;"
                  "proc lexorine data=work.docs out=work.out key=work.key config=work.cfg; var text _document_; run;"),
              0);
  }
  // ZXUTIL over WORK.OUT with k factors and CODE to a file; the code text.
  std::string factorAndCode(int k, const std::string &extra = "") {
    const std::string code = path("code.txt");
    EXPECT_EQ(run("proc zxutil key=work.key data=work.out config=work.cfg; control init memloc='zs';"
                  " weight cellwgt=log termwgt=entropy; factor type=zsvd k=" +
                  std::to_string(k) + "; score docs normdoc; output key=work.terms doc=work.dout; " + extra +
                  " code file='" + code + "'; run;"),
              0);
    return file("code.txt");
  }
};

TEST_F(ScoringRoad, WrittenCodeScoresTextsAsZxutilProjectsThem) {
  lexorineCollection();
  const std::string code = factorAndCode(3);
  ASSERT_NE(code.find("i = zxscore(text, \"WORK.CFG\", \"WORK.TERMS\", 3, \"LOG\", \"_COL_\", tempfactor[1]);"),
            std::string::npos)
      << code;
  ASSERT_EQ(run("data work.scored; set work.docs;\n" + code + "run;"), 0);
  for (int j = 1; j <= 3; ++j) {
    const std::vector<double> scored = numbers("work.scored", "_factor" + std::to_string(j));
    const std::vector<double> projected = numbers("work.dout", "_SVD_" + std::to_string(j));
    ASSERT_EQ(scored.size(), 6u);
    ASSERT_EQ(projected.size(), scored.size());
    for (size_t d = 0; d < scored.size(); ++d)
      EXPECT_NEAR(scored[d], projected[d], 1e-9) << "document " << d + 1 << " factor " << j;
  }
  EXPECT_TRUE(numbers("work.scored", "i").empty()) << "i is dropped";
}

// An attribute selection in the configuration: the scoring functions
// judge each word by its own characters, as LEXORINE did, so that the
// words kept are the same and the scores equal the projections.
TEST_F(ScoringRoad, AnAttributeSelectionKeepsTheWordsLexorineKept) {
  ASSERT_EQ(run("proc import datafile=\"" + std::string(QUV_SOURCE_DIR) +
                "/examples/docs.csv\" out=work.docs dbms=csv; run;"
                "proc lexorine data=work.docs out=work.out key=work.key config=work.cfg; var text id;"
                " select 'Alpha' / group='attributes' keep; run;"),
            0);
  const std::string code = factorAndCode(2);
  ASSERT_EQ(run("data work.scored; set work.docs;\n" + code + "run;"), 0);
  for (int j = 1; j <= 2; ++j) {
    const std::vector<double> scored = numbers("work.scored", "_factor" + std::to_string(j));
    const std::vector<double> projected = numbers("work.dout", "_SVD_" + std::to_string(j));
    ASSERT_EQ(projected.size(), scored.size());
    for (size_t d = 0; d < scored.size(); ++d)
      EXPECT_NEAR(scored[d], projected[d], 1e-9) << "document " << d + 1 << " factor " << j;
  }
}

// A projection data set made by hand: "rain" (key 3, weight 0.5, row
// (1, 0)), "day" (key 7, weight 2, row (0, 1)) and "zebra" (key 9, no row).
class HandProjection : public ScoringHost {
 protected:
  void SetUp() override {
    ScoringHost::SetUp();
    lexorineCollection();
    ASSERT_EQ(quvhost::make_dataset(*session_, "work.proj", "term char(8), key num, weight num, _col_1 num, _col_2 num",
                                    {{"rain", "3", "0.5", "1", "0"},
                                     {"day", "7", "2", "0", "1"},
                                     {"zebra", "9", "1", ".", "."}}),
              0);
  }
  // Scores each text with the weighting and k given; the data set WORK.S.
  int32_t score(const std::vector<std::string> &texts, const std::string &weighting, int k) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string &t : texts) rows.push_back({t});
    EXPECT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(40)", rows), 0);
    return run("data work.s; set work.new; array f [2] f1-f2; f[1] = -5; f[2] = -5;"
               "rc = zxscore(text, \"work.cfg\", \"work.proj\", " + std::to_string(k) + ", \"" + weighting +
               "\", \"_col_\", f[1]); run;");
  }
};

TEST_F(HandProjection, WorkedExampleThroughTheDataStep) {
  ASSERT_EQ(score({"rain rain day"}, "log", 2), 0);
  const double f1 = numbers("work.s", "f1").at(0), f2 = numbers("work.s", "f2").at(0);
  EXPECT_LE(std::fabs(f1 - 0.36837578626836087), std::nextafter(0.36837578626836087, 1.0) - 0.36837578626836087);
  EXPECT_LE(std::fabs(f2 - 0.9296769762079552), std::nextafter(0.9296769762079552, 1.0) - 0.9296769762079552);
  EXPECT_EQ(numbers("work.s", "rc").at(0), 0.0) << "the result is always 0";
}

TEST_F(HandProjection, LowerCaseBinWithBlanksActsAsBin) {
  ASSERT_EQ(score({"rain rain rain rain rain day", "rain day"}, "bin ", 2), 0);
  const std::vector<double> f1 = numbers("work.s", "f1");
  ASSERT_EQ(f1.size(), 2u);
  EXPECT_EQ(f1[0], f1[1]);
  EXPECT_NEAR(f1[0], 0.5 / std::sqrt(0.25 + 4.0), 1e-15);
}

// The words of each document are parsed into memory the step reuses: a
// document must see its own words only, lowered and trimmed, whatever the
// documents before it held.
TEST_F(HandProjection, EachDocumentOfAStepScoresItsOwnWordsOnly) {
  const double n = std::sqrt(0.25 + 4.0);
  struct Case {
    const char *text;
    double f1, f2;
  };
  const Case cases[] = {
      {"Rain, DAY.", 0.5 / n, 2.0 / n},
      {"day", 0.0, 1.0},
      {"zebra zebra zebra zebra zebra zebra", 0.0, 0.0},
      {"rain", 1.0, 0.0},
      {"rain rain rain rain rain rain rain day", 0.5 / n, 2.0 / n},  // binary: as "rain day"
      {"Day!", 0.0, 1.0},
  };
  std::vector<std::string> texts;
  for (const Case &c : cases) texts.push_back(c.text);
  ASSERT_EQ(score(texts, "bin", 2), 0);
  const std::vector<double> f1 = numbers("work.s", "f1"), f2 = numbers("work.s", "f2");
  ASSERT_EQ(f1.size(), std::size(cases));
  ASSERT_EQ(f2.size(), std::size(cases));
  for (size_t d = 0; d < std::size(cases); ++d) {
    EXPECT_NEAR(f1[d], cases[d].f1, 1e-15) << cases[d].text;
    EXPECT_NEAR(f2[d], cases[d].f2, 1e-15) << cases[d].text;
  }
}

TEST_F(HandProjection, ZeroFactorsLeaveTheArrayAlone) {
  ASSERT_EQ(score({"rain day"}, "log", 0), 0);
  EXPECT_EQ(numbers("work.s", "f1").at(0), -5.0);
  EXPECT_EQ(numbers("work.s", "f2").at(0), -5.0);
}

// Terms found without factors score zeros; a document none of whose terms
// is found fails instead (failed_calls_test.cpp).
TEST_F(HandProjection, TermsWithoutFactorsGiveZerosAndAWarning) {
  ASSERT_EQ(score({"zebra", "Zebra, and nothing else known."}, "log", 2), 0);
  EXPECT_EQ(numbers("work.s", "f1"), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(numbers("work.s", "f2"), (std::vector<double>{0.0, 0.0}));
  EXPECT_TRUE(saw(710, 876));
}

// A document none of whose terms is in the data set fails only while no
// document of the step has found one (the data set may be of another
// parse: failed_calls_test.cpp). After one has, such a document is new
// text: it scores zeros with a note, and the step goes on and succeeds.
// The first ten are noted, then one line says the rest are not.
TEST_F(HandProjection, ADocumentOfNewTermsAfterAKnownOneScoresZerosWithANote) {
  std::vector<std::string> texts = {"rain day"};
  for (int i = 0; i < 12; ++i) texts.push_back("Quokka wombat.");
  ASSERT_EQ(score(texts, "log", 2), 0);
  const std::vector<double> f1 = numbers("work.s", "f1"), f2 = numbers("work.s", "f2");
  ASSERT_EQ(f1.size(), texts.size());
  EXPECT_GT(f1[0], 0.0);
  for (size_t d = 1; d < texts.size(); ++d) {
    EXPECT_EQ(f1[d], 0.0) << d;
    EXPECT_EQ(f2[d], 0.0) << d;
  }
  auto count = [this](int32_t set, int32_t number) {
    int n = 0;
    for (const auto &r : session_->log.records()) n += r.set == set && r.number == number;
    return n;
  };
  EXPECT_EQ(count(710, 989), 0);
  EXPECT_TRUE(session_->log.contains(
      "NOTE: No term of document 2 is in the data set WORK.PROJ (3 looked up): its terms are new to "
      "it, and it counts as a document without terms."));
  EXPECT_EQ(count(710, 991), 10);
  EXPECT_EQ(count(710, 992), 1);
  EXPECT_FALSE(saw(710, 877));
}

// More data sets and calls that cannot be scored: failed_calls_test.cpp.
TEST_F(HandProjection, AProjectionWithoutTermIsRefusedWith842_123) {
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.noterm", "key num, _col_1 num", {{"3", "1"}}), 0);
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(40)", {{"rain"}, {"day"}}), 0);
  EXPECT_NE(run("data work.s; set work.new; array f [1] f1;"
                "rc = zxscore(text, \"work.cfg\", \"work.noterm\", 1, \"log\", \"_col_\", f[1]); run;"),
            0);
  EXPECT_TRUE(saw(842, 123));
  const std::string *sys = session_->get_macro("SYSLEXORINE");
  ASSERT_TRUE(sys);
  EXPECT_NE(sys->find("term"), std::string::npos) << *sys;
}

}  // namespace

namespace {

TEST_F(HandProjection, DebugYWritesTheTimingReportOnce) {
  ASSERT_EQ(run("data work.cfgd; set work.cfg; debug = \"Y\"; run;"), 0);
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(40)", {{"rain day"}, {"day"}}), 0);
  ASSERT_EQ(run("data work.s; set work.new; array f [2] f1-f2;"
                "rc = zxscore(text, \"work.cfgd\", \"work.proj\", 2, \"log\", \"_col_\", f[1]); run;"),
            0);
  int lines = 0;
  for (const auto &r : session_->log.records())
    if (r.set == 710 && r.number == 856) ++lines;
  EXPECT_EQ(lines, 12) << "eleven labels and Exit";
  EXPECT_TRUE(session_->log.contains("Forming Projections"));
}

TEST_F(HandProjection, WithoutDebugThereIsNoReport) {
  ASSERT_EQ(score({"rain day"}, "log", 2), 0);
  EXPECT_FALSE(saw(710, 856));
}

TEST(ScoringEntries, AnswerTheirNameTheirImplementationOrNothing) {
  quvhost::Session s;
  s.log.set_stderr(false);
  s.make_current();
  quv_host_attach(&s.anchor1, &s.anchor2);
  auto *zn = static_cast<quv_fn_names *>(uwuzxsco(QUV_FN_REQUEST_NAMES));
  auto *qn = static_cast<quv_fn_names *>(uwuqdsco(QUV_FN_REQUEST_NAMES));
  ASSERT_TRUE(zn && qn);
  EXPECT_EQ(zn->count, 1);
  EXPECT_STREQ(zn->names[0], "ZXSCORE");
  EXPECT_STREQ(qn->names[0], "QDSCORE");
  auto *zi = static_cast<quv_fn_impl *>(uwuzxsco(QUV_FN_REQUEST_IMPL));
  auto *qi = static_cast<quv_fn_impl *>(uwuqdsco(QUV_FN_REQUEST_IMPL));
  ASSERT_TRUE(zi && qi);
  EXPECT_EQ(zi->impl, &ufnscor);
  EXPECT_EQ(qi->impl, &ufnqdsco);
  EXPECT_EQ(uwuzxsco(3), nullptr);
  EXPECT_EQ(uwuqdsco(0), nullptr);
  quv_host_attach(nullptr, nullptr);
}

}  // namespace

namespace {

// Every 40th fortune: LEXORINE, ZXUTIL with FACTOR SPSVD K=20 and CODE
// FILE=, the code run by a data step over the same texts, checked against
// numpy (tests/scoring/scoring_reference.py) and ZXUTIL's own projections.
TEST_F(ScoringRoad, FortunesScoreAsNumpyAndZxutilProject) {
  ASSERT_NO_FATAL_FAILURE(fortunesCollection());
  const std::string code = path("code.txt");
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out config=work.cfg; control init memloc='zs';"
                " weight cellwgt=log termwgt=entropy; factor type=spsvd k=20; score docs normdoc;"
                " output key=work.terms doc=work.dout; code file='" + code + "'; run;"),
            0);
  ASSERT_EQ(run("data work.scored; set work.docs;\n" + file("code.txt") + "run;"), 0);
  for (const char *ds : {"terms", "out", "scored", "dout"})
    ASSERT_EQ(run(std::string("proc export data=work.") + ds + " outfile=\"" + path(std::string(ds) + ".csv") +
                  "\"; run;"),
              0);
  const std::string reference = std::string(QUV_SOURCE_DIR) + "/tests/scoring/scoring_reference.py";
  EXPECT_EQ(std::system(("/usr/bin/python3 " + reference + " " + dir_.string() + " 20").c_str()), 0);
}

}  // namespace

namespace {

// FACTOR TYPE=SPSVD without a SCORE statement: the term data set of a step
// with CODE still carries the loadings (the Lanczos matrix they are made
// from was once freed before the writer ran, leaving every _COL_ missing
// and the code scoring every text onto nothing), the same as with SCORE.
TEST_F(ScoringRoad, SpsvdLoadingsReachTheTermDataSetWithoutScore) {
  ASSERT_NO_FATAL_FAILURE(fortunesCollection());
  for (const char *step : {"memloc='za'; weight cellwgt=log; factor type=spsvd k=4; output key=work.t1;",
                           "memloc='zb'; weight cellwgt=log; factor type=spsvd k=4; score docs normdoc;"
                           " output key=work.t2;"})
    ASSERT_EQ(run(std::string("proc zxutil key=work.key data=work.out config=work.cfg; control init ") + step +
                  " code file='" + path("code.txt") + "'; run;"),
              0);
  for (const char *col : {"_COL_1", "_COL_4"}) {
    const std::vector<double> without = numbers("work.t1", col), with = numbers("work.t2", col);
    ASSERT_EQ(without.size(), with.size());
    size_t present = 0;
    for (size_t i = 0; i < with.size(); ++i) {
      if (quv_is_missing(with[i])) {
        EXPECT_TRUE(quv_is_missing(without[i])) << col << " row " << i;
        continue;
      }
      ++present;
      EXPECT_NEAR(without[i], with[i], 1e-12) << col << " row " << i;
    }
    EXPECT_GT(present, with.size() / 2) << col;
  }
}

}  // namespace
