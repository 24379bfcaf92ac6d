// The plain Japanese dictionary tokenizer: spans, runs against dictionary
// words, information texts, its object and the loader row of its kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "j_fixtures.h"
#include "segment/j_mdic.h"
#include "segment/jp_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"

namespace {

using seg_test::str;
using seg_test::u;

struct Token {
  std::u16string word;
  uint32_t start, end;
  std::u16string info;
  bool operator==(const Token &) const = default;
};

void PrintTo(const Token &t, std::ostream *os) {
  *os << "(" << t.start << "-" << t.end << " len " << t.word.size() << ")";
}

std::vector<Token> tokens(j_mdic *dic, const std::u16string &text) {
  std::vector<Token> out;
  utoken *token = init_utoken();
  for (utoken *t = first_token_j_mdic(token, dic, u(text)); t != nullptr; t = next_token_j_mdic(token, dic, u(text)))
    out.push_back({str(t->text), t->start, t->end, str(t->info)});
  rm_utoken(token, 0);
  return out;
}

struct TokenCase {
  const char *name;
  std::vector<std::u16string> words;
  std::vector<std::u16string> infos;
  std::u16string text;
  std::vector<Token> expected;
};

class JapanesePlainTokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(JapanesePlainTokenizer, CutsTheText) {
  const TokenCase &c = GetParam();
  j_mdic *dic = jp_test::dictionary(c.words, c.infos);
  EXPECT_EQ(tokens(dic, c.text), c.expected);
  rm_j_mdic(dic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JapanesePlainTokenizer,
    ::testing::Values(
        // Skipped units below U+0100 belong to the span of the token after them.
        TokenCase{"SkippedBlanksJoinTheSpan", {u"\u6F22"}, {u":N"}, u"  ab12 \u30AB\u30BF\u30AB\u30CA",
                  {{u"ab12", 0, 5, u""}, {u"\u30AB\u30BF\u30AB\u30CA", 6, 10, u""}}},
        TokenCase{"TrailingPunctuationIsNoToken", {}, {}, u"ab, ", {{u"ab", 0, 1, u""}}},
        TokenCase{"FractionIsOneNumeral", {}, {}, u"\u4E09\u5206\u306E\u4E00",
                  {{u"\u4E09\u5206\u306E\u4E00", 0, 3, u"\u4E09\u5206\u306E\u4E00;NUM"}}},
        TokenCase{"FractionWordNeedsANumeralAfter", {}, {}, u"\u4E09\u5206\u306E",
                  {{u"\u4E09", 0, 0, u"\u4E09;NUM"}, {u"\u5206", 1, 1, u""}, {u"\u306E", 2, 2, u""}}},
        TokenCase{"DigitsRunOverTheComma", {u"\u5186"}, {u":N"}, u"12,000\u5186",
                  {{u"12,000", 0, 5, u"12,000;NUM"}, {u"\u5186", 6, 6, u"\u5186:N"}}},
        TokenCase{"EqualKatakanaWordWins", {u"\u30AB\u30BF"}, {u":K"}, u"\u30AB\u30BF",
                  {{u"\u30AB\u30BF", 0, 1, u"\u30AB\u30BF:K"}}},
        TokenCase{"LongerKatakanaRunWins", {u"\u30AB\u30BF"}, {u":K"}, u"\u30AB\u30BF\u30AB",
                  {{u"\u30AB\u30BF\u30AB", 0, 2, u""}}},
        TokenCase{"EqualNumeralWins", {u"\u4E00\u4E8C"}, {u":W"}, u"\u4E00\u4E8C",
                  {{u"\u4E00\u4E8C", 0, 1, u"\u4E00\u4E8C;NUM"}}},
        TokenCase{"LongerWordBeatsNumeral", {u"\u4E00\u4EBA"}, {u":W"}, u"\u4E00\u4EBA",
                  {{u"\u4E00\u4EBA", 0, 1, u"\u4E00\u4EBA:W"}}},
        TokenCase{"FullWidthLatinRun", {u"\uFF21"}, {u":L"}, u"\uFF21\uFF42\u6F22",
                  {{u"\uFF21\uFF42", 0, 1, u""}, {u"\u6F22", 2, 2, u""}}},
        TokenCase{"MiddleDotIsNoKatakana", {}, {}, u"\u30AB\u30FB\u30AB",
                  {{u"\u30AB", 0, 0, u""}, {u"\u30FB", 1, 1, u""}, {u"\u30AB", 2, 2, u""}}},
        TokenCase{"LongestWordThenUnknownUnit", {u"\u6771", u"\u6771\u4EAC"}, {u":A", u"0:B"},
                  u"\u6771\u4EAC\u3078", {{u"\u6771\u4EAC", 0, 1, u"\u6771\u4EAC:B"}, {u"\u3078", 2, 2, u""}}},
        TokenCase{"EmptyText", {}, {}, u"", {}}),
    [](const ::testing::TestParamInfo<TokenCase> &i) { return std::string(i.param.name); });

TEST(JapanesePlainTokenizer, TokenNumbersRiseAndTheObjectWalks) {
  j_mdic *dic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  u_tokenizer_o *tk = jmdic_to_u_tokenizer_o(dic);
  EXPECT_EQ(tk->kind, static_cast<uint32_t>(JMDIC_FILE_TYPE));
  utoken *token = tk->get_token(tk);
  const std::u16string words = u"\u6771\u4EAC ab";
  const uint16_t *text = u(words);
  utoken *t = tk->first_token(tk, token, text);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->counter1, 1);
  t = tk->next_token(tk, token, text);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(str(t->text), u"ab");
  EXPECT_EQ(t->counter2, 2);
  EXPECT_EQ(tk->next_token(tk, token, text), nullptr);
  tk->release_token(tk, token, 0);
  // A foreign owner releases nothing; the owner's release frees dictionary and object.
  set_threadid_u_tokenizer_o(tk, 7);
  tk->release(tk, 0);
  EXPECT_EQ(tk->owner, 7);
  tk->release(tk, 7);
}

// A file of the plain kind loads as the plain tokenizer; its write output
// is such a file again.
TEST(JapanesePlainTokenizer, FileOfItsKindLoadsThroughTheLoader) {
  j_mdic *dic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  u_tokenizer_o *tk = jmdic_to_u_tokenizer_o(dic);
  char path[] = "/tmp/jp_kindXXXXXX";
  close(mkstemp(path));
  FILE *f = fopen(path, "wb");
  tk->write(tk, f);
  p_fclose(f);
  u_tokenizer_o *back = load_u_tokenizer_o(path);
  unlink(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, static_cast<uint32_t>(JMDIC_FILE_TYPE));
  utoken *token = back->get_token(back);
  utoken *t = back->first_token(back, token, u(u"\u6771\u4EAC"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(str(t->info), u"\u6771\u4EAC:P");
  back->release_token(back, token, 0);
  back->release(back, 0);
  tk->release(tk, 0);
}

}  // namespace
