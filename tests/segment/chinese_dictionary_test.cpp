// The Chinese segmentation dictionary: its stream, information texts, walks,
// greedy cut, plain tokenizer and the sentence and paragraph splitters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/cmdic_tokenizer.h"
#include "foundation/utoken.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"

namespace {

using seg_test::dictionary;
using seg_test::str;
using seg_test::u;

std::string stream_bytes(const c_mdic *dic) {
  FILE *f = tmpfile();
  write_c_mdic(f, dic);
  long n = ftell(f);
  std::string bytes(static_cast<size_t>(n), '\0');
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  p_fclose(f);
  return bytes;
}

c_mdic *read_bytes(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  c_mdic *dic = read_c_mdic(f);
  p_fclose(f);
  return dic;
}

TEST(ChineseDictionaryStream, EveryStringKeepsItsPlaceEmptyOnesIncluded) {
  c_mdic *dic = dictionary({u"\u4E00", u"\u4E8C", u"\u4E09"}, {u"n", u"", u"v"});
  std::string bytes = stream_bytes(dic);
  c_mdic *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->nb_infos, 3);
  EXPECT_EQ(str(back->infos[0]), u"n");
  EXPECT_EQ(str(back->infos[1]), u"");
  EXPECT_EQ(str(back->infos[2]), u"v");
  rm_c_mdic(back, 0);
  rm_c_mdic(dic, 0);
}

TEST(ChineseDictionaryStream, EveryCutShortStreamIsRefused) {
  c_mdic *dic = dictionary({u"\u4E00\u4E01"}, {u"abc"});
  std::string bytes = stream_bytes(dic);
  RecordingHooks hooks;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    c_mdic *back = read_bytes(bytes.substr(0, cut));
    EXPECT_EQ(back, nullptr) << cut;
    rm_c_mdic(back, 0);
  }
  EXPECT_TRUE(hooks.saw("Bad c_mdic in file."));
  rm_c_mdic(dic, 0);
}

TEST(ChineseDictionaryStream, AnImpossibleStringCountIsRefused) {
  c_mdic *dic = dictionary({u"\u4E00"}, {u"a"});
  std::string bytes = stream_bytes(dic);
  // The count follows the automaton: find it as the int32 1 before "00 61 00 0A".
  size_t at = bytes.find(std::string("\x00\x61\x00\x0A", 4));
  ASSERT_NE(at, std::string::npos);
  bytes[at - 4] = '\xFF';
  bytes[at - 3] = '\xFF';
  bytes[at - 2] = '\xFF';
  bytes[at - 1] = '\x7F';
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad c_mdic in file."));
  rm_c_mdic(dic, 0);
}

TEST(ChineseDictionaryInfo, EntriesJoinByBlanksWithoutTheirNumbers) {
  struct Case {
    std::u16string info, text;
  };
  c_mdic *dic = dictionary({u"\u4E00", u"\u4E01", u"\u4E02"}, {u"12abc,3de", u"1ab\n2cd", u"x"});
  const Case cases[] = {{u"", u"abc de"}, {u"", u"abcd"}, {u"", u"x"}};
  for (int code = 2; code <= 4; ++code) {
    d_ustring *out = init_d_ustring(4);
    get_wddicinfo_c_state_ustring(out, nullptr, code, dic);
    EXPECT_EQ(str(out), cases[code - 2].text) << code;
    free_d_ustring(out);
  }
  struct Fixed {
    int32_t code;
    std::u16string text;
  };
  for (const Fixed &f : {Fixed{0, u"UNKN"}, Fixed{28347298, u"ASCII"}, Fixed{18978987, u"ASCII"},
                         Fixed{38928758, u"KATAKANA"}, Fixed{71283947, u"UNKNOWN"}, Fixed{89187589, u"NUM"},
                         Fixed{99, u""}}) {
    d_ustring *out = init_d_ustring(4);
    get_wddicinfo_c_state_ustring(out, nullptr, f.code, dic);
    EXPECT_EQ(str(out), f.text) << f.code;
    free_d_ustring(out);
  }
  rm_c_mdic(dic, 0);
}

TEST(ChineseDictionaryWalks, PrefixesLongestAndWholeLookups) {
  c_mdic *dic = dictionary({u"\u4E00", u"\u4E00\u4E01\u4E02"});
  dl_tab *lengths = init_dl_tab(4), *codes = init_dl_tab(4);
  for (auto walk : {prefixes_in_num_fso, prefixes_in_num_fso_fast}) {
    ASSERT_EQ(walk(lengths, u(u"\u4E00\u4E01\u4E02\u4E03"), dic, codes), 2u);
    EXPECT_EQ(lengths->cells[0], 1);
    EXPECT_EQ(lengths->cells[1], 3);
    EXPECT_EQ(codes->cells[0], 2);
    EXPECT_EQ(codes->cells[1], 3);
  }
  int32_t code = -1;
  EXPECT_EQ(c_longest_prefixes_ustring_fso(u(u"\u4E00\u4E01x"), dic, &code), 1u);
  EXPECT_EQ(code, 2);
  code = -1;
  EXPECT_EQ(c_longest_prefixes_ustring_fso(u(u"\u4E01"), dic, &code), 0u);
  EXPECT_EQ(code, -1) << "no word: code untouched";
  EXPECT_EQ(lookup_fso_entry(u(u"\u4E00\u4E01\u4E02"), dic->dic_fso), 2);
  EXPECT_EQ(lookup_fso_entry(u(u"\u4E00\u4E01"), dic->dic_fso), 0);
  EXPECT_EQ(lookup_fso_entry(u(u"\u4E09"), dic->dic_fso), 0);
  free_dl_tab(lengths);
  free_dl_tab(codes);
  rm_c_mdic(dic, 0);
}

TEST(ChineseDictionaryWalks, AStateTypeWithoutItsStringIsCodeZero) {
  std::vector<std::pair<std::u16string, int>> words = {{u"\u4E00", 2}, {u"\u4E01", 40}};
  const std::u16string info = u"a";
  const uint16_t *infos[] = {u(info)};
  c_mdic *dic = build_c_mdic(seg_test::word_automaton(words), infos, 1);
  int32_t code = -1;
  EXPECT_EQ(c_longest_prefixes_ustring_fso(u(u"\u4E01"), dic, &code), 1u);
  EXPECT_EQ(code, 0);
  d_ustring *out = init_d_ustring(4);
  get_token_info_c_mdic(out, u(u"\u4E01"), dic);
  EXPECT_EQ(str(out), u"");
  free_d_ustring(out);
  rm_c_mdic(dic, 0);
}

TEST(ChineseGreedyCut, RunsWordsAndSingleUnits) {
  c_mdic *dic = dictionary({u"\u4E00\u4E01"});
  dl_tab *out = init_dl_tab(8);
  ASSERT_EQ(c_segment_ustring(out, u(u"ab \u4E00\u4E01\u4E02"), dic), 3u);
  EXPECT_EQ(std::vector<int32_t>(out->cells, out->cells + 6), (std::vector<int32_t>{3, 0, 2, 2, 1, 0}));
  EXPECT_EQ(c_segment_ustring(out, u(u""), dic), 0u);
  free_dl_tab(out);
  rm_c_mdic(dic, 0);
}

struct PlainToken {
  uint32_t start, end;
  std::u16string word, info;
};

std::vector<PlainToken> plain_tokens(c_mdic *dic, const std::u16string &text, utoken *token) {
  std::vector<PlainToken> out;
  for (utoken *t = first_token_c_mdic(token, dic, u(text)); t != nullptr; t = next_token_c_mdic(token, dic, u(text)))
    out.push_back({t->start, t->end, str(t->text), str(t->info)});
  return out;
}

TEST(ChinesePlainTokenizer, SpansTakeInTheSkippedUnits) {
  c_mdic *dic = dictionary({u"\u4E00\u4E01"}, {u"n"});
  utoken *token = init_utoken();
  auto got = plain_tokens(dic, u", ab12 \u4E00\u4E01\u4E02", token);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].start, 0u);
  EXPECT_EQ(got[0].end, 5u);
  EXPECT_EQ(got[0].word, u"ab12");
  EXPECT_EQ(got[1].start, 6u);
  EXPECT_EQ(got[1].end, 8u);
  EXPECT_EQ(got[1].word, u"\u4E00\u4E01");
  EXPECT_EQ(got[1].info, u"n");
  EXPECT_EQ(got[2].word, u"\u4E02");
  EXPECT_EQ(got[2].info, u"");
  EXPECT_TRUE(plain_tokens(dic, u"", token).empty());
  EXPECT_TRUE(plain_tokens(dic, u" ,.", token).empty());
  rm_utoken(token, 0);
  rm_c_mdic(dic, 0);
}

TEST(ChinesePlainTokenizer, AReusedTokenStartsEachTextAtItsBeginning) {
  c_mdic *dic = dictionary({u"\u4E00"});
  utoken *token = init_utoken();
  plain_tokens(dic, u"abcdefghij klmnop qrstuv", token);
  auto got = plain_tokens(dic, u"xy", token);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].word, u"xy");
  rm_utoken(token, 0);
  rm_c_mdic(dic, 0);
}

TEST(ChineseSentences, EndsAtMarksAndAtStopsBeforeBlanks) {
  struct Case {
    std::u16string text;
    uint32_t taken;
  };
  for (const Case &c : {Case{u"a. b", 2}, Case{u"a.b", 3}, Case{u"\u4E00\u3002x", 2}, Case{u"ab?", 3},
                        Case{u"\u4E00\uFF01\u4E01", 2}, Case{u"", 0}, Case{u"abc", 3}}) {
    d_ustring *out = init_d_ustring(4);
    EXPECT_EQ(first_sentense_chinese(out, u(c.text)), c.taken) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(str(out), c.text.substr(0, c.taken));
    free_d_ustring(out);
  }
  d_string *out = init_d_string(4);
  EXPECT_EQ(first_sentense_chinese_utf8(out, "\xE4\xB8\x80\xE3\x80\x82rest"), 6u);
  free_d_string(out);
}

TEST(ChineseParagraphs, SkipsLeadingLineFeedsAndStopsAtTheNext) {
  struct Case {
    const char *text, *paragraph;
    uint64_t end;
  };
  for (const Case &c : {Case{"\n\nab\ncd", "ab", 4}, Case{"ab", "ab", 2}, Case{"\n\n\n", "", 3}, Case{"", "", 0}}) {
    d_string *out = init_d_string(4);
    EXPECT_EQ(first_paragraph_chinese_utf8(out, c.text), c.end) << c.text;
    EXPECT_EQ(std::string(out->buffer, out->length), c.paragraph);
    free_d_string(out);
  }
}

}  // namespace

#include <filesystem>

#include "encodings/chmap.h"

namespace {

TEST(ChineseWebPage, TheTextOfThePageComesOutWordByWord) {
  const std::string map_path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin";
  if (!std::filesystem::exists(map_path)) GTEST_SKIP() << "no chmap.bin in the build";
  chmap *map = load_chmap(map_path.c_str());
  ASSERT_NE(map, nullptr);
  c_mdic *dic = dictionary({u"\u4E00", u"\u4E01"});
  u_tokenizer_o *tk = cmdic_to_u_tokenizer_o(dic);
  const std::string page = "<html><b>\xE4\xB8\x80</b>ab&amp;<i>\xE4\xB8\x81</i></html>";
  FILE *out = tmpfile();
  tokenize_webpage(out, page.data(), page.size(), 85, map, tk);
  rewind(out);
  std::u16string got;
  for (int a, b; (a = fgetc(out)) != EOF && (b = fgetc(out)) != EOF;) got.push_back(static_cast<char16_t>(a << 8 | b));
  EXPECT_EQ(got, u"\u4E00\nab\n\u4E01\n");
  p_fclose(out);
  rm_u_tokenizer_o(tk, 0);
  rm_chmap(map, 0);
}

}  // namespace

#include "foundation/binio.h"

namespace {

TEST(ChineseDictionaryFile, LoadsItsKindAndRefusesOthers) {
  char dir_template[] = "/tmp/seg_cmdicXXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  c_mdic *dic = dictionary({u"\u4E00"}, {u"n"});
  const std::string good = dir + "/good", bad = dir + "/bad";
  FILE *f = fopen(good.c_str(), "wb");
  kx_write_int32_t(f, CMDIC_FILE_TYPE);
  write_c_mdic(f, dic);
  p_fclose(f);
  f = fopen(bad.c_str(), "wb");
  kx_write_int32_t(f, 89134133);
  write_c_mdic(f, dic);
  p_fclose(f);
  c_mdic *back = load_c_mdic(good.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(str(back->infos[0]), u"n");
  rm_c_mdic(back, 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_c_mdic(bad.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + bad + "."));
  EXPECT_EQ(load_c_mdic((dir + "/none").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + dir + "/none."));
  std::filesystem::remove_all(dir);
  rm_c_mdic(dic, 0);
}

}  // namespace
