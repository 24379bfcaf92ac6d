// Roles and attributes: the entity test, the normalisation of role values,
// and the attribute of a term from its characters or its provider code.
#include "term_data_fixture.h"
#include "lexorine/roles.h"

namespace {

using lxtest::TermData;

class Roles : public TermData {};

struct AttrCase {
  const char *text;
  const char *attribute;
};

TEST_F(Roles, AttributeFromTheCharacters) {
  const AttrCase cases[] = {
      {"", "Alpha   "},     {"   ", "Alpha   "}, {"bank", "Alpha   "}, {"new york", "Alpha   "},
      {"U.S.", "Abbr    "}, {"e.g", "Mixed   "}, {"A.", "Mixed   "},   {"3.14", "Mixed   "},
      {"1999", "Num     "}, {"--", "Punct   "},  {"a1", "Mixed   "},   {"19 99", "Num     "},
  };
  for (const AttrCase &c : cases) {
    termRecord r{};
    EXPECT_EQ(assignAttribute(c.text, static_cast<int32_t>(std::strlen(c.text)), &r), 0);
    EXPECT_EQ(std::string(r.attribute, 8), c.attribute) << '"' << c.text << '"';
  }
}

TEST_F(Roles, AttributeFromTheProviderCode) {
  const std::pair<int32_t, const char *> cases[] = {
      {1, "Alpha   "}, {2, "Num     "},  {4, "Punct   "},   {8, "Entity  "},
      {16, "Abbr    "}, {32, "Mixed   "}, {0, "Unknown "}, {3, "Unknown "}};
  for (auto [code, attr] : cases) {
    termRecord r{};
    EXPECT_EQ(assignAttNum(code, &r), 0);
    EXPECT_EQ(std::string(r.attribute, 8), attr) << code;
  }
}

TEST_F(Roles, EntityTestIsAnExactComparisonWithThePartOfSpeechRoles) {
  EXPECT_EQ(isEntity("Noun", 4), 0);
  EXPECT_EQ(isEntity("noun", 4), 1);
  EXPECT_EQ(isEntity("PERSON", 6), 1);
  EXPECT_EQ(isEntity("NOUN_GROUP", 10), 1);
  EXPECT_EQ(isEntity("Noun", 0), 0);
  EXPECT_EQ(isEntity("Noun", -1), 0);
  EXPECT_EQ(isEntity("Nou", 3), 1);
  for (const char *pos : zx_pos) EXPECT_EQ(isEntity(pos, static_cast<int32_t>(std::strlen(pos))), 0) << pos;
  for (const char *ent : zx_ent) EXPECT_EQ(isEntity(ent, static_cast<int32_t>(std::strlen(ent))), 1) << ent;
}

TEST_F(Roles, RoleListsHoldPartOfSpeechRolesFirst) {
  for (int32_t i = 0; i < ZX_POS_COUNT; ++i) EXPECT_STREQ(zx_both[i], zx_pos[i]);
  for (int32_t i = 0; i < ZX_ENT_COUNT; ++i) EXPECT_STREQ(zx_both[ZX_POS_COUNT + i], zx_ent[i]);
}

TEST_F(Roles, FixRoleCaseNormalisesPartOfSpeechValuesInPlace) {
  struct {
    std::string in, out;
    int32_t length;
  } cases[] = {
      {"noun  ", "Noun  ", 4},
      {"NOUN.", "Noun.", 4},
      {"verbadj", "VerbAdj", 7},
      {"PERSON", "PERSON", 6},
      {"...", "...", 0},
  };
  for (auto &c : cases) {
    std::string buf = c.in;
    EXPECT_EQ(fixRoleCase(buf.data(), static_cast<int32_t>(buf.size())), c.length) << c.in;
    EXPECT_EQ(buf, c.out) << c.in;
  }
  std::string missing = "abcdef\xff\xff  ";
  EXPECT_EQ(fixRoleCase(missing.data(), static_cast<int32_t>(missing.size())), 0);
  EXPECT_EQ(missing, std::string(10, ' '));
}

TEST_F(Roles, StemEqualToItsTermMakesNoLink) {
  quv_tkb_tree *parents = tree();
  termNode *same = lxtest::makeNode({"Bank", "Noun", 0, KX_ATTR_ALPHA, "bank"});
  termNode *plural = lxtest::makeNode({"Banks", "Noun", 5, KX_ATTR_ALPHA, "Bank"});
  options_.flags |= PO_STEMMING | PO_TAGGING;
  EXPECT_EQ(InsertChild(same, &state_, &record_, parents, &options_, 4, 4, nullptr), 0);
  EXPECT_EQ(InsertChild(plural, &state_, &record_, parents, &options_, 5, 4, nullptr), 0);
  // A second link for the same key keeps the first parent.
  termNode *other = lxtest::makeNode({"banks", "Noun", 9, KX_ATTR_ALPHA, "banking"});
  EXPECT_EQ(InsertChild(other, &state_, &record_, parents, &options_, 5, 4, nullptr), 0);
  int64_t n = 0;
  ASSERT_EQ(tkb_count(parents, &n), 0);
  EXPECT_EQ(n, 1);
  void *d = nullptr;
  int32_t dl = 0;
  ASSERT_EQ(tkb_find(parents, "banks Noun", 10, &d, &dl), 0);
  parentView p;
  ASSERT_TRUE(readParentRecord(d, dl, &p));
  EXPECT_EQ(std::string(p.text, static_cast<size_t>(p.keyLength)), "bank Noun");
  KXfreeList(same);
  KXfreeList(plural);
  KXfreeList(other);
}

TEST_F(Roles, ParentRecordsAreCheckedAgainstTheirLength) {
  char rec[64];
  int32_t len = buildParentRecord(rec, sizeof rec, 1, "automobile", 10, "Noun", 4);
  EXPECT_EQ(len, 32);
  parentView p;
  ASSERT_TRUE(readParentRecord(rec, len, &p));
  EXPECT_EQ(p.keyLength, 15);
  EXPECT_EQ(std::string(p.role, 4), "Noun");
  EXPECT_FALSE(readParentRecord(rec, 20, &p)) << "shorter than the lengths it declares";
  int32_t huge = 1 << 30;
  std::memcpy(rec + 4, &huge, 4);
  EXPECT_FALSE(readParentRecord(rec, len, &p));
  EXPECT_EQ(buildParentRecord(rec, 16, 1, "automobile", 10, nullptr, 0), -1) << "does not fit";
}

}  // namespace
