// The built Japanese tokenizer and the sentence splitter over real text: the
// ja (and, for sentences, zh_CN and ko) translations of coreutils and dpkg.
// Words holding kana or kanji are compared with MeCab's; the sentence ends
// ICU finds after a terminator must be ends of ours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/utoken.h"
#include "segment/u_sentence_tkzo.h"
#include "segment/u_tokenizer_loader.h"
#include "real_data_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kTexts = std::string(QUV_SOURCE_DIR) + "/tests/segment/reference_words.py";
const std::string kReference = std::string(QUV_SOURCE_DIR) + "/tests/segment/jp_reference.py";

using real_data::lines_of;
using real_data::python;
using real_data::run;
using real_data::units_of;

std::vector<std::string> texts(const std::string &locale) {
  std::string mos;
  for (const char *domain : {"coreutils", "dpkg"}) {
    std::string mo = "/usr/share/locale/" + locale + "/LC_MESSAGES/" + domain + ".mo";
    if (fs::exists(mo)) mos += " " + mo;
  }
  if (mos.empty()) return {};
  std::vector<std::string> out;
  for (const std::string &t : lines_of(run(python() + " " + kTexts + " texts" + mos)))
    if (t.find_first_not_of(" \t") != std::string::npos) out.push_back(t);
  return out;
}

std::vector<std::string> reference(const std::vector<std::string> &lines, const std::string &mode) {
  const std::string path = (fs::temp_directory_path() / ("jp_ref_" + std::to_string(getpid()))).string();
  FILE *f = fopen(path.c_str(), "w");
  for (const std::string &t : lines) fprintf(f, "%s\n", t.c_str());
  fclose(f);
  std::vector<std::string> out = lines_of(run(python() + " " + kReference + " " + mode + " < " + path));
  fs::remove(path);
  return out;
}

bool kana_or_kanji(const std::u16string &w) {
  for (char16_t c : w)
    if ((c >= 0x3041 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) return true;
  return false;
}

TEST(JapaneseRealData, WordsAgreeWithMecab) {
  const std::vector<std::string> ja = texts("ja");
  const std::string file = std::string(QUV_BUILD_ROOT) + "/misc/zxine/jp.utkzo";
  if (ja.empty() || !fs::exists(file)) GTEST_SKIP() << "no ja catalogues or no jp.utkzo";
  const std::vector<std::string> ref = reference(ja, "mecab");
  if (ref.size() != ja.size()) GTEST_SKIP() << "mecab is not available";
  u_tokenizer_o *tk = load_u_tokenizer_o(file.c_str());
  ASSERT_NE(tk, nullptr);
  utoken *token = tk->get_token(tk);
  double agreed = 0, ours = 0, theirs = 0;
  for (size_t i = 0; i < ja.size(); ++i) {
    const std::u16string text = units_of(ja[i]);
    const uint16_t *units = reinterpret_cast<const uint16_t *>(text.c_str());
    std::set<std::pair<uint32_t, uint32_t>> mine, mecab;
    for (utoken *t = tk->first_token(tk, token, units); t != nullptr; t = tk->next_token(tk, token, units))
      if (kana_or_kanji(std::u16string(reinterpret_cast<const char16_t *>(t->text->units), t->text->length)))
        mine.insert({t->start, t->end});
    std::istringstream in(ref[i]);
    for (std::string span; in >> span;) {
      uint32_t a = 0, b = 0;
      if (sscanf(span.c_str(), "%u:%u", &a, &b) != 2 || b >= text.size()) continue;
      if (kana_or_kanji(text.substr(a, b - a + 1))) mecab.insert({a, b});
    }
    for (const auto &s : mine) agreed += mecab.count(s);
    ours += static_cast<double>(mine.size());
    theirs += static_cast<double>(mecab.size());
  }
  tk->release_token(tk, token, 0);
  tk->release(tk, 0);
  ASSERT_GT(ours, 0);
  const double p = agreed / ours, r = agreed / theirs, f = 2 * p * r / (p + r);
  RecordProperty("word_f", std::to_string(f));
  // Measured 0.861 (precision 0.893, recall 0.831) with every surface of
  // the dictionary: MeCab cuts auxiliaries finer (ませ|ん) than the
  // length-divided weights do.
  EXPECT_GE(f, 0.82) << "precision " << p << " recall " << r;
}

bool terminator(char16_t c) { return c == u'\u3002' || c == u'\uFF01' || c == u'\uFF1F' || c == u'!' || c == u'?'; }
bool closing_or_blank(char16_t c) {
  return c == u' ' || c == u'\u3000' || c == u'\u300D' || c == u'\u300F' || c == u'"' || c == u'\'' ||
         c == u'\u201D' || c == u'\u2019' || c == u')' || c == u'\uFF09';
}

TEST(UnicodeSentenceRealData, IcuEndsAfterTerminatorsAreOurs) {
  int checked_languages = 0;
  for (const char *locale : {"ja", "zh_CN", "ko"}) {
    const std::vector<std::string> lines = texts(locale);
    if (lines.empty()) continue;
    const std::vector<std::string> ref = reference(lines, std::string("icu-sentences ") + locale);
    if (ref.size() != lines.size()) GTEST_SKIP() << "python3-icu is not available";
    ++checked_languages;
    u_sentence_token *s = init_u_sentence_token();
    double breaks = 0, ours = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::u16string text = units_of(lines[i]);
      const uint16_t *units = reinterpret_cast<const uint16_t *>(text.c_str());
      std::set<uint32_t> ends;
      for (u_sentence_token *t = first_u_sentence_token(s, units, nullptr); t != nullptr;
           t = next_u_sentence_token(s, units, nullptr))
        ends.insert(t->start + t->consumed);
      std::istringstream in(ref[i]);
      for (uint32_t b; in >> b;) {
        if (b == 0 || b > text.size()) continue;
        uint32_t p = b;
        while (p > 0 && closing_or_blank(text[p - 1])) --p;
        if (p == 0 || !terminator(text[p - 1])) continue;
        breaks += 1;
        // Ours may end anywhere from the terminator to ICU's break.
        auto it = ends.lower_bound(p);
        if (it != ends.end() && *it <= b) ours += 1;
      }
    }
    rm_u_sentence_token(nullptr, s, 0);
    if (breaks == 0) continue;
    RecordProperty(std::string("ends_") + locale, std::to_string(ours) + "/" + std::to_string(breaks));
    EXPECT_GE(ours / breaks, 0.99) << locale << ": " << ours << " of " << breaks;
  }
  if (checked_languages == 0) GTEST_SKIP() << "no catalogues";
}

}  // namespace
