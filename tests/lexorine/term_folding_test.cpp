// Folding documents' terms into the term table: counts, documents and term
// numbers, keys by term and role, duplicates between entities, noun groups
// and plain terms, and the selection lists.
#include "term_data_fixture.h"

namespace {

using lxtest::Term;
using lxtest::TermData;

class TermFolding : public TermData {};

TEST_F(TermFolding, TermInTwoDocumentsCountsEveryOccurrenceAndEachDocumentOnce) {
  begin();
  document({{"Bank", "Noun", 0}, {"river", "Noun", 5}, {"bank", "Noun", 11}});
  document({{"bank", "Noun", 3}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(dump("work.key"),
            "Term=bank Role=Noun Attribute=Alpha Freq=3 numdocs=2 Keep=Y Key=1 Parent=. "
            "Parent_id=1 _ispar=\n"
            "Term=river Role=Noun Attribute=Alpha Freq=1 numdocs=1 Keep=Y Key=2 Parent=. "
            "Parent_id=2 _ispar=\n");
}

TEST_F(TermFolding, SameWordWithTwoRolesGivesTwoTerms) {
  begin();
  document({{"run", "Noun", 0}, {"run", "Verb", 4}, {"run", "Verb", 8}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(dump("work.key"),
            "Term=run Role=Noun Attribute=Alpha Freq=1 numdocs=1 Keep=Y Key=1 Parent=. "
            "Parent_id=1 _ispar=\n"
            "Term=run Role=Verb Attribute=Alpha Freq=2 numdocs=1 Keep=Y Key=2 Parent=. "
            "Parent_id=2 _ispar=\n");
}

TEST_F(TermFolding, EntityAndNounGroupAtOneOffsetKeepOnlyTheEntity) {
  begin();
  document({{"bank", "Noun", 20}}, {{"New York", "NOUN_GROUP", 0}, {"old bank", "NOUN_GROUP", 16}},
           {{"New York", "LOCATION", 0, KX_ATTR_ENTITY}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(dump("work.key"),
            "Term=bank Role=Noun Attribute=Alpha Freq=1 numdocs=1 Keep=Y Key=3 Parent=. "
            "Parent_id=3 _ispar=\n"
            "Term=new york Role=LOCATION Attribute=Entity Freq=1 numdocs=1 Keep=Y Key=1 Parent=. "
            "Parent_id=1 _ispar=\n"
            "Term=old bank Role=NOUN_GROUP Attribute=Alpha Freq=1 numdocs=1 Keep=Y Key=2 "
            "Parent=. Parent_id=2 _ispar=\n");
}

TEST_F(TermFolding, DuplicateNodesAreUnlinkedAndGivenBack) {
  quv_tkb_tree *dups = tree();
  size_t before = s_->pools.live_blocks();
  termNode *ent = lxtest::makeList({{"Paris", "LOCATION", 4, KX_ATTR_ENTITY}});
  termNode *grp = lxtest::makeList({{"Paris", "NOUN_GROUP", 4}, {"big city", "NOUN_GROUP", 10}});
  termNode *main = lxtest::makeList({{"in", "Prep", 0}, {"Paris", "Prop", 4}, {"big", "Adj", 10}});
  size_t built = s_->pools.live_blocks();
  ASSERT_EQ(removeDups(ent, &grp, &main, nullptr, dups), 0);
  EXPECT_EQ(lxtest::termsOf(grp), (std::vector<std::string>{"big city"}));
  EXPECT_EQ(lxtest::termsOf(main), (std::vector<std::string>{"in", "big"}));
  // Two nodes of three blocks each (node, term, tag) went back to the pool.
  EXPECT_EQ(s_->pools.live_blocks(), built - 6);
  int64_t left = -1;
  EXPECT_EQ(tkb_count(dups, &left), 0);
  EXPECT_EQ(left, 0) << "the duplicate tree is emptied for the next document";
  KXfreeList(ent);
  KXfreeList(grp);
  KXfreeList(main);
  EXPECT_EQ(s_->pools.live_blocks(), before);
}

// Duplicates are told by their keys, the offset's digits then the term:
// "3x" at 12 repeats "23x" at 1 as it always did, and a term at another
// offset does not. The keys are kept in a table of the thread's own, so
// that a document needs no host memory for them.
TEST_F(TermFolding, DuplicatesAreToldByTheirKeysWithoutHostMemory) {
  quv_tkb_tree *dups = tree();
  termNode *ent = lxtest::makeList({{"23x", "PERSON", 1, KX_ATTR_ENTITY}});
  std::vector<lxtest::Term> groups = {{"3x", "NOUN_GROUP", 12}, {"3x", "NOUN_GROUP", 13}};
  for (int i = 0; i < 400; ++i) groups.push_back({"group " + std::to_string(i), "NOUN_GROUP", 100 + i});
  groups.push_back({"group 7", "NOUN_GROUP", 107});
  termNode *grp = lxtest::makeList(groups);
  termNode *main = lxtest::makeList({{"3x", "Noun", 13}, {"group 399", "Noun", 499}, {"group", "Noun", 499}});
  s_->pools.fail_all(true);
  const int32_t rc = removeDups(ent, &grp, &main, nullptr, dups);
  s_->pools.fail_all(false);
  ASSERT_EQ(rc, 0);
  const std::vector<std::string> kept = lxtest::termsOf(grp);
  ASSERT_EQ(kept.size(), 401u);
  EXPECT_EQ(kept.front(), "3x") << "the group at 13";
  EXPECT_EQ(lxtest::termsOf(main), (std::vector<std::string>{"group"}));
  // The next document starts with no keys; a plain "3x" at 12 repeats a
  // group "x" at 123, and a plain " apples" at 125 a group "5 apples" at
  // 12, though neither is at the other's offset.
  termNode *again = lxtest::makeList(
      {{"x", "NOUN_GROUP", 123}, {"big city", "NOUN_GROUP", 20}, {"5 apples", "NOUN_GROUP", 12}});
  termNode *plain = lxtest::makeList({{"3x", "Num", 12}, {"x", "Noun", 12}, {"city", "Noun", 20},
                                       {"big", "Adj", 20}, {" apples", "Noun", 125}, {"apples", "Noun", 125}});
  ASSERT_EQ(removeDups(nullptr, &again, &plain, nullptr, dups), 0);
  EXPECT_EQ(lxtest::termsOf(again), (std::vector<std::string>{"x", "big city", "5 apples"}));
  EXPECT_EQ(lxtest::termsOf(plain), (std::vector<std::string>{"x", "city", "big", "apples"}));
  for (termNode *l : {ent, grp, main, again, plain}) KXfreeList(l);
}

TEST_F(TermFolding, DuplicateKeyIsOffsetThenTermCutTo255Bytes) {
  lxtest::Term t{std::string(300, 'x'), "", 1234};
  termNode *n = lxtest::makeNode(t);
  char key[256];
  int32_t len = duplicateKey(n, key);
  EXPECT_EQ(len, 255);
  EXPECT_EQ(std::string(key, 4), "1234");
  EXPECT_EQ(key[255], 0);
  KXfreeList(n);
}

TEST_F(TermFolding, NewTermsAreMarkedOnlyWhenNewkeyIsGiven) {
  begin();
  document({{"bank", "Noun", 0}});
  termRecord r;
  ASSERT_TRUE(record("bank Noun", &r));
  EXPECT_EQ(r.flags & TERM_FLAG_NEW, 0);
  sets_.newkey = open("work.nk", QUV_DS_OUTPUT);
  document({{"river", "Noun", 0}});
  ASSERT_TRUE(record("river Noun", &r));
  EXPECT_EQ(r.flags & TERM_FLAG_NEW, TERM_FLAG_NEW);
}

TEST_F(TermFolding, RoleFilterWithoutTaggingDropsRolesButKeepsEntityRoles) {
  options_.flags |= PO_ROLE_FILTER;
  begin();
  document({{"bank", "Noun", 0}}, {}, {{"Paris", "LOCATION", 9, KX_ATTR_ENTITY}});
  termRecord r;
  EXPECT_TRUE(record("bank", &r));
  EXPECT_EQ(r.roleLength, -1);
  EXPECT_TRUE(record("paris LOCATION", &r));
}

TEST_F(TermFolding, LongestLengthsFollowTermsStemsAndRoles) {
  begin();
  document({{"ran", "Verb", 0, KX_ATTR_ALPHA, "running"}, {"x", "Interj", 4}});
  EXPECT_EQ(state_.longestTerm, 7);
  EXPECT_EQ(state_.longestRole, 6);
}

// The selection lists, one case per row: the options set up, the nodes of
// one document, and the term keys that end in the table.
struct SelectionCase {
  const char *name;
  char entityMode;
  const char *entities;
  char posMode;
  const char *roles;
  char attrMode;
  const char *attrs;
  std::vector<Term> terms;
  std::vector<std::string> kept;
};
void PrintTo(const SelectionCase &c, std::ostream *os) { *os << c.name; }

class Selection : public TermData, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, KeepsExactlyTheListedTerms) {
  const SelectionCase &c = GetParam();
  auto set = [](selectionList *l, char mode, const char *text) {
    ASSERT_EQ(setSelectionList(l, mode, text, static_cast<int32_t>(std::strlen(text))), 0);
  };
  set(&options_.entityList, c.entityMode, c.entities);
  set(&options_.posList, c.posMode, c.roles);
  set(&options_.attributeList, c.attrMode, c.attrs);
  begin();
  document(c.terms);
  for (const std::string &k : c.kept) {
    termRecord r;
    EXPECT_TRUE(record(k, &r)) << k;
  }
  int64_t n = -1;
  ASSERT_EQ(tkb_count(terms_, &n), 0);
  EXPECT_EQ(n, static_cast<int64_t>(c.kept.size()));
}

const Term kPerson{"Ann", "PERSON", 0, KX_ATTR_ENTITY};
const Term kPlace{"Rome", "LOCATION", 5, KX_ATTR_ENTITY};
const Term kNoun{"bank", "Noun", 10};
const Term kAdj{"red", "Adj", 15};
const Term kNum{"1999", "Num", 20, KX_ATTR_NUM};
const Term kGroup{"red bank", "NOUN_GROUP", 15};

INSTANTIATE_TEST_SUITE_P(
    Lists, Selection,
    ::testing::Values(
        SelectionCase{"EntityKeepList", 'K', "person", 'Y', "", 'Y', "", {kPerson, kPlace, kNoun},
                      {"ann PERSON", "bank Noun"}},
        SelectionCase{"EntityDropList", 'D', "PERSON", 'Y', "", 'Y', "", {kPerson, kPlace},
                      {"rome LOCATION"}},
        SelectionCase{"EntityModeNoneStillKeepsEntities", 'N', "", 'N', "", 'Y', "", {kPerson},
                      {"ann PERSON"}},
        SelectionCase{"RoleDropList", 'N', "", 'D', "Noun", 'Y', "", {kNoun, kAdj}, {"red Adj"}},
        SelectionCase{"AttributeDropListByPrefix", 'N', "", 'Y', "", 'D', "Nu", {kNoun, kNum},
                      {"bank Noun"}},
        SelectionCase{"RoleKeepListWithoutAttributeList", 'N', "", 'K', "Noun Verb", 'Y', "",
                      {kNoun, kAdj, kNum}, {"bank Noun"}},
        SelectionCase{"RoleKeepListAdjKeptByAttributeKeepList", 'N', "", 'K', "Noun Verb", 'K',
                      "Num", {kNoun, kAdj, kNum}, {"bank Noun", "1999 Num"}},
        SelectionCase{"DropListsDoNotApplyToEntities", 'N', "", 'D', "PERSON", 'D', "Entity",
                      {kPerson}, {"ann PERSON"}},
        // The documented ways to keep entities alone: every entity, or the
        // listed types, with an attribute list that keeps Entity only.
        SelectionCase{"AttributeKeepListOfEntityKeepsEveryEntityAlone", 'N', "", 'Y', "", 'K',
                      "Entity", {kPerson, kPlace, kNoun, kGroup, kNum},
                      {"ann PERSON", "rome LOCATION"}},
        SelectionCase{"EntityKeepListWithAttributeKeepListKeepsTheListedTypesAlone", 'K', "person",
                      'Y', "", 'K', "Entity", {kPerson, kPlace, kNoun, kGroup},
                      {"ann PERSON"}},
        // A role keep list keeps every entity, and noun groups only when
        // NOUN_GROUP is listed.
        SelectionCase{"RoleKeepListKeepsEntitiesAndDropsUnlistedGroups", 'N', "", 'K', "Noun", 'Y',
                      "", {kPerson, kNoun, kGroup}, {"ann PERSON", "bank Noun"}},
        SelectionCase{"RoleKeepListWithNounGroupKeepsTheGroups", 'N', "", 'K', "Noun NOUN_GROUP",
                      'Y', "", {kNoun, kAdj, kGroup}, {"bank Noun", "red bank NOUN_GROUP"}},
        SelectionCase{"AttributeKeepListAlone", 'N', "", 'Y', "", 'K', "Alpha",
                      {kNoun, kNum, kGroup}, {"bank Noun", "red bank NOUN_GROUP"}}),
    [](const ::testing::TestParamInfo<SelectionCase> &i) { return std::string(i.param.name); });

TEST_F(TermFolding, IgnoreListDropsTermsAndRetainListKeepsTermsOrStems) {
  state_.listKeyBuffer = static_cast<char *>(xmalloc(8, 0));
  lists_.ignore = listTree(8, {"the"});
  begin();
  document({{"The", "Det", 0}, {"bank", "Noun", 4}});
  termRecord r;
  EXPECT_FALSE(record("the Det", &r));
  EXPECT_TRUE(record("bank Noun", &r));

  lists_.ignore = nullptr;
  lists_.retain = listTree(8, {"bank"});
  state_.listKeyBuffer = nullptr;  // the look-ups do not depend on the step's buffer
  document({{"banks", "Noun", 0, KX_ATTR_ALPHA, "bank"},
            {"river", "Noun", 6},
            {"riverbankings", "Noun", 12, KX_ATTR_ALPHA, "bank"}});
  EXPECT_TRUE(record("banks Noun", &r)) << "kept through its stem";
  EXPECT_FALSE(record("river Noun", &r));
  EXPECT_FALSE(record("riverbankings Noun", &r)) << "longer than the list's keys";
}

}  // namespace

namespace {

class PoolExhaustion : public lxtest::TermData {};

TEST_F(PoolExhaustion, FoldingWithoutMemoryForTheKeyAnswersPoolExhausted) {
  begin();
  termNode *l = lxtest::makeList({{"bank", "Noun", 0}});
  s_->pools.fail_all(true);
  EXPECT_EQ(processList(l, &state_, &lists_, &options_, terms_, rows_, &sets_),
            QUV_RC_POOL_EXHAUSTED);
  s_->pools.fail_all(false);
  KXfreeList(l);
}

TEST_F(PoolExhaustion, KeyWriterWithoutMemoryAnswersPoolExhaustedAndLeavesKeyToTheStep) {
  begin();
  document({{"bank", "Noun", 0}});
  sets_.key = open("work.key", QUV_DS_OUTPUT);
  s_->pools.fail_all(true);
  EXPECT_EQ(finish(), QUV_RC_POOL_EXHAUSTED);
  s_->pools.fail_all(false);
  ASSERT_NE(sets_.key, nullptr);
  EXPECT_EQ(closeStepOutputs(&sets_, false), 0);
  EXPECT_EQ(xoexist("work.key", -1), 0);
}

}  // namespace
