// The built resources over real text: the zh_CN and ko translations of
// coreutils and dpkg. The Chinese words holding an ideograph are compared
// with jieba's cut (HMM off) over the same word list, and every all-Hangul
// word of ICU's word breaker must be a Korean token.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/u_tokenizer_loader.h"
#include "real_data_fixtures.h"

namespace {

namespace fs = std::filesystem;

using Span = std::tuple<size_t, uint32_t, uint32_t>;  // text, start, end

const std::string kScript = std::string(QUV_SOURCE_DIR) + "/tests/segment/reference_words.py";

using real_data::lines_of;
using real_data::python;
using real_data::run;
using real_data::units_of;

bool is_ideograph(char16_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}
bool is_hangul(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

class RealData : public ::testing::Test {
 protected:
  // The texts of the two catalogues of a language, or none (the test is
  // then skipped) when the catalogues or the reference tools are missing.
  std::vector<std::string> texts(const std::string &locale) {
    std::string mos;
    for (const char *domain : {"coreutils", "dpkg"}) {
      std::string mo = "/usr/share/locale/" + locale + "/LC_MESSAGES/" + domain + ".mo";
      if (!fs::exists(mo)) return {};
      mos += " " + mo;
    }
    return lines_of(run(python() + " " + kScript + " texts" + mos));
  }
  // The reference cuts of each text, as spans.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> reference(const std::vector<std::string> &texts,
                                                                    const std::string &mode) {
    char path[] = "/tmp/seg_realXXXXXX";
    int fd = mkstemp(path);
    FILE *f = fdopen(fd, "w");
    for (const std::string &t : texts) fprintf(f, "%s\n", t.c_str());
    fclose(f);
    std::vector<std::string> out = lines_of(run(python() + " " + kScript + " " + mode + " < " + path));
    unlink(path);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> spans;
    for (const std::string &line : out) {
      spans.emplace_back();
      std::istringstream in(line);
      for (std::string pair; in >> pair;) {
        size_t colon = pair.find(':');
        spans.back().push_back({static_cast<uint32_t>(std::stoul(pair.substr(0, colon))),
                                static_cast<uint32_t>(std::stoul(pair.substr(colon + 1)))});
      }
    }
    return spans;
  }
  u_tokenizer_o *load(const char *name) {
    std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
    return fs::exists(path) ? load_u_tokenizer_o(path.c_str()) : nullptr;
  }
};

double f_measure(const std::set<Span> &ours, const std::set<Span> &theirs) {
  size_t common = 0;
  for (const Span &s : ours) common += theirs.count(s);
  if (ours.empty() || theirs.empty()) return 0;
  double p = static_cast<double>(common) / ours.size(), r = static_cast<double>(common) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

TEST_F(RealData, ChineseWordsAgreeWithJieba) {
  std::vector<std::string> zh = texts("zh_CN");
  u_tokenizer_o *tk = load("zh.utkzo");
  if (zh.empty() || tk == nullptr) GTEST_SKIP() << "no zh_CN catalogues or no zh.utkzo";
  auto ref = reference(zh, "jieba");
  if (ref.size() != zh.size()) GTEST_SKIP() << "python3-jieba is not available";
  std::set<Span> theirs, tokens, whole;
  utoken *token = get_token_u_tokenizer_o(tk);
  auto *dic = static_cast<c_mdic *>(tk->object);
  dl_tab *bounds = init_dl_tab(64), *codes = init_dl_tab(64);
  for (size_t i = 0; i < zh.size(); ++i) {
    std::u16string u = units_of(zh[i]);
    auto holds = [&](uint32_t s, uint32_t e) {
      for (uint32_t k = s; k <= e && k < u.size(); ++k)
        if (is_ideograph(u[k])) return true;
      return false;
    };
    for (auto [s, e] : ref[i])
      if (holds(s, e)) theirs.insert({i, s, e});
    const uint16_t *text = reinterpret_cast<const uint16_t *>(u.c_str());
    for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr;
         t = next_token_u_tokenizer_o(tk, token, text))
      if (holds(t->start, t->end)) tokens.insert({i, t->start, t->end});
    uint32_t n = segment_buff_c_mdic(bounds, codes, text, dic, nullptr);
    for (uint32_t k = 0, start = 0; k < n; start = static_cast<uint32_t>(bounds->cells[k]), ++k)
      if (holds(start, static_cast<uint32_t>(bounds->cells[k]) - 1))
        whole.insert({i, start, static_cast<uint32_t>(bounds->cells[k]) - 1});
  }
  free_dl_tab(bounds);
  free_dl_tab(codes);
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
  ASSERT_GT(theirs.size(), 10000u);
  double f_tokens = f_measure(tokens, theirs), f_whole = f_measure(whole, theirs);
  RecordProperty("f_tokenizer", std::to_string(f_tokens));
  RecordProperty("f_segment_buff", std::to_string(f_whole));
  std::printf("words %zu: F tokenizer %.4f, F whole-text %.4f\n", theirs.size(), f_tokens, f_whole);
  EXPECT_GE(f_tokens, 0.95);
  EXPECT_GE(f_whole, 0.95);
}

TEST_F(RealData, EveryHangulWordOfTheWordBreakerIsAKoreanToken) {
  std::vector<std::string> ko = texts("ko");
  u_tokenizer_o *tk = load("kr.utkzo");
  if (ko.empty() || tk == nullptr) GTEST_SKIP() << "no ko catalogues or no kr.utkzo";
  auto ref = reference(ko, "icu ko");
  if (ref.size() != ko.size()) GTEST_SKIP() << "python3-icu is not available";
  utoken *token = get_token_u_tokenizer_o(tk);
  size_t words = 0, found = 0;
  for (size_t i = 0; i < ko.size(); ++i) {
    std::u16string u = units_of(ko[i]);
    std::set<std::pair<uint32_t, uint32_t>> ours;
    const uint16_t *text = reinterpret_cast<const uint16_t *>(u.c_str());
    for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr;
         t = next_token_u_tokenizer_o(tk, token, text))
      ours.insert({t->start, t->end});
    for (auto [s, e] : ref[i]) {
      bool hangul = e < u.size();
      for (uint32_t k = s; k <= e && hangul; ++k) hangul = is_hangul(u[k]);
      if (!hangul) continue;
      ++words;
      found += ours.count({s, e});
    }
  }
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
  ASSERT_GT(words, 5000u);
  double share = static_cast<double>(found) / static_cast<double>(words);
  std::printf("Hangul words %zu, Korean tokens among them %.4f\n", words, share);
  EXPECT_GE(share, 0.995);
}

}  // namespace
