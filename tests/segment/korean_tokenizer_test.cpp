// The Korean Unicode tokenizer: coarse and fine-grain words, Latin and
// other runs, and its file through the loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/utoken.h"
#include "korean_fixtures.h"
#include "segment/k_mdic.h"
#include "segment/spkmdic_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

using seg_test::korean_dictionary;
using seg_test::pattern;
using seg_test::str;
using seg_test::u;

struct KTok {
  uint32_t start, end;
  std::u16string word, info;
  int32_t type;
  bool operator==(const KTok &o) const {
    return start == o.start && end == o.end && word == o.word && info == o.info && type == o.type;
  }
};

std::ostream &operator<<(std::ostream &os, const KTok &t) {
  os << "{" << t.start << "," << t.end << ",";
  for (char16_t c : t.word) os << std::hex << static_cast<int>(c) << std::dec << " ";
  os << ",";
  for (char16_t c : t.info) os << (c < 128 ? std::string(1, static_cast<char>(c)) : std::to_string(c)) << " ";
  return os << "," << t.type << "}";
}

std::vector<KTok> ktokens(u_tokenizer_o *tk, const std::u16string &text) {
  std::vector<KTok> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, u(text)); t != nullptr && out.size() < 100;
       t = next_token_u_tokenizer_o(tk, token, u(text)))
    out.push_back({t->start, t->end, str(t->text), str(t->info), t->type});
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

// 학교 school, 는 particle; 가나다 cut two ways (가나|다, 가|나다).
k_mdic *dictionary(bool with_latin) {
  k_mdic *dic = korean_dictionary(
      {{"N", {u"\uD559\uAD50", u"\uD559", u"\uAC00\uB098", u"\uB2E4", u"\uAC00", u"\uB098\uB2E4", u"\uB77C"}},
       {"J", {u"\uB294"}}},
      pattern({"N", "N J", "N N", "N N N"}));
  if (with_latin) dic->ascii_tkzo = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  if (with_latin) dic->ascii_tkzo->ref_count = 1;
  return dic;
}

class KoreanTokenizer : public ::testing::Test {
 protected:
  void TearDown() override { rm_u_tokenizer_o(tk, 0); }
  void make(bool with_latin) {
    k_mdic *dic = dictionary(with_latin);
    tk = spkmdic_to_u_tokenizer_o(dic);
    dic->refcount = 1;
  }
  u_tokenizer_o *tk = nullptr;
};

TEST_F(KoreanTokenizer, CoarseWordsCarryTheirAnalyses) {
  make(true);
  EXPECT_EQ(ktokens(tk, u"  \uD559\uAD50\uB294 \uAC00\uB098\uB2E4"),
            (std::vector<KTok>{{2, 4, u"\uD559\uAD50\uB294", u"\uD559\uAD50:N/\uB294:J/|", 2},
                               {6, 8, u"\uAC00\uB098\uB2E4", u"\uAC00:N/\uB098\uB2E4:N/|\uAC00\uB098:N/\uB2E4:N/|", 2}}));
  EXPECT_TRUE(ktokens(tk, u"   ").empty());
  EXPECT_TRUE(ktokens(tk, u"").empty());
}

TEST_F(KoreanTokenizer, FineGrainSplitsWhereAllAnalysesAgree) {
  make(true);
  set_korean_fine_grain_u_tokenizer_o(tk, 1);
  // 학교는: one analysis, two pieces; 가나다라: 가나|다|라 and 가|나다|라 share
  // the boundary before 라; 가나다 alone shares none: whole (pieces 1).
  EXPECT_EQ(ktokens(tk, u"\uD559\uAD50\uB294 \uAC00\uB098\uB2E4\uB77C"),
            (std::vector<KTok>{{0, 1, u"\uD559\uAD50", u"", 2},
                               {2, 2, u"\uB294", u"", 2},
                               {4, 6, u"\uAC00\uB098\uB2E4", u"", 2},
                               {7, 7, u"\uB77C", u"", 2}}));
  utoken *token = get_token_u_tokenizer_o(tk);
  ASSERT_NE(first_token_u_tokenizer_o(tk, token, u(u"\uB9C8")), nullptr);
  EXPECT_EQ(get_korean_token_type_utoken(token), 3) << "no analysis: the word stays whole";
  rm_token_u_tokenizer_o(tk, token, 0);
}

TEST_F(KoreanTokenizer, LatinRunsAndOtherRuns) {
  make(true);
  auto got = ktokens(tk, u"\uD559 ab12 cd\u3001\u300C\uD559");
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[1].word, u"ab12");
  EXPECT_EQ(got[1].start, 2u);
  EXPECT_EQ(got[1].end, 5u);
  EXPECT_EQ(got[2].word, u"cd");
  EXPECT_EQ(got[2].start, 7u);
  EXPECT_EQ(got[3], (KTok{9, 10, u"\u3001\u300C", u"", 0}));
  EXPECT_EQ(got[4].start, 11u);
}

TEST_F(KoreanTokenizer, WithoutAByteTokenizerLatinRunsGoOutWhole) {
  make(false);
  auto got = ktokens(tk, u"ab 12 \uD559");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (KTok{0, 4, u"ab 12", u"", 0}));
  EXPECT_EQ(got[1].word, u"\uD559");
}

TEST(KoreanTokenizerFile, AFileOfKind23098LoadsTheKoreanTokenizer) {
  auto dir = quv_test::scratch_dir("segkr");
  k_mdic *dic = dictionary(true);
  u_tokenizer_o *tk = spkmdic_to_u_tokenizer_o(dic);
  std::string path = (dir / "kr.utkzo").string();
  FILE *f = fopen(path.c_str(), "wb");
  kx_write_int32_t(f, SPKMDIC_FILE_KIND);
  tk->write(tk, f);
  p_fclose(f);
  u_tokenizer_o *back = load_u_tokenizer_o(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, static_cast<uint32_t>(KMDIC_TYPE));
  const std::u16string text = u"\uD559\uAD50\uB294 ab";
  EXPECT_EQ(ktokens(back, text), ktokens(tk, text));
  rm_u_tokenizer_o(back, 0);
  rm_u_tokenizer_o(tk, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
