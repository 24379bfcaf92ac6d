// Compound analysis over a small loops automaton: "haus", "fuss" and "zz"
// may begin a compound ("#" leads into the list behind "!", where "haus"
// may go on likewise), whose forms
// are "tuer", "haus", "ball", "bar" and "qq"; "zz" and "qq" have no code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/transduce_fso.h"
#include "morphology/compound.h"
#include "morphology/mdic_fixture.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"

using mdic_test::make_mdic;

namespace {

std::vector<std::string> pieces(const d_string *s) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < s->length; i += std::strlen(s->buffer + i) + 1)
    out.emplace_back(s->buffer + i);
  return out;
}

void add_boundary(mdic *md, const char *from_word) {
  const auto from = static_cast<uint32_t>(walk_mdic(md, 0, from_word, std::strlen(from_word)));
  const auto to = static_cast<uint32_t>(walk_mdic(md, 0, "!", 1));
  const uint32_t labels[1] = {'#'};
  md->fso->addTrans(md->fso, from, labels, to);
}

mdic *german() {
  mdic *md = make_mdic({{"haus", 1},
                        {"tuer", 2},
                        {"fussball", 3},
                        {"fuss", 1},
                        {"zz", 9},
                        {"!tuer", 2},
                        {"!haus", 1},
                        {"!ball", 2},
                        {"!bar", 2},
                        {"!qq", 9}},
                       {":N", ":N", ":N"});
  for (const char *w : {"haus", "fuss", "zz", "!haus"}) add_boundary(md, w);
  md->germanic = 1;
  md->has_bang_branch = 1;
  md->bang_state = static_cast<int32_t>(walk_mdic(md, 0, "!", 1));
  return md;
}

class Compounds : public ::testing::Test {
 protected:
  void SetUp() override {
    md_ = german();
    parts_ = init_d_string(8);
    analyses_ = init_d_string(8);
  }
  void TearDown() override {
    free_d_string(parts_);
    free_d_string(analyses_);
    rm_mdic(md_, 0);
  }
  mdic *md_;
  d_string *parts_;
  d_string *analyses_;
};

struct AnalysisCase {
  const char *name;
  const char *word;
  int refuse;
  std::vector<std::string> parts;
  std::vector<std::string> analyses;
};

class CompoundAnalysis : public Compounds, public ::testing::WithParamInterface<AnalysisCase> {};

TEST_P(CompoundAnalysis, GivesThePartsAndTheirAnalyses) {
  const auto &c = GetParam();
  const int32_t n =
      analyze_gcompound_internal_mdic(parts_, analyses_, c.word, md_, nullptr, 0, c.refuse, 0);
  EXPECT_EQ(n, static_cast<int32_t>(c.parts.size()));
  if (n > 0) {
    EXPECT_EQ(pieces(parts_), c.parts);
    EXPECT_EQ(pieces(analyses_), c.analyses);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, CompoundAnalysis,
    ::testing::Values(
        AnalysisCase{"TwoParts", "haustuer", 0, {"haus", "tuer"}, {"haus:N", "tuer:N"}},
        AnalysisCase{"UpperCaseLowered", "HausTuer", 0, {"haus", "tuer"}, {"haus:N", "tuer:N"}},
        AnalysisCase{"WholeWord", "fussball", 0, {"fussball"}, {"fussball:N"}},
        AnalysisCase{"WholeWordRefused", "fussball", 1, {"fuss", "ball"}, {"fuss:N", "ball:N"}},
        AnalysisCase{"RefusedButOnlyReading", "haus", 1, {"haus"}, {"haus:N"}},
        AnalysisCase{"HyphenRule", "haus-tuer", 0, {"haus", "tuer"}, {"haus:N", "tuer:N"}},
        AnalysisCase{"HyphenClosedUp", "hau-stuer", 0, {"haus", "tuer"}, {"haus:N", "tuer:N"}},
        AnalysisCase{"EarlyHyphenKept", "h-austuer", 0, {}, {}},
        AnalysisCase{"Uncovered", "hausxyz", 0, {}, {}},
        AnalysisCase{"FirstPartWithoutAnalysis", "zzhaus", 0, {"zz", "haus"},
                     {"zz:PREFIX", "haus:N"}},
        AnalysisCase{"LastPartWithoutAnalysis", "hausqq", 0, {"haus", "qq"},
                     {"haus:N", "qq:SUFFIX"}},
        AnalysisCase{"ThreeParts", "haushaustuer", 0, {"haus", "haus", "tuer"},
                     {"haus:N", "haus:N", "tuer:N"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Compounds, TheSearchReportsLabelsBoundaryStatesAndCount) {
  int32_t count = 0;
  std::vector<int32_t> states;
  ASSERT_EQ(decode_factor_germanic_fso(parts_, &count, &states, "haustuer", 0, md_->fso, nullptr),
            1);
  EXPECT_STREQ(parts_->buffer, "haus#tuer");
  EXPECT_EQ(count, 2);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(md_->fso->stateType(md_->fso, static_cast<uint32_t>(states[0])), 1);  // haus
  EXPECT_EQ(md_->fso->stateType(md_->fso, static_cast<uint32_t>(states[1])), 2);  // !tuer
}

TEST_F(Compounds, TheNoSingleWordSearchNeverGivesTheWholeWord) {
  int32_t count = 0;
  std::vector<int32_t> states;
  EXPECT_EQ(decode_factor_nosimple_words_germanic_fso(parts_, &count, &states, "haus", md_->fso,
                                                      nullptr),
            0);
  ASSERT_EQ(decode_factor_nosimple_words_germanic_fso(parts_, &count, &states, "fussball",
                                                      md_->fso, nullptr),
            1);
  EXPECT_STREQ(parts_->buffer, "fuss#ball");
}

TEST_F(Compounds, SplitTableValueCutsAfterTheSecondAndFourthByte) {
  AT_L13 *aut = init_at_l13(16);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "fussball", 503);
  md_->split_tab = at_l13_to_at_dir_13(aut, nullptr, 0);
  free_at_l13(aut);
  ASSERT_NE(md_->split_tab, nullptr);
  EXPECT_EQ(analyze_gcompound_mdic(parts_, analyses_, "fussball", md_, nullptr, 1), 3);
  EXPECT_EQ(pieces(parts_), (std::vector<std::string>{"fu", "ss", "ball"}));
  EXPECT_EQ(analyze_gcompound_mdic(parts_, analyses_, "fussball", md_, nullptr, 0), 1);
}

TEST_F(Compounds, SplitListEntriesBecomeParts) {
  auto dir = quv_test::scratch_dir("compound_");
  const auto path = dir / "split.txt";
  FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("fussball,fuss:ball\n", f);
  std::fclose(f);
  md_->split_cls = build_classifier_with_strings(path.c_str(), 0, ',', 0);
  ASSERT_NE(md_->split_cls, nullptr);
  EXPECT_EQ(analyze_gcompound_mdic(parts_, analyses_, "fussball", md_, nullptr, 1), 2);
  EXPECT_EQ(pieces(parts_), (std::vector<std::string>{"fuss", "ball"}));
  std::filesystem::remove_all(dir);
}

TEST_F(Compounds, TheEarlierAnalysisLooksPartsUpFromTheStart) {
  struct {
    const char *word;
    int32_t parts;
    std::vector<std::string> analyses;
  } cases[] = {{"haus", 1, {"haus:N"}},
               // "tuer" is also a word of its own; "qq" only of the second list.
               {"haustuer", 2, {"haus:N", "tuer:N"}},
               {"hausqq", 2, {"haus:N", "qq:PREFIX"}},
               {"xyz", 0, {}}};
  for (const auto &c : cases) {
    EXPECT_EQ(analyze_gcompound_mdic_old(parts_, analyses_, c.word, md_, nullptr, 0), c.parts)
        << c.word;
    if (c.parts > 0) {
      EXPECT_EQ(pieces(analyses_), c.analyses) << c.word;
    }
  }
}

TEST_F(Compounds, WordsOnlyJoinsTheRootsByBoundaries) {
  EXPECT_EQ(analyze_gcompound_mdic_words_only(parts_, analyses_, "haustuer", md_, nullptr, 0), 2);
  EXPECT_STREQ(analyses_->buffer, "haus#tuer");
}

TEST_F(Compounds, CompoundLookupPutsThePrefixBeforeEachItem) {
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_g_word_mdic(out, "haustuer", md_, nullptr), 1);
  EXPECT_STREQ(out->buffer, "haustuer:N");
  EXPECT_EQ(lookup_g_word_mdic(out, "haus", md_, nullptr), 1);
  EXPECT_STREQ(out->buffer, "haus:N");
  md_->germanic = 0;
  EXPECT_EQ(lookup_g_word_mdic(out, "haustuer", md_, nullptr), 0);
  free_d_string(out);
}

struct StemCase {
  const char *name;
  const char *word;
  int istem2;
  std::vector<std::string> pieces;
};

class CompoundStems : public Compounds, public ::testing::WithParamInterface<StemCase> {};

TEST_P(CompoundStems, GiveThePieces) {
  const auto &c = GetParam();
  d_string *out = init_d_string(8);
  const int32_t n = c.istem2 ? istem_2_germanic_mdic(out, c.word, md_, nullptr, nullptr)
                             : istem_germanic_mdic(out, c.word, md_, nullptr, nullptr);
  EXPECT_EQ(n, static_cast<int32_t>(c.pieces.size()));
  if (n > 0) {
    EXPECT_EQ(pieces(out), c.pieces);
  }
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CompoundStems,
    ::testing::Values(StemCase{"WholeWord", "Fussball", 0, {"fussball"}},
                      StemCase{"Compound", "haustuer", 0, {"haus", "tuer"}},
                      StemCase{"Uncovered", "xyz", 0, {}},
                      StemCase{"LongPrefixThenFour", "haustuer", 1, {"haus", "tuer"}},
                      StemCase{"LongPrefixThenThree", "hausbar", 1, {}},
                      StemCase{"WholeWordNotSplit", "haus", 1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Compounds, RootExpansionFollowsTheContext) {
  d_string *out = init_d_string(8);
  mdic_context *expand = load_config_mdic_context(nullptr);
  EXPECT_EQ(get_root_expansions_mdic(out, "haustuer", md_, expand, nullptr), 2);
  expand->expand_gcompounds = 0;
  EXPECT_EQ(get_root_expansions_mdic(out, "haustuer", md_, expand, nullptr), 0);
  EXPECT_EQ(get_root_expansions_mdic(out, "HAUS", md_, expand, nullptr), 1);
  EXPECT_STREQ(out->buffer, "haus");
  rm_mdic_context(expand, 0);
  free_d_string(out);
}

TEST_F(Compounds, RootFromCodeNumber) {
  d_string *out = init_d_string(8);
  EXPECT_EQ(get_root_from_num_mdic(out, "haus", 100000000, md_), 0);
  EXPECT_EQ(get_root_from_num_mdic(out, "haus", 1, md_), 1);
  EXPECT_STREQ(out->buffer, "haus");
  free_d_string(out);
}

// Source of the builders: "haus" ends in a "#" transition to a state of
// its own; "!" leads to the forms "tuer" and "haus".
FSOBJECT *source_automaton() {
  AT_L13 *aut = init_at_l13(32);
  add_state_atl13(aut);
  for (const auto &[w, t] : std::vector<std::pair<std::string, int>>{
           {"haus", 1}, {"haus#", 0}, {"!tuer", 2}, {"!haus", 1}})
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), t);
  return at_l13_to_fsobject(aut);
}

struct BuilderCase {
  const char *name;
  FSOBJECT *(*build)(FSOBJECT *);
  const char *labels;  // the search's path through "haustuer"
};

class LoopsBuilders : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(LoopsBuilders, LetTheSearchCrossFromTheFirstPartIntoTheSecondList) {
  FSOBJECT *source = source_automaton();
  FSOBJECT *loops = GetParam().build(source);
  ASSERT_NE(loops, nullptr);
  d_string *parts = init_d_string(8);
  int32_t count = 0;
  std::vector<int32_t> states;
  ASSERT_EQ(decode_factor_germanic_fso(parts, &count, &states, "haustuer", 0, loops, nullptr), 1);
  EXPECT_STREQ(parts->buffer, GetParam().labels);
  // The source is kept as it was: "#" there leads nowhere.
  EXPECT_EQ(decode_factor_germanic_fso(parts, &count, &states, "haustuer", 0, source, nullptr), 0);
  free_d_string(parts);
  loops->rmO(loops, 0);
  source->rmO(source, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoopsBuilders,
    ::testing::Values(BuilderCase{"Simplified", make_simplified_german_loops_fso, "haus#tuer"},
                      BuilderCase{"Full", make_full_german_loops_fso, "haustuer"},
                      BuilderCase{"VowelRule", make_german_loops_fso, "haus#tuer"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoopsBuilders, TheTransducerFormSendsBoundariesToTheSecondListAndDropsItsEntry) {
  // "haus" -> "HAUS" then "#" to a state of its own; "!" then "tuer" -> "TUER".
  TR_L143 *tr = init_tr_l143(16);
  for (int i = 0; i < 11; ++i) add_state_tr_l143(tr);
  const char *haus = "haus", *tuer = "tuer";
  for (uint32_t i = 0; i < 4; ++i) {
    const auto c = static_cast<uint32_t>(haus[i]);
    add_tr_trl143_ordered(tr, i, c, c - 32, i + 1);
  }
  add_tr_trl143_ordered(tr, 4, '#', '#', 5);
  add_tr_trl143_ordered(tr, 0, '!', '!', 6);
  for (uint32_t i = 0; i < 4; ++i) {
    const auto c = static_cast<uint32_t>(tuer[i]);
    add_tr_trl143_ordered(tr, 6 + i, c, c - 32, 7 + i);
  }
  tr->state[4].type = 5;
  tr->state[10].type = 5;
  FSOBJECT *source = tr_l143_to_fsobject(tr);
  FSOBJECT *loops = make_simplified_german_loops_fso_trans(source);
  ASSERT_NE(loops, nullptr);
  d_string *out = init_d_string(16), *label = init_d_string(16);
  EXPECT_NE(sequ_transduce_ascii_fso(out, "haus#tuer", loops, 0, 1, label), 100000000u);
  EXPECT_EQ(std::string(out->buffer, out->length), "HAUS#TUER");
  clear_d_string(out);
  EXPECT_EQ(sequ_transduce_ascii_fso(out, "!tuer", loops, 0, 1, label), 100000000u);
  EXPECT_EQ(sequ_transduce_ascii_fso(out, "haus#tuer", source, 0, 1, label), 100000000u);
  free_d_string(out);
  free_d_string(label);
  loops->rmO(loops, 0);
  source->rmO(source, 0);
}

}  // namespace
