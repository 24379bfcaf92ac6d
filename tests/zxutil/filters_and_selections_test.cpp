// Filters, their undo, SELECT reductions and lists, and synonyms on small
// matrices.
#include <gtest/gtest.h>

#include "matrix_fixture.h"
#include "zxutil/zx_maintenance.h"

namespace {

class Filters : public MatrixHost {
 protected:
  // Terms 1 to 6 over documents 1 to 6: term t is in documents 1..t;
  // term 6 is a child of term 5.
  void SetUp() override {
    MatrixHost::SetUp();
    Rows key, rows;
    for (int t = 1; t <= 6; ++t) {
      key.push_back({"t" + std::to_string(t), std::to_string(t), "Y", t == 6 ? "5" : ".", t == 6 ? "." : " "});
      for (int d = 1; d <= t; ++d) rows.push_back({std::to_string(t), std::to_string(d), "1"});
    }
    table("work.key", "term char(4), key num, keep char(1), parent num, _ispar char(1)", key);
    out(rows);
    ASSERT_EQ(create("key=work.key data=work.out"), 0);
  }
  std::vector<int32_t> termMarks() {
    std::vector<int32_t> v;
    for (int64_t k = 1; k <= 6; ++k) v.push_back(term(k).excluded);
    return v;
  }
  std::vector<int32_t> docMarks() {
    std::vector<int32_t> v;
    for (int64_t d = 0; d < m().numDocs; ++d) v.push_back(m().docs[d].filterStamp);
    return v;
  }
};

TEST_F(Filters, TermlistKeepsOrRemovesTheListedFamilies) {
  ASSERT_EQ(step("filter termlist=3 5;"), 0);
  EXPECT_EQ(termMarks(), (std::vector<int32_t>{1, 1, 0, 1, 0, 0}));
  ASSERT_EQ(step("filter undo;"), 0);
  ASSERT_EQ(step("filter termlist=3 5 complement;"), 0);
  EXPECT_EQ(termMarks(), (std::vector<int32_t>{0, 0, 1, 0, 1, 1}));
}

TEST_F(Filters, InDocsKeepsTheDocumentsOfTheTermItself) {
  ASSERT_EQ(step("filter termlist=2 indocs;"), 0);
  EXPECT_EQ(docMarks(), (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(termMarks(), (std::vector<int32_t>(6, 0)));
}

TEST_F(Filters, ADocumentRemovedTwiceIsNoted) {
  ASSERT_EQ(step("filter doclist=2 4 complement;"), 0);
  EXPECT_EQ(docMarks(), (std::vector<int32_t>{0, 1, 0, 1, 0, 0}));
  clearLog();
  ASSERT_EQ(step("filter doclist=4 complement;"), 0);
  EXPECT_TRUE(saw(710, 834));
  ASSERT_EQ(step("filter doclist=1 3;"), 0);
  EXPECT_EQ(docMarks(), (std::vector<int32_t>{0, 1, 0, 1, 3, 3})) << "earlier levels keep their marks";
}

TEST_F(Filters, UndoRestoresExactlyTheMarksOfItsLevel) {
  ASSERT_EQ(step("filter doclist=6 complement;"), 0);
  const auto docsBefore = docMarks();
  ASSERT_EQ(step("filter reducef=3;"), 0);
  EXPECT_EQ(termMarks(), (std::vector<int32_t>{2, 2, 0, 0, 0, 0}));
  ASSERT_EQ(step("filter undo;"), 0);
  EXPECT_EQ(termMarks(), (std::vector<int32_t>(6, 0)));
  EXPECT_EQ(docMarks(), docsBefore);
  EXPECT_EQ(zxu()->filter.filterLevel, 1);
}

TEST_F(Filters, UndoRefusalsAreNotes) {
  filterState &f = zxu()->filter;
  struct {
    const char *statement;
    int32_t message;
  } cases[] = {{"filter undo;", 841}, {"filter undoall;", 841}, {"search undo;", 524}};
  for (const auto &c : cases) {
    clearLog();
    ASSERT_EQ(step(c.statement), 0) << c.statement;
    EXPECT_TRUE(saw(710, c.message)) << c.statement;
  }
  // A filter level on top: a search undo is refused with 517, an undo of
  // every search with 518.
  ASSERT_EQ(step("filter doclist=1 complement;"), 0);
  EXPECT_EQ(undoSearch(&m(), &f), 0);
  EXPECT_TRUE(saw(710, 517));
  EXPECT_EQ(undoAllSearch(&m(), &f), 0);
  EXPECT_TRUE(saw(710, 518));
  EXPECT_EQ(f.filterLevel, 1);
}

TEST_F(Filters, ReduceNKeepsTheLaterOfEqualWeights) {
  // Terms 1, 2, 3 only, one document each: equal weights.
  ASSERT_EQ(step("control release;"), 0);
  flatKey({1, 2, 3});
  out({{"1", "1", "1"}, {"2", "2", "1"}, {"3", "3", "1"}});
  ASSERT_EQ(create("key=work.key data=work.out", "select reducen=2;"), 0);
  EXPECT_EQ(term(1).keepFlag, 'N');
  EXPECT_EQ(term(2).keepFlag, 'Y');
  EXPECT_EQ(term(3).keepFlag, 'Y');
}

TEST_F(Filters, StopAndSynonymDataSetsReadBackToTheSameState) {
  ASSERT_EQ(step("syn parent=1 childlist=2 3; select drop=4; output stop=work.stop syn=work.syn;"), 0);
  std::vector<char> keep;
  for (int64_t k = 1; k <= 6; ++k) keep.push_back(term(k).keepFlag);
  ASSERT_EQ(step("control release;"), 0);
  table("work.key", "term char(4), key num, keep char(1)",
        {{"a", "1", "Y"}, {"b", "2", "Y"}, {"c", "3", "Y"}, {"d", "4", "Y"}, {"e", "5", "Y"}, {"f", "6", "Y"}});
  ASSERT_EQ(create("key=work.key data=work.out", "syn syndata=work.syn; select dropdata=work.stop;"), 0);
  std::vector<char> again;
  for (int64_t k = 1; k <= 6; ++k) again.push_back(term(k).keepFlag);
  EXPECT_EQ(again, keep);
  EXPECT_EQ(term(1).next, &term(2));
  EXPECT_EQ(term(2).next, &term(3));
  EXPECT_EQ(term(5).next, &term(6));
  // UNSET of a parent breaks its family up.
  ASSERT_EQ(step("syn parent=1 unset;"), 0);
  EXPECT_EQ(term(1).next, nullptr);
  EXPECT_EQ(term(2).prev, nullptr);
  EXPECT_EQ(term(3).prev, nullptr);
}

TEST_F(Filters, ParentTermIsFoundByItsText) {
  ASSERT_EQ(step("syn parentterm='t1' childlist=2;"), 0);
  EXPECT_EQ(term(2).prev, &term(1));
  clearLog();
  ASSERT_EQ(step("syn parentterm='nothere' childlist=3;"), 0);
  EXPECT_EQ(term(3).prev, nullptr);
}

class ThirtyDocuments : public MatrixHost {};

TEST_F(ThirtyDocuments, ReducePFiftyRemovesTermsInFifteenOrMore) {
  Rows rows;
  const int in[] = {15, 14, 30, 16};
  for (int t = 1; t <= 4; ++t)
    for (int d = 1; d <= in[t - 1]; ++d) rows.push_back({std::to_string(t), std::to_string(d), "1"});
  flatKey({1, 2, 3, 4});
  out(rows);
  ASSERT_EQ(create("key=work.key data=work.out", "filter reducep=50;"), 0);
  EXPECT_EQ(term(1).excluded, 1);
  EXPECT_EQ(term(2).excluded, 0);
  EXPECT_EQ(term(3).excluded, 1);
  EXPECT_EQ(term(4).excluded, 1);
}

}  // namespace
