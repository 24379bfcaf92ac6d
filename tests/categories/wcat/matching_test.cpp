// Which threshold categories a text reaches, with what weight and where.
#include "wcat_fixture.h"

namespace {

using R = std::vector<Reported>;

TEST_F(WcatTest, TwoHalfTermsReachAThresholdOfOneOnceWithEveryLaterMatchCounted) {
  wcat *w = build("__threshold,Pets:1.0\ncat,x:0.5\ndog,x:0.5\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "cat"), R{});
  EXPECT_EQ(match(w, "cat dog"), (R{{0, 1.0f, {0, 2, 4, 6}}}));
  EXPECT_EQ(match(w, "cat dog cat"), (R{{0, 1.5f, {0, 2, 4, 6, 8, 10}}}));
}

TEST_F(WcatTest, ThresholdsOfZeroOrLessAndWeightsOfZeroOrLessAddNothing) {
  wcat *w = build(
      "__threshold,Zero:0\ncat,x:1\n"
      "__threshold,Negative:-1\ncat,x:1\n"
      "__threshold,Low:0.5\ncat,x:0\ndog,x:-2\nbird,x:0.5\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "cat dog"), R{});
  // "dog" records no span for Low, whose score only "bird" raises.
  EXPECT_EQ(match(w, "dog bird cat"), (R{{2, 0.5f, {4, 7}}}));
}

TEST_F(WcatTest, CategoriesComeInTheOrderTheyReachTheirThresholds) {
  wcat *w = build("__threshold,A:2\nred,x:1\nfox,x:1\n__threshold,B:1\nfox,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "fox red"), (R{{1, 1.0f, {0, 2}}, {0, 2.0f, {0, 2, 4, 6}}}));
  // One match that takes both: categories in number order.
  EXPECT_EQ(match(w, "red fox"), (R{{0, 2.0f, {0, 2, 4, 6}}, {1, 1.0f, {4, 6}}}));
}

TEST_F(WcatTest, CaseSensitiveTermsMatchOnlyTheirOwnCapitals) {
  wcat *w = build("__threshold,Fruit:1\nApple_C,x:1\n__threshold,Any:1\nPear,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "Apple"), (R{{0, 1.0f, {0, 4}}}));
  EXPECT_EQ(match(w, "apple APPLE"), R{});
  for (const char *text : {"pear", "Pear", "PEAR"})
    EXPECT_EQ(match(w, text), (R{{1, 1.0f, {0, 3}}})) << text;
}

TEST_F(WcatTest, PhrasesMatchWholeWords) {
  wcat *w = build("__threshold,City:1\nnew york,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "I love New York."), (R{{0, 1.0f, {7, 14}}}));
  EXPECT_EQ(match(w, "newyork renew yorkshire"), R{});
}

TEST_F(WcatTest, TermLinesBeforeTheFirstThresholdAreSkipped) {
  wcat *w = build("cat,x:5\n__threshold,Pets:1\ndog,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nb_terms, 1u);
  EXPECT_EQ(match(w, "cat"), R{});
  EXPECT_EQ(match(w, "dog"), (R{{0, 1.0f, {0, 2}}}));
}

TEST_F(WcatTest, MappedIdsWithATableAndOwnNumbersWithout) {
  wcat *w = build("__threshold,A:1\na,x:1\n__threshold,B:1\nb,x:1\n__threshold,C:1\nc,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(match(w, "a b c"), (R{{0, 1.0f, {0, 0}}, {1, 1.0f, {2, 2}}, {2, 1.0f, {4, 4}}}));
  w->category_ids = static_cast<int32_t *>(kx_alloc0(8));
  w->category_ids[0] = 7;
  w->category_ids[1] = 4;
  w->nb_category_ids = 2;
  // C has no rule: its own number 2 would name another category's rule.
  EXPECT_EQ(match(w, "c b a"), (R{{4, 1.0f, {2, 2}}, {7, 1.0f, {4, 4}}}));
}

}  // namespace
