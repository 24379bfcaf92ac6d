// A plain dictionary built from a text of analyses, end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fst/fsobject.h"
#include "morphology/compound.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_text.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

struct TextCase {
  const char *word;
  const char *analyses;
};

class TextBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("mdic_text_");
    std::filesystem::create_directories(dir_ / "work");
    std::ofstream(dir_ / "dic.txt")
        << "walked,walk:V+Past\nwalked,walked:A\nwent,go:V+Past\nunhappy,happy:A\n"
           "\xe9t\xe9,\xe9t\xe9:N\nwalks,walk:V\nwalks,walk:V\n";
    std::ofstream(dir_ / "accents.txt") << "\xe9" "e\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  mdic *build(bool accents) {
    const std::string table = (dir_ / "accents.txt").string();
    mdic_text_options options{accents ? table.c_str() : nullptr, 0, 0};
    return build_mdic_from_text((dir_ / "dic.txt").c_str(), (dir_ / "work").c_str(), &options);
  }
  mdic *plain(const std::string &text) {
    std::ofstream(dir_ / "plain.txt") << text;
    mdic_text_options options{nullptr, 0, 0};
    return build_mdic_from_text((dir_ / "plain.txt").c_str(), (dir_ / "work").c_str(), &options);
  }
  // A compounding dictionary of the text with the loops the builder makes.
  mdic *german(const std::string &text, FSOBJECT *(*loops_of)(FSOBJECT *)) {
    std::ofstream(dir_ / "de.txt") << text;
    mdic_text_options options{nullptr, 1, 0};
    mdic *md = build_mdic_from_text((dir_ / "de.txt").c_str(), (dir_ / "work").c_str(), &options);
    if (md == nullptr) return nullptr;
    FSOBJECT *loops = loops_of(md->fso);
    if (loops == nullptr) {
      rm_mdic(md, 0);
      return nullptr;
    }
    md->fso->rmO(md->fso, 0);
    md->fso = loops;
    md->has_bang_branch = 1;
    md->bang_state = static_cast<int32_t>(walk_mdic(md, 0, "!", 1));
    return md;
  }
  std::filesystem::path dir_;
};

TEST_F(TextBuild, EveryWordGetsItsAnalysesBack) {
  mdic *md = build(true);
  ASSERT_NE(md, nullptr);
  const TextCase cases[] = {{"walked", "walk:V+Past,walked:A"},
                            {"went", "go:V+Past"},
                            {"unhappy", "happy:A"},
                            {"walks", "walk:V"},
                            {"\xe9t\xe9", "\xe9t\xe9:N"},
                            {"ete", "\xe9t\xe9:N"},
                            {"walk", ""}};
  for (const auto &c : cases) EXPECT_EQ(mdic_test::lookup(md, c.word).first, c.analyses) << c.word;
  // Words sharing an inflection share a code: "walks" and "walked" differ.
  EXPECT_EQ(md->morpho_dic->nb_codes, 6u);
  rm_mdic(md, 0);
}

TEST_F(TextBuild, WithoutAnAccentTableOnlyTheWrittenFormsAreKnown) {
  mdic *md = build(false);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(mdic_test::lookup(md, "ete").second, 0);
  EXPECT_EQ(mdic_test::lookup(md, "\xe9t\xe9").first, "\xe9t\xe9:N");
  rm_mdic(md, 0);
}

TEST_F(TextBuild, WorkFilesUseTheSourceBaseName) {
  mdic *md = build(false);
  ASSERT_NE(md, nullptr);
  for (const char *suffix : {".sort", ".word", ".cod"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / "work" / (std::string("dic.txt") + suffix)))
        << suffix;
  rm_mdic(md, 0);
}

TEST_F(TextBuild, TheAnalysisReadsTheLoweredWordElseTheWrittenOne) {
  // The analysis lowers the word first; a name held only as written
  // ("Mary") is still analysed, while a lowered form the dictionary holds
  // ("john", the noun) keeps answering for the capitalised word.
  mdic *md = plain("Mary,Mary:PN\nJohn,John:PN\njohn,john:N\nlamb,lamb:N\n");
  ASSERT_NE(md, nullptr);
  const TextCase cases[] = {{"Mary", "Mary:PN"}, {"John", "john:N"}, {"lamb", "lamb:N"},
                            {"Lamb", "lamb:N"},  {"mary", ""},       {"MARY", ""}};
  d_string *parts = init_d_string(16), *analyses = init_d_string(16);
  for (const auto &c : cases) {
    const int32_t n = analyze_gcompound_mdic(parts, analyses, c.word, md, nullptr, 0);
    EXPECT_EQ(n, c.analyses[0] != 0 ? 1 : 0) << c.word;
    if (n == 1) {
      EXPECT_STREQ(analyses->buffer, c.analyses) << c.word;
    }
  }
  free_d_string(parts);
  free_d_string(analyses);
  rm_mdic(md, 0);
}

TEST_F(TextBuild, SecondListFormsAreCodedWithoutTheirBang) {
  mdic *md = german("haus,haus:N\nhaus#,haus:N\n!tuer,tuer:N\n!haeuser,haus:N\n",
                     make_simplified_german_loops_fso);
  ASSERT_NE(md, nullptr);
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_g_word_mdic(out, "haushaeuser", md, nullptr), 1);
  EXPECT_STREQ(out->buffer, "haushaus:N");
  free_d_string(out);
  rm_mdic(md, 0);
}

TEST_F(TextBuild, TheDirectFormAnswersAsTheEditableOneAndSurvivesAFile) {
  mdic *md = german("haus,haus:N\nhaus#,haus:N\n!tuer,tuer:N\nwalked,walk:V\n",
                     make_german_loops_fso);
  ASSERT_NE(md, nullptr);
  ASSERT_EQ(direct_word_automaton_mdic(md), 1);
  EXPECT_EQ(direct_word_automaton_mdic(md), 0);  // already direct
  const auto path = dir_ / "de.mdic";
  ASSERT_EQ(save_mdic(path.c_str(), md), 1);
  mdic *back = load_mdic(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->has_bang_branch, 1);
  EXPECT_EQ(mdic_test::lookup(back, "walked").first, "walk:V");
  d_string *parts = init_d_string(8), *analyses = init_d_string(8);
  EXPECT_EQ(analyze_gcompound_mdic(parts, analyses, "Haustuer", back, nullptr, 0), 2);
  EXPECT_STREQ(analyses->buffer + std::strlen(analyses->buffer) + 1, "tuer:N");
  free_d_string(parts);
  free_d_string(analyses);
  rm_mdic(back, 0);
  rm_mdic(md, 0);
}

TEST_F(TextBuild, TheGermanNormaliserLowerCasesUmlautsForCompoundsAndLookups) {
  mdic *md = german("\xc3\xa4pfel,apfel:N\n\xc3\xa4pfel#,apfel:N\n!baum,baum:N\n",
                     make_simplified_german_loops_fso);
  ASSERT_NE(md, nullptr);
  d_string *parts = init_d_string(8), *analyses = init_d_string(8), *out = init_d_string(8);
  const char *word = "\xc3\x84PFELBAUM";  // ÄPFELBAUM
  EXPECT_EQ(analyze_gcompound_mdic(parts, analyses, word, md, nullptr, 0), 0);
  EXPECT_EQ(lookup_normalizer_word_mdic(out, "\xc3\x84pfel", md, nullptr), 0);
  md->normalizer_fso = make_german_normalizer_mdic();
  ASSERT_NE(md->normalizer_fso, nullptr);
  EXPECT_EQ(analyze_gcompound_mdic(parts, analyses, word, md, nullptr, 0), 2);
  EXPECT_STREQ(parts->buffer, "\xc3\xa4pfel");
  EXPECT_EQ(lookup_normalizer_word_mdic(out, "\xc3\x84pfel", md, nullptr), 1);
  EXPECT_STREQ(out->buffer, "apfel:N");
  free_d_string(parts);
  free_d_string(analyses);
  free_d_string(out);
  rm_mdic(md, 0);
}

TEST_F(TextBuild, AMissingSourceIsReported) {
  RecordingHooks hooks;
  mdic_text_options options{nullptr, 0, 0};
  EXPECT_EQ(build_mdic_from_text((dir_ / "none.txt").c_str(), dir_.c_str(), &options), nullptr);
  EXPECT_TRUE(hooks.saw((dir_ / "none.txt").string() + ": cannot open file\n"));
}

}  // namespace
