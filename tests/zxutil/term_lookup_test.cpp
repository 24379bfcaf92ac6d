// The term look-up read back by key: the layouts of its buffer and a key
// that is not there.
#include <gtest/gtest.h>

#include "matrix_fixture.h"
#include "zxutil/zx_lookup.h"

namespace {

class TermLookup : public MatrixHost {
 protected:
  void SetUp() override {
    MatrixHost::SetUp();
    table("work.key", "term char(10), role char(6), key num, keep char(1)",
          {{"longerterm", "Noun", "1", "Y"}, {"rain", "Verb", "2", "Y"}, {"wind", "Adj", "4", "Y"}});
    out({{"1", "1", "1"}});
    ASSERT_EQ(create("key=work.key data=work.out"), 0);
  }
  std::string buffer() { return std::string(zxu()->lookup.valueBuffer, zxu()->lookup.valueSize); }
};

TEST_F(TermLookup, TermAndRoleEachKeepTheirWholeLength) {
  termLookup &l = zxu()->lookup;
  ASSERT_EQ(initTermTagLookup(&l), 0);
  EXPECT_EQ(l.valueSize, 16);
  lookupTerm(1, &l);
  EXPECT_EQ(buffer(), "longertermNoun  ") << "no byte of the 10-character term is lost";
}

TEST_F(TermLookup, TermRoleAndAttributeNeedTheirVariables) {
  termLookup &l = zxu()->lookup;
  EXPECT_EQ(initTermTagAttrLookup(&l), 531) << "the KEY data set had no ATTRIBUTE";
  EXPECT_TRUE(saw(710, 825));
}

TEST_F(TermLookup, AKeyThatIsNotThereLeavesNoOtherTermsText) {
  termLookup &l = zxu()->lookup;
  ASSERT_EQ(initTermLookup(&l), 0);
  lookupTerm(2, &l);
  EXPECT_EQ(buffer(), "rain      ");
  lookupTerm(3, &l);
  EXPECT_EQ(buffer(), "          ");
  EXPECT_EQ(initTermLookup(&l), 0) << "opened once";
  lookupTerm(4, &l);
  EXPECT_EQ(buffer(), "wind      ");
}

}  // namespace
