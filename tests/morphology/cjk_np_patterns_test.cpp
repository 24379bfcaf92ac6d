// The Chinese and Japanese noun-phrase pattern sets of the ready tree
// (LANG.np.fpat, from resources/morphology/LANG_np_patterns.txt): each
// finds in the tag string of a sentence ("/t1//t2/…", a block per word) the
// runs of words that make a noun phrase, longest and leftmost first, as
// noun-phrase extraction matches them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "tokenize/fpat.h"

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

struct PhraseCase {
  const char *name;
  const char *lang;
  std::vector<std::string> tags;
  std::string phrases;  // "first-last" word indexes of each phrase, blank-separated
};

class NounPhrasePatterns : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(NounPhrasePatterns, FindThePhrasesOfATagString) {
  const PhraseCase &c = GetParam();
  const std::string path = kMisc + c.lang + ".np.fpat";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs " << path;
  fpat *set = load_fpat(path.c_str());
  ASSERT_NE(set, nullptr) << path;
  // The tag string, and the word each of its bytes belongs to.
  std::string tags;
  std::vector<int> word_of;
  for (size_t i = 0; i < c.tags.size(); ++i) {
    const std::string block = "/" + c.tags[i] + "/";
    tags += block;
    word_of.insert(word_of.end(), block.size(), static_cast<int>(i));
  }
  dl_tab *positions = init_dl_tab(16), *values = init_dl_tab(16);
  const int32_t n = match_string_fpat(positions, nullptr, values, tags.c_str(), set, 3);
  std::ostringstream found;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = get_at_dl_tab(positions, 2 * k), z = get_at_dl_tab(positions, 2 * k + 1);
    // A phrase runs from a block's opening slash to a block's closing one.
    EXPECT_TRUE(a == 0 || tags[a - 1] == '/') << a;
    EXPECT_EQ(tags[z], '/');
    found << (k ? " " : "") << word_of[a] << "-" << word_of[z];
  }
  EXPECT_EQ(found.str(), c.phrases) << tags;
  free_dl_tab(positions);
  free_dl_tab(values);
  rm_fpat(set, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ChineseAndJapanese, NounPhrasePatterns,
    ::testing::Values(
        // Chinese: modifiers and nouns ending in a noun, two words at least.
        PhraseCase{"zh_two_nouns", "zh", {"N", "N"}, "0-1"},
        PhraseCase{"zh_adjective_noun", "zh", {"P", "A", "N", "UJ", "N"}, "1-2"},
        PhraseCase{"zh_longest_run", "zh", {"NS", "B", "VN", "N", "V"}, "0-3"},
        PhraseCase{"zh_two_runs", "zh", {"N", "NR", "V", "NZ", "VN"}, "0-1 3-4"},
        PhraseCase{"zh_lone_noun", "zh", {"R", "N", "V"}, ""},
        PhraseCase{"zh_ends_in_modifier", "zh", {"N", "A"}, ""},
        // NG is not N followed by more: a tag must be whole between slashes.
        PhraseCase{"zh_whole_tags", "zh", {"NQ", "N", "NG"}, "1-2"},
        // Latin words are nouns (N) and proper nouns (NX) in a phrase.
        PhraseCase{"zh_latin_words", "zh", {"NX", "N", "U", "N", "N"}, "0-1 3-4"},
        PhraseCase{"zh_no_words", "zh", {}, ""},
        // Japanese: prefixes, nouns and numbers ending in a noun.
        PhraseCase{"jp_compound", "jp", {"N", "N", "P", "V"}, "0-1"},
        PhraseCase{"jp_prefix", "jp", {"PF", "N", "AX"}, "0-1"},
        PhraseCase{"jp_number_counter", "jp", {"NN", "N", "P", "K", "N"}, "0-1 3-4"},
        PhraseCase{"jp_particle_breaks", "jp", {"N", "P", "N"}, ""},
        PhraseCase{"jp_ends_in_number", "jp", {"N", "NN"}, ""}),
    [](const ::testing::TestParamInfo<PhraseCase> &i) { return std::string(i.param.name); });

#ifdef QUV_MAKE_NP_PATTERNS
// The build's compiler of the pattern texts: an expression that does not
// compile, or no expression, fails and leaves an earlier set as it was.
struct BadText {
  const char *name;
  const char *text;
};

class NounPhrasePatternBuild : public ::testing::TestWithParam<BadText> {};

TEST_P(NounPhrasePatternBuild, RefusesAndKeepsTheEarlierSet) {
  const std::string dir = testing::TempDir();
  const std::string in = dir + "/np_" + GetParam().name + ".txt", out = dir + "/np_" + GetParam().name + ".fpat";
  std::ofstream(in) << GetParam().text;
  std::ofstream(out) << "earlier";
  const std::string command = std::string(QUV_MAKE_NP_PATTERNS) + " '" + in + "' '" + out + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream kept(out);
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "earlier");
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Texts, NounPhrasePatternBuild,
                         ::testing::Values(BadText{"unbalanced", "(?:/N/\n"}, BadText{"empty", ""}),
                         [](const ::testing::TestParamInfo<BadText> &i) { return std::string(i.param.name); });
#endif

}  // namespace
