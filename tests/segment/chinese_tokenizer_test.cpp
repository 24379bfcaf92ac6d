// The Chinese shortest-path tokenizer and the Unicode tokenizer loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/cmdic_tokenizer.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "fst/fso_io.h"

namespace {

using seg_test::dictionary;
using seg_test::str;
using seg_test::u;

struct Tok {
  uint32_t start, end;
  std::u16string word, info;
  int compound;
  bool operator==(const Tok &o) const {
    return start == o.start && end == o.end && word == o.word && info == o.info && compound == o.compound;
  }
};

std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << "{" << t.start << "," << t.end << "," << std::string(t.word.begin(), t.word.end()) << ","
            << std::string(t.info.begin(), t.info.end()) << "," << t.compound << "}";
}

std::vector<Tok> tokens(u_tokenizer_o *tk, const std::u16string &text) {
  std::vector<Tok> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, u(text)); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, u(text)))
    out.push_back({t->start, t->end, str(t->text), str(t->info), t->is_compound});
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

tokenizer_o *latin_tokenizer() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9\xC0-\xFF]"));
}

class ShortestPathTokenizer : public ::testing::Test {
 protected:
  void SetUp() override {
    dic = dictionary({u"\u4E00", u"\u4E01", u"\u4E00\u4E01\u4E02", u"\u4E00\u4E01\u4E02\u4E03"},
                     {u"a", u"b", u"c", u"d"});
    tk = spcmdic_to_u_tokenizer_o(dic);
  }
  void TearDown() override { rm_u_tokenizer_o(tk, 0); }
  void with_latin() {
    tokenizer_o *latin = latin_tokenizer();
    add_engl_info_c_mdic(dic, latin);
  }
  c_mdic *dic = nullptr;
  u_tokenizer_o *tk = nullptr;
};

TEST_F(ShortestPathTokenizer, LatinRunsComeOutAsTheByteTokenizersTokensInTheWholeText) {
  with_latin();
  EXPECT_EQ(tokens(tk, u"\u4E00ab, cd\u4E01"),
            (std::vector<Tok>{{0, 0, u"\u4E00", u"a", 0}, {1, 2, u"ab", u"ASCII", 0},
                              {5, 6, u"cd", u"ASCII", 0}, {7, 7, u"\u4E01", u"b", 0}}));
}

TEST_F(ShortestPathTokenizer, WithoutAByteTokenizerALatinRunIsOneWord) {
  EXPECT_EQ(tokens(tk, u"\u4E00ab 12"), (std::vector<Tok>{{0, 0, u"\u4E00", u"a", 0}, {1, 5, u"ab 12", u"ASCII", 0}}));
}

TEST_F(ShortestPathTokenizer, LatinOneLettersKeepTheirUnitsInEverySubToken) {
  with_latin();
  auto got = tokens(tk, u"\u4E00\u00E9t\u00E9 caf\u00E9");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].word, u"\u00E9t\u00E9");
  EXPECT_EQ(got[2].word, u"caf\u00E9");
}

TEST_F(ShortestPathTokenizer, CompoundFormsOnlyFromFourUnits) {
  u_classifier *compounds = seg_test::string_classifier(
      "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82,x y z\n\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82\xE4\xB8\x83,w x y z\n");
  add_comp_info_c_mdic(dic, compounds);
  auto got = tokens(tk, u"\u4E00\u4E01\u4E02\u4E09\u4E00\u4E01\u4E02\u4E03");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].compound, 0) << "three units";
  EXPECT_EQ(got[2].word, u"\u4E00\u4E01\u4E02\u4E03");
  EXPECT_EQ(got[2].compound, 1);
}

TEST_F(ShortestPathTokenizer, ReplacingASlotReleasesTheObjectItHeld) {
  // Under AddressSanitizer the first classifier would leak.
  add_comp_info_c_mdic(dic, seg_test::string_classifier("a,b\n"));
  add_comp_info_c_mdic(dic, seg_test::string_classifier("c,d\n"));
  with_latin();
  with_latin();
  SUCCEED();
}

TEST_F(ShortestPathTokenizer, Utf8InputGivesByteOffsets) {
  with_latin();
  utoken *token = get_token_u_tokenizer_o(tk);
  const char *text = "\xE4\xB8\x80" "ab \xE4\xB8\x81";
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  std::vector<std::string> words;
  for (utoken *t = first_utf_token_u_tokenizer_o(tk, token, text); t != nullptr;
       t = next_utf_token_u_tokenizer_o(tk, token)) {
    spans.push_back({start_utoken(t), end_utoken(t)});
    words.push_back(get_utf_string_utoken(t));
  }
  EXPECT_EQ(spans, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {3, 4}, {6, 6}}));
  EXPECT_EQ(words, (std::vector<std::string>{"\xE4\xB8\x80", "ab", "\xE4\xB8\x81"}));
  rm_token_u_tokenizer_o(tk, token, 0);

  c_mdic *other = dictionary({u"\u4E00"});
  u_tokenizer_o *plain = cmdic_to_u_tokenizer_o(other);
  utoken *plain_token = get_token_u_tokenizer_o(plain);
  EXPECT_EQ(first_utf_token_u_tokenizer_o(plain, plain_token, text), nullptr);
  u_tokenizer_o foreign = *tk;
  foreign.kind = 923874;
  utoken *sp_token = get_token_u_tokenizer_o(tk);
  EXPECT_EQ(first_utf_token_u_tokenizer_o(&foreign, sp_token, text), nullptr);
  rm_token_u_tokenizer_o(tk, sp_token, 0);
  rm_token_u_tokenizer_o(plain, plain_token, 0);
  rm_u_tokenizer_o(plain, 0);
}

// ------------------------------------------------------------------ loader

class UnicodeTokenizerLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("segload");
    c_mdic *dic = dictionary({u"\u4E00\u4E01", u"\u4E00"}, {u"n", u"m"});
    tk = spcmdic_to_u_tokenizer_o(dic);
  }
  void TearDown() override {
    rm_u_tokenizer_o(tk, 0);
    set_checksum(1);
    std::filesystem::remove_all(dir);
  }
  std::string write(const char *name, bool with_kind) {
    std::string path = (dir / name).string();
    FILE *f = fopen(path.c_str(), "wb");
    if (with_kind) kx_write_int32_t(f, SPCMDIC_FILE_KIND);
    tk->write(tk, f);
    p_fclose(f);
    return path;
  }
  std::filesystem::path dir;
  u_tokenizer_o *tk = nullptr;
};

TEST_F(UnicodeTokenizerLoader, KindSelectsTheTokenizer) {
  const std::u16string text = u"\u4E00\u4E01\u4E00";
  u_tokenizer_o *sp = load_u_tokenizer_o(write("sp.utkzo", true).c_str());
  ASSERT_NE(sp, nullptr);
  EXPECT_TRUE(is_spcmdic_u_tokenizer_o(sp));
  EXPECT_EQ(sp->kind, static_cast<uint32_t>(CMDIC_FILE_TYPE));
  EXPECT_EQ(sp->ref_count, 0u);
  EXPECT_EQ(tokens(sp, text), tokens(tk, text));
  u_tokenizer_o *plain = load_u_tokenizer_o(write("plain.utkzo", false).c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(is_spcmdic_u_tokenizer_o(plain));
  EXPECT_EQ(plain->kind, static_cast<uint32_t>(CMDIC_FILE_TYPE));
  EXPECT_EQ(tokens(plain, text).size(), 2u);
  rm_u_tokenizer_o(sp, 0);
  rm_u_tokenizer_o(plain, 0);
}

TEST_F(UnicodeTokenizerLoader, AChecksumHeaderLoadsTheSameSwitchOnOrOff) {
  unsigned char one[4] = {1, 0, 0, 0};
  EXPECT_EQ(compute_checksum_buff(one, 4), 1735u);
  std::string path = write("sum.utkzo", true);
  ASSERT_EQ(kx_make_checksum(path.c_str()), 1);
  const std::u16string text = u"\u4E00\u4E01";
  for (int32_t flag : {1, 0}) {
    set_checksum(flag);
    u_tokenizer_o *back = load_u_tokenizer_o(path.c_str());
    ASSERT_NE(back, nullptr) << flag;
    EXPECT_TRUE(is_spcmdic_u_tokenizer_o(back));
    EXPECT_EQ(tokens(back, text), tokens(tk, text));
    rm_u_tokenizer_o(back, 0);
  }
}

TEST_F(UnicodeTokenizerLoader, BadFilesAreReportedAndGiveNone) {
  RecordingHooks hooks;
  std::string path = write("sum.utkzo", true);
  ASSERT_EQ(kx_make_checksum(path.c_str()), 1);
  {
    FILE *f = fopen(path.c_str(), "r+b");
    fseek(f, 12, SEEK_SET);
    fputc(0x5A, f);
    p_fclose(f);
  }
  EXPECT_EQ(load_u_tokenizer_o(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": corrupted file\n"));
  EXPECT_TRUE(hooks.saw(path + ": incorrect file type\n"));

  std::string odd = (dir / "odd.utkzo").string();
  FILE *f = fopen(odd.c_str(), "wb");
  kx_write_int32_t(f, 12345);
  p_fclose(f);
  EXPECT_EQ(load_u_tokenizer_o(odd.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(odd + ": incorrect file type\n"));
  EXPECT_EQ(load_u_tokenizer_o((dir / "none").string().c_str()), nullptr);
  EXPECT_TRUE(hooks.saw((dir / "none").string() + ": cannot open file\n"));
}

TEST_F(UnicodeTokenizerLoader, EveryCutShortFileGivesNone) {
  std::string path = write("whole.utkzo", true);
  auto size = std::filesystem::file_size(path);
  std::string bytes(size, '\0');
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_EQ(fread(bytes.data(), 1, size, f), size);
  p_fclose(f);
  RecordingHooks hooks;
  std::string cut = (dir / "cut.utkzo").string();
  for (size_t n = 0; n < size; ++n) {
    FILE *g = fopen(cut.c_str(), "wb");
    fwrite(bytes.data(), 1, n, g);
    p_fclose(g);
    u_tokenizer_o *back = load_u_tokenizer_o(cut.c_str());
    EXPECT_EQ(back, nullptr) << n;
    rm_u_tokenizer_o(back, 0);
  }
}

}  // namespace

namespace {

TEST_F(ShortestPathTokenizer, NormalisedAndFilterFormsComeFromTheirClassifiers) {
  d_ustring *out = init_d_ustring(4);
  EXPECT_EQ(normalization_info_cutkzo(out, u(u"\u4E00"), tk), 0) << "no classifier";
  add_norm_info_c_mdic(dic, seg_test::string_classifier("\xE4\xB8\x80,one\n"));
  EXPECT_EQ(normalization_info_cutkzo(out, u(u"\u4E00"), tk), 1);
  EXPECT_EQ(str(out), u"one");
  EXPECT_EQ(normalization_info_cutkzo(out, u(u"\u4E01"), tk), 0);
  EXPECT_EQ(filter_info_cutkzo(out, u(u"\u4E00"), tk), 0);
  free_d_ustring(out);
}

TEST_F(ShortestPathTokenizer, LoadedFrequenciesAndByteTokenizersReplaceTheirSlots) {
  auto dir = quv_test::scratch_dir("segspeed");
  std::string fso_path = (dir / "speed.fso").string();
  FSOBJECT *speed = seg_test::word_automaton({{u"\u4E00", 7}});
  ASSERT_EQ(save_fso(fso_path.c_str(), speed), 1);
  speed->rmO(speed, 0);
  std::string tkz_path = (dir / "latin.tkz").string();
  tokenizer_o *latin = latin_tokenizer();
  ASSERT_EQ(save_tokenizer_o(tkz_path.c_str(), latin), 1);
  rm_tokenizer_o(latin, 0);
  // Twice each: under AddressSanitizer the first objects would leak.
  for (int k = 0; k < 2; ++k) {
    load_speed_f_cmdic(tk, fso_path.c_str());
    load_ascii_tok_cmdic(tk, tkz_path.c_str());
  }
  ASSERT_NE(dic->speed_fso, nullptr);
  ASSERT_NE(dic->ascii_tkzo, nullptr);
  EXPECT_EQ(tokens(tk, u"\u4E00ab").size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
