// Applying a numbering TR_L143: ranks, words of ranks, the file drivers.
#include "fst/layouts/tr_l143_apply.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

struct tr_deleter {
  void operator()(TR_L143 *tr) const { free_tr_l143(tr); }
};
using tr_ptr = std::unique_ptr<TR_L143, tr_deleter>;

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

// What a file driver prints for the input text.
template <class Driver>
std::string drive(const std::string &input, Driver driver) {
  FILE *in = fst_test::stream_of(std::vector<unsigned char>(input.begin(), input.end()));
  std::string out = fst_test::text_of([&](FILE *f) { driver(f, in); });
  fclose(in);
  return out;
}

struct RankCase {
  const char *name;
  const char *word;
  uint32_t rank;
};

class NumberingRank : public testing::TestWithParam<RankCase> {};

TEST_P(NumberingRank, RankOfWord) {
  tr_ptr tr = numbering({"a", "ab", "b"});
  EXPECT_EQ(apply_trans_nadd(GetParam().word, tr.get()), GetParam().rank);
}

INSTANTIATE_TEST_SUITE_P(
    TrL143Apply, NumberingRank,
    testing::Values(RankCase{"a", "a", 0}, RankCase{"ab", "ab", 1}, RankCase{"b", "b", 2},
                    RankCase{"abc", "abc", FSO_ABSENT}, RankCase{"c", "c", FSO_ABSENT},
                    RankCase{"empty", "", FSO_ABSENT}, RankCase{"crlf", "ab\r\n", 1}),
    [](const testing::TestParamInfo<RankCase> &info) { return std::string(info.param.name); });

}  // namespace

TEST(TrL143Apply, WordOfEachRank) {
  tr_ptr tr = numbering({"a", "ab", "b"});
  d_string *w = init_d_string(1);  // grows as the word needs
  EXPECT_STREQ(nb_to_dstring_tr_l143(w, 0, tr.get()), "a");
  EXPECT_STREQ(nb_to_dstring_tr_l143(w, 1, tr.get()), "ab");
  EXPECT_STREQ(nb_to_dstring_tr_l143(w, 2, tr.get()), "b");
  free_d_string(w);
}

TEST(TrL143Apply, RankPastTheWordsIsReported) {
  RecordingHooks hooks;
  tr_ptr tr = numbering({"a", "ab", "b"});
  d_string *w = init_d_string(10);
  EXPECT_EQ(nb_to_dstring_tr_l143(w, 3, tr.get()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text.rfind("The remain (1) is inconsistent with the state ", 0), 0u);
  free_d_string(w);
}

TEST(TrL143Apply, RanksOfLinesWithAndWithoutEcho) {
  tr_ptr tr = numbering({"a", "ab", "b"});
  auto with = [&](int echo) {
    return drive("a\nab\nb\nc\nabc\n", [&](FILE *o, FILE *i) {
      EXPECT_EQ(apply_trans_nadd_to_file(o, i, tr.get(), echo), 5);
    });
  };
  EXPECT_EQ(with(1), "a,0\nab,1\nb,2\nOUT\nOUT\n");
  EXPECT_EQ(with(0), "0\n1\n2\nOUT\nOUT\n");
}

// Lines used to be cut at 1,023 bytes, the rest read as a line of its own.
TEST(TrL143Apply, LongLinesAreReadWhole) {
  std::string longword(3000, 'a');
  tr_ptr tr = numbering({"a", longword.c_str()});
  std::string out = drive(longword + "\r\na", [&](FILE *o, FILE *i) {
    apply_trans_nadd_to_file(o, i, tr.get(), 0);
  });
  EXPECT_EQ(out, "1\n0\n");
}

TEST(TrL143Apply, WordsOfNumberLines) {
  RecordingHooks hooks;  // 7 is no rank: reported, printed as OUT
  tr_ptr tr = numbering({"a", "ab", "b"});
  auto with = [&](int echo) {
    return drive("1\n7\n", [&](FILE *o, FILE *i) {
      apply_trans_n_to_string_file_tr_l143(o, i, tr.get(), echo);
    });
  };
  EXPECT_EQ(with(1), "1,ab\n7,OUT\n");
  EXPECT_EQ(with(0), "ab\nOUT\n");
}

TEST(TrL143Apply, WordsNeedIntegerOutputs) {
  RecordingHooks hooks;
  tr_ptr tr = numbering({"a"});
  tr->output_type = TR_L143_OUT_CHAR;
  std::string out = drive("0\n", [&](FILE *o, FILE *i) {
    EXPECT_EQ(apply_trans_n_to_string_file_tr_l143(o, i, tr.get(), 1), -1);
  });
  EXPECT_EQ(out, "");
  EXPECT_TRUE(hooks.saw("error 0\n"));
}

TEST(TrL143Apply, GuardedDriverChecksTheOutputSpace) {
  tr_ptr tr = numbering({"a", "b"});
  EXPECT_EQ(drive("b\n", [&](FILE *o, FILE *i) { apply_trans_to_file(o, i, tr.get(), 0); }), "1\n");
  tr->prop->global_p = 1;
  EXPECT_EQ(drive("b\n", [&](FILE *o, FILE *i) {
              EXPECT_EQ(apply_trans_to_file(o, i, tr.get(), 0), -1);
            }),
            "");
}

TEST(TrL143Apply, KeyedLinesRankTheirInfo) {
  tr_ptr tr = numbering({"a", "ab", "b"});
  std::string out = drive("k1\tab\nk2\tzz\n", [&](FILE *o, FILE *i) {
    EXPECT_EQ(mkdic_app_trans_info(o, i, tr.get(), '\t'), 2);
  });
  EXPECT_EQ(out, "k1\t1\nk2\tOUT\n");
}

// A line without the separator used to end the process with status 0.
TEST(TrL143Apply, KeyedLineWithoutSeparatorIsAFailure) {
  RecordingHooks hooks;
  tr_ptr tr = numbering({"a"});
  std::string out = drive("k\ta\nnosep\nk\ta\n", [&](FILE *o, FILE *i) {
    EXPECT_EQ(mkdic_app_trans_info(o, i, tr.get(), '\t'), -1);
  });
  EXPECT_EQ(out, "k\t0\n");
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_EQ(hooks.reports()[0].text, "The input lines should be of shape KEY SEP INFO.\n");
}
