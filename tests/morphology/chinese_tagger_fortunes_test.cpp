// The Chinese tagger's resources of the ready tree on real text: each line
// of the Chinese fortunes cut by the Chinese tokenizer (zh.utkzo) and its
// words tagged by zh.utf8.std.htagger, by hand or through the Unicode
// tagger chinese.uhtagger that joins them, beside jieba's part-of-speech cut
// (made by the build from python3-jieba): of the words both cut alike, the
// share whose tag has, through the Chinese tag mapper, the role the written
// table of tests/support names for jieba's word, and the share of the
// words jieba tags from its dictionary that get jieba's tag through the
// tagger's table (resources/morphology/zh_tag_table.txt).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "unicode_path.h"

namespace fs = std::filesystem;

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
const std::string kRefs = QUV_MORPHOLOGY_REFS;

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tagger's table: jieba's tag to the tagger's tag.
std::map<std::string, std::string> tag_table() {
  std::map<std::string, std::string> table;
  std::ifstream in(std::string(QUV_SOURCE_DIR) + "/resources/morphology/zh_tag_table.txt");
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    table[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return table;
}

struct jieba_word {
  std::string tag, role;
};

class ChineseTaggerOnFortunes : public ::testing::TestWithParam<unicode_path::tagger_path> {};

TEST_P(ChineseTaggerOnFortunes, WordsCutAsJiebaGetTheRoleOfItsTag) {
  const std::string lines_path = kRefs + "/zh_fortunes_lines.txt";
  const std::string ref_path = kRefs + "/zh_fortunes_jieba.txt";
  const bool u = GetParam().unicode_tagger;
  if (!fs::exists(kMisc + "zh.utkzo") || !fs::exists(kMisc + "zh.utf8.std.htagger") ||
      (u && !fs::exists(kMisc + "chinese.uhtagger")) || !fs::exists(ref_path))
    GTEST_SKIP() << "needs the built Chinese resources and jieba's cut of fortunes-zh";
  const auto tagger = unicode_path::make_tagger(GetParam(), kMisc + "zh.utkzo", kMisc + "zh.utf8.std.htagger",
                                                kMisc + "chinese.uhtagger");
  unicode_path::sentence_tagger &zh = *tagger;
  ASSERT_TRUE(zh.ready());
  std::ifstream lines(lines_path), ref(ref_path);
  const std::map<std::string, std::string> table = tag_table();
  ASSERT_FALSE(table.empty());
  std::string line, row;
  size_t jieba_words = 0, alike = 0, same_role = 0, dictionary_tagged = 0, same_tag = 0;
  std::map<std::pair<std::string, std::string>, size_t> differing;
  while (std::getline(lines, line)) {
    std::map<std::pair<int32_t, int32_t>, jieba_word> theirs;
    while (std::getline(ref, row) && !row.empty()) {
      int32_t start = 0, end = 0;
      char tag[64] = {0}, role[64] = {0};
      if (std::sscanf(row.c_str(), "%d\t%d\t%63s\t%63s", &start, &end, tag, role) == 4)
        theirs[{start, end}] = {tag, role};
    }
    jieba_words += theirs.size();
    for (const unicode_path::tagged_word &w : zh.tag(line)) {
      auto it = theirs.find({w.start, w.end});
      if (it == theirs.end()) continue;
      ++alike;
      // Punctuation, numbers and Latin words ("x", "m", "eng") are tagged
      // by their characters, the other words by the dictionary.
      const std::string &tag = it->second.tag;
      if (tag != "x" && tag != "m" && tag != "eng") {
        ++dictionary_tagged;
        const auto t = table.find(tag);
        same_tag += w.tag == (t != table.end() ? t->second : upper(tag));
      }
      if (unicode_path::role(zhFillTag, w.tag) == it->second.role)
        ++same_role;
      else
        ++differing[{w.tag, tag + " (" + it->second.role + ")"}];
    }
  }
  ASSERT_GT(alike, 200000u);
  const double cut = 100.0 * alike / jieba_words, role = 100.0 * same_role / alike,
               tag = 100.0 * same_tag / dictionary_tagged;
  printf("jieba's words: %zu, cut alike: %.2f%%; of those, same role %.2f%%; jieba's tag through "
         "the table for %.2f%% of the %zu tagged from its dictionary\n",
         jieba_words, cut, role, tag, dictionary_tagged);
  unicode_path::print_most_differing(differing, "jieba's");
  RecordProperty("cut_alike_percent", std::to_string(cut));
  RecordProperty("same_role_percent", std::to_string(role));
  // Every word gets jieba's dictionary tag; jieba's cutter tags runs of
  // single characters by its own model instead: most of the rest.
  EXPECT_GE(role, 95.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ChineseTaggerOnFortunes,
                         ::testing::Values(unicode_path::tagger_path{"Wrapped", false}, unicode_path::tagger_path{"UnicodeTagger", true}),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
