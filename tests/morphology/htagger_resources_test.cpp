// The wrapped taggers of the ready tree: each is a version 5 file and tags
// real text exactly as the rule tagger it wraps (words, offsets, tags and
// roots): English on the fortunes, German on fortunes-de, French on its
// word list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "real_text.h"

namespace fs = std::filesystem;

namespace {

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

// The texts of the regular files of a folder without extension, one text
// per file cut at "%" lines.
std::vector<std::string> fortunes_in(const fs::path &dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (real_text::own_fortune_file(e))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, cur;
    while (std::getline(in, line)) {
      if (line == "%") {
        out.push_back(cur);
        cur.clear();
      } else {
        cur += line + "\n";
      }
    }
  }
  return out;
}

// Sentences of 12 words from a word list.
std::vector<std::string> word_list_sentences(const char *path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::string word, cur;
  int n = 0;
  while (std::getline(in, word)) {
    cur += (n == 0 ? "" : " ") + word;
    if (++n == 12) {
      out.push_back(cur + ".");
      cur.clear();
      n = 0;
    }
  }
  return out;
}

struct LangCase {
  const char *lang;
  std::vector<std::string> (*texts)();
};

class WrappedTaggers : public testing::TestWithParam<LangCase> {};

TEST_P(WrappedTaggers, TagExactlyAsTheRuleTagger) {
  const LangCase &c = GetParam();
  const std::string wrapped = kZxine + c.lang + ".utf8.std.htagger";
  const std::string inner = kZxine + c.lang + ".utf8.std.hntagger";
  if (!fs::exists(wrapped) || !fs::exists(inner)) GTEST_SKIP() << "no " << wrapped;
  const std::vector<std::string> texts = c.texts();
  if (texts.empty()) GTEST_SKIP() << "no text for " << c.lang;

  std::ifstream f(wrapped, std::ios::binary);
  unsigned char head[16];
  ASSERT_TRUE(f.read(reinterpret_cast<char *>(head), 16));
  EXPECT_EQ(kx_get_le32(head + 8), static_cast<uint32_t>(HTAGGER_TYPE));
  EXPECT_EQ(kx_get_le32(head + 12), 5u);

  htagger *h = load_htagger(wrapped.c_str());
  hntagger *t = load_hntagger(inner.c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_NE(t, nullptr);
  htagger_result *hr = init_htagger_result(h);
  htagger_engine *he = init_htagger_engine();
  hntagger_result *r = init_hntagger_result(t);
  hntagger_engine *e = init_hntagger_engine();
  d_string *root = init_d_string(64);
  size_t words = 0, differing = 0;
  std::string first_difference;
  for (const std::string &text : texts) {
    const uint32_t n = tag_string_hntagger(r, text.c_str(), t, e, nullptr, nullptr);
    const uint32_t m = tag_string_htagger(hr, text.c_str(), nullptr, h, he, nullptr, nullptr);
    ASSERT_EQ(m, n) << text;
    for (uint32_t w = 0; w < n; ++w, ++words) {
      get_root_htagger_result(root, hr, w);
      const bool same = get_start_htagger_result(hr, w) == get_start_hntagger_result(r, w) &&
                        get_end_htagger_result(hr, w) == get_end_hntagger_result(r, w) &&
                        std::string(get_word_htagger_result(hr, w)) == get_word_hntagger_result(r, w) &&
                        std::string(get_tagname_htagger_result(hr, w)) ==
                            get_tagname_hntagger_result(r, w) &&
                        std::string(root->buffer) == get_root_hntagger_result(r, w);
      if (!same && differing++ == 0) first_difference = text;
    }
  }
  EXPECT_GT(words, 1000u);
  EXPECT_EQ(differing, 0u) << first_difference;
  free_d_string(root);
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(t, 0);
  rm_htagger_engine(he, 0);
  rm_htagger_result(hr, 0);
  rm_htagger(h, 0);
}

// Each word's tag, root and span, one line per word.
std::string tagged(hntagger_result *r, uint32_t n) {
  std::string out;
  for (uint32_t w = 0; w < n; ++w)
    out += std::to_string(get_start_hntagger_result(r, w)) + " " + get_word_hntagger_result(r, w) + " " +
           get_tagname_hntagger_result(r, w) + " " + get_root_hntagger_result(r, w) + "\n";
  return out;
}

// An engine keeps what it learnt of a tagger's tables from run to run; one
// engine serving the English and the German tagger in turn tags every text
// as an engine of that tagger alone.
TEST(TaggerEngine, ServesTwoTaggersInTurnAsEachAlone) {
  const std::string en = kZxine + "en.utf8.std.hntagger", de = kZxine + "de.utf8.std.hntagger";
  if (!fs::exists(en) || !fs::exists(de)) GTEST_SKIP() << "no " << en << " or " << de;
  std::vector<std::string> english = fortunes_in("/usr/share/games/fortunes");
  std::vector<std::string> german = fortunes_in("/usr/share/games/fortunes/de");
  if (english.size() < 200 || german.size() < 200) GTEST_SKIP() << "no fortunes";
  hntagger *taggers[2] = {load_hntagger(en.c_str()), load_hntagger(de.c_str())};
  ASSERT_NE(taggers[0], nullptr);
  ASSERT_NE(taggers[1], nullptr);
  hntagger_result *results[2] = {init_hntagger_result(taggers[0]), init_hntagger_result(taggers[1])};
  hntagger_engine *alone[2] = {init_hntagger_engine(), init_hntagger_engine()};
  hntagger_engine *shared = init_hntagger_engine();
  size_t differing = 0;
  std::string first_difference;
  for (size_t k = 0; k < 200; ++k)
    for (int lang = 0; lang < 2; ++lang) {
      // Both taggers over both languages' texts, so that the same words
      // meet both dictionaries.
      for (const std::string *text : {&english[k], &german[k]}) {
        hntagger_result *r = results[lang];
        const uint32_t n = tag_string_hntagger(r, text->c_str(), taggers[lang], alone[lang], nullptr, nullptr);
        const std::string expected = tagged(r, n);
        const uint32_t m = tag_string_hntagger(r, text->c_str(), taggers[lang], shared, nullptr, nullptr);
        if (tagged(r, m) != expected && differing++ == 0) first_difference = *text;
      }
    }
  EXPECT_EQ(differing, 0u) << first_difference;
  rm_hntagger_engine(shared, 0);
  for (int lang = 0; lang < 2; ++lang) {
    rm_hntagger_engine(alone[lang], 0);
    rm_hntagger_result(results[lang], 0);
    rm_hntagger(taggers[lang], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Resources, WrappedTaggers,
    testing::Values(LangCase{"en", [] { return fortunes_in("/usr/share/games/fortunes"); }},
                    LangCase{"de", [] { return fortunes_in("/usr/share/games/fortunes/de"); }},
                    LangCase{"fr", [] { return word_list_sentences("/usr/share/dict/french"); }}),
    [](const testing::TestParamInfo<LangCase> &i) { return std::string(i.param.lang); });

}  // namespace
