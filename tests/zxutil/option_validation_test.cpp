// Option validation: every refusal and note, through quv programs run by
// the entry linked into the test, so that the session can be looked at.
#include <gtest/gtest.h>

#include "zxutil_host.h"

namespace {

// A refusal in an existing session, one that also turns the term
// weighting to NONE, a refusal in the step that creates the session (which
// goes with it), or a note.
enum class Kind { Refusal, RefusalResettingWeighting, RefusalOfANewSession, Note };

struct ValidationCase {
  const char *name;
  const char *statements;  // after "proc zxutil <procOptions>; control memloc='zs' "
  int message;
  Kind kind;
  const char *before = "";  // statements of a step run first
  const char *procOptions = "";
  bool pathsReady = false;  // the session's index paths are set
};

class Validation : public ZxutilHost, public ::testing::WithParamInterface<ValidationCase> {
 protected:
  void SetUp() override {
    ZxutilHost::SetUp();
    inProcess();
    collection();
  }
};

TEST_P(Validation, RefusesOrNotes) {
  const ValidationCase &c = GetParam();
  if (c.kind == Kind::RefusalOfANewSession) {
    EXPECT_EQ(run(std::string("proc zxutil ") + c.procOptions + "; control init memloc='zs' " +
                  c.statements + " run;"),
              kRefused);
    EXPECT_TRUE(saw(710, c.message)) << c.statements;
    EXPECT_TRUE(saw(710, 855)) << "the new session is released";
    EXPECT_EQ(sys(), messageText(c.message));
    EXPECT_EQ(macro("ZS"), nullptr) << "and its macro variable deleted";
    EXPECT_EQ(zxu(), nullptr);
    return;
  }
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out doc=work.docs; control init memloc='zs';"
                "run;"),
            0);
  if (*c.before) {
    ASSERT_EQ(run(std::string("proc zxutil; control memloc='zs'; ") + c.before + " run;"), 0);
  }
  zxuSession *before = zxu();
  ASSERT_NE(before, nullptr);
  before->weighting.termWeighting = ZXU_TW_IDF;  // a weighting kept from an earlier step
  before->search.paths.pathsReady = c.pathsReady;
  int32_t filterLevel = before->filter.filterLevel;
  clearLog();
  int32_t code = run(std::string("proc zxutil ") + c.procOptions + "; control memloc='zs' " +
                     c.statements + " run;");
  EXPECT_TRUE(saw(710, c.message)) << c.statements;
  zxuSession *after = zxu();
  ASSERT_EQ(after, before) << "the session survives";
  if (c.kind == Kind::Note) {
    EXPECT_EQ(code, 0) << c.statements;
    return;
  }
  EXPECT_EQ(code, kRefused) << c.statements;
  EXPECT_EQ(sys(), messageText(c.message));
  EXPECT_EQ(after->weighting.termWeighting,
            c.kind == Kind::RefusalResettingWeighting ? ZXU_TW_NONE : ZXU_TW_IDF)
      << c.statements;
  EXPECT_EQ(after->filter.filterLevel, filterLevel) << "nothing ran";
  EXPECT_FALSE(saw(710, 855));
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; run;"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, Validation,
    ::testing::Values(
        ValidationCase{"MiWithoutTarget", "; weight termwgt=mi;", 836, Kind::RefusalResettingWeighting},
        ValidationCase{"ChiWithoutTarget", "; weight termwgt=chi;", 836,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"InWeightWithoutRelease", "; weight in_weight=work.w;", 554,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"InWeightWithAWeighting", "release; weight in_weight=work.w termwgt=idf;",
                       553, Kind::RefusalResettingWeighting},
        ValidationCase{"DataInALaterStep", ";", 837, Kind::Refusal, "", "data=work.out"},
        ValidationCase{"ComplementAlone", "; filter complement;", 842, Kind::Note},
        ValidationCase{"IndocsWithoutTerms", "; filter doclist=1 indocs;", 884, Kind::Refusal},
        ValidationCase{"TwoFilterSources", "; filter doclist=1 2 termlist=5;", 890, Kind::Refusal},
        ValidationCase{"FilterAndSelectReductions", "; filter reducef=2; select reducew=0.5;", 865,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"FilterReduceNWithAnother", "; filter reducen=5 reducep=50;", 866,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"SelectReduceNWithAnother", "; select reducen=5 reducef=2;", 866,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"ReduceNWithReduceNsqr", "; select reducen=100 reducensqr=10;", 537,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"ReduceNsqrWithAnother", "; select reducensqr=10 reducew=0.1;", 536,
                       Kind::RefusalResettingWeighting},
        ValidationCase{"TopicsWithoutTheirDataSet", "; topic topnterms=5;", 821, Kind::Refusal},
        ValidationCase{"TopicsTurnAlltermsOff", "; topic topnterms=5 allterms; output topics=work.t;",
                       888, Kind::Note},
        ValidationCase{"ReindexWithWork", "release; output reindex key=work.k out=work.o; factor k=2;",
                       882, Kind::Refusal},
        ValidationCase{"ReindexWithLevels", "release; output reindex key=work.k out=work.o;", 879,
                       Kind::Refusal, "filter doclist=1;"},
        ValidationCase{"ReindexWithoutOut", "release; output reindex key=work.k;", 880, Kind::Refusal},
        ValidationCase{"ReindexWithoutRelease", "; output reindex key=work.k out=work.o;", 881,
                       Kind::Refusal},
        ValidationCase{"QueryTextAndQueryData", "; search bsearch='rain' querydata=work.q;", 509,
                       Kind::Refusal},
        ValidationCase{"SearchAndFilter", "; search load; filter undo;", 513, Kind::Refusal},
        ValidationCase{"QueryWithoutAnIndex", "; search bsearch='rain';", 515, Kind::Refusal},
        ValidationCase{"BuildWithoutText", "; search build$;", 523, Kind::Refusal},
        ValidationCase{"LanguageWhenThePathsAreSet", "; search language='english' nosnippet$;", 514,
                       Kind::Note, "", "", true},
        ValidationCase{"BuildWhenThePathsAreSet", "; search build$;", 516, Kind::Note, "",
                       "doc=work.docs text=text", true},
        ValidationCase{"CreatingWithoutData", "; factor k=2;", 837, Kind::RefusalOfANewSession, "",
                       "key=work.key"},
        ValidationCase{"CreatingWithSearchButNoMatrix", "; search nosnippet$; select keep=1;", 543,
                       Kind::RefusalOfANewSession},
        ValidationCase{"CreatingWithMiAndNoTarget", "; weight termwgt=ig;", 836,
                       Kind::RefusalOfANewSession, "", "data=work.out"}),
    [](const ::testing::TestParamInfo<ValidationCase> &info) { return info.param.name; });

class ValidationSteps : public ZxutilHost {
 protected:
  void SetUp() override {
    ZxutilHost::SetUp();
    inProcess();
    collection();
  }
};

// The options of a refused step do not stay in the session: a later step
// runs on what the session held before it.
TEST_F(ValidationSteps, ARefusedStepLeavesTheOptionsAsTheyWere) {
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init memloc='zs';"
                "topic name='first' childlist=3; weight termwgt=idf; run;"),
            0);
  EXPECT_EQ(run("proc zxutil key=work.other; control memloc='zs'; topic name='second' "
                "topnterms=5; weight in_weight=work.w; run;"),
            kRefused);
  EXPECT_TRUE(saw(710, 554));
  zxuSession *z = zxu();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(std::string(z->topics.name, z->topics.nameLength), "first");
  EXPECT_EQ(z->topics.childCount, 1);
  EXPECT_EQ(z->topics.topNTerms, 0);
  EXPECT_FALSE(zxuNamed(z->weighting.weightData));
  EXPECT_STREQ(z->proc.keyData.spec, "WORK.KEY");
  EXPECT_EQ(z->weighting.termWeighting, ZXU_TW_NONE) << "the one change a refusal keeps";
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; run;"), 0);
}

TEST_F(ValidationSteps, ReindexWithReleasePasses) {
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init memloc='zs'; run;"), 0);
  EXPECT_EQ(run("proc zxutil; control memloc='zs' release; output reindex key=work.k out=work.o;"
                "run;"),
            0);
  EXPECT_EQ(zxu(), nullptr) << "released at the end of the step";
}

TEST_F(ValidationSteps, RankingWeightsFallBackToTheCosine) {
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init memloc='zs'; run;"), 0);
  struct {
    const char *weights;
    int64_t expected[5];
  } cases[] = {{"wprox$=2", {1, 2, 0, 0, 0}},
               {"wcos$=3", {1, 0, 0, 0, 0}},
               {"wcos$=3 wprox$=4 wpos$=5 wdens$=6 wfresh$=7", {3, 4, 5, 6, 7}}};
  for (const auto &c : cases) {
    ASSERT_EQ(run(std::string("proc zxutil; control memloc='zs'; search nosnippet$ ") + c.weights +
                  "; run;"),
              0)
        << c.weights;
    zxuSession *z = zxu();
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(z->search.relevanceWeights[i], c.expected[i]) << c.weights;
  }
}

TEST_F(ValidationSteps, SeedBecomes100WithoutTermFactors) {
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out; control init memloc='zs'; factor k=2; run;"),
            0);
  EXPECT_EQ(zxu()->factors.seed, 100);
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; factor k=2 w=work.u; run;"), 0);
  EXPECT_EQ(zxu()->factors.seed, -1);
  ASSERT_EQ(run("proc zxutil; control memloc='zs'; factor k=2 seed=9; run;"), 0);
  EXPECT_EQ(zxu()->factors.seed, 9);
}

}  // namespace
