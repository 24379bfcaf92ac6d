// The DATA= reader: postings in document order, the names it accepts,
// the notes written once, and every damaged DATA= data set refused.
#include <gtest/gtest.h>

#include "matrix_fixture.h"

namespace {

class DataReader : public MatrixHost {};

TEST_F(DataReader, RowColEntryReadLikeTermnumDocumentCount) {
  for (const char *names : {"_termnum_ num, _document_ num, _count_ num", "row num, col num, entry num",
                            "col1 num, col2 num, col3 num"}) {
    out({{"1", "2", "3"}, {"2", "1", "1"}}, names);
    ASSERT_EQ(create("data=work.out", "control release;"), 0) << names;
  }
  out({{"1", "2", "3"}, {"2", "1", "1"}}, "row num, col num, entry num");
  ASSERT_EQ(create("data=work.out"), 0);
  EXPECT_TRUE(saw(710, 831)) << "no KEY data set: a default table";
  EXPECT_EQ(m().numDocs, 2);
  ASSERT_EQ(m().numTerms, 2);
  EXPECT_EQ(postings(1), std::vector<int64_t>{2});
  EXPECT_EQ(term(1).postingHead->count, 3);
  EXPECT_EQ(term(2).keepFlag, 'Y');
}

TEST_F(DataReader, PostingsMetOutOfOrderEndInDocumentOrder) {
  out({{"5", "3", "1"}, {"5", "1", "2"}, {"5", "2", "3"}, {"4", "7", "1"}});
  ASSERT_EQ(create("data=work.out"), 0);
  EXPECT_EQ(postings(5), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(term(5).postingTail->docSlot, 2);
  EXPECT_EQ(m().numDocs, 7);
  for (int64_t d : {4, 5, 6}) EXPECT_EQ(m().docs[d - 1].docId, -1) << d;
  EXPECT_EQ(term(3).key, -1) << "terms 4 and 5 seen, 3 stays empty";
}

TEST_F(DataReader, RepeatsAndTermsBeyondTheTableAreNotedOnce) {
  flatKey({1, 2, 3, 4, 5, 6, 7, 8});
  out({{"5", "3", "1"}, {"5", "3", "4"}, {"5", "3", "2"}, {"9", "1", "1"}, {"9", "2", "1"},
       {"6", "2", "1"}, {"6", "2", "1"}});
  ASSERT_EQ(create("key=work.key data=work.out"), 0);
  EXPECT_EQ(count(887), 1);
  EXPECT_EQ(count(520), 1);
  ASSERT_EQ(postings(5), std::vector<int64_t>{3});
  EXPECT_EQ(term(5).postingHead->count, 1) << "the row met first stays";
  EXPECT_EQ(postings(6), std::vector<int64_t>{2});
}

struct Damage {
  const char *name;
  const char *columns;
  Rows rows;
  int32_t message;
  int32_t code;
};

class DamagedData : public DataReader, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedData, IsRefusedWithItsMessage) {
  const Damage &d = GetParam();
  table("work.out", d.columns, d.rows);
  EXPECT_EQ(create("data=work.out"), kRefused);
  EXPECT_TRUE(saw(710, d.message)) << d.message;
  expectCode(d.code);
  EXPECT_EQ(macro("ZS"), nullptr);
}

const char kCols[] = "_termnum_ num, _document_ num, _count_ num";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedData,
    ::testing::Values(
        Damage{"NoObservations", kCols, {}, 861, 531},
        Damage{"NoTermVariable", "_document_ num, _count_ num", {{"1", "1"}}, 827, 527},
        Damage{"NoDocumentVariable", "_termnum_ num, _count_ num", {{"1", "1"}}, 827, 527},
        Damage{"NoCountVariable", "_termnum_ num, _document_ num", {{"1", "1"}}, 827, 527},
        Damage{"CountZero", kCols, {{"1", "1", "0"}}, 824, 531},
        Damage{"CountNegative", kCols, {{"1", "1", "-3"}}, 824, 531},
        Damage{"MissingTerm", kCols, {{".", "1", "1"}}, 818, 531},
        Damage{"MissingDocument", kCols, {{"1", ".", "1"}}, 818, 531},
        Damage{"FractionalTerm", kCols, {{"1.5", "1", "1"}}, 819, 531},
        Damage{"FractionalCount", kCols, {{"1", "1", "2.5"}}, 819, 531},
        Damage{"TermZero", kCols, {{"0", "1", "1"}}, 819, 531},
        Damage{"DocumentNegative", kCols, {{"1", "-1", "1"}}, 819, 531},
        Damage{"DocumentAbove2To53", kCols, {{"1", "1e17", "1"}}, 820, 531},
        Damage{"TermAbove2To53", kCols, {{"1e300", "1", "1"}}, 820, 531},
        Damage{"CountAbove32Bits", kCols, {{"1", "1", "4294967296"}}, 847, 531},
        Damage{"CharacterCount", "_termnum_ num, _document_ num, _count_ char(4)",
               {{"1", "1", "2"}}, 539, 531}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
