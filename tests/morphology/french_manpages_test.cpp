// The French tagger of the ready tree on real text: the French manual
// pages, whose words get a tag of one of the classes the French speller's
// analysis gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "real_text.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/fr.utf8.std.hntagger";

using real_text::page_text;
using real_text::run;

// The tags a speller class admits.
std::set<std::string> tags_of_class(const std::string &po) {
  auto starts = [&](const char *p) { return po.rfind(p, 0) == 0; };
  if (starts("ppas") || starts("ppre")) return {"V", "A"};
  if (starts("v")) return {"V"};
  if (starts("nom")) return {"N"};
  if (starts("adj")) return {"A"};
  if (starts("adv")) return {"ADV"};
  if (starts("prep")) return {"PREP"};
  if (starts("det") || starts("dét") || starts("nb")) return {"DET"};
  if (starts("pro")) return {"PRO"};
  if (starts("cj") || starts("conj")) return {"CONJ"};
  if (starts("npr")) return {"PN"};
  if (starts("interj")) return {"INTJ"};
  return {};
}

TEST(FrenchTaggerOnManualPages, WordsGetATagOfTheSpellersClasses) {
  const fs::path dir = "/usr/share/man/fr/man1";
  if (!fs::exists(kTagger) || !fs::exists(dir) || system("hunspell -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs the built French tagger, manpages-fr and hunspell-fr";
  std::vector<std::string> pages;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file()) pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  std::vector<std::pair<std::string, std::string>> tagged;
  for (const std::string &p : pages) {
    const std::string text = page_text(p);
    const uint32_t n = tag_string_hntagger(r, text.c_str(), tagger, e, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
      std::string w = get_word_hntagger_result(r, i);
      if (!w.empty() && (isalpha(static_cast<unsigned char>(w[0])) || static_cast<unsigned char>(w[0]) >= 0xC0))
        tagged.emplace_back(w, get_tagname_hntagger_result(r, i));
    }
  }
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
  // The speller's classes of every distinct word, in one run.
  std::set<std::string> distinct;
  for (const auto &t : tagged) distinct.insert(t.first);
  const std::string list = testing::TempDir() + "/fr_words.txt";
  {
    FILE *f = fopen(list.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const std::string &w : distinct) fprintf(f, "%s\n", w.c_str());
    fclose(f);
  }
  std::map<std::string, std::set<std::string>> allowed;
  std::istringstream analyses(run("hunspell -d fr -m '" + list + "' 2>/dev/null"));
  std::string line;
  while (std::getline(analyses, line)) {
    std::istringstream f(line);
    std::string word, field;
    if (!(f >> word)) continue;
    while (f >> field)
      if (field.rfind("po:", 0) == 0)
        for (const std::string &t : tags_of_class(field.substr(3))) allowed[word].insert(t);
  }
  size_t analysed = 0, agreeing = 0;
  for (const auto &[w, tag] : tagged) {
    auto a = allowed.find(w);
    if (a == allowed.end() || a->second.empty()) continue;
    ++analysed;
    agreeing += a->second.count(tag);
  }
  ASSERT_GT(analysed, 50000u);
  const double share = 100.0 * agreeing / analysed;
  printf("French words the speller analyses: %zu, with a tag of one of its classes: %.2f%%\n",
         analysed, share);
  RecordProperty("speller_class_percent", std::to_string(share));
  EXPECT_GE(share, 85.0);
}

}  // namespace
