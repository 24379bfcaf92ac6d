// Automaton sets: building the union from a table, copying members back out,
// the file form and what the reader refuses, and release.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/binio.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "grammar/fso_set/fso_set.h"
#include "support/recording_hook.h"

namespace {

using Move = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // from, band 0, band 1, to

// What an automaton is, for comparison: its state types and its transitions.
struct Shape {
  std::vector<int32_t> types;
  std::vector<Move> moves;
  bool operator==(const Shape &) const = default;
};

void PrintTo(const Shape &s, std::ostream *os) {
  *os << "types";
  for (int32_t t : s.types) *os << ' ' << t;
  *os << " moves";
  for (auto [f, a, b, t] : s.moves) *os << " (" << f << ' ' << a << ' ' << b << ' ' << t << ')';
}

ALPH_O *int_alph() { return alp_int_to_alph_o(init_alp_int(1)); }

// A two-band automaton over INT alphabets, as the rule lists are.
FSOBJECT *two_band(const Shape &shape) {
  ALPH_O *alphs[2] = {int_alph(), int_alph()};
  FSOBJECT *fso = init_fso_from_model(2, alphs, 1);
  for (ALPH_O *a : alphs)
    if (a->ref_count == 0) rm_alph_o(a, 0);
  for (int32_t t : shape.types) {
    const uint32_t s = fso->nb_states;
    fso->addState(fso);
    fso->setStateType(fso, s, t);
  }
  for (auto [from, l0, l1, to] : shape.moves) {
    const uint32_t labels[2] = {l0, l1};
    fso->addTrans(fso, from, labels, to);
  }
  return fso;
}

Shape shape_of(FSOBJECT *fso) {
  Shape s;
  void *c = fso->getTransX(fso);
  for (uint32_t q = 0; q < fso->nb_states; ++q) {
    s.types.push_back(fso->stateType(fso, q));
    for (void *t = fso->firstTransX(fso, c, q); t != nullptr; t = fso->nextTransX(fso, c)) {
      uint32_t labels[2] = {0, 0};
      fso->labelsX(fso, labels, c);
      s.moves.emplace_back(q, labels[0], labels[1], fso->arrStateX(fso, c));
    }
  }
  fso->freeTransX(fso, c);
  return s;
}

const Shape kTwo{{0, 5}, {{0, 7, 70, 1}}};
const Shape kThree{{0, 0, 9}, {{0, 3, 30, 1}, {1, 4, 40, 2}, {1, 5, 50, 2}}};

struct Members {
  std::vector<FSOBJECT *> table;
  explicit Members(const std::vector<const Shape *> &shapes) {
    for (const Shape *s : shapes) table.push_back(s == nullptr ? nullptr : two_band(*s));
  }
  ~Members() {
    for (FSOBJECT *f : table)
      if (f != nullptr) rm_fsobject(f);
  }
};

TEST(AutomatonSetBuild, MembersFollowOneAnotherInIndexOrder) {
  Members m({&kTwo, &kThree});
  fso_set *set = build_from_tab_fso_fso_set(2, m.table.data());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->fso_count, 2u);
  ASSERT_NE(set->union_aut, nullptr);
  const Shape u = shape_of(set->union_aut);
  EXPECT_EQ(u.types, (std::vector<int32_t>{0, 0, 5, 0, 0, 9}));
  // State 0 leads to each member's first state under its index; the first
  // occupies states 1-2, the second 3-5.
  EXPECT_EQ(u.moves, (std::vector<Move>{{0, 0, 0, 1}, {0, 1, 0, 3}, {1, 7, 70, 2},
                                        {3, 3, 30, 4}, {4, 4, 40, 5}, {4, 5, 50, 5}}));
  EXPECT_EQ(set->state_counts[0], 2u);
  EXPECT_EQ(set->state_counts[1], 3u);
  FSOBJECT *out = two_band({{0}, {}});
  ASSERT_EQ(cp_fso_fso_set(out, set, 1), 1);
  EXPECT_EQ(shape_of(out), kThree);
  ASSERT_EQ(cp_fso_fso_set(out, set, 0), 1);
  EXPECT_EQ(shape_of(out), kTwo);
  rm_fsobject(out);
  rm_fso_set(set, 0);
}

TEST(AutomatonSetBuild, AbsentEntriesHaveNoMemberAndLeaveTheTargetAlone) {
  Members m({&kTwo, nullptr, &kThree});
  fso_set *set = build_from_tab_fso_fso_set(3, m.table.data());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->fso_count, 2u);
  EXPECT_EQ(set->tab_size, 3u);
  EXPECT_EQ(set->state_counts[1], 0u);
  FSOBJECT *out = two_band(kTwo);
  for (uint32_t index : {1u, 3u, 1000u}) {
    EXPECT_EQ(cp_fso_fso_set(out, set, index), 0) << index;
    EXPECT_EQ(shape_of(out), kTwo);
  }
  ASSERT_EQ(cp_fso_fso_set(out, set, 2), 1);
  EXPECT_EQ(shape_of(out), kThree);
  rm_fsobject(out);
  rm_fso_set(set, 0);
}

TEST(AutomatonSetBuild, AllAbsentGivesNoUnion) {
  Members m({nullptr, nullptr});
  fso_set *set = build_from_tab_fso_fso_set(2, m.table.data());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->fso_count, 0u);
  EXPECT_EQ(set->union_aut, nullptr);
  FSOBJECT *out = two_band(kTwo);
  EXPECT_EQ(cp_fso_fso_set(out, set, 0), 0);
  rm_fsobject(out);
  rm_fso_set(set, 0);
}

// The set in its file form, as bytes.
std::string file_of(const fso_set *set) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_fso_set(f, set), 1);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

fso_set *read_bytes(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  fso_set *set = read_fso_set(f);
  fclose(f);
  return set;
}

void put32(std::string &bytes, size_t at, uint32_t v) {
  kx_put_le32(reinterpret_cast<unsigned char *>(bytes.data()) + at, v);
}

TEST(AutomatonSetFile, RoundTripCopiesOutTheSameMembers) {
  for (const auto &shapes : std::vector<std::vector<const Shape *>>{
           {&kTwo, nullptr, &kThree}, {nullptr, nullptr}, {}}) {
    Members m(shapes);
    fso_set *set = build_from_tab_fso_fso_set(static_cast<uint32_t>(shapes.size()), m.table.data());
    const std::string bytes = file_of(set);
    EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data())), 2389343u);
    fso_set *back = read_bytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->fso_count, set->fso_count);
    ASSERT_EQ(back->tab_size, set->tab_size);
    for (uint32_t i = 0; i < set->tab_size; ++i) {
      EXPECT_EQ(back->state_counts[i], set->state_counts[i]);
      FSOBJECT *a = two_band({{0}, {}});
      FSOBJECT *b = two_band({{0}, {}});
      EXPECT_EQ(cp_fso_fso_set(a, set, i), cp_fso_fso_set(b, back, i));
      EXPECT_EQ(shape_of(a), shape_of(b)) << i;
      rm_fsobject(a);
      rm_fsobject(b);
    }
    rm_fso_set(back, 0);
    rm_fso_set(set, 0);
  }
}

struct Damage {
  const char *name;
  size_t at;        // byte offset of the word to change (ignored when cut)
  uint32_t value;
  size_t cut;       // when not 0, the file is cut to this many bytes
  const char *message;
};

class AutomatonSetDamaged : public testing::TestWithParam<Damage> {};

// The file of {kTwo, absent, kThree}: type, version, count 2, size 3, the
// counts 2 0 3 (offsets 16, 20, 24), then the union.
TEST_P(AutomatonSetDamaged, IsRefusedWithItsMessage) {
  const Damage &d = GetParam();
  Members m({&kTwo, nullptr, &kThree});
  fso_set *set = build_from_tab_fso_fso_set(3, m.table.data());
  std::string bytes = file_of(set);
  rm_fso_set(set, 0);
  if (d.cut != 0)
    bytes.resize(d.cut);
  else
    put32(bytes, d.at, d.value);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  ASSERT_GE(hooks.count(), 1u);
  const std::string &last = hooks.reports().back().text;
  EXPECT_NE(last.find(d.message), std::string::npos) << last;
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutomatonSetDamaged,
    testing::Values(Damage{"type", 0, 2389344, 0, "Incorrect file type"},
                    Damage{"version", 4, 2, 0, "Unknown version.\n"},
                    Damage{"count_above_size", 8, 4, 0, "Bad fso_set in file."},
                    Damage{"count_of_members", 8, 1, 0, "Bad fso_set in file."},
                    Damage{"size_past_the_file", 12, 0x7fffffff, 0, "Bad fso_set in file."},
                    Damage{"state_count_past_union", 24, 9, 0, "Bad fso_set in file."},
                    Damage{"state_count_of_absent", 20, 1, 0, "Bad fso_set in file."},
                    Damage{"member_too_short", 24, 2, 0, "Bad fso_set in file."},
                    Damage{"cut_in_header", 0, 0, 10, "Bad fso_set in file."},
                    Damage{"cut_in_counts", 0, 0, 22, "Bad fso_set in file."},
                    Damage{"cut_in_union", 0, 0, 40, "Bad fso_set in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AutomatonSetRelease, CountAndTagDecide) {
  Members m({&kTwo});
  fso_set *set = build_from_tab_fso_fso_set(1, m.table.data());
  set->owner_tag = 6;
  set->ref_count = 3;
  rm_fso_set(set, 2);
  EXPECT_EQ(set->ref_count, 3);
  rm_fso_set(set, 6);
  EXPECT_EQ(set->ref_count, 2);
  set->ref_count = 0;
  rm_fso_set(set, 2);  // freed whatever the tag: AddressSanitizer sees a leak otherwise
}

}  // namespace
