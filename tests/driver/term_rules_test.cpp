// The byte-tagger callbacks' word rules: the HTML test, the term's
// normalisation and cut, the stem rule, and a German compound's parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/term_rules.h"
#include "support/test_names.h"

namespace {

struct HtmlCase {
  const char *name;
  std::string text;
  bool html;
};

class HtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTest, LooksAtTheFirst512Bytes) {
  const HtmlCase &c = GetParam();
  EXPECT_EQ(is_doc_html(c.text.data(), static_cast<int32_t>(c.text.size())), c.html);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlTest,
    ::testing::Values(HtmlCase{"doctype", "<!DOCTYPE HTML><p>x", true},
                      HtmlCase{"doctype_lower", "<!doctype html>", true},
                      HtmlCase{"html_mixed_case", "  <HtMl lang=en>", true},
                      HtmlCase{"plain", "I like <b>bold</b> text", false},
                      HtmlCase{"doctype_xml", "<!DOCTYPE note>", false},
                      HtmlCase{"two_blanks", "<!DOCTYPE  HTML>", false},
                      HtmlCase{"late", std::string(600, 'x') + "<html>", false},
                      // Starting at byte 511 is still within the window.
                      HtmlCase{"at_edge", std::string(511, 'x') + "<html>", true},
                      HtmlCase{"inner_nul", std::string("a\0<html>", 8), true},
                      HtmlCase{"cut_short", "<htm", false}, HtmlCase{"empty", "", false}),
    quv_test::named_by<&HtmlCase::name>);

struct TermCase {
  const char *name;
  std::string word;
  const char *tag;
  bool reduce;
  std::string term;
  bool changed;
};

class Normalise : public ::testing::TestWithParam<TermCase> {};

TEST_P(Normalise, GivesTheTermAndWhetherItChanged) {
  const TermCase &c = GetParam();
  std::string term;
  bool changed = kxNormaliseTerm(c.word.data(), static_cast<int32_t>(c.word.size()), c.tag,
                                 static_cast<int32_t>(std::strlen(c.tag)), c.reduce, &term);
  EXPECT_EQ(term, c.term);
  EXPECT_EQ(changed, c.changed);
}

// The view form over a scratch string that still holds an earlier word.
TEST_P(Normalise, AsAViewGivesTheSameTermWhateverTheScratchHeld) {
  const TermCase &c = GetParam();
  std::string scratch = "an earlier word, longer than this one";
  std::string_view term;
  bool changed = kxNormaliseTermView(c.word.data(), static_cast<int32_t>(c.word.size()), c.tag,
                                     static_cast<int32_t>(std::strlen(c.tag)), c.reduce, &scratch,
                                     &term);
  EXPECT_EQ(term, c.term);
  EXPECT_EQ(changed, c.changed);
}

const std::string k300(300, 'a');
// 255 ASCII bytes, then "é" (two bytes) across the 256-byte cut.
const std::string kSplit = std::string(255, 'a') + "\xC3\xA9" + "b";

INSTANTIATE_TEST_SUITE_P(
    Words, Normalise,
    ::testing::Values(
        TermCase{"newline", "\n", "newline", true, "<EOL>", true},
        TermCase{"newline_unreduced", "\n", "newline", false, "<EOL>", true},
        TermCase{"newline_prefix_tag", "x", "newlines", true, "x", false},
        TermCase{"plain", "bank", "N", true, "bank", false},
        TermCase{"two_blanks", "a  b", "PN", true, "a b", true},
        TermCase{"one_blank", "a b", "PN", true, "a b", false},
        TermCase{"trailing_run", "ab  ", "PN", true, "ab ", true},
        TermCase{"two_runs", "a  b   c", "PN", true, "a b c", true},
        TermCase{"leading_run", "   a", "PN", true, " a", true},
        TermCase{"blanks_kept_unreduced", "a  b", "PN", false, "a  b", false},
        TermCase{"tab_not_blank", "a\t\tb", "PN", true, "a\t\tb", false},
        TermCase{"cut_300", k300, "N", true, std::string(256, 'a'), true},
        TermCase{"cut_300_unreduced", k300, "N", false, std::string(256, 'a'), true},
        TermCase{"exactly_256", std::string(256, 'a'), "N", true, std::string(256, 'a'), false},
        TermCase{"cut_at_character", kSplit, "N", true, std::string(255, 'a'), true},
        // Stray continuation bytes are not a character: cut where they fall.
        TermCase{"cut_invalid_utf8", std::string(300, '\x80'), "N", true,
                 std::string(256, '\x80'), true},
        TermCase{"inner_nul", std::string("a\0b", 3), "N", true, std::string("a\0b", 3), false}),
    quv_test::named_by<&TermCase::name>);

TEST(StemRule, RootUnlessChanged) {
  EXPECT_EQ(kxStemOf("house", 5, false, "houses"), "house");
  EXPECT_EQ(kxStemOf("house", 5, true, "a b"), "a b");
  EXPECT_EQ(kxStemOf(nullptr, 0, false, "houses"), "houses");
  EXPECT_EQ(kxStemOf(k300.data(), 300, false, "x"), std::string(256, 'a'));
  EXPECT_EQ(kxStemOf(kSplit.data(), static_cast<int32_t>(kSplit.size()), false, "x"),
            std::string(255, 'a'));
}

kxCompoundPart part(const char *text, const char *analysis) {
  return {text, static_cast<int32_t>(std::strlen(text)), analysis,
          static_cast<int32_t>(std::strlen(analysis))};
}

struct CompoundCase {
  const char *name;
  const char *word;
  const char *root;
  std::vector<kxCompoundPart> parts;
  std::vector<std::string> stems;
  std::vector<int32_t> offsets;  // with the word at offset 10
  bool nominal = true;           // the word is a noun
};

class Compound : public ::testing::TestWithParam<CompoundCase> {};

TEST_P(Compound, PartStemsOffsetsAndJoinedStem) {
  const CompoundCase &c = GetParam();
  std::vector<std::string> stems =
      kxCompoundStems(static_cast<int32_t>(std::strlen(c.word)), c.root,
                      static_cast<int32_t>(std::strlen(c.root)), c.parts.data(),
                      static_cast<int32_t>(c.parts.size()), c.nominal);
  EXPECT_EQ(stems, c.stems);
  EXPECT_EQ(kxCompoundOffsets(10, c.parts.data(), static_cast<int32_t>(stems.size())), c.offsets);
  std::string joined;
  for (size_t k = 0; k < c.stems.size(); ++k) joined += (k ? "#" : "") + c.stems[k];
  EXPECT_EQ(kxJoinedStem(stems), joined);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Compound,
    ::testing::Values(
        CompoundCase{"hausboot", "Hausboot", "Hausboot",
                     {part("Haus", "Haus:N.nom.ns"), part("boot", "Boot:N.nom.ns")},
                     {"Haus", "Boot"}, {10, 14}},
        // Root shorter than the word: the last stem is the root's rest.
        CompoundCase{"plural", "Hausboote", "Hausboot",
                     {part("Haus", "Haus:N"), part("boote", "Boot:N.p")},
                     {"Haus", "boot"}, {10, 14}},
        // Part stems shorter than the surface parts: offsets follow the
        // surface ("Kinder" stands for "Kind").
        CompoundCase{"linking_element", "Kindergarten", "Kindergarten",
                     {part("Kinder", "Kind:N"), part("garten", "Garten:N")},
                     {"Kind", "Garten"}, {10, 16}},
        CompoundCase{"hyphens_skipped", "Abc", "ab--cd",
                     {part("ab", "ab"), part("c", "c:X")},
                     {"ab", "cd"}, {10, 12}},
        CompoundCase{"root_runs_out", "Donaudampfschiff", "Do",
                     {part("Donau", "Donau:N"), part("dampf", "Dampf:N"), part("schiff", "S:N")},
                     {"Do"}, {10}},
        CompoundCase{"analysis_without_colon", "Abab", "Abab",
                     {part("Ab", "Ab"), part("ab", "")}, {"Ab", ""}, {10, 12}},
        // A part read as a verb and as a noun takes the noun's root.
        CompoundCase{"noun_reading_first", "Listenelement", "Listenelement",
                     {part("listen", "list:W,liste:N,listen:W"), part("element", "element:N")},
                     {"liste", "element"}, {10, 16}},
        CompoundCase{"noun_reading_with_features", "Abcd", "Abcd",
                     {part("ab", "ab:V,b:N.p"), part("cd", "cd:NOUNISH,c:W")},
                     {"b", "cd"}, {10, 12}},
        // A verb's last part is the verb, though the part reads as a noun
        // too: "stellen" stays out of the family of "Stelle".
        CompoundCase{"verb_keeps_its_own_last_part", "warmstellen", "warmstellen",
                     {part("warm", "warm:A"), part("stellen", "stelle:N.p,stellen:V")},
                     {"warm", "stellen"}, {10, 14}, false},
        CompoundCase{"noun_of_the_same_parts", "Warmstellen", "Warmstellen",
                     {part("Warm", "warm:A"), part("stellen", "stelle:N.p,stellen:V")},
                     {"warm", "stelle"}, {10, 14}}),
    quv_test::named_by<&CompoundCase::name>);

}  // namespace
