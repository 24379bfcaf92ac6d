// Package contexts and morphological equivalents: which tags a context or
// the package lets expand, the forms of known words (in the generation
// dictionary's order), user entries, unknown words and compounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/d_string.h"
#include "morphology/mdic.h"
#include "fst/fsobject.h"
#include "morphology/mdic_fixture.h"
#include "support/recording_hook.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_context.h"
#include "tlp_fixture.h"

using tlp_test::Parts;
using tlp_test::pieces;
using tlp_test::write_text;
using Forms = std::vector<std::string>;

namespace {

class Equivalents : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_ = std::make_unique<Parts>();
    out_ = init_d_string(16);
    engine_ = init_language_pkg_mem_engine(nullptr);
  }
  void TearDown() override {
    rm_language_pkg_mem_engine(engine_, nullptr);
    free_d_string(out_);
  }
  language_pkg_context *context(const std::string &text) {
    const auto path = parts_->dir / "context.txt";
    write_text(path, text);
    return load_txt_language_pkg_context(path.c_str());
  }
  // The equivalents, or {"(none)"} when the answer is 0.
  Forms forms(const char *word, language_pkg_context *c, language_pkg *p) {
    clear_d_string(out_);
    const int32_t n = generate_morpho_equivalent_language_pkg(out_, word, c, p, engine_);
    if (n == 0) return {"(none)"};
    Forms f = pieces(out_);
    EXPECT_EQ(static_cast<size_t>(n), f.size()) << word;
    return f;
  }
  std::unique_ptr<Parts> parts_;
  d_string *out_ = nullptr;
  language_pkg_mem_engine *engine_ = nullptr;
};

struct Case {
  const char *name;
  const char *context;  // context text
  int32_t single;       // single-letter mode
  char letter;
  const char *word;
  Forms forms;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ContextCases : public Equivalents, public ::testing::WithParamInterface<Case> {};

TEST_P(ContextCases, GiveTheFormsOfQualifyingReadings) {
  const Case &c = GetParam();
  language_pkg_context *ctx = context(c.context);
  set_pos_restriction_language_pkg_context(ctx, c.single, c.letter);
  language_pkg *p = parts_->package();
  EXPECT_EQ(forms(c.word, ctx, p), c.forms);
  rm_language_pkg(p, 0);
  rm_language_pkg_context(ctx, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ContextCases,
    ::testing::Values(
        Case{"NounOfANoun", "English: Noun\n", 0, 0, "car", {"car", "cars"}},
        Case{"PluralToItsForms", "en: Noun\n", 0, 0, "cars", {"car", "cars"}},
        Case{"OnlyNounReadingsAndForms", "English: Noun\n", 0, 0, "walks", {"walk", "walks"}},
        Case{"LowerCaseFirstLetterQualifies", "English: Noun\n", 0, 0, "run",
             {"run", "running", "runs"}},
        Case{"AFormOfTwoReadingsOnce", "English: Noun, Verb\n", 0, 0, "walks",
             {"walk", "walked", "walking", "walks"}},
        Case{"UpperCaseLowered", "English: Noun\n", 0, 0, "CARS", {"car", "cars"}},
        Case{"SingleLetterVerb", "English: Noun\n", 1, 'V', "walks",
             {"walk", "walked", "walking", "walks"}},
        Case{"SingleLetterNoun", "English: Verb\n", 1, 'N', "run", {"run", "runs"}},
        Case{"AdjectivesAsA", "English:Adjectives\n", 0, 0, "nicer", {"nice", "nicer"}},
        Case{"NothingQualifies", "English: Verb\n", 0, 0, "car", {"(none)"}},
        Case{"AnotherLanguageOnly", "French: Noun\n", 0, 0, "car", {"(none)"}},
        Case{"UnknownWordIsItself", "English: Noun\n", 0, 0, "Zebra", {"zebra"}},
        Case{"LastLineOfALanguage", "English: Verb\nEnglish: Noun\n", 0, 0, "car",
             {"car", "cars"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Equivalents, TheUserTableWinsOverTheDictionaries) {
  const auto user = parts_->dir / "user.txt";
  write_text(user, "car:auto,automobile\n");
  language_pkg *p = parts_->package();
  ASSERT_EQ(add_user_language_pkg(p, user.c_str()), 1);
  language_pkg_context *ctx = context("English: Noun\n");
  EXPECT_EQ(forms("car", ctx, p), (Forms{"car", "auto", "automobile"}));
  EXPECT_EQ(forms("Automobile", ctx, p), (Forms{"car", "auto", "automobile"}));
  EXPECT_EQ(forms("cars", ctx, p), (Forms{"car", "cars"}));
  rm_language_pkg_context(ctx, 0);
  rm_language_pkg(p, 0);
}

TEST_F(Equivalents, WithoutCaseSemanticOnlyUserEntriesAnswer) {
  language_pkg *p = parts_->package(false, false);
  const auto user = parts_->dir / "user.txt";
  write_text(user, "car:auto\n");
  ASSERT_EQ(add_user_language_pkg(p, user.c_str()), 1);
  language_pkg_context *ctx = context("English: Noun\n");
  strcpy_d_string(out_, "kept");
  EXPECT_EQ(generate_morpho_equivalent_language_pkg(out_, "cars", ctx, p, engine_), 0);
  EXPECT_STREQ(out_->buffer, "kept");
  EXPECT_EQ(forms("zebra", ctx, p), Forms{"(none)"});
  EXPECT_EQ(forms("car", ctx, p), (Forms{"car", "auto"}));
  rm_language_pkg_context(ctx, 0);
  rm_language_pkg(p, 0);
}

TEST_F(Equivalents, ThePackagesOwnTagsServeWithoutContext) {
  language_pkg *p = parts_->package();
  EXPECT_EQ(forms("car", nullptr, p), Forms{"(none)"});
  add_tags_language_pkg(p, "Verb");
  EXPECT_EQ(forms("walked", nullptr, p), (Forms{"walk", "walked", "walking", "walks"}));
  rm_language_pkg(p, 0);
}

TEST_F(Equivalents, ContextLinesOfUnknownLanguagesTakeNoNumber) {
  language_pkg_context *ctx =
      context("Klingon: Noun\nno colon\nEnglish: Noun, Adj x\nfr:Verb,\t Adjectives\n");
  EXPECT_EQ(ctx->nb_languages, 2);
  FILE *f = std::tmpfile();
  display_language_pkg_context(f, ctx);
  EXPECT_EQ(tlp_test::stream_text_of(f),
            "LANGUAGE_PKG_CONTEXT\nNb languages: 2\n"
            "[0: ENGLISH] 2 tag prefixes: N Adj x\n"
            "[1: FRENCH] 2 tag prefixes: V A\n");
  std::fclose(f);
  rm_language_pkg_context(ctx, 0);
}

TEST_F(Equivalents, AContextThatCannotBeOpenedIsEmpty) {
  RecordingHooks hooks;
  const std::string path = (parts_->dir / "absent.txt").string();
  language_pkg_context *ctx = load_txt_language_pkg_context(path.c_str());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->nb_languages, 0);
  EXPECT_TRUE(hooks.saw(path + ": cannot open file\n"));
  EXPECT_FALSE(should_expand_tag_language_pkg_context("N", 2, ctx));
  rm_language_pkg_context(ctx, 0);
}

// A compounding analysis dictionary: "haus" may begin a compound ("#" into
// the list behind "!"); the head "tuer" has two readings, lemmas "tuer" and
// "tue", whose forms share "tueren".
void add_boundary(mdic *md, const char *from_word) {
  const auto from = static_cast<uint32_t>(walk_mdic(md, 0, from_word, std::strlen(from_word)));
  const auto to = static_cast<uint32_t>(walk_mdic(md, 0, "!", 1));
  const uint32_t labels[1] = {'#'};
  md->fso->addTrans(md->fso, from, labels, to);
}

TEST_F(Equivalents, ACompoundKeepsTheFormsOfEveryHeadReadingOnce) {
  mdic *german = mdic_test::make_mdic(
      {{"haus", 1}, {"tuer", 2}, {"!tuer", 2}, {"!haus", 1}, {"tor", 3}, {"!tor", 3}},
      {":N", ":N,1:N", ":V"});
  add_boundary(german, "haus");
  german->germanic = 1;
  german->has_bang_branch = 1;
  german->bang_state = static_cast<int32_t>(walk_mdic(german, 0, "!", 1));
  mdic *gen = parts_->dictionary(
      "gen_de", "tuer,tuer:N\ntuer,tueren:Npl\ntue,tue:N\ntue,tueren:Npl\ntue,tues:Npl\n");
  // The package takes the two dictionaries over.
  language_pkg *p = build_language_pkg(nullptr, gen, german, language_str_to_id("German"), nullptr,
                                       nullptr, parts_->cs, nullptr);
  language_pkg_context *ctx = context("German: Noun\n");
  EXPECT_EQ(forms("haustuer", ctx, p), (Forms{"haustuer", "haustueren", "haustue", "haustues"}));
  EXPECT_EQ(forms("tuer", ctx, p), (Forms{"tuer", "tueren", "tue", "tues"}));
  EXPECT_EQ(forms("haustor", ctx, p), Forms{"(none)"});   // no reading of the head qualifies
  EXPECT_EQ(forms("hausxyz", ctx, p), Forms{"hausxyz"});  // no decomposition
  rm_language_pkg_context(ctx, 0);
  rm_language_pkg(p, 0);
}

}  // namespace
