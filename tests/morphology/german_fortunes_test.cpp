// The German tagger of the ready tree on real text: the German fortunes,
// whose alphabetic words get a class from the dictionary (by the whole word
// or, for compounds, by a known ending) rather than by their shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/de.utf8.std.hntagger";

bool alphabetic(const std::string &w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!isalpha(c) && c < 0x80) return false;
  return true;
}

TEST(GermanTaggerOnFortunes, AlphabeticWordsGetADictionaryClass) {
  const fs::path dir = "/usr/share/games/fortunes/de";
  if (!fs::exists(kTagger) || !fs::exists(dir)) GTEST_SKIP() << "needs the built German tagger and fortunes-de";
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink() && !e.path().has_extension()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  size_t words = 0, classed = 0;
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t n = tag_string_hntagger(r, text.c_str(), tagger, e, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
      if (!alphabetic(get_word_hntagger_result(r, i))) continue;
      ++words;
      classed += get_at_dl_tab(e->state->dic_class, i) != HNTAGGER_NONE;
    }
  }
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
  ASSERT_GT(words, 100000u);
  const double share = 100.0 * classed / words;
  printf("German alphabetic words: %zu, with a dictionary class: %.2f%%\n", words, share);
  RecordProperty("dictionary_class_percent", std::to_string(share));
  EXPECT_GE(share, 85.0);
}

}  // namespace
