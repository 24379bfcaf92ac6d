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

TEST_F(ResourceOptions, OxleListFromTheEnvironment) {
  setenv("KX_OXLELIST", "one.ox;two.ox", 1);
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k verbose entities=yes config=cfg; var text; "
                "run;"),
            0);
  EXPECT_TRUE(logged("Note: Using two.ox."));
  EXPECT_TRUE(logged("Note: Using one.ox."));
  EXPECT_EQ(dump("work.cfg").find("oxlelist=two.ox;one.ox") != std::string::npos, true)
      << dump("work.cfg");
}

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
