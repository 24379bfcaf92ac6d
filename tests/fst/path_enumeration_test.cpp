// Path enumerators on every layout kind (the extended walker) and on the
// reference layout through the old interface: order of paths, the end,
// growth past the size given at creation, and the texts of a path.
#include "fst/npath_fso.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::char_fso;
using fst_test::layout_kind;

namespace {

class PathEnumeration : public ::testing::TestWithParam<layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

std::vector<std::string> npaths(FSOBJECT *fso, uint32_t capacity) {
  std::vector<std::string> out;
  npath_fso *p = init_npath_fso(capacity, fso);
  d_string *text = init_d_string(16), *work = init_d_string(16);
  for (uint32_t r = first_npath_fso(p, fso, 0); r != FSO_ABSENT; r = next_npath_fso(p, fso)) {
    dsprint_npath_fso(text, work, p, fso, ":", "/");
    out.push_back(text->buffer);
  }
  free_d_string(work);
  free_d_string(text);
  rm_npath_fso(p, 0);
  return out;
}

std::vector<std::string> old_paths(FSOBJECT *fso, uint32_t maximum) {
  std::vector<std::string> out;
  path_fso *p = init_path_fso(maximum);
  d_string *text = init_d_string(16), *work = init_d_string(16);
  for (uint32_t r = first_path_fso(p, fso, 0); r != FSO_ABSENT; r = next_path_fso(p, fso)) {
    dsprint_path_fso(text, work, p, fso, ":", "/");
    out.push_back(text->buffer);
  }
  free_d_string(work);
  free_d_string(text);
  free_path_fso(&p);
  EXPECT_EQ(p, nullptr);
  return out;
}

TEST_P(PathEnumeration, WordsInDepthFirstOrderThenTheEnd) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 1b2 2c3 0b4", {2, 3, 4});
  EXPECT_EQ(npaths(fso, 10), (std::vector<std::string>{"ab", "abc", "b"}));
  rm_fsobject(fso);
}

TEST_P(PathEnumeration, AFinalStartStateAloneGivesNoPath) {
  FSOBJECT *fso = char_fso(GetParam(), "", {0});
  EXPECT_TRUE(npaths(fso, 10).empty());
  rm_fsobject(fso);
}

TEST_P(PathEnumeration, PathsLongerThanTheCapacityGrowIt) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 1b2 2c3 3d4 4e5 5f6", {6});
  EXPECT_EQ(npaths(fso, 1), (std::vector<std::string>{"abcdef"}));
  rm_fsobject(fso);
}

TEST_P(PathEnumeration, TargetStateEndsThePath) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 1b2 0c2", {2});
  npath_fso *p = init_npath_fso(4, fso);
  EXPECT_EQ(first_npath_from_to_fso(p, fso, 0, 1), 0u);
  EXPECT_EQ(p->length, 1u);
  EXPECT_EQ(next_npath_from_to_fso(p, fso, 1), FSO_ABSENT);
  rm_npath_fso(p, 0);
  rm_fsobject(fso);
}

TEST_P(PathEnumeration, ListingPrintsEveryPath) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 1b2 0c2", {2});
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { lst_paths_fso(f, fso); }), "ab\nc\n");
  rm_fsobject(fso);
}

// States 1 and 4 are neither final nor have transitions: the walk stops
// at the first, the listing goes on past both.
TEST_P(PathEnumeration, ListingGoesPastDeadEnds) {
  FSOBJECT *fso = char_fso(GetParam(), "0a1 0b2 2c3 2d4 0e5", {3, 5});
  EXPECT_TRUE(npaths(fso, 10).empty());
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { lst_paths_fso(f, fso); }), "bc\ne\n");
  rm_fsobject(fso);
}

std::vector<std::string> simple_paths(FSOBJECT *fso) {
  struct sink {
    FSOBJECT *fso;
    std::vector<std::string> out;
  } k{fso, {}};
  fst_paths::each_simple_path(
      fso, 0,
      [](void *data, const std::vector<std::vector<uint32_t>> &labels, uint32_t length) {
        auto *s = static_cast<sink *>(data);
        d_string *text = init_d_string(16), *work = init_d_string(16);
        fst_paths::path_text(text, work, s->fso, length, labels, ":", "/", true);
        s->out.push_back(text->buffer != nullptr ? text->buffer : "");
        free_d_string(work);
        free_d_string(text);
      },
      &k);
  return k.out;
}

// On an acyclic object the simple paths are the walker's, in its order; on
// a cyclic one (where the walker never ends) each path passes no state twice.
TEST_P(PathEnumeration, SimplePathsEndOnCycles) {
  FSOBJECT *acyclic = char_fso(GetParam(), "0a1 1b2 2c3 0b4", {2, 3, 4});
  EXPECT_FALSE(fst_paths::reaches_cycle(acyclic, 0));
  EXPECT_EQ(simple_paths(acyclic), npaths(acyclic, 10));
  rm_fsobject(acyclic);
  FSOBJECT *cyclic = char_fso(GetParam(), "0a1 1b0 1c2 2d2 2e3", {1, 3});
  EXPECT_TRUE(fst_paths::reaches_cycle(cyclic, 0));
  EXPECT_FALSE(fst_paths::reaches_cycle(cyclic, 3));
  EXPECT_EQ(simple_paths(cyclic), (std::vector<std::string>{"a", "ace"}));
  rm_fsobject(cyclic);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathEnumeration, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, PathEnumeration, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(Lazy, PathEnumeration, ::testing::ValuesIn(fst_test::lazy_kinds()),
                         fst_test::layout_kind_name);

class OldInterfacePaths : public ::testing::Test {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

// A path longer than the walker's maximum once overran its arrays.
TEST_F(OldInterfacePaths, LongerThanTheMaximumGrows) {
  RecordingHooks quiet;
  FSOBJECT *fso = char_fso(fst_test::layout_kinds()[1], "0a1 1b2 2c3 3d4 4e5 0x5", {5});
  EXPECT_EQ(old_paths(fso, 2), (std::vector<std::string>{"abcde", "x"}));
  rm_fsobject(fso);
}

TEST_F(OldInterfacePaths, IntLabelsAddUp) {
  RecordingHooks quiet;
  FSOBJECT *fso = fst_test::new_ref_fso(1, {alp_int_to_alph_o(init_alp_int(FSO_ABSENT))});
  for (int i = 0; i < 3; ++i) fso->addState(fso);
  uint32_t three = 3, four = 4;
  fso->addTrans(fso, 0, &three, 1);
  fso->addTrans(fso, 1, &four, 2);
  fso->setStateType(fso, 2, 5);
  EXPECT_EQ(old_paths(fso, 4), (std::vector<std::string>{"7"}));
  EXPECT_EQ(npaths(fso, 4), (std::vector<std::string>{"7"}));
  rm_fsobject(fso);
}

// The one path a:b then c:d over two CHAR bands.
FSOBJECT *two_band_path() {
  ALPH_O *ascii = get_alp_ascii_alph_o('0');
  FSOBJECT *fso = fst_test::new_ref_fso(2, {ascii, ascii});
  for (int i = 0; i < 3; ++i) fso->addState(fso);
  uint32_t ab[2] = {'a', 'b'}, cd[2] = {'c', 'd'};
  fso->addTrans(fso, 0, ab, 1);
  fso->addTrans(fso, 1, cd, 2);
  fso->setStateType(fso, 2, 5);
  return fso;
}

TEST_F(OldInterfacePaths, TwoBandsWithSeparators) {
  RecordingHooks quiet;
  FSOBJECT *fso = two_band_path();
  EXPECT_EQ(npaths(fso, 4), (std::vector<std::string>{"a:b/c:d/"}));
  EXPECT_EQ(old_paths(fso, 4), (std::vector<std::string>{"a:b/c:d/"}));
  rm_fsobject(fso);
}

// The vlabel texts: the transition separator between transitions only, and
// appended after what the output held.
TEST_F(OldInterfacePaths, LabelTextsJoinedBySeparators) {
  RecordingHooks quiet;
  FSOBJECT *fso = two_band_path();
  path_fso *p = init_path_fso(1);
  ASSERT_NE(first_path_fso(p, fso, 0), FSO_ABSENT);
  d_string *out = strdup_d_string(">");
  char work[1001];
  strcat_path_d_string_fso(out, p, fso, ":", "/", work);
  EXPECT_STREQ(out->buffer, ">a:b/c:d");
  char raw[64];
  memset(raw, 'x', sizeof raw);
  EXPECT_EQ(sprint_path_fso(raw, p, fso, ",", " "), 2u);
  EXPECT_STREQ(raw, "a,b c,d");
  free_d_string(out);
  free_path_fso(&p);
  rm_fsobject(fso);
}

}  // namespace
