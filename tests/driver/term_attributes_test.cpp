// Attribute codes of the Unicode taggers' words: from Japanese and Chinese
// tags, and from the classes of a term's code points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/code_point_classes.h"
#include "driver/term_arena.h"
#include "driver/term_attributes.h"
#include "driver/term_node.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "quvhost/code_point_classes.h"
#include "quvhost/national.h"
#include "quvhost/session.h"
#include "support/test_names.h"

namespace {

struct TagAttrCase {
  const char *tag;
  int32_t japanese;
  int32_t chinese;
};

class TagAttr : public ::testing::TestWithParam<TagAttrCase> {};

TEST_P(TagAttr, FollowsTheTagsFirstBytes) {
  const TagAttrCase &c = GetParam();
  EXPECT_EQ(jaNumAttr(c.tag, static_cast<int32_t>(std::strlen(c.tag))), c.japanese);
  EXPECT_EQ(zhNumAttr(c.tag), c.chinese);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TagAttr,
    ::testing::Values(TagAttrCase{"SOP", KX_ATTR_PUNCT, KX_ATTR_ALPHA},
                      TagAttrCase{"SCP_N", KX_ATTR_PUNCT, KX_ATTR_ALPHA},
                      TagAttrCase{"inc", KX_ATTR_MIXED, KX_ATTR_ALPHA},
                      TagAttrCase{"N", KX_ATTR_ALPHA, KX_ATTR_ALPHA},
                      TagAttrCase{"", KX_ATTR_ALPHA, KX_ATTR_ALPHA},
                      TagAttrCase{"digit", KX_ATTR_NUM, KX_ATTR_ALPHA},
                      // Shorter than five bytes: not "digit".
                      TagAttrCase{"digi", KX_ATTR_ALPHA, KX_ATTR_ALPHA},
                      TagAttrCase{"NUM_NN", KX_ATTR_NUM, KX_ATTR_ALPHA},
                      // Two bytes go straight to the two-byte rules.
                      TagAttrCase{"SK", KX_ATTR_PUNCT, KX_ATTR_ALPHA},
                      TagAttrCase{"SSX", KX_ATTR_PUNCT, KX_ATTR_ALPHA},
                      TagAttrCase{"NN_V", KX_ATTR_NUM, KX_ATTR_ALPHA},
                      TagAttrCase{"M", KX_ATTR_ALPHA, KX_ATTR_NUM},
                      TagAttrCase{"MQ", KX_ATTR_ALPHA, KX_ATTR_NUM},
                      TagAttrCase{"W", KX_ATTR_ALPHA, KX_ATTR_PUNCT},
                      TagAttrCase{"Ey", KX_ATTR_ALPHA, KX_ATTR_PUNCT},
                      TagAttrCase{"YG", KX_ATTR_ALPHA, KX_ATTR_PUNCT},
                      TagAttrCase{"VV", KX_ATTR_ALPHA, KX_ATTR_ALPHA}),
    quv_test::named_by<&TagAttrCase::tag>);

TEST(TagAttrNull, NullTagsAreAlphabetic) {
  EXPECT_EQ(jaNumAttr(nullptr, 3), KX_ATTR_ALPHA);
  EXPECT_EQ(zhNumAttr(nullptr), KX_ATTR_ALPHA);
}

// Class bits as the host's classification answers them.
constexpr uint32_t kLo = 0x4, kLu = 0x1, kNd = 0x40, kPo = 0x10, kZs = 0x200, kSm = 0x80000,
                   kNl = 0x4000000, kFailed = 0;

struct PointsCase {
  const char *name;
  const char *text;
  std::vector<uint32_t> classes;
  int32_t code;
};

class CodePointsAttr : public ::testing::TestWithParam<PointsCase> {};

TEST_P(CodePointsAttr, GroupsTheClassesOfTheTerm) {
  const PointsCase &c = GetParam();
  EXPECT_EQ(kxCodePointsAttr(c.text, static_cast<int32_t>(std::strlen(c.text)), c.classes.data(),
                             static_cast<int32_t>(c.classes.size())),
            c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CodePointsAttr,
    ::testing::Values(
        PointsCase{"tokyo", "\xE6\x9D\xB1\xE4\xBA\xAC", {kLo, kLo}, KX_ATTR_ALPHA},
        PointsCase{"wide_digits", "\xEF\xBC\x91\xEF\xBC\x92", {kNd, kNd}, KX_ATTR_NUM},
        PointsCase{"ideographic_stop", "\xE3\x80\x82", {kPo}, KX_ATTR_PUNCT},
        PointsCase{"math_sign", "+", {kSm}, KX_ATTR_PUNCT},
        PointsCase{"roman_numeral", "\xE2\x85\xA0", {kNl}, KX_ATTR_NUM},
        // Neutral only: the letters' rule holds first.
        PointsCase{"blanks", "  ", {kZs, kZs}, KX_ATTR_ALPHA},
        PointsCase{"digit_blank", "1 ", {kNd, kZs}, KX_ATTR_NUM},
        PointsCase{"abbreviation", "AB.", {kLu, kLu, kPo}, KX_ATTR_ABBR},
        PointsCase{"one_letter_stop", "A.", {kLu, kPo}, KX_ATTR_MIXED},
        PointsCase{"letter_digit", "A1", {kLu, kNd}, KX_ATTR_MIXED},
        // A failed answer or one of several bits is in no group.
        PointsCase{"failed_answer", "a?", {kLu, kFailed}, KX_ATTR_MIXED},
        PointsCase{"two_bits", "a", {kLu | kNd}, KX_ATTR_MIXED},
        PointsCase{"nothing_converted", "\xFF", {}, KX_ATTR_MIXED},
        PointsCase{"empty", "", {}, KX_ATTR_ALPHA}),
    quv_test::named_by<&PointsCase::name>);

// A UTF-8 term's code from the Unicode classes of its characters, by the
// byte rule's groups and counts (dots, commas, a leading sign), with no
// host attached: workers ask nothing of it.
struct Utf8Case {
  const char *name;
  const char *text;
  int32_t code;
};

class Utf8Attr : public ::testing::TestWithParam<Utf8Case> {
 protected:
  void SetUp() override { quv_host_attach(nullptr, nullptr); }
};

TEST_P(Utf8Attr, ClassesTheCharactersWithoutTheHost) {
  const Utf8Case &c = GetParam();
  EXPECT_EQ(utf8NumAttr(c.text, static_cast<int32_t>(std::strlen(c.text))), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Attr,
    ::testing::Values(
        // Alpha: Latin, French, German, Greek, CJK, full-width letters, a
        // letter and its combining accent, blanks.
        Utf8Case{"latin", "bank", KX_ATTR_ALPHA},
        Utf8Case{"french", "\xC3\xA9t\xC3\xA9", KX_ATTR_ALPHA},
        Utf8Case{"german", "Stra\xC3\x9F" "e", KX_ATTR_ALPHA},
        Utf8Case{"greek", "\xCE\xB1\xCE\xB2", KX_ATTR_ALPHA},
        Utf8Case{"ideographs", "\xE6\x9D\xB1\xE4\xBA\xAC", KX_ATTR_ALPHA},
        Utf8Case{"kana", "\xE3\x82\xA2\xE3\x82\xA4", KX_ATTR_ALPHA},
        Utf8Case{"full_width_letters", "\xEF\xBC\xA1\xEF\xBC\xA2", KX_ATTR_ALPHA},
        Utf8Case{"combining_accent", "e\xCC\x81", KX_ATTR_ALPHA},
        Utf8Case{"ideographic_space", "\xE3\x80\x80", KX_ATTR_ALPHA},
        Utf8Case{"words_and_blank", "new york", KX_ATTR_ALPHA},
        // Punct: ASCII marks, French quotes, the ideographic comma and stop,
        // a box line, a dash, symbols (euro, an emoji beyond U+FFFF).
        Utf8Case{"ascii_marks", "\"-.", KX_ATTR_PUNCT},
        Utf8Case{"guillemets", "\xC2\xAB\xC2\xBB", KX_ATTR_PUNCT},
        Utf8Case{"full_width_comma", "\xEF\xBC\x8C", KX_ATTR_PUNCT},
        Utf8Case{"ideographic_stop", "\xE3\x80\x82", KX_ATTR_PUNCT},
        Utf8Case{"box_line", "\xE2\x94\x80", KX_ATTR_PUNCT},
        Utf8Case{"em_dash", "\xE2\x80\x94", KX_ATTR_PUNCT},
        Utf8Case{"euro", "\xE2\x82\xAC", KX_ATTR_PUNCT},
        Utf8Case{"emoji", "\xF0\x9F\x98\x80", KX_ATTR_PUNCT},
        // Num: digits with dots, commas and a sign, full-width and Arabic-
        // Indic digits, fractions, Roman numerals.
        Utf8Case{"decimal", "3.14", KX_ATTR_NUM},
        Utf8Case{"signed_comma", "-1,5", KX_ATTR_NUM},
        Utf8Case{"full_width_digits", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", KX_ATTR_NUM},
        Utf8Case{"arabic_indic_digits", "\xD9\xA1\xD9\xA2", KX_ATTR_NUM},
        Utf8Case{"fraction", "\xC2\xBD", KX_ATTR_NUM},
        Utf8Case{"roman_numeral", "\xE2\x85\xAB", KX_ATTR_NUM},
        // Abbr: more than one letter and a final full stop.
        Utf8Case{"abbreviation", "U.S.", KX_ATTR_ABBR},
        Utf8Case{"accented_abbreviation", "\xC3\xA9t.", KX_ATTR_ABBR},
        // Mixed: letters with digits or marks, one letter and a stop, a
        // symbol after a number, private use (no class).
        Utf8Case{"letter_digit", "a1", KX_ATTR_MIXED},
        Utf8Case{"one_letter_stop", "A.", KX_ATTR_MIXED},
        Utf8Case{"quoted_word", "\xE2\x80\x9Cquote\xE2\x80\x9D", KX_ATTR_MIXED},
        Utf8Case{"price", "5\xE2\x82\xAC", KX_ATTR_MIXED},
        Utf8Case{"ideograph_digit", "\xE6\x9D\xB1" "1", KX_ATTR_MIXED},
        Utf8Case{"private_use", "\xEE\x80\x80", KX_ATTR_MIXED},
        // A byte that is not UTF-8 is U+FFFD, a symbol; the text is not read
        // past its length.
        Utf8Case{"not_utf8", "\xFF", KX_ATTR_PUNCT},
        Utf8Case{"letters_and_not_utf8", "caf\xE9", KX_ATTR_MIXED},
        Utf8Case{"cut_character", "\xC3", KX_ATTR_PUNCT},
        Utf8Case{"empty", "", KX_ATTR_ALPHA}),
    quv_test::named_by<&Utf8Case::name>);

// The module's table of code-point classes is the host's, code point by
// code point.
TEST(ModuleCodePointClasses, AreTheHostsEverywhere) {
  int32_t differ = 0;
  uint32_t first = 0;
  for (uint32_t cp = 0; cp <= 0x110000; ++cp)
    if (kxCodePointClass(cp) != quvhost::code_point_class(cp) && differ++ == 0) first = cp;
  EXPECT_EQ(differ, 0) << "first at U+" << std::hex << first;
  EXPECT_EQ(kxCodePointClass(0x4E00), QUV_UC_LO);
  EXPECT_EQ(kxCodePointClass(0x1F600), QUV_UC_SO);
  EXPECT_EQ(kxCodePointClass(0xE000), 0) << "private use has no class";
}

// The same grouping over the host's own transcoder and classes.
struct TextCase {
  const char *name;
  const char *text;
  int32_t code;
};

class DbcsAttr : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  quvhost::Session session_;
};

TEST_P(DbcsAttr, ClassifiesTheCodePointsThroughTheHost) {
  const TextCase &c = GetParam();
  EXPECT_EQ(DBCSnumAttr(c.text, static_cast<int32_t>(std::strlen(c.text))), c.code);
  // Nothing of the host's is left behind.
  EXPECT_TRUE(session_.national->exts_.empty());
  EXPECT_TRUE(session_.national->transcoders_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DbcsAttr,
    ::testing::Values(
        TextCase{"tokyo", "\xE6\x9D\xB1\xE4\xBA\xAC", KX_ATTR_ALPHA},
        TextCase{"wide_digits", "\xEF\xBC\x91\xEF\xBC\x92", KX_ATTR_NUM},
        TextCase{"ideographic_stop", "\xE3\x80\x82", KX_ATTR_PUNCT},
        TextCase{"hangul", "\xED\x95\x9C\xEA\xB8\x80", KX_ATTR_ALPHA},
        TextCase{"arabic_digits", "\xD9\xA1\xD9\xA2", KX_ATTR_NUM},
        TextCase{"letter_and_mark", "e\xCC\x81", KX_ATTR_ALPHA},
        TextCase{"symbols", "+\xE2\x82\xAC", KX_ATTR_PUNCT},
        TextCase{"ideographic_space", "\xE3\x80\x80", KX_ATTR_ALPHA},
        TextCase{"abbreviation", "U.S.", KX_ATTR_ABBR},
        TextCase{"one_letter_stop", "A.", KX_ATTR_MIXED},
        // No dots or signs counted with the digits, unlike the byte rule.
        TextCase{"decimal", "3.14", KX_ATTR_MIXED},
        TextCase{"ideograph_digit", "\xE6\x9D\xB1" "1", KX_ATTR_MIXED},
        // Not UTF-8: U+FFFD, a symbol.
        TextCase{"invalid_byte", "\xFF", KX_ATTR_PUNCT},
        // Unassigned: in no group.
        TextCase{"unassigned", "a\xCD\xB8", KX_ATTR_MIXED},
        TextCase{"empty", "", KX_ATTR_ALPHA}),
    quv_test::named_by<&TextCase::name>);

TEST(DbcsAttrOnAWorker, AsksNothingOfTheHost) {
  quvhost::Session session;
  session.log.set_stderr(false);
  session.make_current();
  quv_host_attach(&session.anchor1, &session.anchor2);
  int32_t loads = 0;
  quv_national_routines counting = *session.table.national;
  static int32_t *g_loads = nullptr;
  g_loads = &loads;
  counting.load = [](const char *name, int32_t len, quv_nls **out) {
    ++*g_loads;
    return quvhost::NationalStore::routines()->load(name, len, out);
  };
  session.table.national = &counting;
  kxArena arena;
  kxWorkerContext worker{&arena, nullptr, nullptr};
  kxSetWorker(&worker);
  EXPECT_EQ(DBCSnumAttr("\xE6\x9D\xB1", 3), KX_ATTR_MIXED);
  kxSetWorker(nullptr);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(DBCSnumAttr("\xE6\x9D\xB1", 3), KX_ATTR_ALPHA);
  EXPECT_EQ(loads, 1);
  session.table.national = quvhost::NationalStore::routines();
  quv_host_attach(nullptr, nullptr);
}

TEST(DbcsAttrWithoutHost, NoCodePointsComeOut) {
  quv_host_attach(nullptr, nullptr);
  EXPECT_EQ(DBCSnumAttr("\xE6\x9D\xB1", 3), KX_ATTR_MIXED);
  EXPECT_EQ(DBCSnumAttr("", 0), KX_ATTR_ALPHA);
  EXPECT_EQ(DBCSnumAttr(nullptr, 4), KX_ATTR_ALPHA);
}

}  // namespace
