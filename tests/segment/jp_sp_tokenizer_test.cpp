// The Japanese shortest-path tokenizer: chunks, word numbers, Latin runs
// through the byte tokenizer, compounds, the dictionary queries and the
// loader row of its file kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "j_fixtures.h"
#include "segment/c_mdic.h"
#include "segment/cmdic_tokenizer.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

using seg_test::str;
using seg_test::u;

struct Tok {
  uint32_t start, end;
  std::u16string word, info;
  int32_t number, type, compound;
  bool operator==(const Tok &) const = default;
};

void PrintTo(const Tok &t, std::ostream *os) {
  *os << "{" << t.start << "-" << t.end << " len " << t.word.size() << " #" << t.number << " type " << t.type
      << " c" << t.compound << "}";
}

std::vector<Tok> tokens(u_tokenizer_o *tk, const std::u16string &text, utoken *token = nullptr) {
  std::vector<Tok> out;
  utoken *own = token != nullptr ? token : tk->get_token(tk);
  for (utoken *t = tk->first_token(tk, own, u(text)); t != nullptr; t = tk->next_token(tk, own, u(text)))
    out.push_back({t->start, t->end, str(t->text), str(t->info), t->counter1, t->type, t->is_compound});
  if (token == nullptr) tk->release_token(tk, own, 0);
  return out;
}

struct ChunkCase {
  const char *name;
  std::u16string text;
  std::vector<std::pair<uint32_t, uint32_t>> chunks;  // (start, end)
};

class JapaneseChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(JapaneseChunks, CutAtTheFirstBreakAfter900) {
  spjmdic_chunks *chunks = init_spjmdic_chunks();
  std::vector<std::pair<uint32_t, uint32_t>> got;
  // Twice: the chunk texts are reused.
  for (int round = 0; round < 2; ++round) {
    break_unibuff_spjmdic_chunks(chunks, u(GetParam().text));
    got.clear();
    uint32_t s = 0, e = 0;
    for (int32_t i = 0; const uint16_t *text = get_chunk_spjmdic_utoken_idata(&s, &e, chunks, i); ++i) {
      got.push_back({s, e});
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text)), GetParam().text.substr(s, e - s));
    }
    EXPECT_EQ(got, GetParam().chunks);
  }
  rm_spjmdic_chunks(chunks, 0);
}

std::u16string kanji(size_t n) { return std::u16string(n, u'\u5C71'); }

INSTANTIATE_TEST_SUITE_P(
    Texts, JapaneseChunks,
    ::testing::Values(ChunkCase{"Empty", u"", {}}, ChunkCase{"Short", kanji(950), {{0, 950}}},
                      ChunkCase{"LongRunCutAt1000", kanji(1500), {{0, 1000}, {1000, 1500}}},
                      ChunkCase{"BlankAt905", kanji(905) + u" " + kanji(100), {{0, 905}, {905, 1006}}},
                      ChunkCase{"BreakBefore900IsIgnored", kanji(10) + u"\u3002" + kanji(1200),
                                {{0, 1000}, {1000, 1211}}},
                      // A character of two units across the cut stays in the first chunk.
                      ChunkCase{"PairAtTheCutStaysWhole", kanji(999) + u"\U0001F600" + kanji(10),
                                {{0, 1001}, {1001, 1011}}}),
    [](const ::testing::TestParamInfo<ChunkCase> &i) { return std::string(i.param.name); });

class JapaneseShortestPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dic = jp_test::dictionary({u"\u6771\u4EAC", u"\u90FD"}, {u":P", u":N"});
    tk = spjmdic_to_u_tokenizer_o(dic);
    rm_j_mdic(dic);  // the tokenizer holds it
  }
  void TearDown() override { tk->release(tk, 0); }
  j_mdic *dic = nullptr;
  u_tokenizer_o *tk = nullptr;
};

TEST_F(JapaneseShortestPath, PunctuationSharesTheNextWordsNumber) {
  const std::vector<Tok> expected = {{0, 1, u"\u6771\u4EAC", u"\u6771\u4EAC:P", 0, 2, 0},
                                     {2, 2, u"\u3002", u"UNKNOWN", 1, 5, 0},
                                     {3, 3, u"\u90FD", u"\u90FD:N", 1, 2, 0}};
  EXPECT_EQ(tokens(tk, u"\u6771\u4EAC\u3002\u90FD"), expected);
  EXPECT_TRUE(tokens(tk, u"").empty());
}

TEST_F(JapaneseShortestPath, WordNumbersRunOnAcrossTexts) {
  utoken *token = tk->get_token(tk);
  tokens(tk, u"\u6771\u4EAC\u90FD", token);
  std::vector<Tok> second = tokens(tk, u"\u90FD", token);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].number, 2);
  tk->release_token(tk, token, 0);
}

TEST_F(JapaneseShortestPath, LatinRunWithAndWithoutByteTokenizer) {
  const std::u16string text = u"\u6771\u4EAC" u"abc def";
  std::vector<Tok> whole = tokens(tk, text);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[1], (Tok{2, 8, u"abc def", u"ASCII", 1, 2, 0}));
  dic->ascii_tkzo = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  dic->ascii_tkzo->ref_count = 1;
  std::vector<Tok> split = tokens(tk, text);
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1].word, u"abc");
  EXPECT_EQ(split[1].start, 2u);
  EXPECT_EQ(split[1].info, u"ASCII");
  EXPECT_EQ(split[2].word, u"def");
  EXPECT_EQ(split[2].start, 6u);
  EXPECT_EQ(split[2].end, 8u);
}

TEST_F(JapaneseShortestPath, WordsOfLaterChunksKeepTheirPlaceInTheText) {
  std::u16string text = kanji(1500) + u"\u6771\u4EAC";
  std::vector<Tok> got = tokens(tk, text);
  ASSERT_EQ(got.size(), 1501u);
  EXPECT_EQ(got[1000].start, 1000u);
  EXPECT_EQ(got.back(), (Tok{1500, 1501, u"\u6771\u4EAC", u"\u6771\u4EAC:P", 1500, 2, 0}));
}

TEST_F(JapaneseShortestPath, ListedCompoundsAreMarked) {
  dic->compound_cls = seg_test::string_classifier("東京,東/京\n");
  std::vector<Tok> got = tokens(tk, u"\u6771\u4EAC\u90FD");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].compound, 1);
  EXPECT_EQ(got[0].type, 3);
  EXPECT_EQ(got[1].compound, 0);
}

TEST_F(JapaneseShortestPath, DictionaryQueriesAnswerOnlyForThisKind) {
  dic->filter_cls = seg_test::string_classifier("東京,abcde2\n都,abcde1\n");
  dic->norm_cls = seg_test::string_classifier("東京,a,b,c\n");
  d_ustring *out = init_d_ustring(8);
  EXPECT_EQ(filter_info_utkzo(out, u(u"\u6771\u4EAC"), tk), 2);
  EXPECT_EQ(filter_info_jutkzo(out, u(u"\u90FD"), tk), 1);
  EXPECT_EQ(filter_info_utkzo(out, u(u"\u5C71"), tk), 0);
  EXPECT_EQ(normalization_info_utkzo(out, nullptr, u(u"\u6771\u4EAC"), tk), 3);
  EXPECT_EQ(morpho_analyze_utkzo(out, u(u"\u6771\u4EAC"), tk, nullptr), 1);
  EXPECT_EQ(str(out), u"\u6771\u4EAC:P");
  c_mdic *chinese = seg_test::dictionary({u"\u6771"});
  chinese->filter_cls = seg_test::string_classifier("東京,abcde2\n");
  u_tokenizer_o *other = cmdic_to_u_tokenizer_o(chinese);
  EXPECT_EQ(filter_info_utkzo(out, u(u"\u6771\u4EAC"), other), 0);
  EXPECT_EQ(normalization_info_utkzo(out, nullptr, u(u"\u6771\u4EAC"), other), 0);
  EXPECT_EQ(morpho_analyze_utkzo(out, u(u"\u6771\u4EAC"), other, nullptr), 1);
  EXPECT_EQ(str(out), u"\u6771\u4EAC");
  other->release(other, 0);
  free_d_ustring(out);
}

size_t engine_allocations = 0;
void *counted_alloc(size_t n) {
  ++engine_allocations;
  return malloc(n);
}
void *counted_realloc(void *p, size_t n) {
  ++engine_allocations;
  return realloc(p, n);
}

// Once a token has walked a text, walking it again takes nothing from the
// engine's allocator: weight look-ups, dictionary cursors and the katakana
// split keep their scratch.
TEST_F(JapaneseShortestPath, WarmWalkAllocatesNothing) {
  j_mdic *weighted = jp_test::dictionary({u"\u6771\u4EAC", u"\u90FD", u"\u30AB\u30BF", u"\u30AB\u30CA"},
                                         {u":P", u":N", u":K", u":K"});
  weighted->weight_cls = seg_test::string_classifier("東京,3000\n都,2000\nカタ,5000\nカナ,5000\n");
  u_tokenizer_o *own = spjmdic_to_u_tokenizer_o(weighted);
  rm_j_mdic(weighted);
  const std::u16string text = u"\u6771\u4EAC\u90FD\u306E\u30AB\u30BF\u30AB\u30CA\u3001abc 12,000\u5186\u3002" +
                              kanji(1500) + u"\u30AB\u30BF\u30AB\u30CA\u6771\u4EAC";
  utoken *token = own->get_token(own);
  const std::vector<Tok> warm = tokens(own, text, token);
  engine_allocations = 0;
  set_extern_malloc(counted_alloc, counted_realloc, free);
  size_t words = 0;
  for (utoken *t = own->first_token(own, token, u(text)); t != nullptr; t = own->next_token(own, token, u(text)))
    ++words;
  reset_extern_malloc();
  EXPECT_EQ(words, warm.size());
  EXPECT_EQ(engine_allocations, 0u);
  own->release_token(own, token, 0);
  own->release(own, 0);
}

// A file of kind 28394847 loads as this tokenizer; its write output alone
// loads as the plain tokenizer (a numeral's information tells them apart).
TEST_F(JapaneseShortestPath, FileKindsLoadTheRightTokenizer) {
  for (bool with_kind : {true, false}) {
    char path[] = "/tmp/jp_spXXXXXX";
    close(mkstemp(path));
    FILE *f = fopen(path, "wb");
    if (with_kind) kx_write_int32_t(f, SPJMDIC_FILE_KIND);
    tk->write(tk, f);
    p_fclose(f);
    u_tokenizer_o *back = load_u_tokenizer_o(path);
    unlink(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, static_cast<uint32_t>(JMDIC_FILE_TYPE));
    std::vector<Tok> got = tokens(back, u"\u4E00\u4E8C");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].info, with_kind ? u"NUM" : u"\u4E00\u4E8C;NUM");
    back->release(back, 0);
  }
}

}  // namespace
