// IGNORE=, RETAIN=, STOP= and START= lists read into their trees.
#include <string>
#include <vector>

#include "host/tkbplus_routines.h"
#include "lexorine_fixture.h"

namespace {

// The keys of a tree in order, trailing blanks removed.
std::vector<std::string> keys(quv_tkb_tree *tree) {
  std::vector<std::string> out;
  quv_tkb_cursor *c = nullptr;
  if (!tree || tkb_cursor_open(tree, &c) != 0) return out;
  const void *key = nullptr;
  int32_t len = 0;
  while (tkb_cursor_next(c, QUV_TKB_NEXT, &key, &len, nullptr, nullptr) == 0) {
    std::string k(static_cast<const char *>(key), static_cast<size_t>(len));
    while (!k.empty() && (k.back() == ' ' || k.back() == 0)) k.pop_back();
    out.push_back(k);
  }
  tkb_cursor_close(c);
  return out;
}

class TermLists : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
  }
  int32_t with(const std::string &options) {
    return startup("proc lexorine data=docs out=o key=k " + options + "; var text;");
  }
};

TEST_F(TermLists, WithoutRolesKeysAreTheLowercasedTerms) {
  table("work.stop", "term char(10)", {{"The"}, {"Bank  "}, {"of"}});
  ASSERT_EQ(with("stop=stop"), 0);
  EXPECT_EQ(keys(st_.lists.stop), (std::vector<std::string>{"bank", "of", "the"}));
  EXPECT_FALSE(opts().flags & PO_LIST_ROLES);
  EXPECT_EQ(tkb_key_width(st_.lists.stop), 10) << "the term variable's width";
}

TEST_F(TermLists, RolesAreReadOnlyWhileTagging) {
  table("work.start", "term char(10), role char(8)", {{"Bank", "Noun"}});
  ASSERT_EQ(with("start=start"), 0);
  EXPECT_EQ(keys(st_.lists.start), (std::vector<std::string>{"bank"}));
  EXPECT_FALSE(opts().flags & PO_LIST_ROLES);
}

TEST_F(TermLists, WithRolesKeysCarryTheRoleLowercased) {
  table("work.start", "term char(10), role char(8)", {{"Bank", "Noun"}, {"run", "Verb"}});
  ASSERT_EQ(with("tagging=yes start=start"), 0);
  EXPECT_EQ(keys(st_.lists.start), (std::vector<std::string>{"bank noun", "run verb"}));
  EXPECT_TRUE(opts().flags & PO_LIST_ROLES);
  EXPECT_EQ(tkb_key_width(st_.lists.start), 10 + 12 + 1) << "roles take at least 12 bytes";
}

TEST_F(TermLists, ABlankRoleStandsForEveryPartOfSpeech) {
  table("work.ret", "term char(6), role char(14)", {{"run", ""}});
  ASSERT_EQ(with("tagging=yes retain=ret"), 0);
  std::vector<std::string> k = keys(st_.lists.retain);
  ASSERT_EQ(k.size(), 18u);
  EXPECT_EQ(k.front(), "run abbr");
  EXPECT_EQ(tkb_key_width(st_.lists.retain), 6 + 14 + 1);
  std::vector<std::string> expected;
  for (const char *r : {"abbr", "adj", "adv", "ascii", "aux", "conj", "det", "interj", "newline",
                        "noun", "num", "part", "prep", "pron", "prop", "punct", "verb", "verbadj"})
    expected.push_back(std::string("run ") + r);
  EXPECT_EQ(k, expected);
}

TEST_F(TermLists, AllListsAreKeyedAlikeOnceOneCarriesRoles) {
  // IGNORE= is read before START=, whose role variable decides for both.
  table("work.ign", "term char(8)", {{"the"}});
  table("work.start", "term char(8), role char(8)", {{"bank", "Noun"}});
  ASSERT_EQ(with("tagging=yes ignore=ign start=start"), 0);
  std::vector<std::string> k = keys(st_.lists.ignore);
  ASSERT_EQ(k.size(), 18u);
  EXPECT_EQ(k[9], "the noun");
}

struct DuplicateCase {
  const char *option;
  int32_t set, number;
};

constexpr DuplicateCase kDuplicateCases[4] = {
    {"stop", 842, 305}, {"start", 710, 967}, {"ignore", 710, 969}, {"retain", 710, 968}};

class Duplicates : public TermLists, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, KeepTheFirstEntryAndNameTheKey) {
  const DuplicateCase &c = GetParam();
  table("work.list", "term char(8)", {{"Bank"}, {"river"}, {"bank"}});
  ASSERT_EQ(with(std::string(c.option) + "=list"), 0) << c.option;
  EXPECT_EQ(count(c.set, c.number), 1) << c.option;
  EXPECT_TRUE(logged(" bank ")) << c.option;
  for (const DuplicateCase &o : kDuplicateCases)
    if (o.number != c.number) {
      EXPECT_FALSE(saw(o.set, o.number)) << c.option;
    }
  size_t total = 0;
  for (quv_tkb_tree *t : {st_.lists.stop, st_.lists.start, st_.lists.ignore, st_.lists.retain})
    total += keys(t).size();
  EXPECT_EQ(total, 2u);
}

TEST_P(Duplicates, AreReportedByTheStepThroughTheModule) {
  const DuplicateCase &c = GetParam();
  table("work.list", "term char(8)", {{"Bank"}, {"river"}, {"bank"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k " + std::string(c.option) +
                "=list; var text; run;"),
            0);
  EXPECT_EQ(count(c.set, c.number), 1) << c.option;
}

INSTANTIATE_TEST_SUITE_P(Lexorine, Duplicates, ::testing::ValuesIn(kDuplicateCases),
                         [](const ::testing::TestParamInfo<DuplicateCase> &i) {
                           return std::string(i.param.option);
                         });

TEST_F(TermLists, ADuplicateWithABlankRoleIsNamedByItsTerm) {
  table("work.start", "term char(8), role char(8)", {{"run", ""}, {"run", " "}});
  ASSERT_EQ(with("tagging=yes start=start"), 0);
  EXPECT_EQ(keys(st_.lists.start).size(), 18u);
  EXPECT_EQ(count(710, 967), 18) << "one message per role already listed";
  EXPECT_TRUE(logged("The START= term run is listed twice."));
}

TEST_F(TermLists, AnEmptyListGivesAnEmptyTree) {
  table("work.stop", "term char(8)", {});
  ASSERT_EQ(with("stop=stop"), 0);
  ASSERT_NE(st_.lists.stop, nullptr);
  EXPECT_TRUE(keys(st_.lists.stop).empty());
}

TEST_F(TermLists, AListWithoutTermEndsTheStartUp) {
  table("work.stop", "word char(8)", {{"x"}});
  int32_t rc = with("stop=stop");
  EXPECT_LT(rc, 0);
  EXPECT_TRUE(saw(842, 123));
}

TEST_F(TermLists, ThroughTheModuleAFailingListEndsTheStep) {
  table("work.stop", "word char(8)", {{"x"}});
  int32_t rc = run("proc lexorine data=docs out=o key=k stop=stop; var text; run;");
  EXPECT_LT(rc, 0);
  EXPECT_TRUE(saw(842, 302));
  EXPECT_EQ(sys(), quvhost::return_code_text(rc));
}

TEST_F(TermLists, AKeyTooWideForATreeEndsWithTheTreesCode) {
  table("work.stop", "term char(70000)", {{"the"}});
  int32_t rc = with("stop=stop");
  EXPECT_LT(rc, 0);
  EXPECT_NE(rc, QUV_RC_POOL_EXHAUSTED) << "not a memory shortage";
}

// Wherever the pool runs out during the start-up, the answer is the
// pool's code (or success once enough memory is left), never a crash.
TEST_F(TermLists, PoolExhaustionAnywhereGives803) {
  table("work.stop", "term char(8), role char(8)", {{"the", ""}, {"bank", "Noun"}});
  table("work.syn", "term char(8), parent char(8)", {{"car", "auto"}});
  bool exhausted = false;
  int32_t rc = -1;
  for (long n = 0; n < 400 && rc != 0; ++n) {
    session_->pools.fail_after(n);
    rc = with("tagging=yes stop=stop syn=syn multiterm='/tmp/x' entities=yes");
    session_->pools.fail_all(false);
    if (rc != 0) {
      EXPECT_EQ(rc, QUV_RC_POOL_EXHAUSTED) << "after " << n << " allocations";
      exhausted = true;
    }
    endStartup();
  }
  EXPECT_TRUE(exhausted);
  EXPECT_EQ(rc, 0);
}

}  // namespace
