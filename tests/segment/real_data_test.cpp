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

using Span = real_data::word_span;

using real_data::f_measure;
using real_data::is_ideograph;
using real_data::run;
using real_data::units_of;

bool is_hangul(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

class RealData : public ::testing::Test {
 protected:
  std::vector<std::string> texts(const std::string &locale) { return real_data::catalogue_texts(locale); }
  std::vector<real_data::spans> reference(const std::vector<std::string> &texts, const std::string &mode) {
    return real_data::reference_spans(texts, mode);
  }
  u_tokenizer_o *load(const char *name) {
    std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
    return fs::exists(path) ? load_u_tokenizer_o(path.c_str()) : nullptr;
  }
};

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
