// The string view: the linear automaton a record presents, its counts as the
// record changes, and who releases what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fst/fsobject.h"
#include "fst/props.h"
#include "grammar/fso_set/string_fso.h"

namespace {

struct View {
  string_fso *rec = init_string_fso();
  FSOBJECT *fso = nullptr;
  explicit View(const char *text) {
    set_string_string_fso(rec, text);
    fso = string_fso_to_fsobject(rec);
  }
  ~View() {
    if (fso != nullptr) fso->rmO(fso, fso->owner_tag);
  }
  // The labels read from state 0 along the only path, and where it ends.
  std::pair<std::vector<uint32_t>, uint32_t> walk() {
    std::vector<uint32_t> labels;
    void *c = fso->getTransX(fso);
    uint32_t s = 0;
    while (fso->firstTransX(fso, c, s) != nullptr) {
      uint32_t l = 0;
      labels.push_back(fso->labelsX(fso, &l, c));
      EXPECT_EQ(l, labels.back());
      s = fso->arrStateX(fso, c);
      EXPECT_EQ(fso->nextTransX(fso, c), nullptr);
    }
    fso->freeTransX(fso, c);
    return {labels, s};
  }
};

struct PathCase {
  const char *name;
  std::string text;
  std::vector<uint32_t> labels;
};

class StringViewPath : public testing::TestWithParam<PathCase> {};

TEST_P(StringViewPath, AcceptsExactlyTheString) {
  const auto &p = GetParam();
  View v(p.text.c_str());
  EXPECT_EQ(v.fso->type, FSO_TYPE_STRING_FSO);
  EXPECT_EQ(v.fso->nb_states, p.labels.size() + 1);
  EXPECT_EQ(v.fso->nb_transitions, p.labels.size());
  auto [labels, end] = v.walk();
  EXPECT_EQ(labels, p.labels);
  EXPECT_EQ(end, p.labels.size());
  for (uint32_t s = 0; s <= p.labels.size(); ++s)
    EXPECT_EQ(v.fso->stateType(v.fso, s), s == p.labels.size() ? 1 : 0) << s;
  ASSERT_NE(v.fso->props(v.fso), nullptr);
  EXPECT_EQ(v.fso->props(v.fso)->dim, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, StringViewPath,
    testing::Values(PathCase{"empty", "", {}}, PathCase{"ab", "ab", {'a', 'b'}},
                    PathCase{"high_byte", "\xE9t\xE9", {233, 't', 233}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StringView, TransitionsByLabelOnlyWhereTheByteIs) {
  View v("ab");
  void *c = v.fso->getTransX(v.fso);
  EXPECT_EQ(v.fso->firstTransLetX(v.fso, c, 0, 'b', 0), nullptr);
  ASSERT_NE(v.fso->firstTransLetX(v.fso, c, 1, 'b', 7), nullptr);  // any band
  EXPECT_EQ(v.fso->arrStateX(v.fso, c), 2u);
  EXPECT_EQ(v.fso->labelX(v.fso, c, 3), uint32_t{'b'});
  EXPECT_EQ(v.fso->nextTransLetX(v.fso, c, 'b', 0), nullptr);
  EXPECT_EQ(v.fso->firstTransX(v.fso, c, 2), nullptr);   // the final state
  EXPECT_EQ(v.fso->firstTransX(v.fso, c, 9), nullptr);   // beyond it
  EXPECT_EQ(v.fso->firstTransLetX(v.fso, c, 9, 'b', 0), nullptr);
  v.fso->freeTransX(v.fso, c);
}

TEST(StringView, NewStringShowsInEveryViewOverTheRecord) {
  View v("abc");
  FSOBJECT *second = string_fso_to_fsobject(v.rec);
  v.rec->ref_count = 2;  // the second view holds the record too
  set_string_string_fso(v.rec, "xy");
  for (FSOBJECT *f : {v.fso, second}) {
    EXPECT_EQ(f->nb_states, 3u);
    EXPECT_EQ(f->nb_transitions, 2u);
  }
  EXPECT_EQ(v.walk().first, (std::vector<uint32_t>{'x', 'y'}));
  second->rmO(second, 0);
  set_string_string_fso(v.rec, "");
  EXPECT_EQ(v.fso->nb_states, 1u);
}

TEST(StringView, ViewsMadeWithoutAndWithANewRecord) {
  FSOBJECT *bare = init_fso_string_fso();
  EXPECT_EQ(bare->nb_states, 0u);
  EXPECT_EQ(bare->fso_object, nullptr);
  string_fso *rec = init_string_fso();
  set_string_string_fso(rec, "q");
  attach_string_fso(bare, rec);
  EXPECT_EQ(bare->nb_states, 2u);
  FSOBJECT *fresh = bare->init_new_fso(bare);
  EXPECT_EQ(fresh->nb_states, 1u);
  EXPECT_EQ(fresh->stateType(fresh, 0), 1);
  fresh->rmO(fresh, 0);
  bare->rmO(bare, 0);
}

struct ReleaseCase {
  const char *name;
  int32_t count;
  int32_t tag;
  bool freed;
  int32_t count_after;
};

class StringViewRelease : public testing::TestWithParam<ReleaseCase> {};

// A view and its record that survive are released by the test; a freed one
// would show under AddressSanitizer if it were touched again.
TEST_P(StringViewRelease, OnlyTheOwnerReleasesAndCountsGoDownFirst) {
  const auto &p = GetParam();
  string_fso *rec = init_string_fso();
  FSOBJECT *view = string_fso_to_fsobject(rec);
  view->owner_tag = 4;
  rec->owner_tag = 4;
  view->ref_count = p.count;
  EXPECT_EQ(view->rmO(view, p.tag), p.tag == 4 ? 1 : 0);
  if (p.freed) return;
  EXPECT_EQ(view->ref_count, p.count_after);
  view->ref_count = 0;
  view->rmO(view, 4);
}

INSTANTIATE_TEST_SUITE_P(Counts, StringViewRelease,
                         testing::Values(ReleaseCase{"other_tag", 2, 9, false, 2},
                                         ReleaseCase{"count_two", 2, 4, false, 1},
                                         ReleaseCase{"count_one", 1, 4, true, 0},
                                         ReleaseCase{"count_zero", 0, 4, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StringRecord, OtherTagKeepsTheRecordAndHoldersCountDown) {
  string_fso *rec = init_string_fso();
  rec->owner_tag = 3;
  rec->ref_count = 2;
  rm_string_fso(rec, 1);
  EXPECT_EQ(rec->ref_count, 2);
  rm_string_fso(rec, 3);
  EXPECT_EQ(rec->ref_count, 1);
  rm_string_fso(rec, 3);  // freed: AddressSanitizer watches the rest
}

}  // namespace
