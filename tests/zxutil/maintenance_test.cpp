// The fold, the inverted-file update and the matrix by document after
// filters, and the projections onto small factor matrices, all recounted
// by a numpy reference (tests/zxutil/maintenance_reference.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "matrix_fixture.h"
#include "zxutil/zx_maintenance.h"

namespace {

const std::string kPython = "/usr/bin/python3";

std::string reference(const std::string &args) {
  return kPython + " " + QUV_SOURCE_DIR + "/tests/zxutil/maintenance_reference.py " + args;
}

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// 24 terms over 18 documents, counts from a fixed generator: terms 4 and 5
// are children of 3, 11 of 10 and 16 of 15; 15 and 20 are dropped; term 24
// is in no document.
struct Scenario {
  const char *name;
  std::vector<const char *> steps;
};

class Maintenance : public MatrixHost, public ::testing::WithParamInterface<Scenario> {
 protected:
  static constexpr int kTerms = 24, kDocs = 18;
  void SetUp() override {
    MatrixHost::SetUp();
    Rows key;
    for (int t = 1; t <= kTerms; ++t) {
      const int parent = t == 4 || t == 5 ? 3 : t == 11 ? 10 : t == 16 ? 15 : 0;
      key.push_back({"t" + std::to_string(t), std::to_string(t), t == 15 || t == 20 ? "N" : "Y",
                     parent ? std::to_string(parent) : ".", parent ? "." : " "});
    }
    table("work.key", "term char(4), key num, keep char(1), parent num, _ispar char(1)", key);
    uint32_t x = 12345;
    for (int t = 1; t < kTerms; ++t)
      for (int d = 1; d <= kDocs; ++d) {
        x = x * 1103515245u + 12345u;
        const uint32_t r = (x >> 16) % 10;
        if (r < 3) postings_.push_back({std::to_string(t), std::to_string(d), std::to_string(r + 1)});
      }
    out(postings_);
    ASSERT_EQ(create("key=work.key data=work.out", "weight termwgt=entropy;"), 0);
  }

  // What the session shows, in the files the reference reads.
  void dump(const std::filesystem::path &d) {
    std::filesystem::create_directories(d);
    std::ofstream p(d / "postings.csv");
    p << "key,doc,count\n";
    for (const auto &r : postings_) p << r[0] << "," << r[1] << "," << r[2] << "\n";
    const termDocMatrix &mm = m();
    std::ofstream t(d / "terms.csv");
    t << "key,head,keep,excluded,row,familydocs,familyfreq,weight\n";
    for (int64_t i = 0; i < mm.numTerms; ++i) {
      const termEntry &e = mm.terms[i];
      const termEntry *h = &e;
      while (h->prev) h = h->prev;
      t << e.key << "," << (h == &e ? 0 : h->key) << "," << int(e.keepFlag) << "," << e.excluded << ","
        << e.row << "," << e.familyDocs << "," << e.familyFreq << "," << num(e.weight) << "\n";
    }
    std::ofstream s(d / "docs.csv");
    s << "doc,stamp,keptterms,column\n";
    for (int64_t j = 0; j < mm.numDocs; ++j)
      s << j + 1 << "," << mm.docs[j].filterStamp << "," << mm.docs[j].keptTerms << "," << mm.docs[j].column << "\n";
    std::ofstream(d / "totals.csv") << "termrows,termdoccells,keptcells,activedocs\n"
                                    << mm.termRows << "," << mm.termDocCells << "," << mm.keptCells << ","
                                    << mm.activeDocs << "\n";
    outMatrixByDoc o{};
    for (int32_t w = 0; w <= 2; ++w) {
      ASSERT_EQ(getOutMatrixByDoc(&m(), w, &o), 0);
      std::ofstream c(d / ("bydoc" + std::to_string(w) + ".csv"));
      c << "column,row,value\n";
      int64_t at = 0;
      for (int64_t col = 0; col < mm.activeDocColumns; ++col)
        for (int64_t j = 0; j < o.columnCounts[col]; ++j, ++at)
          c << col << "," << o.cells[2 * at] << "," << num(o.cells[2 * at + 1]) << "\n";
      EXPECT_EQ(at, mm.keptCells);
    }
    for (int64_t j = 0; j < mm.numDocs; ++j) EXPECT_EQ(mm.docAccumulator[j], 0) << "accumulator left clean";
    xmpooldl(o.pool);
  }
  Rows postings_;
};

TEST_P(Maintenance, AgreesWithANumpyRecount) {
  for (const char *s : GetParam().steps) ASSERT_EQ(step(s), 0) << s;
  EXPECT_EQ(m().invertedDirty, 0);
  dump(dir_ / "state");
  EXPECT_EQ(std::system(reference("matrix " + (dir_ / "state").string()).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, Maintenance,
    ::testing::Values(
        Scenario{"Unfiltered", {}},
        Scenario{"TermsRemoved", {"filter termlist=3 7 10 complement;"}},
        Scenario{"TermsKept", {"filter termlist=3 10 15 21;"}},
        Scenario{"DocumentsRemoved", {"filter doclist=2 5 9 11 complement;"}},
        Scenario{"DocumentsOfOneTerm", {"filter termlist=3 indocs;"}},
        Scenario{"TwoLevels", {"filter doclist=1 2 3 4 complement;", "filter termlist=1 2 6 complement;"}},
        Scenario{"TwoLevelsOneUndone",
                 {"filter doclist=1 2 3 4 complement;", "filter termlist=1 2 6 complement;", "filter undo;"}},
        Scenario{"ReducedByFrequency", {"filter reducef=6;"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A parent kept with its children: one row for the parent; REINDEX gives
// the children rows after the last term row, in chain order.
TEST_F(MatrixHost, ChildrenGetRowsOnlyFromReindex) {
  table("work.key", "term char(4), key num, keep char(1), parent num, _ispar char(1)",
        {{"a", "1", "Y", ".", " "}, {"b", "2", "Y", "1", "."}, {"c", "3", "Y", "1", "."}, {"d", "4", "Y", ".", " "}});
  out({{"1", "1", "1"}, {"2", "2", "1"}, {"3", "2", "1"}, {"4", "3", "1"}});
  ASSERT_EQ(create("key=work.key data=work.out"), 0);
  EXPECT_EQ(term(1).row, 0);
  EXPECT_EQ(term(2).row, -1);
  EXPECT_EQ(term(3).row, -1);
  EXPECT_EQ(term(4).row, 1);
  EXPECT_EQ(term(1).familyDocs, 2);
  ASSERT_EQ(reindexchildren(&m(), zxu()), 0);
  EXPECT_EQ(term(2).row, 2);
  EXPECT_EQ(term(3).row, 3);
  EXPECT_EQ(m().termRows, 2);
}

TEST_F(MatrixHost, LogCellWeightOfOneCountIsTheTermWeight) {
  flatKey({1});
  out({{"1", "1", "1"}});
  ASSERT_EQ(create("key=work.key data=work.out"), 0);
  term(1).weight = 0.375;
  outMatrixByDoc o{};
  ASSERT_EQ(getOutMatrixByDoc(&m(), 2, &o), 0);
  EXPECT_EQ(o.columnCounts[0], 1);
  EXPECT_EQ(o.cells[1], 0.375);
  xmpooldl(o.pool);
}

// Projections onto small factor matrices, with one singular value below
// the cut and term vector entries of exactly 1.0 (one on a used cell, one
// on a cell passed over for its negative value).
TEST_F(MatrixHost, ProjectionsAgreeWithNumpy) {
  constexpr int32_t k = 3;
  const std::vector<double> U = {0.5, -0.25, 0.125, 0.1, 0.7, 0.4, -0.3, 0.2, 1.0, 1.0, 0.6, -0.4, 0.05, -0.8, 0.3};
  const std::vector<double> s = {2.5, 1e-15, 0.75};
  // (row, value): a negative row and a negative value are passed over.
  const std::vector<double> cells = {0, 2.0, 2, 1.5, -1, 4.0, 4, 0.5, 3, -1.0};
  // Term side: V by document column; the family is documents 0, 2 and 3
  // of four, in columns 3, 1 and 0. These projections have no cut, so
  // their singular values are all ordinary.
  const std::vector<double> V = {0.3, 0.1, -0.2, -0.29, 0.4, 0.6, 0.8, -0.5, 0.1, 0.2, 0.2, 0.7};
  const std::vector<double> ws = {2.5, 0.5, 0.75};
  std::vector<docEntry> docs(4);
  for (int j = 0; j < 4; ++j) docs[j] = docEntry{0, 0, 1, 3 - j, j};
  const std::vector<int64_t> acc = {2, 0, 5, 1};
  docEntry *family[] = {&docs[0], &docs[2], &docs[3]};
  // Two terms' cells (column, value): the first sums to 0.01 on factor 0,
  // below the threshold.
  const std::vector<double> ucells = {0, 1.0, 1, 1.0, 2, 0.5, 3, 2.0, 1, -1.5};
  const std::vector<int64_t> ucounts = {2, 3};
  const double threshold = 0.05;

  std::ofstream f(dir_ / "proj.txt");
  auto line = [&f](const std::string &name, const std::vector<double> &v) {
    f << name;
    for (double x : v) f << " " << num(x);
    f << "\n";
  };
  line("k", {k});
  line("U", U);
  line("s", s);
  line("cells", cells);
  line("V", V);
  line("ws", ws);
  line("acc", {2, 5, 1});
  line("cols", {3, 1, 0});
  line("ucells", ucells);
  line("ucounts", {2, 3});
  line("threshold", {threshold});
  std::vector<double> r(k);
  for (int withS = 0; withS <= 1; ++withS)
    for (int n = 0; n <= 1; ++n) {
      for (int mode = 0; mode <= 1; ++mode) {
        ASSERT_EQ(zxlprjDocs(r.data(), k, cells.data(), 5, U.data(), withS ? s.data() : nullptr, n, mode), 0);
        line("docs_s" + std::to_string(withS) + "_n" + std::to_string(n) + "_m" + std::to_string(mode), r);
      }
      ASSERT_EQ(zxlprjWords(r.data(), k, 3, family, acc.data(), docs.data(), V.data(),
                            withS ? ws.data() : nullptr, n),
                0);
      line("words_s" + std::to_string(withS) + "_n" + std::to_string(n), r);
    }
  int64_t cursor = 0;
  for (int64_t t = 0; t < 2; ++t) {
    ASSERT_EQ(getUVect(threshold, k, V.data(), ucounts.data(), t, ucells.data(), ws.data(), r.data(), &cursor), 0);
    line("uvect" + std::to_string(t), r);
    if (t == 0) {
      EXPECT_EQ(r[0], 0.0) << "0.3 - 0.29 is below the threshold";
    }
  }
  EXPECT_EQ(cursor, 5);
  f.close();
  EXPECT_EQ(std::system(reference("projections " + (dir_ / "proj.txt").string()).c_str()), 0);
}

TEST(Projections, SmallButNotTinyResultsAreScaledToUnitLength) {
  const double U[] = {1e-6, 0.0};
  const double cells[] = {0, 1.0};
  double r[2];
  ASSERT_EQ(zxlprjDocs(r, 2, cells, 1, U, nullptr, 1, 0), 0);
  EXPECT_DOUBLE_EQ(r[0], 1.0);
  EXPECT_EQ(r[1], 0.0);
}

TEST(Projections, NoUsableCellsGiveZerosWhenNormalised) {
  const double U[] = {1.0, 2.0};
  const double cells[] = {-1, 3.0, 0, -2.0};
  double r[2] = {9, 9};
  ASSERT_EQ(zxlprjDocs(r, 2, cells, 2, U, nullptr, 1, 0), 0);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(r[1], 0.0);
  double row[2];
  ASSERT_EQ(getUVectFromMat(row, 0, U, 2), 0);
  EXPECT_EQ(row[1], 2.0);
}

}  // namespace

namespace {

// The configuration data set: what each row gives, and the weightings a
// data set without the variables leaves alone.
struct Config {
  const char *name;
  const char *columns;
  Rows rows;
  int32_t code;
  const char *language;
  int32_t termWeighting, cellWeighting;
};

class ConfigData : public MatrixHost, public ::testing::WithParamInterface<Config> {};

TEST_P(ConfigData, GivesLanguageAndWeightings) {
  const Config &c = GetParam();
  table("work.cfg", c.columns, c.rows);
  zxuDataSet cfg{const_cast<char *>("WORK.CFG"), 8, QUV_DS_INPUT};
  char language[16] = {};
  int32_t length = -1, term = 9, cell = 9;
  EXPECT_EQ(readTheConfig(&cfg, language, &length, &term, &cell), c.code);
  if (c.code != 0) return;
  EXPECT_EQ(std::string(language, static_cast<size_t>(length)), c.language);
  EXPECT_EQ(term, c.termWeighting);
  EXPECT_EQ(cell, c.cellWeighting);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, ConfigData,
    ::testing::Values(
        Config{"AllThree", "language char(16), termwgt char(16), cellwgt char(16)",
               {{"English", "IDF", "Binary"}}, 0, "English", 3, 1},
        Config{"UnknownTextsGiveNone", "language char(16), termwgt char(16), cellwgt char(16)",
               {{"German", "tfidf", "sqrt"}}, 0, "German", 0, 0},
        Config{"LogAndChi", "termwgt char(16), cellwgt char(16)", {{"chi", "log"}}, 0, "", 7, 2},
        Config{"NoneOfTheVariables", "other char(4)", {{"x"}}, 0, "", 9, 9},
        Config{"NumberWhereTextBelongs", "termwgt num", {{"3"}}, 540, "", 0, 0},
        Config{"NoObservation", "termwgt char(16)", {}, 540, "", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
