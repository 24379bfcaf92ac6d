// The configuration data set: read at start-up (the statement overrides
// it), created or rewritten in place at the end of a successful step.
#include <cstring>
#include <map>

#include "host/dataset_routines.h"
#include "lexorine/config_dataset.h"
#include "lexorine_fixture.h"

namespace {

constexpr const char *kColumns =
    "namedfile char(1), language char(32), encoding char(16), plugin char(12), stemming char(1), "
    "tagging char(1), NG char(3), entities char(1), entList char(200), attributes char(1), "
    "attrList char(200), pos char(1), posList char(200), multiterm char(200), oxlelist char(200)";

// A configuration row with the defaults, changed where asked.
std::vector<std::string> configRow(std::map<std::string, std::string> changes = {}) {
  std::map<std::string, std::string> v = {
      {"namedfile", "N"}, {"language", "english"}, {"encoding", "UTF-8"}, {"plugin", "Vantrelo"},
      {"stemming", "N"},  {"tagging", "N"},        {"NG", "OFF"},         {"entities", "N"},
      {"entList", ""},    {"attributes", "Y"},     {"attrList", ""},      {"pos", "Y"},
      {"posList", ""},    {"multiterm", ""},       {"oxlelist", ""}};
  for (auto &[k, val] : changes) v[k] = val;
  return {v["namedfile"], v["language"], v["encoding"], v["plugin"],   v["stemming"],
          v["tagging"],   v["NG"],       v["entities"], v["entList"],  v["attributes"],
          v["attrList"],  v["pos"],      v["posList"],  v["multiterm"], v["oxlelist"]};
}

class Config : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
  }
  // Variables of a data set: name and length, in order.
  std::vector<std::pair<std::string, int32_t>> variables(const char *spec) {
    std::vector<std::pair<std::string, int32_t>> v;
    quv_dataset *ds = nullptr;
    if (xoopen(spec, -1, QUV_DS_INPUT, &ds) != 0) return v;
    int64_t n = 0;
    xoinfo(ds, QUV_DSI_NVARS, &n, nullptr, 0);
    for (int32_t i = 1; i <= n; ++i) {
      quv_var_info info{};
      xvname(ds, i, &info);
      EXPECT_EQ(info.type, QUV_VAR_CHARACTER) << info.name;
      v.emplace_back(info.name, info.length);
    }
    xoclose(ds, 0);
    return v;
  }
  // One character value of the first observation, with its blanks.
  std::string value(const char *spec, const char *var) {
    quv_dataset *ds = nullptr;
    if (xoopen(spec, -1, QUV_DS_INPUT, &ds) != 0) return "<no data set>";
    std::string out = "<none>";
    int32_t v = xvfind(ds, var, static_cast<int32_t>(std::strlen(var)));
    quv_var_info info{};
    if (v > 0 && xvname(ds, v, &info) == 0 && xvread(ds) == 0) {
      out.assign(static_cast<size_t>(info.length), ' ');
      xvget1c(ds, v, out.data(), info.length);
    }
    xoclose(ds, 0);
    return out;
  }
  int64_t observations(const char *spec) {
    quv_dataset *ds = nullptr;
    int64_t n = -1;
    if (xoopen(spec, -1, QUV_DS_INPUT, &ds) == 0) {
      xoinfo(ds, QUV_DSI_NOBS, &n, nullptr, 0);
      xoclose(ds, 0);
    }
    return n;
  }
};

TEST_F(Config, ANewDataSetGetsTheFifteenVariablesInOrder) {
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg stemming=yes tagging=yes ng=max "
                "language=german; var text; select 'Noun' 'Verb' / keep; "
                // Without the engine no term has a role: the attribute list
                // keeps the words, so that the step has terms and ends well.
                "select 'Alpha' / group='attributes' keep; run;"),
            0);
  auto vars = variables("work.cfg");
  std::vector<std::pair<std::string, int32_t>> expected = {
      {"namedfile", 1}, {"language", 32}, {"encoding", 16}, {"plugin", 12},     {"stemming", 1},
      {"tagging", 1},   {"NG", 3},        {"entities", 1},  {"entList", 200},   {"attributes", 1},
      {"attrList", 200}, {"pos", 1},      {"posList", 9},   {"multiterm", 200}, {"oxlelist", 200}};
  EXPECT_EQ(vars, expected);
  EXPECT_EQ(observations("work.cfg"), 1);
  EXPECT_EQ(value("work.cfg", "language"), "german" + std::string(26, ' '));
  EXPECT_EQ(value("work.cfg", "encoding"), "UTF-8" + std::string(11, ' '))
      << "the session's encoding is written";
  EXPECT_EQ(value("work.cfg", "plugin"), "Vantrelo    ");
  EXPECT_EQ(value("work.cfg", "stemming"), "Y");
  EXPECT_EQ(value("work.cfg", "tagging"), "Y");
  EXPECT_EQ(value("work.cfg", "NG"), "MAX");
  EXPECT_EQ(value("work.cfg", "entities"), "N");
  EXPECT_EQ(value("work.cfg", "entList"), std::string(200, ' ')) << "an empty list is 200 blanks";
  EXPECT_EQ(value("work.cfg", "pos"), "K");
  EXPECT_EQ(value("work.cfg", "posList"), "Noun Verb");
  EXPECT_EQ(value("work.cfg", "attributes"), "K");
  EXPECT_EQ(value("work.cfg", "attrList"), "Alpha" + std::string(195, ' '))
      << "the attribute list always has 200 bytes";
  EXPECT_EQ(value("work.cfg", "multiterm"), std::string(200, ' '));
  EXPECT_EQ(value("work.cfg", "namedfile"), "N");
}

// A longer attribute list written over a shorter one is kept whole.
TEST_F(Config, ALaterAttributeListIsNotCut) {
  table("work.docs2", "text char(40), id num", {{"1999 2000 -- ,,", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs2 out=o key=k config=cfg; var text; "
                "select 'Num' / group='attributes' keep; run;"),
            0);
  ASSERT_EQ(run("proc lexorine data=docs2 out=o key=k config=cfg; var text; "
                "select 'Num' 'Punct' / group='attributes' keep; run;"),
            0);
  EXPECT_EQ(value("work.cfg", "attrList"), "Num Punct" + std::string(191, ' '));
}

TEST_F(Config, TheStatementOverridesTheConfiguration) {
  table("work.cfg", kColumns, {configRow({{"stemming", "Y"}, {"tagging", "Y"}, {"NG", "STD"}})});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k config=cfg stemming=no; var text;"), 0);
  EXPECT_FALSE(opts().flags & PO_STEMMING);
  EXPECT_TRUE(opts().flags & PO_TAGGING) << "what the statement does not name stays";
  EXPECT_TRUE(opts().flags & PO_NG_STD);
  EXPECT_TRUE(saw(842, 201));
}

TEST_F(Config, AnExistingDataSetIsRewrittenInPlace) {
  table("work.cfg", kColumns + std::string(", debug char(1)"),
        [] {
          auto r = configRow({{"stemming", "Y"}, {"language", "french"}});
          r.push_back("Y");
          return std::vector<std::vector<std::string>>{r};
        }());
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg stemming=no entities=yes; var text; "
                "run;"),
            0);
  EXPECT_EQ(observations("work.cfg"), 1);
  EXPECT_EQ(value("work.cfg", "stemming"), "N");
  EXPECT_EQ(value("work.cfg", "language"), "french" + std::string(26, ' '));
  EXPECT_EQ(value("work.cfg", "entities"), "Y");
  EXPECT_EQ(value("work.cfg", "debug"), "Y") << "a variable the procedure does not write stays";
  EXPECT_EQ(variables("work.cfg").size(), 16u);
}

TEST_F(Config, AConfigurationWithoutObservationsLeavesTheDefaultsAndIsWrittenAnew) {
  table("work.cfg", kColumns, {});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k config=cfg; var text;"), 0);
  EXPECT_EQ(opts().flags, PO_ROLES | PO_MULTIWORD);
  EXPECT_FALSE(saw(842, 201));
  endStartup();
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg; var text; run;"), 0);
  EXPECT_EQ(observations("work.cfg"), 1);
}

TEST_F(Config, ListsAndProviderComeFromTheConfiguration) {
  table("work.cfg", kColumns,
        {configRow({{"pos", "K"},
                    {"posList", "Noun Verb"},
                    {"entities", "D"},
                    {"entList", "PERSON"},
                    {"attributes", "D"},
                    {"attrList", "Num Punct"},
                    {"namedfile", "Y"},
                    {"multiterm", "/x/compounds.txt"}})});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k config=cfg; var text;"), 0);
  EXPECT_EQ(opts().posList.mode, SEL_KEEP);
  ASSERT_EQ(opts().posList.count, 2);
  EXPECT_EQ(std::string(opts().posList.text + opts().posList.entries[1].start,
                        opts().posList.entries[1].length),
            "Verb");
  EXPECT_TRUE(opts().flags & PO_ROLE_FILTER) << "a role list without tagging";
  EXPECT_EQ(opts().entityList.mode, SEL_DROP);
  EXPECT_EQ(opts().entityList.count, 1);
  EXPECT_TRUE(opts().flags & PO_ENTITIES);
  EXPECT_EQ(opts().attributeList.mode, SEL_DROP);
  EXPECT_EQ(opts().attributeList.count, 2);
  EXPECT_TRUE(opts().flags & PO_NAMEDFILE);
  EXPECT_EQ(std::string(opts().compoundFile, opts().compoundLength), "/x/compounds.txt");
  EXPECT_EQ(opts().providerNumber, PROVIDER_ENGINE) << "the step always runs the engine";
}

TEST_F(Config, PosNOfTheConfigurationTurnsRolesOff) {
  table("work.cfg", kColumns, {configRow({{"pos", "N"}, {"entities", "Y"}})});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k config=cfg; var text;"), 0);
  EXPECT_FALSE(opts().flags & PO_ROLES);
  EXPECT_EQ(opts().posList.mode, SEL_NONE);
}

TEST_F(Config, AConfigurationWithoutAVariableEndsTheStep) {
  table("work.cfg", "namedfile char(1), language char(32)", {{"N", "english"}});
  int32_t rc = run("proc lexorine data=docs out=o key=k config=cfg; var text; run;");
  EXPECT_LT(rc, 0);
  EXPECT_TRUE(saw(842, 123));
  EXPECT_TRUE(saw(842, 302));
}

TEST_F(Config, AFailedStepCreatesNoConfiguration) {
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k config=newcfg language=klingon; var text; run;"),
            kFailure);
  EXPECT_EQ(observations("work.newcfg"), -1);
}

TEST_F(Config, AFileReferenceMultitermIsWrittenBlank) {
  session_->filerefs["MT"] = (dir_ / "mt.txt").string();
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg multiterm=mt; var text; run;"), 0);
  EXPECT_EQ(value("work.cfg", "multiterm"), std::string(200, ' '));
}

TEST_F(Config, AStringMultitermIsWrittenAsGiven) {
  std::string path = (dir_ / "mt.txt").string();
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg multiterm='" + path +
                "'; var text; run;"),
            0);
  auto vars = variables("work.cfg");
  ASSERT_EQ(vars.size(), 15u);
  EXPECT_EQ(vars[13].second, static_cast<int32_t>(path.size()));
  EXPECT_EQ(value("work.cfg", "multiterm"), path);
}

// The record's own folding, without a step.
class FillFlags : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    initConfigRecord(&record_, nullptr);
    initParseOptions(&options_);
  }
  void TearDown() override {
    releaseConfigRecord(&record_);
    releaseSelectionList(&options_.entityList);
    releaseSelectionList(&options_.posList);
    releaseSelectionList(&options_.attributeList);
    LexorineHost::TearDown();
  }
  void plugin(const char *p) { std::memcpy(record_.plugin, p, std::strlen(p)); }
  configRecord record_{};
  parseOptions options_{};
};

TEST_F(FillFlags, ThePluginValueChoosesTheProviderOverItsOwnLength) {
  struct {
    const char *value;
    int32_t provider;
  } cases[] = {{"Orvanta", PROVIDER_PLUGIN}, {"Orv", PROVIDER_PLUGIN},   {"orv", 0},
               {"QUV", PROVIDER_DICTIONARY}, {"quv", PROVIDER_DICTIONARY}, {"kx", PROVIDER_ENGINE},
               {"Vantrelo", PROVIDER_ENGINE}, {"other", 0}};
  for (const auto &c : cases) {
    std::memset(record_.plugin, ' ', 12);
    plugin(c.value);
    options_.providerNumber = 0;
    ASSERT_EQ(fillFlags(&record_, &options_), 0);
    EXPECT_EQ(options_.providerNumber, c.provider) << c.value;
  }
}

TEST_F(FillFlags, AndFillConfigGoBackAndForth) {
  options_.flags |= PO_STEMMING | PO_NAMEDFILE | PO_ENTITIES | PO_NG_SUB | PO_NOUN_GROUPS;
  ASSERT_EQ(setSelectionList(&options_.entityList, SEL_KEEP, "PERSON  DATE ", 13), 0);
  ASSERT_EQ(fillConfig(&record_, &options_), 0);
  EXPECT_EQ(record_.stemming, 'Y');
  EXPECT_EQ(record_.tagging, 'N');
  EXPECT_EQ(record_.namedfile, 'Y');
  EXPECT_EQ(std::string(record_.NG, 3), "SUB");
  EXPECT_EQ(record_.entities, 'K');
  EXPECT_EQ(std::string(record_.entList, record_.entListLength), "PERSON DATE");
  parseOptions back;
  initParseOptions(&back);
  ASSERT_EQ(fillFlags(&record_, &back), 0);
  EXPECT_EQ(back.flags & (PO_STEMMING | PO_NAMEDFILE | PO_ENTITIES | PO_NG_SUB | PO_NOUN_GROUPS),
            PO_STEMMING | PO_NAMEDFILE | PO_ENTITIES | PO_NG_SUB | PO_NOUN_GROUPS);
  EXPECT_EQ(back.entityList.count, 2);
  releaseSelectionList(&back.entityList);
  releaseSelectionList(&back.posList);
  releaseSelectionList(&back.attributeList);
  if (back.compoundFile) xmfree(back.compoundFile, back.compoundLength + 1);
}

TEST_F(FillFlags, EntitiesAreWrittenNWithoutTheEntityFlag) {
  options_.entityList.mode = SEL_ALL;
  ASSERT_EQ(fillConfig(&record_, &options_), 0);
  EXPECT_EQ(record_.entities, 'N');
}

}  // namespace
