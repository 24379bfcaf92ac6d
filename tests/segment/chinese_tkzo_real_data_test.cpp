// The byte tokenizers the build makes: zh.tkzo over real text, the zh_CN
// translations of coreutils and dpkg, its byte tokens read as words against
// jieba's cut (HMM off) on the words that hold an ideograph; and zh.tkzo,
// kr.tkzo and jp.tkzo each over a sentence of its language.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "real_data_fixtures.h"

namespace {

// Unit index of every byte of the UTF-8 text (four-byte characters take
// two units, as jieba's UTF-16 spans count them).
std::vector<uint32_t> units_of_bytes(const std::string &text) {
  std::vector<uint32_t> at(text.size() + 1, 0);
  uint32_t unit = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t k = 0; k < n && i + k < text.size(); ++k) at[i + k] = unit;
    unit += n == 4 ? 2 : 1;
    i += n;
  }
  at[text.size()] = unit;
  return at;
}

TEST(ChineseTkzoRealData, WordsAgreeWithJieba) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/zh.tkzo";
  std::vector<std::string> zh = real_data::catalogue_texts("zh_CN");
  if (zh.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no zh_CN catalogues or no zh.tkzo";
  auto ref = real_data::reference_spans(zh, "jieba");
  if (ref.size() != zh.size()) GTEST_SKIP() << "python3-jieba is not available";
  tokenizer_o *tk = universal_load_tokenizer_o(path.c_str());
  ASSERT_NE(tk, nullptr);
  std::set<real_data::word_span> theirs, ours;
  token *t = tk->getToken(tk);
  for (size_t i = 0; i < zh.size(); ++i) {
    std::u16string u = real_data::units_of(zh[i]);
    auto holds = [&](uint32_t s, uint32_t e) {
      for (uint32_t k = s; k <= e && k < u.size(); ++k)
        if (real_data::is_ideograph(u[k])) return true;
      return false;
    };
    for (auto [s, e] : ref[i])
      if (holds(s, e)) theirs.insert({i, s, e});
    std::vector<uint32_t> at = units_of_bytes(zh[i]);
    const char *text = zh[i].c_str();
    for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
      ASSERT_LE(static_cast<size_t>(r->end), zh[i].size());
      const uint32_t s = at[r->start], e = at[r->end + 1] - 1;
      if (holds(s, e)) ours.insert({i, s, e});
    }
  }
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
  ASSERT_GT(theirs.size(), 10000u);
  const double f = real_data::f_measure(ours, theirs);
  RecordProperty("f_zh_tkzo", std::to_string(f));
  std::printf("words %zu: F %.4f\n", theirs.size(), f);
  EXPECT_GE(f, 0.92);
}

}  // namespace

namespace {

// The driver's byte tokenizers the build makes, each over its own Unicode
// kind (Chinese UTF-8 dictionary, Japanese and Korean shortest-path).
struct resource_case {
  const char *file;
  const char *text;
  std::vector<std::string> words;
};

TEST(ChineseTkzoResources, EachLoadsAndCutsItsLanguage) {
  const resource_case cases[] = {
      {"zh.tkzo", "我们在北京大学学习。", {"我们", "在", "北京大学", "学习", "。"}},
      {"kr.tkzo", "학교에 갔다", {"학교에", "갔다"}},
      {"jp.tkzo", "京都に", {"京都", "に"}},
  };
  for (const resource_case &c : cases) {
    const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << c.file;
    tokenizer_o *tk = universal_load_tokenizer_o(path.c_str());
    ASSERT_NE(tk, nullptr) << c.file;
    EXPECT_EQ(tk->kind, 544590807);
    std::vector<std::string> words;
    token *t = tk->getToken(tk);
    for (token *r = tk->first_token(tk, t, c.text); r != nullptr; r = tk->next_token(tk, t, c.text))
      words.emplace_back(r->word->buffer, r->word->length);
    tk->rmToken(tk, t, 0);
    rm_tokenizer_o(tk, 0);
    EXPECT_EQ(words, c.words) << c.file;
  }
}

}  // namespace
