// The shipped language identifier "languages.lid" on real text: fortunes
// and manual pages of eleven languages, each text of at least 30 words
// identified as its package's language (in either encoding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "morphology/lid.h"
#include "real_text.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace fs = std::filesystem;

namespace {

const std::string kIdentifier = std::string(QUV_BUILD_ROOT) + "/misc/zxine/languages.lid";

// Words of Latin-1 letters, and words of ASCII letters and UTF-8 bytes.
tokenizer_o *latin1_words() {
  return charset_tkize_to_tokenizer_o(
      init_from_regset_charset_tkize("[A-Za-z\xaa\xb5\xba\xc0-\xd6\xd8-\xf6\xf8-\xff]"));
}
tokenizer_o *utf8_words() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z\x80-\xff]"));
}

// ASCII letters only: lowering bytes above 127 would break UTF-8.
std::vector<unsigned char> ascii_lower() {
  std::vector<unsigned char> t(256);
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c < 128 ? std::tolower(c) : c);
  return t;
}

size_t word_count(const std::string &text) {
  std::istringstream in(text);
  size_t n = 0;
  for (std::string w; in >> w;)
    if (std::any_of(w.begin(), w.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) ++n;
  return n;
}

std::vector<std::string> package_files(const std::string &package, const std::string &under) {
  std::vector<std::string> out;
  std::istringstream in(real_text::run("dpkg -L " + package + " 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(under, 0) != 0 || fs::is_symlink(line) || !fs::is_regular_file(line)) continue;
    const std::string ext = fs::path(line).extension().string();
    if (ext == ".dat" || ext == ".u8") continue;
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The offensive fortunes (under "off/") are stored rot13-encoded.
void rot13(std::string &text) {
  for (char &c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
}

// The fortunes of a package's files with at least 30 words, as read.
std::vector<std::string> fortunes(const std::string &package) {
  std::vector<std::string> out;
  for (const std::string &path : package_files(package, "/usr/share/games/fortunes")) {
    const bool encoded = path.find("/off/") != std::string::npos;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (std::string line;; ) {
      const bool more = static_cast<bool>(std::getline(in, line));
      if (!more || line == "%") {
        if (encoded) rot13(text);
        if (word_count(text) >= 30) out.push_back(text);
        text.clear();
        if (!more) break;
      } else {
        text += line + "\n";
      }
    }
  }
  return out;
}

std::vector<std::string> pages(const std::string &package, const std::string &lang) {
  std::vector<std::string> out;
  for (const std::string &path : package_files(package, "/usr/share/man/" + lang + "/")) {
    std::string text = real_text::page_text(path);
    if (word_count(text) >= 30) out.push_back(text);
  }
  return out;
}

struct Corpus {
  const char *package;
  int32_t id;
  bool manual;
  const char *lang;  // manual pages' folder
  double floor;      // the rate asserted
};

TEST(LanguagesLidOnRealText, TextsOfEachPackageInItsLanguage) {
  if (!fs::exists(kIdentifier)) GTEST_SKIP() << "needs the built languages.lid";
  language_id *lid = load_language_id(kIdentifier.c_str());
  ASSERT_NE(lid, nullptr);
  tokenizer_o *a = latin1_words(), *b = utf8_words();
  const std::vector<unsigned char> lower = ascii_lower();
  // The goal is 95% for every package (rates are printed). fortunes-pl
  // holds some English texts, counted as misses.
  // Portuguese pages come from manpages-pt's dependency manpages-pt-br.
  const Corpus corpora[] = {
      {"fortunes", 2, false, "", 0.95},         {"fortunes-de", 5, false, "", 0.95},
      {"fortunes-es", 4, false, "", 0.95},      {"fortunes-it", 12, false, "", 0.95},
      {"fortunes-pl", 14, false, "", 0.95},     {"manpages-fr", 3, true, "fr", 0.95},
      {"manpages-nl", 8, true, "nl", 0.95},     {"manpages-pt-br", 6, true, "pt_BR", 0.95},
      {"manpages-sv", 9, true, "sv", 0.95},     {"manpages-da", 7, true, "da", 0.95},
      {"manpages-nb", 11, true, "nb", 0.95}};
  dl_tab *flags = init_dl_tab(10), *offsets = init_dl_tab(10);
  bool any = false;
  for (const Corpus &c : corpora) {
    const std::vector<std::string> texts = c.manual ? pages(c.package, c.lang) : fortunes(c.package);
    if (texts.empty()) {
      std::printf("%-12s not installed\n", c.package);
      continue;
    }
    any = true;
    size_t right = 0;
    std::map<int32_t, size_t> wrong, statuses;
    for (const std::string &text : texts) {
      int32_t script = 0, status = 0, switched = 0, second = 0, segments = 0;
      const int32_t id = which_lang_fast_text_language_id(
          text.c_str(), lid, a, b, lower.data(), 1, 0.6f, 100000000, &script, &status, 0, 0,
          &switched, &second, nullptr, 0, &segments, flags, offsets, nullptr);
      if (id == c.id || id == c.id + 142) ++right;
      else ++wrong[id], ++statuses[status];
    }
    const double rate = static_cast<double>(right) / texts.size();
    std::string misses;
    for (auto [id, n] : wrong) misses += " " + std::to_string(id) + ":" + std::to_string(n);
    misses += "; their statuses";
    for (auto [st, n] : statuses) misses += " " + std::to_string(st) + ":" + std::to_string(n);
    std::printf("%-12s %5zu texts  %6.2f%% as id %d; others%s\n", c.package, texts.size(), 100 * rate,
                c.id, misses.c_str());
    EXPECT_GE(rate, c.floor) << c.package;
  }
  free_dl_tab(flags);
  free_dl_tab(offsets);
  rm_tokenizer_o(a, 0);
  rm_tokenizer_o(b, 0);
  rm_language_id(lid, 0);
  if (!any) GTEST_SKIP() << "needs the fortunes and manpages packages";
}

}  // namespace
