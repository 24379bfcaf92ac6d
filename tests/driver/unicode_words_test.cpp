// The Unicode tagger's words as term-node fields, over stand-in tagger
// answers (word, root, candidate tags).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/term_node.h"
#include "driver/unicode_words.h"
#include "support/test_names.h"

namespace {

struct UWordCase {
  const char *name;
  int32_t road;
  const char *language;
  uint32_t flags;
  std::string word, root;
  std::vector<std::string_view> candidates;
  std::string stem, tagName;
  uint32_t attribute;
  bool mapRole;
};

class UnicodeWord : public ::testing::TestWithParam<UWordCase> {};

TEST_P(UnicodeWord, GivesTheNodesFields) {
  const UWordCase &c = GetParam();
  kxUnicodeWord w = kxUnicodeWordOf(c.road, c.language, c.flags, c.word, c.root, c.candidates);
  EXPECT_EQ(w.term, c.word);
  EXPECT_EQ(w.stem, c.stem);
  EXPECT_EQ(w.tagName, c.tagName);
  EXPECT_EQ(w.attribute, c.attribute);
  EXPECT_EQ(w.mapRole, c.mapRole);
}

constexpr uint32_t S = KX_FLAG_STEMS, R = KX_FLAG_ROLES, P = KX_FLAG_POS_SELECTION;
const std::string kLongRoot(300, 'r');

INSTANTIATE_TEST_SUITE_P(
    Words, UnicodeWord,
    ::testing::Values(
        // Chinese: the stem is the term whatever the flags.
        UWordCase{"zh_stem_is_term", KX_UROAD_CJ, "chinese", S | R, "\xE4\xBA\xAC", "root",
                  {"NR"}, "\xE4\xBA\xAC", "NR", KX_ATTR_ALPHA, true},
        UWordCase{"zh_number", KX_UROAD_CJ, "chinese", 0, "12", "", {"M"}, "12", "M",
                  KX_ATTR_NUM, false},
        UWordCase{"ja_NUM", KX_UROAD_CJ, "japanese", S, "1", "1", {"NUM"}, "1", "NUM", KX_ATTR_NUM,
                  false},
        UWordCase{"ja_candidates", KX_UROAD_CJ, "japanese", R, "x", "y", {"SOP", "NN"}, "x",
                  "SOP_NN", KX_ATTR_PUNCT, true},
        UWordCase{"ja_root_with_stems", KX_UROAD_CJ, "japanese", S, "x", "y", {"V"}, "y", "V",
                  KX_ATTR_ALPHA, false},
        UWordCase{"ja_empty_root", KX_UROAD_CJ, "japanese", S, "x", "", {"V"}, "x", "V",
                  KX_ATTR_ALPHA, false},
        // Korean: roots only with stems, whole even past 256 bytes.
        UWordCase{"ko_no_stems", KX_UROAD_KA, "korean", R, "w", "root", {"NN"}, "w", "NN",
                  KX_ATTR_MIXED, true},
        UWordCase{"ko_long_root", KX_UROAD_KA, "korean", S, "w", kLongRoot, {"NN"}, kLongRoot,
                  "NN", KX_ATTR_MIXED, false},
        // A part-of-speech selection needs the roles even without TAGGING.
        UWordCase{"ar_selection_maps", KX_UROAD_KA, "arabic", P, "w", "", {"N"}, "w", "N",
                  KX_ATTR_MIXED, true},
        UWordCase{"zh_selection_maps", KX_UROAD_CJ, "chinese", P, "w", "", {"N"}, "w", "N",
                  KX_ATTR_ALPHA, true},
        // "chinese" decides the stem only on the Chinese and Japanese road.
        UWordCase{"chinese_name_on_ka_road", KX_UROAD_KA, "chinese", S, "w", "r", {"N"}, "r", "N",
                  KX_ATTR_MIXED, false}),
    quv_test::named_by<&UWordCase::name>);

TEST(UnicodeWordCut, TermsAreCutAtACharacterBoundary) {
  std::string word;
  for (int i = 0; i < 100; ++i) word += "\xE4\xBA\xAC";  // 300 bytes of three-byte characters
  kxUnicodeWord w = kxUnicodeWordOf(KX_UROAD_CJ, "chinese", 0, word, "", {"N"});
  EXPECT_EQ(w.term.size(), 255u);
  EXPECT_EQ(w.term, word.substr(0, 255));
  EXPECT_EQ(w.stem, w.term);
}

}  // namespace
