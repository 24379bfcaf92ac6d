// Building one field's term matcher: which sub-matchers a field's terms
// give, the field-test sets beside it, and action sets numbered in class
// order across successive fields.
#include "categories/mcatrules/matcher_build.h"

#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"

namespace {

class TermMatcherBuild : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    enter_build_folder(dir);  // quiet builders
    fs::current_path(old);
    tk = word_tokenizer();
    add_count_tokenizer_o(tk);
  }
  void TearDown() override {
    tk->rm(tk, 0);
    free_dl_tab(starts);
    free_dl_tab(pool);
    ScratchTest::TearDown();
  }
  mcat_matcher *build(const std::string &terms, int32_t field = 0) {
    return build_mcat_matcher(file("terms" + std::to_string(field), terms).c_str(), &count, starts,
                              &pool_size, pool, &exist, &absent, &concept_entries, nullptr, field,
                              tk, nullptr, nullptr, 0, nullptr, nullptr, 0);
  }
  fs::path old = fs::current_path();
  tokenizer_o *tk = nullptr;
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  int32_t exist = 0, absent = 0, concept_entries = 0;
};

TEST_F(TermMatcherBuild, FieldTestsAloneMakeNoMatcher) {
  EXPECT_EQ(build("FIELDEXIST,0\nFIELDEXIST,3\n"), nullptr);
  EXPECT_EQ(exist, 0);
  EXPECT_EQ(absent, 100000000);
  EXPECT_EQ(count, 1u);
}

TEST_F(TermMatcherBuild, OnePlainTermGivesTheTokenizerAndAClassifier) {
  mcat_matcher *m = build("apple,0\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tokenizer, tk);
  EXPECT_NE(m->plain, nullptr);
  for (void *p : {static_cast<void *>(m->plain_case), static_cast<void *>(m->wildcard),
                  static_cast<void *>(m->question), static_cast<void *>(m->concept_terms),
                  static_cast<void *>(m->numeric), static_cast<void *>(m->literal)})
    EXPECT_EQ(p, nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(exist, 100000000);
  rm_mcat_matcher(m, 0);
}

TEST_F(TermMatcherBuild, BracketTermsArePlainWithoutConcepts) {
  RecordingHooks hooks;
  mcat_matcher *m = build("[CITY],0\n");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->plain, nullptr);
  EXPECT_EQ(m->concept_terms, nullptr);
  EXPECT_EQ(concept_entries, 0);
  EXPECT_EQ(hooks.count(), 0u);
  rm_mcat_matcher(m, 0);
}

TEST_F(TermMatcherBuild, NumberingFollowsTheClassesAndTheFields) {
  mcat_matcher *m = build("KXNUMGT5,0\napple,1\n", 0);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->numeric, nullptr);
  // The plain term's set first, then the comparison's.
  EXPECT_EQ(m->numeric->action_sets[0], 1);
  EXPECT_EQ(count, 2u);
  mcat_matcher *second = build("FIELDNOTEXIST,2\npear,3\n", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(absent, 3);  // after the plain set 2 of this field
  EXPECT_EQ(count, 4u);
  rm_mcat_matcher(m, 0);
  rm_mcat_matcher(second, 0);
}

}  // namespace
