// OUTPUT KEY=: the three layouts on one family, REINDEX, the factor
// columns and their names, and an earlier data set kept by a failed step.
#include <gtest/gtest.h>

#include <string>

#include "matrix_fixture.h"

namespace {

class KeyWriter : public MatrixHost {
 protected:
  // Terms 1 to 9 (2, 4, 5, 6, 8 absent from OUT), 3 the parent of 7 and 9.
  void family() {
    table("work.key", "term char(8), key num, freq num, numdocs num, keep char(1), parent num, _ispar char(1)",
          {{"a", "1", "2", "2", "Y", ".", " "}, {"p", "3", "6", "3", "Y", "3", "+"},
           {"c", "7", "2", "1", "Y", "3", "."}, {"d", "9", "1", "1", "Y", "3", "."},
           {"z", "10", "1", "1", "N", ".", " "}});
    out({{"1", "1", "1"}, {"1", "2", "1"}, {"3", "1", "1"}, {"3", "2", "1"}, {"7", "3", "2"},
         {"9", "2", "1"}, {"10", "3", "1"}, {"3", "4", "1"}});
  }
  std::string dump(const std::string &name) { return quvhost::dump_dataset(*session_, name); }
  // The lines of a dump that start with "KEY=key ".
  std::string rowsOf(const std::string &d, int key) {
    std::string out, want = "KEY=" + std::to_string(key) + " ";
    size_t at = 0;
    while (at < d.size()) {
      size_t end = d.find('\n', at);
      std::string line = d.substr(at, end - at);
      if (line.rfind(want, 0) == 0) out += line + "\n";
      at = end == std::string::npos ? d.size() : end + 1;
    }
    return out;
  }
};

TEST_F(KeyWriter, DefaultLayoutWritesTheParentTwiceAndItsChildrenUnderIt) {
  family();
  ASSERT_EQ(create("data=work.out key=work.key", "output key=work.k;"), 0) << sys();
  const std::string d = dump("work.k");
  EXPECT_EQ(rowsOf(d, 3),
            "KEY=3 PARENT=3 _ISPAR=. PARENT_ID=3 FREQ=3 NUMDOCS=3 WEIGHT=0 KEEP=Y\n"
            "KEY=3 PARENT=. _ISPAR=+ PARENT_ID=3 FREQ=6 NUMDOCS=4 WEIGHT=1 KEEP=Y\n")
      << d;
  EXPECT_EQ(rowsOf(d, 7), "KEY=7 PARENT=3 _ISPAR=. PARENT_ID=3 FREQ=2 NUMDOCS=1 WEIGHT=1 KEEP=Y\n") << d;
  EXPECT_EQ(rowsOf(d, 9), "KEY=9 PARENT=3 _ISPAR=. PARENT_ID=3 FREQ=1 NUMDOCS=1 WEIGHT=1 KEEP=Y\n") << d;
  EXPECT_EQ(rowsOf(d, 1), "KEY=1 PARENT=. _ISPAR= PARENT_ID=1 FREQ=2 NUMDOCS=2 WEIGHT=1 KEEP=Y\n") << d;
  EXPECT_EQ(rowsOf(d, 10), "KEY=10 PARENT=. _ISPAR= PARENT_ID=10 FREQ=1 NUMDOCS=1 WEIGHT=0 KEEP=N\n")
      << "a dropped term is written with weight 0";
  EXPECT_LT(d.find("KEY=3 PARENT=3"), d.find("KEY=7 "));
  EXPECT_LT(d.find("KEY=7 "), d.find("KEY=9 "));
}

TEST_F(KeyWriter, SimpleAndZxscoreLayoutsKeepOnlyKeptTerms) {
  family();
  ASSERT_EQ(create("data=work.out key=work.key", "output key=work.s keyformat=simple;"), 0) << sys();
  const std::string s = dump("work.s");
  EXPECT_EQ(rowsOf(s, 3), "KEY=3 PARENT=. FREQ=3 NUMDOCS=3 PFREQ=6 PNUMDOC=4 WEIGHT=1 KEEP=Y\n") << s;
  EXPECT_EQ(rowsOf(s, 7), "KEY=7 PARENT=3 FREQ=2 NUMDOCS=1 PFREQ=. PNUMDOC=. WEIGHT=1 KEEP=Y\n") << s;
  EXPECT_EQ(rowsOf(s, 10), "");
  ASSERT_EQ(step("output key=work.z keyformat=zxscore;"), 0) << sys();
  const std::string z = dump("work.z");
  EXPECT_EQ(z, "KEY=1 PARENT=. WEIGHT=1\nKEY=3 PARENT=. WEIGHT=1\nKEY=7 PARENT=3 WEIGHT=1\n"
               "KEY=9 PARENT=3 WEIGHT=1\n");
}

TEST_F(KeyWriter, ReindexNumbersTermsByTheirRowsAndLeavesOutTermsWithout) {
  family();
  ASSERT_EQ(run("proc zxutil data=work.out key=work.key; control init memloc='zs' release;"
                " output key=work.r out=work.o reindex; run;"),
            0)
      << sys();
  const std::string r = dump("work.r");
  EXPECT_EQ(r.rfind("KEY=1 PARENT=. OLDKEY=1 _ISPAR= PARENT_ID=1 ", 0), 0u) << r;
  EXPECT_NE(r.find("KEY=2 PARENT=. OLDKEY=3 _ISPAR=+ PARENT_ID=2 "), std::string::npos) << r;
  EXPECT_NE(r.find("KEY=3 PARENT=2 OLDKEY=7 _ISPAR=. PARENT_ID=2 "), std::string::npos) << r;
  EXPECT_EQ(r.find("OLDKEY=10"), std::string::npos);
}

TEST_F(KeyWriter, FactorColumnsAreNumberedWithoutLeadingZeros) {
  grid(20, 60);
  ASSERT_EQ(create("data=work.out key=work.key",
                   "factor type=zsvd k=12 onkey prefix='f'; score terms; output key=work.f keyformat=zxscore;"),
            0)
      << sys();
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("WORK.F", 6, QUV_DS_INPUT, &ds), 0);
  int64_t vars = 0;
  ASSERT_EQ(xoinfo(ds, QUV_DSI_NVARS, &vars, nullptr, 0), 0);
  EXPECT_EQ(vars, 3 + 12 + 12);
  EXPECT_EQ(xvfind(ds, "_SVD_12", 7), 15);
  EXPECT_EQ(xvfind(ds, "f1", 2), 16);
  EXPECT_EQ(xvfind(ds, "f12", 3), 27);
  xoclose(ds, QUV_DS_CLOSE_KEEP);
  // Loadings are the rows of OUT_U=; projections are Ud / s with SCALEWORD.
  const std::string f = dump("work.f");
  EXPECT_EQ(f.find("f1=."), std::string::npos) << f;
}

TEST_F(KeyWriter, AFailedStepLeavesTheEarlierDataSet) {
  family();
  ASSERT_EQ(create("data=work.out key=work.key", "output key=work.k;"), 0) << sys();
  const std::string before = dump("work.k");
  // The third row cannot be added: the step fails and WORK.K stays.
  EXPECT_NE(stepFailingAdd(3, "output key=work.k keyformat=zxscore;"), 0);
  EXPECT_EQ(dump("work.k"), before);
}

}  // namespace
