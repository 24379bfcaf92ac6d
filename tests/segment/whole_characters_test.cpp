// A character beyond U+FFFF is two UCS-2 units; every segmenter keeps it
// whole: no token starts or ends between the two units, and each such
// character of the text lies inside one token.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/utoken.h"
#include "j_fixtures.h"
#include "segment/c_mdic.h"
#include "segment/cmdic_tokenizer.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"

namespace {

using seg_test::str;
using seg_test::u;

bool high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

struct Span {
  uint32_t start, end;
  std::u16string word;
};

std::vector<Span> spans(u_tokenizer_o *tk, const std::u16string &text) {
  std::vector<Span> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, u(text)); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, u(text)))
    out.push_back({t->start, t->end, str(t->text)});
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

// The dictionaries hold 山, 😀 and 😀山: 😁 shares 😀's first unit, so a
// walk that starts in the dictionary leaves it half-way through 😁.
const std::vector<std::u16string> kWords = {u"\u5C71", u"\U0001F600", u"\U0001F600\u5C71"};

struct TokenizerCase {
  const char *name;
  std::function<u_tokenizer_o *()> make;  // null when the resource is not built
};
void PrintTo(const TokenizerCase &c, std::ostream *os) { *os << c.name; }

u_tokenizer_o *built(const char *name) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
  return std::filesystem::exists(path) ? load_u_tokenizer_o(path.c_str()) : nullptr;
}

class WholeCharacters : public ::testing::TestWithParam<TokenizerCase> {};

TEST_P(WholeCharacters, NoTokenCutsACharacterBeyondTheBasicPlane) {
  u_tokenizer_o *tk = GetParam().make();
  if (tk == nullptr) GTEST_SKIP() << "resource not built";
  const std::u16string texts[] = {
      u"\U0001F600",
      u"\U0001F601",
      u"\u5C71\U0001F600\u5C71\U0001F601\u5C71",
      u"\U0001F601\u5C71\U0001F600\u5C71",
      u"\u6211\u4EEC\U0001F600\u5317\u4EAC",
      u"\U00020000\U00020001\u4E2D",
      u"ab\U0001F600cd \U0001F600 12",
      u"\u30C6\u30B9\u30C8\U0001F600\u30C6\u30B9\u30C8",
      std::u16string(999, u'\u5C71') + u"\U0001F600" + u"\u5C71",
  };
  for (const std::u16string &text : texts) {
    std::vector<bool> covered(text.size(), false);
    for (const Span &s : spans(tk, text)) {
      ASSERT_LE(s.start, s.end);
      ASSERT_LT(s.end, text.size());
      EXPECT_FALSE(low(text[s.start]) && s.start > 0 && high(text[s.start - 1]))
          << "a token starts inside a character at " << s.start;
      EXPECT_FALSE(high(text[s.end]) && s.end + 1 < text.size() && low(text[s.end + 1]))
          << "a token ends inside a character at " << s.end;
      if (!s.word.empty()) {
        EXPECT_FALSE(high(s.word.back())) << "a word ends with half a character at " << s.end;
        EXPECT_FALSE(low(s.word.front())) << "a word starts with half a character at " << s.start;
      }
      for (uint32_t k = s.start; k <= s.end; ++k) covered[k] = true;
    }
    for (size_t k = 0; k + 1 < text.size(); ++k) {
      if (high(text[k]) && low(text[k + 1])) {
        EXPECT_TRUE(covered[k] && covered[k + 1]) << "the character at " << k << " is in no token";
      }
    }
  }
  rm_u_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tokenizers, WholeCharacters,
    ::testing::Values(
        TokenizerCase{"ChineseShortestPath", [] { return spcmdic_to_u_tokenizer_o(seg_test::dictionary(kWords)); }},
        TokenizerCase{"ChineseLongestMatch", [] { return cmdic_to_u_tokenizer_o(seg_test::dictionary(kWords)); }},
        TokenizerCase{"JapaneseShortestPath",
                      [] {
                        j_mdic *dic = jp_test::dictionary(kWords);
                        u_tokenizer_o *tk = spjmdic_to_u_tokenizer_o(dic);
                        rm_j_mdic(dic);
                        return tk;
                      }},
        TokenizerCase{"BuiltChinese", [] { return built("zh.utkzo"); }},
        TokenizerCase{"BuiltChineseUtf8Dictionary", [] { return built("zh.utf8.utkzo"); }},
        TokenizerCase{"BuiltJapanese", [] { return built("jp.utkzo"); }},
        TokenizerCase{"BuiltKorean", [] { return built("kr.utkzo"); }}),
    [](const ::testing::TestParamInfo<TokenizerCase> &i) { return std::string(i.param.name); });

}  // namespace
