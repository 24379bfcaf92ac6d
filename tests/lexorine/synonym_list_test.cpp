// The synonym list read into the parent table.
#include <cstring>
#include <map>
#include <string>

#include "host/tkbplus_routines.h"
#include "lexorine/roles.h"
#include "lexorine/synonyms.h"
#include "lexorine_fixture.h"

namespace {

// The parent table as key -> parent text; checks every record's layout.
std::map<std::string, std::string> entries(quv_tkb_tree *tree) {
  std::map<std::string, std::string> out;
  quv_tkb_cursor *c = nullptr;
  if (!tree || tkb_cursor_open(tree, &c) != 0) return out;
  const void *key = nullptr;
  int32_t klen = 0, dlen = 0;
  void *data = nullptr;
  while (tkb_cursor_next(c, QUV_TKB_NEXT, &key, &klen, &data, &dlen) == 0) {
    const auto *rec = static_cast<const char *>(data);
    int32_t source, plen, rlen;
    std::memcpy(&source, rec, 4);
    std::memcpy(&plen, rec + 4, 4);
    std::memcpy(&rlen, rec + 8, 4);
    EXPECT_EQ(source, 1);
    int32_t textLength = plen + (rlen > 0 ? rlen + 1 : 0);
    EXPECT_EQ(dlen % 16, 0);
    EXPECT_GE(dlen, PARENT_RECORD_HEADER + textLength + 1);
    EXPECT_EQ(rec[PARENT_RECORD_HEADER + textLength], 0) << "the parent text ends in a zero byte";
    out[std::string(static_cast<const char *>(key), static_cast<size_t>(klen))] =
        std::string(rec + PARENT_RECORD_HEADER, static_cast<size_t>(textLength));
  }
  tkb_cursor_close(c);
  return out;
}

class Synonyms : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
  }
  int32_t with(const std::string &options) {
    return startup("proc lexorine data=docs out=o key=k syn=syn " + options + "; var text;");
  }
  std::map<std::string, std::string> parents() { return entries(st_.lists.parents); }
};

TEST_F(Synonyms, WithTaggingATermWithoutRolesMapsUnderEveryRole) {
  table("work.syn", "term char(8), parent char(12), category char(12)", {{"Car", "Automobile", ""}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 37u);
  EXPECT_EQ(p["car Noun"], "Automobile Noun");
  EXPECT_EQ(p["car PERSON"], "Automobile PERSON");
  EXPECT_EQ(p["car VerbAdj"], "Automobile VerbAdj");
  for (const char *r : zx_both) EXPECT_EQ(p.count(std::string("car ") + r), 1u) << r;
  EXPECT_TRUE(saw(842, 200)) << "names the synonym data set";
}

TEST_F(Synonyms, ABlankTermRoleWithAParentRoleMapsEveryRoleToIt) {
  table("work.syn", "term char(8), parent char(12), termrole char(8), parentrole char(8)",
        {{"car", "automobile", "", "noun"}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 37u);
  for (const auto &[k, v] : p) EXPECT_EQ(v, "automobile Noun") << k;
}

TEST_F(Synonyms, WithoutTaggingEntityRolesMapToThemselves) {
  table("work.syn", "term char(8), parent char(12), category char(12)", {{"car", "automobile", ""}});
  ASSERT_EQ(with(""), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 20u);
  EXPECT_EQ(p["car"], "automobile");
  EXPECT_EQ(p["car PERSON"], "automobile PERSON");
  EXPECT_EQ(p.count("car Noun"), 0u);
}

TEST_F(Synonyms, WithoutTaggingAPartOfSpeechRoleIsDropped) {
  table("work.syn", "term char(8), parent char(12), category char(12)",
        {{"car", "automobile", "NOUN"}, {"ibm", "IBM Corp", "COMPANY"}});
  ASSERT_EQ(with(""), 0);
  auto p = parents();
  EXPECT_EQ(p["car"], "automobile");
  EXPECT_EQ(p["ibm"], "IBM Corp COMPANY");
  EXPECT_EQ(p["ibm DATE"], "IBM Corp COMPANY");
  EXPECT_EQ(p.size(), 1u + 1u + 19u);
}

TEST_F(Synonyms, RolesKeepTheirOwnSpelling) {
  // Whatever the case of the data, the role is the one the providers write,
  // so that the keys meet the term table's keys.
  table("work.syn", "term char(8), parent char(12), termrole char(8), parentrole char(8)",
        {{"walking", "walk", "VERBADJ", "verbadj"}, {"abc", "ABC", "ascii", "Ascii."}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p["walking VerbAdj"], "walk VerbAdj");
  EXPECT_EQ(p["abc ASCII"], "ABC ASCII");
  EXPECT_EQ(p.size(), 2u);
}

TEST_F(Synonyms, WithoutTaggingAVerbAdjParentRoleIsAPartOfSpeech) {
  table("work.syn", "term char(8), parent char(12), category char(12)", {{"walking", "walk", "verbadj"}});
  ASSERT_EQ(with(""), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 1u);
  EXPECT_EQ(p["walking"], "walk");
}

TEST_F(Synonyms, TheSameTermTwiceKeepsTheLaterParentAndWarnsOnce) {
  table("work.syn", "term char(8), parent char(12), termrole char(8), parentrole char(8)",
        {{"car", "automobile", "Noun", "Noun"},
         {"car", "vehicle", "Noun", "Noun"},
         {"car", "motor", "Noun", "Noun"}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 1u);
  EXPECT_EQ(p["car Noun"], "motor Noun");
  EXPECT_EQ(count(710, 951), 1);
  EXPECT_TRUE(logged("The term car Noun is listed twice"));
}

TEST_F(Synonyms, TheStepWarnsOnceAboutATermListedTwice) {
  table("work.syn", "term char(8), parent char(12), termrole char(8), parentrole char(8)",
        {{"car", "automobile", "Noun", "Noun"}, {"car", "vehicle", "Noun", "Noun"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k syn=syn tagging=yes; var text; run;"), 0);
  EXPECT_EQ(count(710, 951), 1);
  EXPECT_TRUE(saw(842, 200));
}

TEST_F(Synonyms, AnEntityCategoryWithTaggingMapsEveryRoleAndWarnsOnceForADuplicate) {
  table("work.syn", "term char(8), parent char(12), category char(12)",
        {{"ibm", "IBM", "COMPANY"}, {"ibm", "IBM Corp", "COMPANY"}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 37u);
  EXPECT_EQ(p["ibm Noun"], "IBM Corp COMPANY");
  EXPECT_EQ(count(710, 952), 1);
  EXPECT_TRUE(logged("IBM Corp COMPANY"));
}

TEST_F(Synonyms, TermAndParentOnlyWithTaggingHasNoCategory) {
  table("work.syn", "term char(8), parent char(12)", {{"car", "automobile"}});
  ASSERT_EQ(with("tagging=yes"), 0);
  EXPECT_EQ(st_.lists.parents, nullptr);
  EXPECT_TRUE(saw(710, 964));
  EXPECT_EQ(sys(), messageText(710, 964));
  EXPECT_TRUE(opts().flags & PO_FAILURE_TEXT);
}

TEST_F(Synonyms, AnUnusableListLeavesItsTextInSyslexorineAfterTheStep) {
  table("work.syn", "term char(8), parent char(12)", {{"car", "automobile"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k syn=syn tagging=yes; var text; run;"), 0);
  EXPECT_TRUE(saw(842, 301));
  EXPECT_EQ(sys(), messageText(710, 964));
}

TEST_F(Synonyms, RunningLengthsFollowTheVariables) {
  table("work.syn", "term char(20), parent char(30), termrole char(5), parentrole char(5)",
        {{"car", "automobile", "Noun", ""}});
  ASSERT_EQ(with("tagging=yes"), 0);
  EXPECT_EQ(st_.doc.longestTerm, 30);
  EXPECT_EQ(st_.doc.longestRole, 12);
  EXPECT_EQ(parents()["car Noun"], "automobile Noun") << "a blank parent role takes the term's";
}

TEST_F(Synonyms, LongValuesFitTheirBuffers) {
  std::string term(1500, 'a'), parent(1800, 'b');
  table("work.syn", "term char(1500), parent char(1800), category char(20)", {{term, parent, ""}});
  ASSERT_EQ(with("tagging=yes"), 0);
  auto p = parents();
  EXPECT_EQ(p.size(), 37u);
  EXPECT_EQ(p[term + " TIME_PERIOD"], parent + " TIME_PERIOD");
}

TEST_F(Synonyms, TheStepEndsWhenTheSynonymListCannotBeRead) {
  EXPECT_LT(run("proc lexorine data=docs out=o key=k syn=nosuch; var text; run;"), 0);
  EXPECT_TRUE(saw(842, 302));
}

TEST(RoleValues, FixRoleCaseKeepsTheCanonicalSpelling) {
  struct {
    std::string in, out;
    int32_t length;
  } cases[] = {{"noun  ", "Noun  ", 4}, {"NOUN.", "Noun.", 4},     {"verbadj ", "VerbAdj ", 7},
               {"ASCII", "ASCII", 5},   {"ascii", "ASCII", 5},     {"PERSON", "PERSON", 6},
               {"12.", "12.", 0},       {"  ", "  ", 0},           {"Nouns", "Nouns", 5}};
  for (auto &c : cases) {
    std::string b = c.in;
    EXPECT_EQ(fixRoleCase(b.data(), static_cast<int32_t>(b.size())), c.length) << c.in;
    EXPECT_EQ(b, c.out) << c.in;
  }
  std::string missing = "abcdef\xFF\xFFxyzw";
  EXPECT_EQ(fixRoleCase(missing.data(), static_cast<int32_t>(missing.size())), 0);
  EXPECT_EQ(missing, std::string(12, ' '));
}

TEST(RoleValues, IsEntityIsExact) {
  EXPECT_EQ(isEntity("Noun", 4), 0);
  EXPECT_EQ(isEntity("noun", 4), 1) << "an exact comparison";
  EXPECT_EQ(isEntity("PERSON", 6), 1);
  EXPECT_EQ(isEntity("NOUN_GROUP", 10), 1);
  EXPECT_EQ(isEntity("VerbAdj", 7), 0);
  EXPECT_EQ(isEntity("x", 0), 0);
}

}  // namespace
