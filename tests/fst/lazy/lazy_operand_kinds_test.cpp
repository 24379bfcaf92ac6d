// The lazy union and intersection over operands of every layout kind,
// editable and read-only: the words and types they give, and membership
// through the generic matcher (which resets the object before each walk).
#include <gtest/gtest.h>

#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_inter.h"
#include "fst/lazy/dyn_union.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "lazy_walk.h"

namespace {

using fst_test::typed_fso;
using lazy_test::words_of;

class LazyOperandKinds : public ::testing::TestWithParam<fst_test::layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
  // "ab" (7), "ac" (8), "b" (9) against "ab" (1), "b" (2), "bc" (3).
  FSOBJECT *first() const {
    return typed_fso(GetParam(), "0a1 1b2 1c3 0b4", {{2, 7}, {3, 8}, {4, 9}});
  }
  FSOBJECT *second() const {
    return typed_fso(GetParam(), "0a1 1b2 0b3 3c4", {{2, 1}, {3, 2}, {4, 3}});
  }
};

TEST_P(LazyOperandKinds, UnionGivesEveryWordWithOperandOneTypesFirst) {
  FSOBJECT *u = dyn_union_fso(first(), second(), 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(words_of(u),
            (std::map<std::string, int32_t>{{"ab", 7}, {"ac", 8}, {"b", 9}, {"bc", 3}}));
  EXPECT_EQ(isin_fso("bc", u, '|', ' ', nullptr), 3u);
  EXPECT_EQ(isin_fso("c", u, '|', ' ', nullptr), FSO_ABSENT);
  rm_fsobject(u);
}

TEST_P(LazyOperandKinds, IntersectionGivesTheCommonWords) {
  const int32_t bands[] = {0, 0, static_cast<int32_t>(FSO_END)};
  FSOBJECT *i = dyn_inter_match_1(first(), second(), 0, 0, 0, bands);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(words_of(i), (std::map<std::string, int32_t>{{"ab", 7}, {"b", 9}}));
  EXPECT_EQ(isin_fso("ab", i, '|', ' ', nullptr), 7u);
  EXPECT_EQ(isin_fso("ac", i, '|', ' ', nullptr), FSO_ABSENT);
  rm_fsobject(i);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LazyOperandKinds, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, LazyOperandKinds,
                         ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

}  // namespace
