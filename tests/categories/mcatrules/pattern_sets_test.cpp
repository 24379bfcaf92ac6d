// The pattern sets of question-mark, wildcard and literal terms, and the
// classifier matchers of plain terms, matched on word texts as the term
// matcher writes them ("/w1/w2/").
#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/pattern_set_build.h"

#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/fpat.h"

#include <algorithm>

namespace {

struct Sets {
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  ~Sets() {
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
  // The members of action set a.
  std::vector<int32_t> members(int32_t a) const {
    std::vector<int32_t> out;
    for (int32_t i = get_at_dl_tab(starts, static_cast<uint32_t>(a));
         get_at_dl_tab(pool, static_cast<uint32_t>(i)) != 100000001; ++i)
      out.push_back(get_at_dl_tab(pool, static_cast<uint32_t>(i)));
    return out;
  }
};

// The action sets the set reports over the whole text, as term numbers.
std::vector<std::vector<int32_t>> found(fpat *f, const Sets &s, const std::string &text) {
  dl_tab *positions = init_dl_tab(4), *values = init_dl_tab(4);
  const int32_t n = match_string_fpat(positions, nullptr, values, text.c_str(), f, 0);
  std::vector<std::vector<int32_t>> out;
  for (int32_t k = 0; k < n; ++k) out.push_back(s.members(get_at_dl_tab(values, static_cast<uint32_t>(k)) - 1));
  free_dl_tab(positions);
  free_dl_tab(values);
  return out;
}

class PatternSets : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    tk = word_tokenizer();
    add_count_tokenizer_o(tk);  // the test's own reference
    set_no_dicnum_trace(1);
  }
  void TearDown() override {
    tk->rm(tk, 0);
    ScratchTest::TearDown();
  }
  tokenizer_o *tk = nullptr;
};

TEST_F(PatternSets, QuestionMarkStandsForOneWordCharacter) {
  Sets s;
  fpat *f = build_fpat_mcat_matcher(file("cl8", "col?r,0\n").c_str(), tk, nullptr, &s.count,
                                    s.starts, &s.pool_size, s.pool, 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found(f, s, "/color/"), (std::vector<std::vector<int32_t>>{{0}}));
  EXPECT_EQ(found(f, s, "/colxr/"), (std::vector<std::vector<int32_t>>{{0}}));
  EXPECT_EQ(found(f, s, "/col\xE9r/"), (std::vector<std::vector<int32_t>>{{0}}));
  for (const char *no : {"/col-r/", "/col\xFDr/", "/col\xFEr/", "/col\xFFr/", "/colr/"})
    EXPECT_EQ(found(f, s, no), std::vector<std::vector<int32_t>>{}) << no;
  rm_fpat(f, 0);
}

TEST_F(PatternSets, OverlappingQuestionTermsUniteTheirSets) {
  Sets s;
  fpat *f = build_fpat_mcat_matcher(file("cl8", "c?t,4\n?at,9\n").c_str(), tk, nullptr, &s.count,
                                    s.starts, &s.pool_size, s.pool, 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found(f, s, "/cat/"), (std::vector<std::vector<int32_t>>{{4, 9}}));
  EXPECT_EQ(found(f, s, "/cut/"), (std::vector<std::vector<int32_t>>{{4}}));
  EXPECT_EQ(found(f, s, "/bat/"), (std::vector<std::vector<int32_t>>{{9}}));
  rm_fpat(f, 0);
}

TEST_F(PatternSets, EqualQuestionKeysShareOneSet) {
  Sets s;
  fpat *f = build_fpat_mcat_matcher(file("cl8", "d?g,2\nd?g,5\n").c_str(), tk, nullptr, &s.count,
                                    s.starts, &s.pool_size, s.pool, 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(s.count, 1u);
  EXPECT_EQ(found(f, s, "/dog/"), (std::vector<std::vector<int32_t>>{{2, 5}}));
  rm_fpat(f, 0);
}

TEST_F(PatternSets, WildcardEndsAfterAQuestionMark) {
  Sets s;
  // a*p? goes to the question-mark class: the '?' is expanded and the
  // wildcard lets the key begin inside a word.
  fpat *f = build_fpat_mcat_matcher(file("cl8", "*p?,3\n").c_str(), tk, nullptr, &s.count,
                                    s.starts, &s.pool_size, s.pool, 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found(f, s, "/cheapo/"), (std::vector<std::vector<int32_t>>{{3}}));
  EXPECT_EQ(found(f, s, "/cheap/"), std::vector<std::vector<int32_t>>{});
  rm_fpat(f, 0);
}

TEST_F(PatternSets, WildcardTerms) {
  Sets s;
  fpat *f = build_fpat_mcat_matcher(file("cl3", "app*,1\n*ple,2\napp*,6\n").c_str(), tk, nullptr,
                                    &s.count, s.starts, &s.pool_size, s.pool, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(s.count, 2u);
  // Keys "/app" and "ple/": a word that begins or ends so.
  EXPECT_EQ(s.members(0), (std::vector<int32_t>{1, 6}));
  auto got = found(f, s, "/apples/");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{{1, 6}}));
  got = found(f, s, "/maple/");
  EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{{2}}));
  EXPECT_EQ(found(f, s, "/happy/"), std::vector<std::vector<int32_t>>{});
  rm_fpat(f, 0);
}

TEST_F(PatternSets, LiteralBlankMatchesAnyRunOfBlanks) {
  Sets s;
  fpat *f = build_literal_fpat_mcat_matcher(file("cl11", "New  York,6\nsalt,pepper,7\n").c_str(),
                                            &s.count, s.starts, &s.pool_size, s.pool);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(slurp(path("cl11.m1.tmp")), "New York,6\nsalt\\cpepper,7\n");
  for (const char *text : {"in New York now", "in New  York now", "in New     York now"})
    EXPECT_EQ(found(f, s, text), (std::vector<std::vector<int32_t>>{{6}})) << text;
  EXPECT_EQ(found(f, s, "NewYork"), std::vector<std::vector<int32_t>>{});
  rm_fpat(f, 0);
}

TEST_F(PatternSets, ClassifierMatcherKeysTokens) {
  Sets s;
  clmatcher *m = build_clmatcher_mcat_matcher(
      file("cl1", "new york,0\nnew  york,3\n!!!,4\nboston,5\n").c_str(), tk, nullptr, &s.count,
      s.starts, &s.pool_size, s.pool);
  ASSERT_NE(m, nullptr);
  // Two texts that tokenize alike share one set; punctuation only is dropped.
  EXPECT_EQ(slurp(path("cl1.m3.tmp")), "boston,0\nnew/york,1\n");
  EXPECT_EQ(s.members(1), (std::vector<int32_t>{0, 3}));
  dl_tab *tokens = init_dl_tab(4), *bytes = init_dl_tab(4);
  d_string *infos = init_d_string(16);
  EXPECT_EQ(match_string_clmatcher(tokens, bytes, infos, "I saw new york", 0, m), 1);
  EXPECT_STREQ(infos->buffer, "1");
  EXPECT_EQ(get_at_dl_tab(bytes, 0), 6);
  EXPECT_EQ(get_at_dl_tab(bytes, 1), 13);
  free_dl_tab(tokens);
  free_dl_tab(bytes);
  free_d_string(infos);
  rm_clmatcher(m, 0);
  Sets none;
  EXPECT_EQ(build_clmatcher_mcat_matcher(file("cl2", "!!!,1\n").c_str(), tk, nullptr, &none.count,
                                         none.starts, &none.pool_size, none.pool),
            nullptr);
  EXPECT_EQ(none.count, 0u);
}

}  // namespace
