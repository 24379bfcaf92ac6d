// Resolution of the engine's resource files: environment key, statement
// option, installation root, language default; and the Oxle rule-file list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/engine_provider.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"
#include "support/test_names.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A statement record with the resource slots set by hand.
struct Statement {
  Statement() {
    slots.resize(61);
    stmt.nslots = 60;
    stmt.slots = slots.data();
  }
  void path(int32_t slot, const std::string &text) {
    texts.push_back(std::make_unique<std::string>(text));
    slots[slot].given = 1;
    slots[slot].kind = QUV_SLOT_STRING;
    slots[slot].text = texts.back()->c_str();
    slots[slot].value.count = static_cast<int64_t>(text.size());
  }
  void ref(int32_t slot, const std::string &name) {
    path(slot, name);
    slots[slot].kind = QUV_SLOT_FILEREF;
  }
  void list(int32_t slot, const std::vector<std::string> &values) {
    auto &items = lists[slot];
    for (const std::string &v : values) {
      texts.push_back(std::make_unique<std::string>(v));
      items.push_back({texts.back()->c_str(), static_cast<int32_t>(v.size()), 1});
    }
    slots[slot].given = 1;
    slots[slot].items = items.data();
    slots[slot].value.count = static_cast<int64_t>(items.size());
  }
  quv_stmt stmt{};
  std::vector<quv_stmt_slot> slots;
  std::vector<std::unique_ptr<std::string>> texts;
  std::map<int32_t, std::vector<quv_stmt_item>> lists;
};

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = quv_test::scratch_dir("kxroot");
    fs::create_directories(root_ / "misc" / "zxine");
    session_.log.set_stderr(false);
    session_.make_current();
    session_.root = root_.string();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
    initParseOptions(&options_);
    for (const char *k : {"KX_TAGGER", "KX_STKZO", "KX_OXLELIST"}) unsetenv(k);
  }
  void TearDown() override {
    for (const char *k : {"KX_TAGGER", "KX_STKZO", "KX_OXLELIST"}) unsetenv(k);
    quv_host_attach(nullptr, nullptr);
    fs::remove_all(root_);
  }
  std::string touch(const fs::path &p) {
    std::ofstream(p) << "x";
    return p.string();
  }
  std::string zxine(const std::string &name) const {
    return (root_ / "misc" / "zxine" / name).string();
  }
  void language(const char *l) {
    options_.languageLength = setPaddedText(options_.language, 32, l, static_cast<int32_t>(strlen(l)));
  }
  // Resolves and gives the pool copy back; "<null>" when none came back.
  std::string resolve(const quv_stmt *s, int32_t slot, const char *key) {
    rc_ = -1;
    char *p = KXloadFiles(&options_, s, slot, key, &rc_);
    if (!p) return "<null>";
    std::string r = p;
    xmfree(p, r.size() + 1);
    return r;
  }
  std::vector<std::string> paths(oxleListNode *list) {
    std::vector<std::string> v;
    for (oxleListNode *n = list; n; n = n->next) v.push_back(n->path ? n->path : "<null>");
    freeOxleList(list);
    return v;
  }
  fs::path root_;
  quvhost::Session session_;
  parseOptions options_{};
  int32_t rc_ = 0;
};

TEST_F(Resources, EnvironmentKeyWinsOverTheOption) {
  std::string env = touch(root_ / "env.tagger");
  std::string opt = touch(root_ / "opt.tagger");
  setenv("KX_TAGGER", env.c_str(), 1);
  Statement s;
  s.path(KX_RES_TAGGER + 1, opt);
  EXPECT_EQ(resolve(&s.stmt, KX_RES_TAGGER, "KX_TAGGER"), env);
  EXPECT_EQ(rc_, 0);
}

TEST_F(Resources, ThePathOptionWhenNoKeyIsSet) {
  std::string opt = touch(root_ / "opt.stkzo");
  Statement s;
  s.path(KX_RES_STKZO + 1, opt);
  EXPECT_EQ(resolve(&s.stmt, KX_RES_STKZO, "KX_STKZO"), opt);
  EXPECT_FALSE(session_.log.contains("Warning:"));
}

TEST_F(Resources, AFileReferenceOptionGivesItsPhysicalPath) {
  std::string opt = touch(root_ / "ref.tagger");
  session_.filerefs["TG"] = opt;
  Statement s;
  s.ref(KX_RES_TAGGER, "TG");
  EXPECT_EQ(resolve(&s.stmt, KX_RES_TAGGER, "KX_TAGGER"), opt);
}

TEST_F(Resources, AKeyNamingAFileUnderTheRootResolvesThereWithoutWarning) {
  touch(zxine("mine.tagger"));
  setenv("KX_TAGGER", "mine.tagger", 1);
  EXPECT_EQ(resolve(nullptr, KX_RES_TAGGER, "KX_TAGGER"), zxine("mine.tagger"));
  EXPECT_FALSE(session_.log.contains("Warning:"));
}

TEST_F(Resources, AMissingCandidateWarnsAndTakesTheDefault) {
  setenv("KX_TAGGER", "nowhere.tagger", 1);
  EXPECT_EQ(resolve(nullptr, KX_RES_TAGGER, "KX_TAGGER"), zxine("en.utf8.std.htagger"));
  EXPECT_EQ(rc_, 0);
  EXPECT_TRUE(session_.log.contains("Warning: nowhere.tagger not found, will use default."));
}

TEST_F(Resources, NothingGivenTakesTheDefaultWithoutTestingIt) {
  Statement s;
  EXPECT_EQ(resolve(&s.stmt, KX_RES_STKZO, "KX_STKZO"), zxine("en.utf8.stkzo"));
  EXPECT_FALSE(session_.log.contains("Warning:"));
}

TEST_F(Resources, BothFormsOfOneResourceGive103AndNoPath) {
  Statement s;
  s.ref(KX_RES_TOKENIZER, "TK");
  s.path(KX_RES_TOKENIZER + 1, "t.tkzo");
  EXPECT_EQ(resolve(&s.stmt, KX_RES_TOKENIZER, "KX_TOKENIZER"), "<null>");
  EXPECT_TRUE(session_.log.saw(842, 103));
  EXPECT_NE(rc_, 0);
}

TEST_F(Resources, AReferenceWithoutPathGives105AndTheHostsCode) {
  Statement s;
  s.ref(KX_RES_DIC_NAME, "NOREF");
  EXPECT_EQ(resolve(&s.stmt, KX_RES_DIC_NAME, "KX_DIC_NAME"), "<null>");
  EXPECT_TRUE(session_.log.saw(842, 105));
  EXPECT_LT(rc_, 0);
}

TEST_F(Resources, VerboseNotesThePathUsed) {
  options_.flags |= PO_VERBOSE;
  resolve(nullptr, KX_RES_CASEMAPPING, "KX_CASEMAPPING");
  EXPECT_TRUE(session_.log.contains("Note: Using " + zxine("case_mapping.bin") + "."));
}

TEST_F(Resources, APoolThatIsExhaustedGivesItsCode) {
  session_.pools.fail_all(true);
  EXPECT_EQ(resolve(nullptr, KX_RES_STKZO, "KX_STKZO"), "<null>");
  EXPECT_EQ(rc_, QUV_RC_POOL_EXHAUSTED);
  session_.pools.fail_all(false);
}

struct DefaultCase {
  const char *language;
  kxResourceKind kind;
  const char *name;
};

class Defaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(Defaults, OfTheLanguage) {
  const DefaultCase &c = GetParam();
  EXPECT_STREQ(kxDefaultFileName(c.language, c.kind), c.name) << c.language;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, Defaults,
    ::testing::Values(
        DefaultCase{"chinese", KX_KIND_DICTIONARY, "en.utf8.AnaInfTagFas.mdic"},
        DefaultCase{"traditional-chinese", KX_KIND_TAGGER, "chinese.uhtagger"},
        DefaultCase{"simplified-chinese", KX_KIND_TOKENIZER, "zh.tkzo"},
        DefaultCase{"japanese", KX_KIND_STKZO, "jp.utf8.stkzo"},
        DefaultCase{"korean", KX_KIND_OXLE, "kr-oxle-ne.ox"},
        DefaultCase{"arabic", KX_KIND_TOKENIZER, "ar.utf8.tkzo"},
        DefaultCase{"german", KX_KIND_TAGGER, "de.utf8.std.htagger"},
        DefaultCase{"polish", KX_KIND_COMPOUNDS, "pl-compounds.txt"},
        DefaultCase{"englishx", KX_KIND_COMPOUNDS, "compounds.txt"},
        DefaultCase{"english", KX_KIND_DICTIONARY, "en.utf8.AnaInfTagFas.mdic"},
        DefaultCase{"klingon", KX_KIND_TAGGER, "en.utf8.std.htagger"},
        DefaultCase{"french", KX_KIND_INDEXCFG, "kix.config"},
        DefaultCase{"korean", KX_KIND_CASEMAPPING, "case_mapping.bin"}),
    [](const auto &info) {
      return quv_test::case_name(std::string(info.param.language) + " " + info.param.name);
    });

TEST_F(Resources, TheLanguageOfTheOptionsChoosesTheDefault) {
  language("spanish");
  EXPECT_EQ(resolve(nullptr, KX_RES_DIC_NAME, "KX_DIC_NAME"), zxine("es.utf8.AnaInfTagFas.mdic"));
}

TEST_F(Resources, OxleListFromTheEnvironmentRunsBackwards) {
  setenv("KX_OXLELIST", "first.ox;second.ox", 1);
  Statement s;
  s.list(KX_RES_OXLELIST_PATHS, {"ignored.ox"});
  int32_t rc = -1;
  EXPECT_EQ(paths(KXoxleList(&options_, &s.stmt, 42, "KX_OXLELIST", &rc)),
            (std::vector<std::string>{"second.ox", "first.ox"}));
  EXPECT_EQ(rc, 0);
}

TEST_F(Resources, OxleListEndingInASeparatorHasAnEmptyPathInFront) {
  setenv("KX_OXLELIST", "a.ox;b.ox;", 1);
  int32_t rc = -1;
  EXPECT_EQ(paths(KXoxleList(&options_, nullptr, 42, "KX_OXLELIST", &rc)),
            (std::vector<std::string>{"", "b.ox", "a.ox"}));
}

TEST_F(Resources, OxleListFromTheStatementPutsReferencesFirst) {
  session_.filerefs["R1"] = "/rules/r1.ox";
  session_.filerefs["R2"] = "/rules/r2.ox";
  Statement s;
  s.list(KX_RES_OXLELIST_PATHS, {"a.ox", "b.ox"});
  s.list(KX_RES_OXLELIST_REFS, {"R1", "R2"});
  int32_t rc = -1;
  EXPECT_EQ(paths(KXoxleList(&options_, &s.stmt, 42, "KX_OXLELIST", &rc)),
            (std::vector<std::string>{"/rules/r2.ox", "/rules/r1.ox", "b.ox", "a.ox"}));
  EXPECT_EQ(rc, 0);
}

TEST_F(Resources, OxleListWithAnUnknownReferenceGivesNothing) {
  Statement s;
  s.list(KX_RES_OXLELIST_PATHS, {"a.ox"});
  s.list(KX_RES_OXLELIST_REFS, {"NOPE"});
  size_t before = session_.pools.live_blocks();
  int32_t rc = 0;
  EXPECT_EQ(KXoxleList(&options_, &s.stmt, 42, "KX_OXLELIST", &rc), nullptr);
  EXPECT_LT(rc, 0);
  EXPECT_TRUE(session_.log.saw(842, 105));
  EXPECT_EQ(session_.pools.live_blocks(), before) << "the nodes built so far are given back";
}

TEST_F(Resources, NoOxleListAtAll) {
  Statement s;
  int32_t rc = -1;
  EXPECT_EQ(KXoxleList(&options_, &s.stmt, 42, "KX_OXLELIST", &rc), nullptr);
  EXPECT_EQ(rc, 0);
}

}  // namespace
