// The Japanese tagger's resources of the ready tree on real text: each line
// of the Japanese manual pages cut by the Japanese tokenizer (jp.utkzo) and
// its words tagged by jp.utf8.std.htagger, by hand or through the Unicode
// tagger jp.uhtagger that joins them, beside MeCab's cut (mecab,
// mecab-ipadic-utf8): of the words both cut alike, the share whose tag has
// the role of MeCab's part of speech through the written table and the
// Japanese tag mapper (of the words MeCab's dictionary knows), the share
// whose tag has the role the written table of tests/support names for
// MeCab's word (of every word: a word MeCab guesses is named by its
// characters), and the share whose root is MeCab's base form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "real_text.h"
#include "unicode_path.h"

namespace fs = std::filesystem;

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/morphology/peers/mecab_tags.py";

struct mecab_word {
  int known = 0;  // from MeCab's dictionary, not guessed from its characters
  std::string tag, role, base;
};

// Whether a line is whole UTF-8 (a few pages are in other encodings).
bool utf8_line(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The running text of every Japanese manual page, a line at a time.
std::vector<std::string> manual_page_lines() {
  std::vector<std::string> pages, lines;
  const fs::path dir = "/usr/share/man/ja";
  if (!fs::exists(dir)) return lines;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension() == ".gz")
      pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  for (const std::string &p : pages) {
    std::istringstream text(real_text::page_text(p));
    std::string line;
    while (std::getline(text, line))
      if (line.find_first_not_of(" \t") != std::string::npos && utf8_line(line))
        lines.push_back(line);
  }
  return lines;
}

class JapaneseTaggerOnManualPages : public ::testing::TestWithParam<unicode_path::tagger_path> {};

TEST_P(JapaneseTaggerOnManualPages, WordsCutAsMeCabGetItsRoleAndBaseForm) {
  const bool u = GetParam().unicode_tagger;
  if (!fs::exists(kMisc + "jp.utkzo") || !fs::exists(kMisc + "jp.utf8.std.htagger") ||
      (u && !fs::exists(kMisc + "jp.uhtagger")) ||
      system("mecab -v >/dev/null 2>&1") != 0 || !fs::exists("/usr/share/man/ja"))
    GTEST_SKIP() << "needs the built Japanese resources, mecab with mecab-ipadic-utf8 and manpages-ja";
  const std::vector<std::string> lines = manual_page_lines();
  ASSERT_GT(lines.size(), 10000u);
  // One list per process: ctest runs the two paths at once.
  const std::string list = testing::TempDir() + "/ja_lines_" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(list, std::ios::binary);
    for (const std::string &l : lines) out << l << "\n";
  }
  std::istringstream ref(real_text::run("/usr/bin/python3 '" + kPeer + "' '" + list + "'"));
  fs::remove(list);
  const auto tagger = unicode_path::make_tagger(GetParam(), kMisc + "jp.utkzo", kMisc + "jp.utf8.std.htagger",
                                                kMisc + "jp.uhtagger");
  unicode_path::sentence_tagger &jp = *tagger;
  ASSERT_TRUE(jp.ready());
  size_t mecab_words = 0, alike = 0, with_tag = 0, same_role = 0, same_root = 0;
  size_t known = 0, known_same_role = 0;
  std::map<std::pair<std::string, std::string>, size_t> differing;
  std::string row;
  for (const std::string &line : lines) {
    std::map<std::pair<int32_t, int32_t>, mecab_word> theirs;
    while (std::getline(ref, row) && !row.empty()) {
      std::istringstream f(row);
      int32_t start = 0, end = 0;
      mecab_word w;
      char tab;
      if (f >> start >> end >> w.known >> w.tag >> w.role && f.get(tab) && std::getline(f, w.base))
        theirs[{start, end}] = w;
    }
    mecab_words += theirs.size();
    for (const unicode_path::tagged_word &w : jp.tag(line)) {
      auto it = theirs.find({w.start, w.end});
      if (it == theirs.end()) continue;
      ++alike;
      same_root += w.root == it->second.base;
      const std::string ours = unicode_path::role(jpFillTag, w.tag);
      ++with_tag;
      same_role += ours == it->second.role;
      if (it->second.tag == "-") continue;
      const bool role_alike = ours == unicode_path::role(jpFillTag, it->second.tag);
      if (it->second.known) {
        ++known;
        known_same_role += role_alike;
        if (!role_alike) ++differing[{w.tag, it->second.tag}];
      }
    }
  }
  ASSERT_GT(alike, 100000u);
  const double cut = 100.0 * alike / mecab_words, role = 100.0 * same_role / with_tag,
               known_role = 100.0 * known_same_role / known, root = 100.0 * same_root / alike;
  printf("MeCab's words: %zu, cut alike: %.2f%%; of those, the written role %.2f%% (the role of "
         "MeCab's tag for %.2f%% of the %zu its dictionary knows), MeCab's base form as root %.2f%%\n",
         mecab_words, cut, role, known_role, known, root);
  unicode_path::print_most_differing(differing, "MeCab's");
  RecordProperty("cut_alike_percent", std::to_string(cut));
  RecordProperty("same_role_percent", std::to_string(role));
  RecordProperty("known_same_role_percent", std::to_string(known_role));
  RecordProperty("base_form_root_percent", std::to_string(root));
  // MeCab guesses the words its dictionary lacks from their characters and
  // context (ASCII punctuation becomes a noun, Latin words proper nouns by
  // the words around), which the written table of roles does not follow:
  // it names punctuation, digits and Latin words by their characters. The
  // floors sit just under the figures of the tagger's context rules.
  EXPECT_GE(known_role, 98.0);
  EXPECT_GE(role, 95.0);
  EXPECT_GE(root, 95.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, JapaneseTaggerOnManualPages,
                         ::testing::Values(unicode_path::tagger_path{"Wrapped", false}, unicode_path::tagger_path{"UnicodeTagger", true}),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
