// Composition, projection, band swap, path walks, heights and the file
// application of a TR_L143.
#include "fst/layouts/tr_l143_derived.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_apply.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

struct tr_deleter {
  void operator()(TR_L143 *tr) const { free_tr_l143(tr); }
};
using tr_ptr = std::unique_ptr<TR_L143, tr_deleter>;

tr_ptr make(std::initializer_list<std::tuple<uint32_t, char, uint32_t, uint32_t>> cells,
            std::initializer_list<uint32_t> finals, int32_t output_type = TR_L143_OUT_CHAR) {
  tr_ptr tr(init_tr_l143(10));
  uint32_t top = 0;
  for (auto [s, i, o, d] : cells) top = std::max({top, s, d});
  for (uint32_t f : finals) top = std::max(top, f);
  for (uint32_t s = 0; s <= top; ++s) add_state_tr_l143(tr.get());
  for (auto [s, i, o, d] : cells) add_tr_trl143_ordered(tr.get(), s, static_cast<unsigned char>(i), o, d);
  for (uint32_t f : finals) tr->state[f].type = TR_L143_FINAL;
  tr->output_type = output_type;
  return tr;
}

tr_ptr ab_to_xy_zy() { return make({{0, 'a', 'x', 1}, {0, 'a', 'z', 1}, {1, 'b', 'y', 2}}, {2}); }

tr_ptr numbering(std::initializer_list<const char *> words) {
  AT_L13 *a = init_at_l13(100);
  add_state_atl13(a);
  for (const char *w : words) add_path_tree_atl13(a, 0, w, 5);
  a->prop->acyclic = PROP_TRUE;
  TR_L143 *tr = init_tr_l143(0);
  EXPECT_EQ(order_atl13_trl143(tr, a), 1);
  free_at_l13(a);
  return tr_ptr(tr);
}

// "in:out" of every path.
std::vector<std::string> paths(const TR_L143 *tr) {
  path_at_l13 *w = init_path_at_l13(100);
  std::vector<std::string> out;
  if (first_path_tr_l143(w, tr, 0, 100) != FSO_ABSENT) do
      out.push_back(std::string(w->word) + ":" + w->second_word);
    while (next_path_tr_l143(w, tr) != FSO_ABSENT);
  free_path_at_l13(w);
  return out;
}

}  // namespace

TEST(TrL143Compose, LetterOutputsComposeIntoATransducer) {
  tr_ptr first = ab_to_xy_zy();
  tr_ptr second = make({{0, 'x', '1', 1}, {0, 'z', '2', 1}, {1, 'y', '3', 2}}, {2});
  tr_ptr both(compose_tr_l143(first.get(), second.get()));
  ASSERT_NE(both, nullptr);
  std::vector<std::string> got = paths(both.get());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"ab:13", "ab:23"}));
}

TEST(TrL143Compose, NumberOutputsAreRefusedWithNoResult) {
  RecordingHooks hooks;
  tr_ptr first = make({{0, 'a', 1, 1}}, {1}, TR_L143_OUT_INT);
  tr_ptr second = ab_to_xy_zy();
  EXPECT_EQ(compose_tr_l143(first.get(), second.get()), nullptr);
  EXPECT_EQ(hooks.reports().size(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find("The output type of the first transducer should be letters"),
            std::string::npos);
}

TEST(TrL143Project, OneBandAsAnAcceptor) {
  tr_ptr tr = ab_to_xy_zy();
  const uint32_t band0[] = {0}, band1[] = {1}, three[] = {0, 1, 0};
  EXPECT_EQ(type_proj_tr_l143(tr.get(), 3, three), static_cast<uint32_t>(FSO_TYPE_MUL_L4));
  AT_L13 *in = proj_tr_l143(tr.get(), 1, band0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->nb_states, 3u);
  EXPECT_EQ(in->nb_trans, 3u);  // one transition per cell
  free_at_l13(in);
  AT_L13 *out = proj_tr_l143(tr.get(), 1, band1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->nb_trans, 3u);
  free_at_l13(out);
  tr_ptr numbers = make({{0, 'a', 300, 1}}, {1}, TR_L143_OUT_INT);
  EXPECT_EQ(type_proj_tr_l143(numbers.get(), 1, band1), 0u);
  EXPECT_EQ(proj_tr_l143(numbers.get(), 1, band1), nullptr);
}

TEST(TrL143Swap, BandsExchangedOnlyForLetterOutputs) {
  tr_ptr tr = ab_to_xy_zy();
  tr_ptr swapped(swb_tr_l143(tr.get()));
  ASSERT_NE(swapped, nullptr);
  std::vector<std::string> got = paths(swapped.get());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"xy:ab", "zy:ab"}));
  tr_ptr numbers = make({{0, 'a', 1, 1}}, {1}, TR_L143_OUT_INT);
  EXPECT_EQ(type_swb_tr_l143(numbers.get()), 0u);
  EXPECT_EQ(swb_tr_l143(numbers.get()), nullptr);
}

TEST(TrL143Paths, TerminalStartGivesTheEmptyPathFirst) {
  tr_ptr tr = make({{0, 'a', 'x', 1}, {1, 'b', 'y', 2}, {0, 'c', 'z', 2}}, {0, 1, 2});
  EXPECT_EQ(paths(tr.get()), (std::vector<std::string>{":", "a:x", "ab:xy", "c:z"}));
  std::string listed = fst_test::text_of([&](FILE *f) { lst_path_tr_l143(f, tr.get()); });
  EXPECT_EQ(listed, "\na\nab\nc\n");
}

TEST(TrL143Paths, AFirstPathAtADeadEndIsNoPathButTheWalkGoesOn) {
  tr_ptr tr = make({{0, 'a', 'x', 1}, {0, 'b', 'y', 2}}, {2});
  EXPECT_TRUE(paths(tr.get()).empty());
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { lst_path_tr_l143(f, tr.get()); }), "");
  path_at_l13 *w = init_path_at_l13(10);
  EXPECT_EQ(first_path_tr_l143(w, tr.get(), 0, 10), FSO_ABSENT);
  EXPECT_EQ(next_path_tr_l143(w, tr.get()), static_cast<uint32_t>(TR_L143_FINAL));
  EXPECT_STREQ(w->word, "b");
  EXPECT_EQ(next_path_tr_l143(w, tr.get()), FSO_ABSENT);
  EXPECT_EQ(w->length, 0u);
  free_path_at_l13(w);
}

TEST(TrL143Paths, MatchingLinesLeaveEpsilonsOut) {
  tr_ptr tr = make({{0, 'a', '-', 1}, {1, '-', 'y', 2}}, {2});
  tr->prop->epsilon[0] = '-';
  tr->prop->epsilon[1] = '-';
  path_at_l13 *w = init_path_at_l13(100);
  char buffer[100];
  EXPECT_EQ(lst_matching_tr_l143(buffer, sizeof buffer, nullptr, tr.get(), w), 1u);
  EXPECT_STREQ(buffer, "a y\n");
  free_path_at_l13(w);
}

TEST(TrL143Heights, NumberingTransducerAndItsHistogram) {
  tr_ptr tr = numbering({"a", "ab", "b"});
  dl_tab *h = init_dl_tab(4);
  EXPECT_EQ(height_tr_l143(tr.get(), h), 2u);
  EXPECT_EQ(height_histo_tr_l143(tr.get(), h), 2u);
  std::vector<int32_t> histogram(h->cells, h->cells + 3);
  int32_t total = histogram[0] + histogram[1] + histogram[2];
  EXPECT_EQ(static_cast<uint32_t>(total), tr->nb_states);
  EXPECT_GE(histogram[0], 1);
  EXPECT_EQ(histogram[2], 1);  // the start state alone
  free_dl_tab(h);
}

TEST(TrL143Heights, ACycleLeavesNoHeight) {
  tr_ptr tr = make({{0, 'a', 'x', 1}, {1, 'a', 'x', 0}}, {});
  EXPECT_EQ(height_tr_l143(tr.get(), nullptr), FSO_ABSENT);
}

struct FileCase {
  const char *name;
  int32_t mode;
  const char *expected;
};

class TrL143FileModes : public testing::TestWithParam<FileCase> {};

TEST_P(TrL143FileModes, OutputsOfEachLine) {
  tr_ptr tr = ab_to_xy_zy();
  std::string input = "ab\n\nq\n";
  FILE *in = fst_test::stream_of(std::vector<unsigned char>(input.begin(), input.end()));
  std::string out = fst_test::text_of(
      [&](FILE *f) { apply_trans_file_tr_l143(f, in, tr.get(), 0, ',', GetParam().mode); });
  fclose(in);
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(TrL143Apply, TrL143FileModes,
                         testing::Values(FileCase{"outputs", 0, "xy\nzy\n"},
                                         FileCase{"lines", 1, "ab:xy\nzy\n\nq:\n"},
                                         FileCase{"commas", 2, "ab:xy,zy,\nq:\n"},
                                         FileCase{"other", 5, ""}),
                         [](const testing::TestParamInfo<FileCase> &info) { return info.param.name; });

TEST(TrL143FileApplication, NumberingTransducerRanksAndWords) {
  RecordingHooks hooks;  // rank 7 is reported as inconsistent
  tr_ptr tr = numbering({"a", "ab", "b"});
  tr->prop->subsequential[0] = 1;
  auto run = [&](const std::string &input, uint32_t band) {
    FILE *in = fst_test::stream_of(std::vector<unsigned char>(input.begin(), input.end()));
    std::string out = fst_test::text_of([&](FILE *f) { apply_trans_file_tr_l143(f, in, tr.get(), band, ',', 1); });
    fclose(in);
    return out;
  };
  EXPECT_EQ(run("a\nab\nb\nc\nabc\n", 0), "a,0\nab,1\nb,2\nOUT\nOUT\n");
  EXPECT_EQ(run("1\n7\n", 1), "1,ab\n7,OUT\n");
}

TEST(TrL143MinimalityCheck, TwoEqualEndsRepeat) {
  tr_ptr tr = make({{0, 'a', 'x', 1}, {0, 'b', 'y', 2}}, {1, 2});
  uint32_t later = 0, earlier = 0;
  EXPECT_EQ(check_min_tr_l143(&later, &earlier, tr.get()), 0);
  EXPECT_EQ(later, 2u);
  EXPECT_EQ(earlier, 1u);
  EXPECT_EQ(tr->ref_count, 0);
  tr_ptr distinct = make({{0, 'a', 'x', 1}}, {1});
  EXPECT_EQ(check_min_tr_l143(&later, &earlier, distinct.get()), 1);
}
