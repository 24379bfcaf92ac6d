// The code dictionary: its stream versions, the application of codes to
// words (recipes, placeholders, weights), relabelling and bad streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_lt44.h"
#include "morphology/mrph_dic.h"
#include "mrph_dic_fixture.h"
#include "support/recording_hook.h"

using namespace mrph_test;
using Paths = std::vector<std::string>;

namespace {

// Code 0: N then the form, or V then the word; code 1: the word alone
// (the default); code 2: form 0 unused, form 1 at a word position too.
Table sample_table(bool weighted) {
  Table t;
  t.codes.push_back({{{{"N", 1, 5}, {"V", 2, -3}}, {{"@0", 3, {}}}, {{"@W", 3, 7}}, {}}, {"1"}});
  t.codes.push_back({{{{"@W", 1, {}}}, {}}, {}});
  t.codes.push_back({{{{"A", 1, {}}}, {{"@1", 2, {}}}, {}}, {"9zz", "s"}});
  t.default_code = 1;
  t.pn_code = 2;
  t.weighted = weighted;
  return t;
}

MRPH_DIC *read_table(const Table &t, int version) {
  FILE *f = table_stream(t, version);
  MRPH_DIC *d = read_mrph_dic(f);
  p_fclose(f);
  return d;
}

struct VersionCase {
  int version;
  uint32_t pn_code;
  bool weight_alph;
  bool weights;
};

class CodeTableVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CodeTableVersions, ReadBackAndApply) {
  const VersionCase &c = GetParam();
  RecordingHooks hooks;
  MRPH_DIC *d = read_table(sample_table(true), c.version);
  ASSERT_NE(d, nullptr) << (hooks.count() ? hooks.reports()[0].text : "");
  EXPECT_EQ(d->nb_codes, 3u);
  EXPECT_EQ(d->pn_code, c.pn_code);
  EXPECT_EQ(d->weight_alph != nullptr, c.weight_alph);
  EXPECT_EQ(d->weight_flag != 0, c.weights);
  EXPECT_EQ(label_text(d->alph, static_cast<int32_t>(d->word_sep)), "##");
  dl_tab *w = init_dl_tab(4);
  AT_LT44 *lat = mcode_at_lt44_and_weights_mrph_dic(nullptr, w, 0, "walks", d, nullptr);
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(paths(lat), (Paths{"N walk", "V walks"}));
  const std::vector<int32_t> expected =
      c.weights ? std::vector<int32_t>{5, -3, 0, 7} : std::vector<int32_t>{0, 0, 0, 0};
  ASSERT_EQ(lat->nb_trans, expected.size());
  for (uint32_t j = 0; j < lat->nb_trans; ++j) EXPECT_EQ(get_at_dl_tab(w, j), expected[j]) << j;
  rm_at_lt44(lat, 0);
  free_dl_tab(w);
  EXPECT_EQ(hooks.count(), 0u);
  rm_mrph_dic(d, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CodeTableVersions,
    ::testing::Values(VersionCase{1, 0, false, true}, VersionCase{2, 2, true, true},
                      VersionCase{3, 2, true, true}, VersionCase{103, 0, false, false}),
    [](const auto &info) { return "Version" + std::to_string(info.param.version); });

struct RecipeCase {
  const char *name;
  const char *recipe;
  const char *word;
  const char *form;  // null: the removal error
};

class Recipes : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(Recipes, CanonicalForm) {
  const RecipeCase &c = GetParam();
  Table t;
  t.codes.push_back({{{{"@0", 1, {}}}, {}}, {c.recipe}});
  MRPH_DIC *d = read_table(t, 3);
  ASSERT_NE(d, nullptr);
  RecordingHooks hooks;
  AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, 0, c.word, d, nullptr);
  if (c.form == nullptr) {
    EXPECT_EQ(lat, nullptr);
    EXPECT_TRUE(hooks.saw("The number of letter to be removed (6) is larger than the length of "
                          "the word : walks"));
  } else {
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(paths(lat), (Paths{c.form}));
    rm_at_lt44(lat, 0);
  }
  rm_mrph_dic(d, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, Recipes,
    ::testing::Values(RecipeCase{"RemoveOne", "1", "walks", "walk"},
                      RecipeCase{"ZeroThenSuffix", "0ing", "walks", "walksing"},
                      RecipeCase{"SuffixOnly", "ing", "walks", "walksing"},
                      RecipeCase{"RemoveThreeAddE", "3e", "walks", "wae"},
                      RecipeCase{"RemoveAll", "5", "walks", ""},
                      RecipeCase{"RemoveTooMuch", "6", "walks", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CodeApplication, DefaultCodeAndReusedLattice) {
  MRPH_DIC *d = read_table(sample_table(false), 3);
  ASSERT_NE(d, nullptr);
  AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, 0, "walks", d, nullptr);
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(mcode_at_lt44_mrph_dic(lat, 100000000, "zorp", d, nullptr), lat);
  EXPECT_EQ(paths(lat), (Paths{"zorp"}));
  EXPECT_EQ(lat->nb_states, 2u);
  EXPECT_EQ(lat->type[1], 5);  // the last state is final whatever was stored
  EXPECT_EQ(lat->alph, d->alph);
  rm_at_lt44(lat, 0);
  rm_mrph_dic(d, 0);
}

TEST(CodeApplication, UnusedFormIsNotBuiltAndWordWinsSharedPosition) {
  Table t;
  // Form 0 has no position; the slot of form 1 is also a word position.
  t.codes.push_back({{{{"@1", 1, {}}}, {}}, {"9zz", "s"}});
  MRPH_DIC *d = read_table(t, 3);
  ASSERT_NE(d, nullptr);
  const uint32_t before = nb_elt_alph_o(d->alph);
  AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, 0, "ab", d, nullptr);
  ASSERT_NE(lat, nullptr);  // "9zz" would remove more than "ab" has
  EXPECT_EQ(paths(lat), (Paths{"abs"}));
  EXPECT_EQ(nb_elt_alph_o(d->alph), before + 1);
  // Make the slot a word position as well: the word is written last.
  d->word_pos[d->word_pos_offset[0]] = 0;
  d->word_pos[d->word_pos_offset[0] + 1] = 100000001;
  EXPECT_EQ(mcode_at_lt44_mrph_dic(lat, 0, "ab", d, nullptr), lat);
  EXPECT_EQ(paths(lat), (Paths{"ab"}));
  rm_at_lt44(lat, 0);
  rm_mrph_dic(d, 0);
}

TEST(CodeApplication, LongWordsOutgrowTheScratchString) {
  Table t;
  t.codes.push_back({{{{"@0", 1, {}}}, {}}, {"2" + std::string(1500, 'y')}});
  MRPH_DIC *d = read_table(t, 3);
  ASSERT_NE(d, nullptr);
  const std::string word(3000, 'x');
  const std::string form = word.substr(0, 2998) + std::string(1500, 'y');
  d_string *scratch = init_d_string(8);
  for (d_string *s : {static_cast<d_string *>(nullptr), scratch}) {
    AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, 0, word.c_str(), d, s);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(paths(lat), (Paths{form}));
    rm_at_lt44(lat, 0);
  }
  EXPECT_GE(scratch->capacity, word.size() + 1501);
  free_d_string(scratch);
  rm_mrph_dic(d, 0);
}

TEST(CodeTableWriters, RoundTrip) {
  MRPH_DIC *d = read_table(sample_table(true), 1);
  ASSERT_NE(d, nullptr);
  for (bool old_layout : {false, true}) {
    FILE *f = std::tmpfile();
    if (old_layout) write_mrph_dic_200(f, d);
    else write_mrph_dic(f, d);
    std::rewind(f);
    MRPH_DIC *back = read_mrph_dic(f);
    p_fclose(f);
    ASSERT_NE(back, nullptr) << old_layout;
    EXPECT_EQ(back->weight_flag != 0, !old_layout);
    EXPECT_EQ(back->nb_first_weight, old_layout ? 0u : 3u);
    dl_tab *w = init_dl_tab(4);
    AT_LT44 *lat = mcode_at_lt44_and_weights_mrph_dic(nullptr, w, 0, "walks", back, nullptr);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(paths(lat), (Paths{"N walk", "V walks"}));
    EXPECT_EQ(get_at_dl_tab(w, 3), old_layout ? 0 : 7);
    rm_at_lt44(lat, 0);
    free_dl_tab(w);
    rm_mrph_dic(back, 0);
  }
  rm_mrph_dic(d, 0);
}

TEST(CodeTableAlphabets, Unify) {
  MRPH_DIC *d = read_table(sample_table(false), 3);
  ASSERT_NE(d, nullptr);
  ALPH_O *old = d->alph;
  unify_alph_mrph_dic(d, old);
  EXPECT_EQ(d->alph, old);
  ALPH_O *other = create_string_alph();
  inAddString_alph_o(other, "unrelated");
  unify_alph_mrph_dic(d, other);
  EXPECT_EQ(d->alph, other);
  EXPECT_EQ(label_text(other, static_cast<int32_t>(d->word_sep)), "##");
  AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, 0, "walks", d, nullptr);
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(paths(lat), (Paths{"N walk", "V walks"}));
  rm_at_lt44(lat, 0);
  rm_mrph_dic(d, 0);
}

TEST(CodeTableDisplay, ShowsOneCode) {
  MRPH_DIC *d = read_table(sample_table(false), 3);
  ASSERT_NE(d, nullptr);
  FILE *f = std::tmpfile();
  display_mrph_dic(f, d, 0);
  const std::string text = mdic_test::stream_text(f);
  p_fclose(f);
  EXPECT_NE(text.find("MRPH_DIC: \n3 codes\n"), std::string::npos);
  EXPECT_NE(text.find("Word seperator : ##\n"), std::string::npos);
  EXPECT_NE(text.find("CODE 0\n4 states.\nAUTOMATON:\n[0,0]-N->1,-V->2,\n"), std::string::npos);
  EXPECT_NE(text.find("can_string : 1\nlist of positions : 5 \n"), std::string::npos);
  EXPECT_NE(text.find("WORD POSITIONS :8 \n"), std::string::npos);
  EXPECT_EQ(text.find("CODE 1"), std::string::npos);
  rm_mrph_dic(d, 0);
}

TEST(CodeTableStreams, WrongTypeIsReportedAndUnknownVersionRefused) {
  RecordingHooks hooks;
  FILE *f = table_stream(sample_table(false), 3, 77);
  MRPH_DIC *d = read_mrph_dic(f);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Incorrect object type (77)\n"));
  ASSERT_NE(d, nullptr);
  rm_mrph_dic(d, 0);
  f = table_stream(sample_table(false), 4);
  EXPECT_EQ(read_mrph_dic(f), nullptr);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Unknown version (4)\n"));
}

TEST(CodeTableStreams, EveryTruncationIsRefused) {
  FILE *f = table_stream(sample_table(true), 2);
  const std::string bytes = mdic_test::stream_text(f);
  p_fclose(f);
  RecordingHooks hooks;
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    FILE *cut = mdic_test::text_stream(bytes.substr(0, n));
    MRPH_DIC *d = read_mrph_dic(cut);
    p_fclose(cut);
    EXPECT_EQ(d, nullptr) << n;
    EXPECT_GT(hooks.count(), 0u) << n;
    rm_mrph_dic(d, 0);
  }
}

// Each case damages one cell of a sound table; the reader must refuse it.
struct Damage {
  const char *name;
  void (*apply)(MRPH_DIC *d);
};

class CodeTableDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CodeTableDamage, IsRefused) {
  MRPH_DIC *d = read_table(sample_table(true), 3);
  ASSERT_NE(d, nullptr);
  GetParam().apply(d);
  FILE *f = std::tmpfile();
  write_mrph_dic(f, d);
  std::rewind(f);
  rm_mrph_dic(d, 0);
  RecordingHooks hooks;
  EXPECT_EQ(read_mrph_dic(f), nullptr);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Bad MRPH_DIC in file.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CodeTableDamage,
    ::testing::Values(
        Damage{"ArrivalOutsideCode", [](MRPH_DIC *d) { d->trans[1] = 9; }},
        Damage{"TransitionOffsetOutside", [](MRPH_DIC *d) { d->trans_offset[2] = 1000; }},
        Damage{"StateOffsetOutside", [](MRPH_DIC *d) { d->state_offset[1] = d->size_state; }},
        Damage{"DefaultCodeUnknown", [](MRPH_DIC *d) { d->default_code = 3; }},
        Damage{"RecipeOutsideBlock", [](MRPH_DIC *d) { d->str_offset[0] = d->str_len; }},
        Damage{"UnterminatedBlock", [](MRPH_DIC *d) { d->strings[d->str_len - 1] = 'x'; }},
        Damage{"FormsBeyondTable", [](MRPH_DIC *d) { d->first_can_str[2] = 2; }},
        Damage{"PositionOnArrivalCell", [](MRPH_DIC *d) { d->pos_lists[0] = 6; }},
        Damage{"PositionListOffsetOutside",
               [](MRPH_DIC *d) { d->pos_offset[0] = d->pos_len; }},
        Damage{"WordPositionOutsideCode", [](MRPH_DIC *d) { d->word_pos[0] = 40; }},
        Damage{"WordListOffsetOutside",
               [](MRPH_DIC *d) { d->word_pos_offset[1] = d->word_pos_len; }},
        Damage{"WeightsBeyondTable", [](MRPH_DIC *d) { d->first_weight[0] = 3; }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
