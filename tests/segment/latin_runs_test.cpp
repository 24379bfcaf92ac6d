// The Latin runs inside Chinese, Japanese and Korean text, cut by the byte
// tokenizer latin.tkz that the built tokenizers embed: Latin-1 letters stay
// in their words, and every ASCII or Latin-1 symbol is a token of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"

namespace {

using seg_test::str;
using seg_test::u;

class LatinRuns : public ::testing::TestWithParam<const char *> {};

TEST_P(LatinRuns, KeepLettersAndSymbols) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
  u_tokenizer_o *tk = load_u_tokenizer_o(path.c_str());
  ASSERT_NE(tk, nullptr);
  const std::u16string text = u"\u4EF7\u683Cx86_64 caf\u00E9 \u00DCber $=[]/#<>*~_\\ 5% a&b @ \u00A7\u00D7";
  std::set<std::u16string> words;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, u(text)); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, u(text)))
    words.insert(str(t->text));
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
  for (const char16_t *w : {u"x86", u"_", u"64", u"caf\u00E9", u"\u00DCber", u"$", u"=", u"[", u"]", u"/", u"#",
                            u"<", u">", u"*", u"~", u"\\", u"%", u"&", u"@", u"\u00A7", u"\u00D7"})
    EXPECT_EQ(words.count(w), 1u) << "no token that starts with U+" << std::hex << static_cast<unsigned>(w[0]);
}

INSTANTIATE_TEST_SUITE_P(Built, LatinRuns, ::testing::Values("zh.utkzo", "jp.utkzo", "kr.utkzo"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           std::string n = i.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
