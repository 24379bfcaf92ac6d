// Data steps whose scoring calls cannot do their work (data sets missing or
// damaged, bad arguments, an output that is also an input) and a data step
// refused before it runs: each says why, quv ends with status 1, and every
// data set made before is left exactly as it was.
#include <map>

#include "scoring_host.h"

namespace {

struct FailedStep {
  const char *name;
  const char *program;
  int32_t set, number;   // the message that says why (0: see `says`)
  const char *says;      // a part of the log that says why ("" : none)
  bool scoring;          // the calls ran: 710/877 and the count of observations
};

class FailedCalls : public ScoringHost, public ::testing::WithParamInterface<FailedStep> {
 protected:
  void SetUp() override {
    ScoringHost::SetUp();
    lexorineCollection();
    using quvhost::make_dataset;
    ASSERT_EQ(make_dataset(*session_, "work.proj", "term char(8), key num, weight num, _col_1 num, _col_2 num",
                           {{"rain", "3", "0.5", "1", "0"}, {"day", "7", "2", "0", "1"}}),
              0);
    ASSERT_EQ(make_dataset(*session_, "work.new", "text char(40)", {{"rain day"}, {"day"}}), 0);
    ASSERT_EQ(make_dataset(*session_, "work.unknown", "text char(40)", {{"Zebu zebu"}, {"qqq"}}), 0);
    ASSERT_EQ(make_dataset(*session_, "work.noterm", "key num, _col_1 num, _col_2 num", {{"3", "1", "0"}}), 0);
    ASSERT_EQ(make_dataset(*session_, "work.halfkey", "term char(8), key num, _col_1 num, _col_2 num",
                           {{"rain", "2.5", "1", "0"}}),
              0);
    ASSERT_EQ(make_dataset(*session_, "work.textcol", "term char(8), key num, _col_1 char(4), _col_2 num",
                           {{"rain", "3", "one", "0"}}),
              0);
    ASSERT_EQ(make_dataset(*session_, "work.badkey", "key num", {{"1"}}), 0);
    ASSERT_EQ(make_dataset(*session_, "work.badcfg", "namedfile char(1), encoding char(16)", {{"N", "UTF-8"}}), 0);
    // What the steps below would replace: scores and rows made before.
    ASSERT_EQ(run("data work.s; set work.new; array f [2] f1-f2;"
                  " rc = zxscore(text, \"work.cfg\", \"work.proj\", 2, \"log\", \"_col_\", f[1]); run;"
                  "data _null_; set work.new; rc = qdscore(text, \"work.cfg\", \"work.key\", \"work.qout\"); run;"),
              0);
    for (const char *ds : kEarlier) before_[ds] = quvhost::dump_dataset(*session_, ds);
    ASSERT_NE(before_["work.s"], "<cannot open>");
    ASSERT_NE(before_["work.qout"], "<cannot open>");
    clearLog();
  }
  // The exit status quv would end with.
  int status(const std::string &program) {
    const int s = runner_->run(program);
    quv_host_attach(&session_->anchor1, &session_->anchor2);
    return s;
  }
  static constexpr const char *kEarlier[] = {"work.docs", "work.key", "work.out", "work.cfg", "work.proj",
                                             "work.new",  "work.s",   "work.qout", "work.badkey", "work.badcfg"};
  std::map<std::string, std::string> before_;
};

TEST_P(FailedCalls, SayWhyEndWithStatus1AndLeaveEarlierDataSets) {
  const FailedStep &c = GetParam();
  EXPECT_EQ(status(c.program), 1);
  if (c.set) {
    EXPECT_TRUE(saw(c.set, c.number)) << c.set << "/" << c.number;
  }
  if (*c.says) {
    EXPECT_TRUE(session_->log.contains(c.says)) << c.says;
  }
  if (c.scoring) {
    EXPECT_TRUE(saw(710, 877)) << "The document could not be scored.";
    EXPECT_TRUE(session_->log.contains("The function calls of 2 of the 2 observations read failed"));
  }
  EXPECT_TRUE(session_->log.contains("ERROR: The DATA step ended with code"));
  for (const char *ds : kEarlier) EXPECT_EQ(quvhost::dump_dataset(*session_, ds), before_[ds]) << ds;
}

#define ZX(ARGS) "data work.s; set work.new; array f [2] f1-f2; rc = zxscore(" ARGS "); run;"
#define QD(ARGS) "data _null_; set work.new; rc = qdscore(" ARGS "); run;"

INSTANTIATE_TEST_SUITE_P(
    Scoring, FailedCalls,
    ::testing::Values(
        FailedStep{"NoProjectionDataSet", ZX("text, \"work.cfg\", \"work.nosuch\", 2, \"log\", \"_col_\", f[1]"), 0,
                   0, "The data set WORK.NOSUCH does not exist.", true},
        FailedStep{"ProjectionKeyNotWhole", ZX("text, \"work.cfg\", \"work.halfkey\", 2, \"log\", \"_col_\", f[1]"),
                   710, 59, "", true},
        FailedStep{"ProjectionFactorIsText", ZX("text, \"work.cfg\", \"work.textcol\", 2, \"log\", \"_col_\", f[1]"),
                   710, 539, "", true},
        FailedStep{"NoFactorVariables", ZX("text, \"work.cfg\", \"work.proj\", 2, \"log\", \"_nope_\", f[1]"), 710,
                   825, "", true},
        FailedStep{"ProjectionWithoutTerm", ZX("text, \"work.cfg\", \"work.noterm\", 2, \"log\", \"_col_\", f[1]"),
                   842, 123, "The variable term is not in the KEY data set.", true},
        FailedStep{"ArrayShorterThanK",
                   "data work.s; set work.new; array f [1] f1;"
                   " rc = zxscore(text, \"work.cfg\", \"work.proj\", 2, \"log\", \"_col_\", f[1]); run;",
                   710, 877, "", true},
        FailedStep{"ZxscoreWithoutArguments", ZX(""), 710, 987, "ZXSCORE needs at least 7 arguments; the call passes 0.",
                   true},
        FailedStep{"ZxscoreDamagedConfiguration",
                   ZX("text, \"work.badcfg\", \"work.proj\", 2, \"log\", \"_col_\", f[1]"), 842, 123,
                   "The variable language is not in the CONFIG data set.", true},
        FailedStep{"NoConfigurationDataSet", ZX("text, \"work.nocfg\", \"work.proj\", 2, \"log\", \"_col_\", f[1]"),
                   0, 0, "The data set WORK.NOCFG does not exist.", true},
        FailedStep{"QdscoreOutputIsTheKey", QD("text, \"work.cfg\", \"work.key\", \"key\""), 710, 988,
                   "The output data set WORK.KEY is also read by the call", true},
        FailedStep{"QdscoreOutputIsTheConfiguration", QD("text, \"work.cfg\", \"work.key\", \"WORK.Cfg\""), 710, 988,
                   "", true},
        FailedStep{"QdscoreKeyWithoutTerm", QD("text, \"work.cfg\", \"work.badkey\", \"work.qout\""), 842, 123, "",
                   true},
        FailedStep{"QdscoreNoKeyDataSet", QD("text, \"work.cfg\", \"work.nosuch\", \"work.qout\""), 0, 0,
                   "The data set WORK.NOSUCH does not exist.", true},
        FailedStep{"QdscoreDamagedConfiguration", QD("text, \"work.badcfg\", \"work.key\", \"work.qout\""), 842, 123,
                   "", true},
        FailedStep{"QdscoreTooFewArguments", QD("text, \"work.cfg\""), 710, 987,
                   "QDSCORE needs at least 4 arguments; the call passes 2.", true},
        // Every term looked up, none found: the term data set is not of this parse.
        FailedStep{"ZxscoreNoTermOfTheDocumentKnown",
                   "data work.s; set work.unknown; array f [2] f1-f2;"
                   " rc = zxscore(text, \"work.cfg\", \"work.proj\", 2, \"log\", \"_col_\", f[1]); run;",
                   710, 989, "No term of document 1 is in the data set WORK.PROJ (2 looked up).", true},
        FailedStep{"QdscoreNoTermOfTheDocumentKnown",
                   "data _null_; set work.unknown; rc = qdscore(text, \"work.cfg\", \"work.key\", \"work.qout\"); run;",
                   710, 989, "No term of document 2 is in the data set WORK.KEY (1 looked up).", true},
        FailedStep{"ArrayNamesAVariableTwice", "data work.s; set work.new;\n array f [2] id id;\nrun;", 175, 61,
                   "Line 2: the array F names the variable id twice", false}),
    [](const ::testing::TestParamInfo<FailedStep> &info) { return std::string(info.param.name); });

#undef ZX
#undef QD

}  // namespace
