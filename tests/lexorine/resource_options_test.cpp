// The resource files a step resolves, as a verbose step reports them.
#include <cstdlib>
#include <fstream>

#include "lexorine_fixture.h"

namespace {

class ResourceOptions : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
    unsetenv("KX_TAGGER");
    unsetenv("KX_OXLELIST");
  }
  void TearDown() override {
    unsetenv("KX_TAGGER");
    unsetenv("KX_OXLELIST");
    LexorineHost::TearDown();
  }
  std::string file(const std::string &name) {
    std::string p = (dir_ / name).string();
    std::ofstream(p) << "x";
    return p;
  }
  std::string zxine(const std::string &name) const {
    return std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
  }
};

TEST_F(ResourceOptions, TheEnvironmentKeyWinsOverTheOption) {
  std::string env = file("env.htagger"), opt = file("opt.htagger");
  setenv("KX_TAGGER", env.c_str(), 1);
  // The file is no tagger, so the step ends once it has been resolved.
  EXPECT_NE(run("proc lexorine data=docs out=o key=k verbose tagger='" + opt + "'; var text; run;"),
            0);
  EXPECT_TRUE(logged("Note: Using " + env + "."));
  EXPECT_FALSE(logged("Note: Using " + opt + "."));
}

TEST_F(ResourceOptions, TheOptionIsUsedWhenItsFileExists) {
  std::string opt = file("opt.htagger");
  EXPECT_NE(run("proc lexorine data=docs out=o key=k verbose tagger='" + opt + "'; var text; run;"),
            0);
  EXPECT_TRUE(logged("Note: Using " + opt + "."));
}

TEST_F(ResourceOptions, AMissingCandidateWarnsAndTheDefaultIsUsed) {
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k verbose language=french "
                "tagger='nowhere.htagger'; var text; run;"),
            0);
  EXPECT_TRUE(logged("Warning: nowhere.htagger not found, will use default."));
  EXPECT_TRUE(logged("Note: Using " + zxine("fr.utf8.std.htagger") + "."));
}

TEST_F(ResourceOptions, EveryResourceOfTheLanguageIsResolvedInOrder) {
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k verbose ng=std; var text; run;"), 0);
  std::vector<std::string> used;
  for (const auto &r : session_->log.records())
    if (r.text.find("Note: Using ") != std::string::npos) used.push_back(r.text);
  std::vector<std::string> names = {"en.utf8.stkzo",  "en.utf8.std.htagger", "en.utf8.AnaInfTagFas.mdic",
                                    "en-oxle-ne.ox",  "en.utf8.tkzo",        "kix.config",
                                    "case_mapping.bin"};
  ASSERT_EQ(used.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_NE(used[i].find(zxine(names[i]) + "."), std::string::npos) << used[i];
}

TEST_F(ResourceOptions, BothFormsOfAResourceEndTheStep) {
  session_->filerefs["TK"] = file("tk.tkzo");
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k tokenizer=tk tokenizer='x.tkzo'; var text; "
                "run;"),
            kFailure);
  EXPECT_TRUE(saw(842, 103));
  EXPECT_TRUE(saw(842, 302));
}

// CONCEPTS= is accepted in either form and read by nothing: the step says
// so, and its terms are those of the step without it.
TEST_F(ResourceOptions, ConceptsSaysItHasNoEffectAndChangesNoTerm) {
  ASSERT_EQ(run("proc lexorine data=docs out=o0 key=k0 ng=std; var text; run;"), 0);
  EXPECT_FALSE(saw(710, 990));
  session_->filerefs["CN"] = file("my.concepts");
  for (const char *option : {"concepts='nowhere.concepts'", "concepts=cn"}) {
    session_->log.clear();
    ASSERT_EQ(run(std::string("proc lexorine data=docs out=o key=k ng=std ") + option + "; var text; run;"), 0)
        << option;
    EXPECT_EQ(count(710, 990), 1) << option;
    EXPECT_TRUE(logged("NOTE: CONCEPTS= has no effect")) << option;
    EXPECT_EQ(dump("work.k"), dump("work.k0")) << option;
    EXPECT_EQ(dump("work.o"), dump("work.o0")) << option;
  }
}

// The list's files are loaded, so they are copies of the shipped rules.
TEST_F(ResourceOptions, OxleListFromTheEnvironment) {
  const std::string one = (dir_ / "one.ox").string(), two = (dir_ / "two.ox").string();
  for (const std::string &copy : {one, two}) {
    std::ifstream in(zxine("en-oxle-ne.ox"), std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
  }
  setenv("KX_OXLELIST", (one + ";" + two).c_str(), 1);
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k verbose entities=yes config=cfg; var text; "
                "run;"),
            0);
  EXPECT_TRUE(logged("Note: Using " + two + "."));
  EXPECT_TRUE(logged("Note: Using " + one + "."));
  EXPECT_EQ(dump("work.cfg").find("oxlelist=" + two + ";" + one) != std::string::npos, true)
      << dump("work.cfg");
}

struct RuleFileCase {
  const char *name;
  bool inList;
};

class UnloadableRuleFiles : public ResourceOptions,
                            public ::testing::WithParamInterface<RuleFileCase> {};

// A named rule file that is there but is no rule file ends the step with
// 710/966, its text in SYSLEXORINE; no data set is written.
TEST_P(UnloadableRuleFiles, EndTheStepWith966) {
  const std::string bad = file("bad.ox");
  std::string options = "ng=std entities=yes";
  if (GetParam().inList)
    setenv("KX_OXLELIST", bad.c_str(), 1);
  else
    options += " oxle='" + bad + "'";
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k " + options + "; var text; run;"), kFailure);
  EXPECT_TRUE(saw(710, 966));
  EXPECT_TRUE(saw(842, 302));
  EXPECT_EQ(sys(), "The rule file " + bad + " could not be loaded.");
  EXPECT_NE(xoexist("work.k", -1), 1);
  EXPECT_NE(xoexist("work.o", -1), 1);
}

INSTANTIATE_TEST_SUITE_P(Named, UnloadableRuleFiles,
                         ::testing::Values(RuleFileCase{"by_oxle", false},
                                           RuleFileCase{"by_the_environments_list", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResourceOptions, SelectionsAndLanguageReachTheConfiguration) {
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg language=englishx; var text; "
                "filter 'PERSON LOCATION' / group='entities' keep; run;"),
            0);
  std::string d = dump("work.cfg");
  EXPECT_NE(d.find("entities=K"), std::string::npos) << d;
  EXPECT_NE(d.find("entList=PERSONLOCATION"), std::string::npos) << d;
  EXPECT_NE(d.find("language=englishx"), std::string::npos) << d;
}

}  // namespace
