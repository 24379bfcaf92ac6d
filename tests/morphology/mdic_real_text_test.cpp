// The driver's dictionaries of the ready tree on real text, beside open
// references: the English one on the fortunes beside WordNet's base forms,
// the French one on the French manual pages beside the French speller's
// stems, the German compound analysis on the German fortunes beside the
// German speller's compound parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"
#include "real_text.h"

namespace fs = std::filesystem;

namespace {

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

using real_text::page_text;
using real_text::run;

std::string read_all(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ascii_lower(std::string s) {
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The package's own fortune files of a folder (no data files, no links).
std::vector<fs::path> fortune_files(const fs::path &dir) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto &e : fs::directory_iterator(dir))
    if (real_text::own_fortune_file(e)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The roots of a word's analyses ("root:info,root:info"), looked up as
// written, else lower-cased as at the start of a sentence.
std::vector<std::string> roots_of(const mdic *md, const std::string &word) {
  d_string *out = init_d_string(256);
  int32_t n = lookup_word_mdic(out, word.c_str(), md);
  if (n <= 0) n = lookup_word_mdic(out, ascii_lower(word).c_str(), md);
  std::vector<std::string> roots;
  if (n > 0) {
    std::istringstream items(std::string(out->buffer, out->length));
    std::string item;
    while (std::getline(items, item, ','))
      roots.push_back(item.substr(0, item.rfind(':')));
  }
  free_d_string(out);
  return roots;
}

// Every base form WordNet's rules give a word over the four parts of
// speech: its exception lists, the word itself, the detachment rules; a
// candidate counts only when the index holds it.
class wordnet_bases {
 public:
  explicit wordnet_bases(const std::string &dir) {
    for (const char *pos : {"noun", "verb", "adj", "adv"}) {
      std::istringstream idx(read_all(dir + "/index." + pos));
      std::string line;
      while (std::getline(idx, line))
        if (!line.empty() && line[0] != ' ') index_[pos].insert(line.substr(0, line.find(' ')));
      std::istringstream exc(read_all(dir + "/" + pos + ".exc"));
      while (std::getline(exc, line)) {
        std::istringstream f(line);
        std::string a, b;
        if (f >> a >> b) exc_[pos].emplace(a, b);
      }
    }
  }
  std::set<std::string> of(const std::string &word) const {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> rules = {
        {"noun", {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"},
                  {"shes", "sh"}, {"men", "man"}, {"ies", "y"}}},
        {"verb", {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""},
                  {"ing", "e"}, {"ing", ""}}},
        {"adj", {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}},
        {"adv", {}}};
    const std::string w = ascii_lower(word);
    std::set<std::string> out;
    for (const auto &[pos, detach] : rules) {
      const auto &idx = index_.at(pos);
      auto e = exc_.at(pos).equal_range(w);
      for (auto it = e.first; it != e.second; ++it) out.insert(it->second);
      if (idx.count(w)) out.insert(w);
      for (const auto &[suffix, ending] : detach)
        if (w.size() > suffix.size() && w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0) {
          const std::string cand = w.substr(0, w.size() - suffix.size()) + ending;
          if (idx.count(cand)) out.insert(cand);
        }
    }
    std::set<std::string> spaced;
    for (std::string b : out) {
      std::replace(b.begin(), b.end(), '_', ' ');
      spaced.insert(b);
    }
    return spaced;
  }

 private:
  std::map<std::string, std::set<std::string>> index_;
  std::map<std::string, std::multimap<std::string, std::string>> exc_;
};

// The running words of an English text: letters with inner apostrophes,
// kept when made of letters only ("don't" is no alphabetic word).
std::vector<std::string> alphabetic_words(const std::string &text) {
  std::vector<std::string> out;
  std::string w;
  auto flush = [&] {
    while (!w.empty() && w.back() == '\'') w.pop_back();
    size_t from = w.find_first_not_of('\'');
    if (from != std::string::npos && w.find('\'', from) == std::string::npos) out.push_back(w.substr(from));
    w.clear();
  };
  for (char ch : text) {
    if (isalpha(static_cast<unsigned char>(ch)) || ch == '\'') w.push_back(ch);
    else flush();
  }
  flush();
  return out;
}

TEST(DictionariesOnRealText, EnglishKnowsTheFortunesWordsWithWordNetsBaseForms) {
  const std::string dict = kZxine + "en.utf8.AnaInfTagFas.mdic";
  const auto files = fortune_files("/usr/share/games/fortunes");
  if (!fs::exists(dict) || files.empty() || !fs::exists("/usr/share/wordnet/index.noun"))
    GTEST_SKIP() << "needs the built English dictionary, fortunes and wordnet-base";
  mdic *md = load_mdic(dict.c_str());
  ASSERT_NE(md, nullptr);
  const wordnet_bases wn("/usr/share/wordnet");
  std::map<std::string, size_t> counts;
  for (const auto &f : files)
    for (const std::string &w : alphabetic_words(read_all(f))) ++counts[w];
  size_t known = 0, found = 0, rooted = 0;
  for (const auto &[word, n] : counts) {
    const std::set<std::string> bases = wn.of(word);
    if (bases.empty()) continue;
    known += n;
    const std::vector<std::string> roots = roots_of(md, word);
    if (roots.empty()) continue;
    found += n;
    if (std::any_of(roots.begin(), roots.end(),
                    [&](const std::string &r) { return bases.count(ascii_lower(r)) > 0; }))
      rooted += n;
  }
  rm_mdic(md, 0);
  ASSERT_GT(known, 100000u);
  const double found_pct = 100.0 * found / known, rooted_pct = 100.0 * rooted / known;
  printf("Fortunes words WordNet knows: %zu, in the dictionary: %.2f%%, with a base form among "
         "their roots: %.2f%%\n", known, found_pct, rooted_pct);
  RecordProperty("known_percent", std::to_string(found_pct));
  RecordProperty("rooted_percent", std::to_string(rooted_pct));
  EXPECT_GE(found_pct, 97.0);
  EXPECT_GE(rooted_pct, 97.0);
}

// Per word of a list, the values of one field ("st:", "pa:") of the
// speller's analyses, in the order given.
std::map<std::string, std::vector<std::string>> speller_fields(const std::string &dictionary,
                                                               const std::set<std::string> &words,
                                                               const std::string &field) {
  const std::string list = testing::TempDir() + "/speller_words_" + dictionary + ".txt";
  {
    std::ofstream f(list);
    for (const std::string &w : words) f << w << "\n";
  }
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream lines(run("hunspell -d " + dictionary + " -m '" + list + "' 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string word, item;
    if (!(f >> word)) continue;
    while (f >> item)
      if (item.rfind(field, 0) == 0) out[word].push_back(item.substr(field.size()));
  }
  std::remove(list.c_str());
  return out;
}

// Runs of letters of a UTF-8 text (any byte from 0x80 counts as a letter).
std::vector<std::string> letter_runs(const std::string &text, size_t min_bytes) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isalpha(c) || c >= 0x80) {
      w.push_back(ch);
    } else {
      if (w.size() >= min_bytes) out.push_back(w);
      w.clear();
    }
  }
  if (w.size() >= min_bytes) out.push_back(w);
  return out;
}

TEST(DictionariesOnRealText, FrenchRootsAreAmongTheSpellersStemsOnTheManualPages) {
  const std::string dict = kZxine + "fr.utf8.AnaInfTagFas.mdic";
  const fs::path dir = "/usr/share/man/fr/man1";
  if (!fs::exists(dict) || !fs::exists(dir) || system("hunspell -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs the built French dictionary, manpages-fr and hunspell-fr";
  mdic *md = load_mdic(dict.c_str());
  ASSERT_NE(md, nullptr);
  std::vector<std::string> pages;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file()) pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  std::map<std::string, size_t> counts;
  for (const std::string &p : pages)
    for (const std::string &w : letter_runs(page_text(p), 1)) ++counts[w];
  std::set<std::string> distinct;
  for (const auto &c : counts) distinct.insert(c.first);
  const auto stems = speller_fields("fr", distinct, "st:");
  size_t analysed = 0, agreeing = 0;
  for (const auto &[word, n] : counts) {
    auto s = stems.find(word);
    if (s == stems.end()) continue;
    analysed += n;
    std::set<std::string> theirs;
    for (const std::string &st : s->second) theirs.insert(ascii_lower(st));
    const std::vector<std::string> roots = roots_of(md, word);
    if (std::any_of(roots.begin(), roots.end(),
                    [&](const std::string &r) { return theirs.count(ascii_lower(r)) > 0; }))
      agreeing += n;
  }
  rm_mdic(md, 0);
  ASSERT_GT(analysed, 100000u);
  const double share = 100.0 * agreeing / analysed;
  printf("Manual-page words the speller analyses: %zu, with a root among its stems: %.2f%%\n",
         analysed, share);
  RecordProperty("stem_percent", std::to_string(share));
  EXPECT_GE(share, 85.0);
}

TEST(DictionariesOnRealText, GermanCompoundsEndInTheSpellersLastPart) {
  const std::string dict = kZxine + "de.utf8.AnaInfTagFas.mdic";
  const auto files = fortune_files("/usr/share/games/fortunes/de");
  if (!fs::exists(dict) || files.empty() || system("hunspell -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs the built German dictionary, fortunes-de and hunspell-de-de";
  mdic *md = load_mdic(dict.c_str());
  ASSERT_NE(md, nullptr);
  std::map<std::string, size_t> counts;
  for (const auto &f : files)
    for (const std::string &w : letter_runs(read_all(f), 3)) ++counts[w];
  std::set<std::string> distinct;
  for (const auto &c : counts) distinct.insert(c.first);
  const auto parts_of = speller_fields("de_DE", distinct, "pa:");
  auto lower = [&](std::string s) {
    for (char &c : s) c = static_cast<char>(md->tolower_tab[static_cast<unsigned char>(c)]);
    return s;
  };
  d_string *parts = init_d_string(256), *analyses = init_d_string(256);
  // The speller gives a "pa:" field for every part but the first: two or
  // more fields are a compound of three or more parts.
  size_t with_pa = 0, agree = 0, long_pa = 0, long_agree = 0;
  for (const auto &[word, n] : counts) {
    auto pa = parts_of.find(word);
    if (pa == parts_of.end()) continue;
    with_pa += n;
    const bool long_compound = pa->second.size() >= 2;
    long_pa += long_compound ? n : 0;
    const int32_t count = analyze_gcompound_mdic(parts, analyses, word.c_str(), md, nullptr, 0);
    if (count < 2) continue;
    const char *last = parts->buffer;
    for (uint64_t i = 0; i < parts->length; i += std::strlen(parts->buffer + i) + 1)
      last = parts->buffer + i;
    const bool same = lower(last) == lower(pa->second.back());
    agree += same ? n : 0;
    long_agree += same && long_compound && count >= 3 ? n : 0;
  }
  free_d_string(parts);
  free_d_string(analyses);
  rm_mdic(md, 0);
  ASSERT_GT(with_pa, 5000u);
  ASSERT_GT(long_pa, 200u);
  const double share = 100.0 * agree / with_pa, long_share = 100.0 * long_agree / long_pa;
  printf("German fortunes words with a compound part: %zu, split with the same last part: %.2f%%; "
         "of three parts or more: %zu, split into three or more with the same last part: %.2f%%\n",
         with_pa, share, long_pa, long_share);
  RecordProperty("agree_percent", std::to_string(share));
  RecordProperty("three_parts_agree_percent", std::to_string(long_share));
  EXPECT_GE(share, 90.0);
  EXPECT_GE(long_share, 80.0);
}

}  // namespace
