// Products: intersection on every layout kind, epsilon moves of either
// operand, transducer application and composition, final outputs of
// P-subsequential operands, default symbols with a trash state, and the
// traces.
#include "fst/inter_match_fso.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"

namespace {

using fst_test::char_fso;
using fst_test::triples_of;

const uint32_t kBands00[] = {0, 0, FSO_END};

class Intersection : public ::testing::TestWithParam<fst_test::layout_kind> {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
};

TEST_P(Intersection, CommonWordAnswersTheFirstType) {
  FSOBJECT *a = fst_test::typed_fso(GetParam(), "0a1 1b2 0c3", {{2, 7}});
  FSOBJECT *b = char_fso(GetParam(), "0a1 1b2 1d3", {2});
  FSOBJECT *r = GetParam().make();
  EXPECT_EQ(inter_match_1_fso(r, a, b, 0, 0, kBands00, nullptr, nullptr), 7u);
  EXPECT_EQ(triples_of(r), "0a1 1b2");
  EXPECT_EQ(r->stateType(r, 2), 7);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

TEST_P(Intersection, NoCommonWordKeepsTheReachablePairs) {
  FSOBJECT *a = char_fso(GetParam(), "0a1 1b2", {2});
  FSOBJECT *b = char_fso(GetParam(), "0a1 1c2", {2});
  FSOBJECT *r = inter_acceptors_fso(a, b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(triples_of(r), "0a1");
  EXPECT_EQ(r->nb_states, 2u);
  const uint32_t bands[] = {0, 0, FSO_END};
  EXPECT_EQ(inter_match_1_fso(r, a, b, 0, 0, bands, nullptr, nullptr), FSO_ABSENT);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Intersection, ::testing::ValuesIn(fst_test::layout_kinds()),
                         fst_test::layout_kind_name);
INSTANTIATE_TEST_SUITE_P(ReadOnly, Intersection, ::testing::ValuesIn(fst_test::read_only_kinds()),
                         fst_test::layout_kind_name);

// ---------------------------------------------------------------------------

class Product : public ::testing::Test {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override { fst_test::uninstall_ref_layouts(); }
  static FSOBJECT *acceptor(const std::string &triples, std::initializer_list<uint32_t> finals,
                            uint32_t epsilon = FSO_ABSENT) {
    FSOBJECT *f = fst_test::new_ref_fso(1);
    f->addState(f);
    fst_test::add_char_transitions(f, triples);
    for (uint32_t s : finals) f->setStateType(f, s, 5);
    f->props(f)->epsilon[0] = epsilon;
    return f;
  }
  // A two-band object from (from, in, out, to) quadruples.
  static FSOBJECT *transducer(std::initializer_list<std::array<uint32_t, 4>> arcs,
                              std::initializer_list<uint32_t> finals, uint32_t epsilon) {
    FSOBJECT *f = fst_test::new_ref_fso(2);
    for (auto [from, in, out, to] : arcs) {
      while (f->nb_states <= std::max(from, to)) f->addState(f);
      uint32_t l[] = {in, out};
      f->addTrans(f, from, l, to);
    }
    for (uint32_t s : finals) f->setStateType(f, s, 5);
    f->props(f)->epsilon[0] = f->props(f)->epsilon[1] = epsilon;
    return f;
  }
  static std::string arcs2(FSOBJECT *f) {
    std::string out;
    void *c = f->getTransX(f);
    for (uint32_t s = 0; s < f->nb_states; ++s)
      for (void *p = f->firstTransX(f, c, s); p; p = f->nextTransX(f, p)) {
        uint32_t l[2];
        f->labelsX(f, l, p);
        out += std::to_string(s) + char(l[0]) + char(l[1]) + std::to_string(f->arrStateX(f, p)) + " ";
      }
    f->freeTransX(f, c);
    return out;
  }
};

TEST_F(Product, EpsilonOfBMovesItAloneWhereAHasOnlyEpsilons) {
  FSOBJECT *a = acceptor("0_1 1a2", {2}, '_');
  FSOBJECT *b = acceptor("0_1 1a2", {2}, '_');
  FSOBJECT *r = fst_test::new_ref_fso(1);
  EXPECT_EQ(inter_match_1_fso(r, a, b, 0, 0, kBands00, nullptr, nullptr), 5u);
  // (0,0) -A_-> (1,0), -B_-> (0,1); both orders reach (1,1), then a.
  std::string t = triples_of(r);
  EXPECT_NE(t.find("0_1"), std::string::npos);
  EXPECT_NE(t.find("0_2"), std::string::npos);
  EXPECT_NE(t.find("a"), std::string::npos);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

TEST_F(Product, TransducerAppliedToAStringTakesTheStringsEpsilonOnInputEpsilon) {
  // "a" -> "xy": a:x then _:y.
  FSOBJECT *t = transducer({{0, 'a', 'x', 1}, {1, '_', 'y', 2}}, {2}, '_');
  FSOBJECT *s = acceptor("0a1", {1}, '#');
  FSOBJECT *r = fst_test::new_ref_fso(2);
  const uint32_t bands[] = {0, 1, 1, 0, FSO_END};  // (output, string)
  EXPECT_EQ(inter_match_1_fso(r, t, s, 0, 0, bands, nullptr, nullptr), 5u);
  EXPECT_EQ(arcs2(r), "0xa1 1y#2 ");
  for (FSOBJECT *f : {r, t, s}) rm_fsobject(f);
}

TEST_F(Product, CompositionMatchesOutputAgainstInput) {
  FSOBJECT *a = transducer({{0, 'a', 'b', 1}}, {1}, '_');
  FSOBJECT *b = transducer({{0, 'b', 'c', 1}, {0, 'x', 'y', 1}}, {1}, '_');
  FSOBJECT *r = fst_test::new_ref_fso(2);
  uint32_t room[5];
  EXPECT_EQ(compose_fso_buff(r, a, b, room, nullptr, nullptr), 5u);
  EXPECT_EQ(arcs2(r), "0ac1 ");
  EXPECT_EQ(room[4], FSO_END);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

TEST_F(Product, FinalOutputsLeadToOneExtraFinalState) {
  FSOBJECT *a = acceptor("0a1", {1});
  FSOBJECT *b = acceptor("0a1", {1});
  a->props(a)->global_p = 2;
  a->addRho(a, 1, 0, 'u');
  a->addRho(a, 1, 0, 'v');
  FSOBJECT *r = fst_test::new_ref_fso(1);
  EXPECT_EQ(inter_match_1_fso(r, a, b, 0, 0, kBands00, nullptr, nullptr), 5u);
  EXPECT_EQ(r->stateType(r, 1), 0);  // the terminal pair is not made final
  EXPECT_EQ(r->stateType(r, 2), 5);
  std::string t = triples_of(r);
  EXPECT_NE(t.find("1u2"), std::string::npos);
  EXPECT_NE(t.find("1v2"), std::string::npos);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

TEST_F(Product, DefaultFollowsTheOtherSidesLabelAndTrashIsStateOne) {
  FSOBJECT *a = acceptor("0?1 0t2", {1});  // state 2 is the trash
  a->props(a)->default_band = 0;
  a->props(a)->defaults[0] = '?';
  a->props(a)->trash_state = 2;
  FSOBJECT *b = acceptor("0b1 0t1", {1});
  FSOBJECT *r = fst_test::new_ref_fso(1);
  EXPECT_EQ(inter_match_1_fso(r, a, b, 0, 0, kBands00, nullptr, nullptr), 5u);
  // t leads to the trash (state 1, never expanded); b follows the default.
  EXPECT_EQ(triples_of(r), "0t1 0b2");
  EXPECT_EQ(r->props(r)->trash_state, 1u);
  EXPECT_EQ(r->props(r)->default_band, 0u);
  EXPECT_EQ(r->stateType(r, 1), 0);
  EXPECT_EQ(r->stateType(r, 2), 5);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

// Handing back answers what the plain product answered, not 0.
TEST_F(Product, DefaultVariantWithoutDefaultsAnswersThePlainAnswer) {
  FSOBJECT *a = acceptor("0a1", {});
  a->setStateType(a, 1, 9);
  FSOBJECT *b = acceptor("0a1", {1});
  FSOBJECT *r = fst_test::new_ref_fso(1);
  EXPECT_EQ(inter_match_1_fso_with_defaults(r, a, b, 0, 0, kBands00, nullptr, nullptr), 9u);
  FSOBJECT *c = acceptor("0z1", {1});
  EXPECT_EQ(inter_match_1_fso_with_defaults(r, a, c, 0, 0, kBands00, nullptr, nullptr), FSO_ABSENT);
  for (FSOBJECT *f : {r, a, b, c}) rm_fsobject(f);
}

// The default-symbol trace saves the result in a temporary file it names,
// never in the working directory.
TEST_F(Product, DefaultTraceSavesTheResultInANamedTemporaryFile) {
  FSOBJECT *a = acceptor("0?1", {1});
  a->props(a)->default_band = 0;
  a->props(a)->defaults[0] = '?';
  FSOBJECT *b = acceptor("0b1", {1});
  FSOBJECT *r = fst_test::new_ref_fso(1);
  set_trace_inter_match_1_fso_with_defaults(1);
  testing::internal::CaptureStderr();
  inter_match_1_fso(r, a, b, 0, 0, kBands00, nullptr, nullptr);
  std::string text = testing::internal::GetCapturedStderr();
  set_trace_inter_match_1_fso_with_defaults(0);
  EXPECT_EQ(access("aut.out", F_OK), -1);
  const std::string mark = "Saves the resulting automaton in ";
  size_t at = text.find(mark);
  ASSERT_NE(at, std::string::npos) << text;
  std::string path = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
  unlink(path.c_str());
  EXPECT_NE(text.find("** END OF FUNCTION **\n"), std::string::npos);
  for (FSOBJECT *f : {r, a, b}) rm_fsobject(f);
}

}  // namespace
