// The term weightings on a part of the fortunes collection (every 40th
// fortune, its collection as the target), checked by a Python reference
// (tests/zxutil/weights_reference.py: scikit-learn for IDF, numpy for the
// others), and the small cases of each weighting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "matrix_fixture.h"
#include "zxutil/zx_weighting.h"

namespace {

const std::string kPython = "/usr/bin/python3";

class Weights : public MatrixHost {
 protected:
  // key,weight of every term with a row.
  void dumpWeights(const std::string &path) {
    std::ofstream f(path);
    const termDocMatrix &mm = m();
    char line[64];
    for (int64_t i = 0; i < mm.numTerms; ++i) {
      const termEntry &t = mm.terms[i];
      if (t.key < 0 || t.row < 0) continue;
      std::snprintf(line, sizeof line, "%lld,%.17g\n", static_cast<long long>(t.key), t.weight);
      f << line;
    }
  }
};

TEST_F(Weights, AgreeWithThePythonReferenceOnTheFortunes) {
  const std::string src = QUV_SOURCE_DIR;
  const std::string csv = (dir_ / "fortunes.csv").string();
  fortunes(40, csv);
  ASSERT_EQ(create("key=work.key data=work.out doc=work.docs target=category"), 0);
  const std::string wdir = (dir_ / "weights").string();
  std::filesystem::create_directories(wdir);
  for (const char *w : {"none", "normal", "gfidf", "idf", "entropy", "mi", "ig", "chi"}) {
    ASSERT_EQ(step(std::string("weight termwgt=") + w + ";"), 0) << w;
    dumpWeights(wdir + "/" + w + ".csv");
  }
  const std::string outCsv = (dir_ / "out.csv").string(), keyCsv = (dir_ / "key.csv").string();
  ASSERT_EQ(run("proc export data=work.out outfile=\"" + outCsv + "\"; run;"
                "proc export data=work.key outfile=\"" + keyCsv + "\"; run;"),
            0);
  EXPECT_EQ(std::system((kPython + " " + src + "/tests/zxutil/weights_reference.py " + outCsv + " " +
                         keyCsv + " " + csv + " " + wdir)
                            .c_str()),
            0);
}

// Small cases: documents (term, document, count) and the weight of term 1.
struct Small {
  const char *name;
  const char *weighting;
  Rows rows;
  double weight;
};

class SmallWeights : public Weights, public ::testing::WithParamInterface<Small> {};

TEST_P(SmallWeights, GiveTheirWeight) {
  const Small &c = GetParam();
  out(c.rows);
  table("work.docs", "_document_ num, t num",
        {{"1", "1"}, {"2", "1"}, {"3", "2"}, {"4", "2"}, {"5", "."}});
  ASSERT_EQ(create("data=work.out doc=work.docs target=t", std::string("weight termwgt=") + c.weighting + ";"), 0);
  EXPECT_DOUBLE_EQ(term(1).weight, c.weight);
  for (int64_t d = 0; d < m().numDocs; ++d) EXPECT_EQ(m().docs[d].filterStamp, 0) << "active again";
  EXPECT_EQ(zxu()->filter.filterLevel, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, SmallWeights,
    ::testing::Values(
        Small{"NormalOfThreeAndFour", "normal", {{"1", "1", "3"}, {"1", "2", "4"}}, 0.2},
        Small{"IdfInEveryDocument", "idf", {{"1", "1", "1"}, {"1", "2", "5"}}, 1.0},
        Small{"EntropySpreadEvenly", "entropy", {{"1", "1", "2"}, {"1", "2", "2"}, {"2", "3", "1"}, {"1", "3", "2"}, {"1", "4", "2"}}, 0.0},
        Small{"MiWithOneLevel", "mi", {{"1", "1", "1"}, {"1", "2", "1"}, {"2", "5", "1"}}, 1.0},
        Small{"ChiWithOneLevel", "chi", {{"1", "1", "1"}, {"2", "2", "1"}, {"2", "5", "1"}}, 1.0},
        Small{"IgWithOneLevel", "ig", {{"1", "1", "1"}, {"2", "2", "1"}}, 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Weights, InWeightSetsOnlyTheListedKeys) {
  flatKey({1, 2, 3, 4, 5});
  out({{"1", "1", "1"}, {"2", "1", "1"}, {"5", "2", "1"}});
  table("work.w", "_termnum_ num, weight num", {{"2", "0.5"}, {"5", "2"}, {"0", "9"}, {"9", "9"}});
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init release; weight in_weight=work.w; run;"), 0);
  // The session is gone with RELEASE; a second one in-process keeps it.
  ASSERT_EQ(create("key=work.key data=work.out"), 0);
  zxuDataSet w{const_cast<char *>("WORK.W"), 6, QUV_DS_INPUT};
  ASSERT_EQ(zxurwgt(&w, &m()), 0);
  EXPECT_EQ(term(1).weight, 0.0);
  EXPECT_EQ(term(2).weight, 0.5);
  EXPECT_EQ(term(3).weight, 0.0);
  EXPECT_EQ(term(5).weight, 2.0);
}

}  // namespace
