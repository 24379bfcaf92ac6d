#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/plmr.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

tokenizer_o *regset(const char *set) {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

std::vector<int32_t> ints_of(const std::string &bytes, size_t count) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < count && 4 * i + 4 <= bytes.size(); ++i)
    out.push_back(static_cast<int32_t>(
        kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i)));
  return out;
}

TEST(CharsetTokenizer, WordsOfAlnumSetWithOffsetsAndWordStarts) {
  tokenizer_o *tk = regset("[A-Za-z0-9]");
  const char *text = "Hello, world 42!";
  std::vector<Tok> expected = {{"Hello", 0, 4}, {"world", 7, 11}, {"42", 13, 14}};
  EXPECT_EQ(walk(tk, text), expected);
  token *t = tk->getToken(tk);
  std::vector<int> starts;
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text))
    starts.push_back(t->word_start);
  EXPECT_EQ(starts, (std::vector<int>{0, 1, 2}));
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizer, HighBytesAreWordBytesEvenInAnEmptySet) {
  tokenizer_o *tk = regset("[]");
  std::vector<Tok> expected = {{"caf\xc3\xa9", 0, 4}};
  EXPECT_EQ(walk(tk, "caf\xc3\xa9"), (std::vector<Tok>{{"\xc3\xa9", 3, 4}}));
  rm_tokenizer_o(tk, 0);
  tk = regset("[a-z]");
  EXPECT_EQ(walk(tk, "caf\xc3\xa9"), expected);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizer, LimitCutsAndStopsTheWalk) {
  charset_tkize *rec = init_from_regset_charset_tkize("[a-z]");
  token *t = init_token();
  ASSERT_NE(first_token_length_charset_tkize(t, rec, "abcdef", 3), nullptr);
  EXPECT_STREQ(t->word->buffer, "abc");
  EXPECT_EQ(t->end, 2);
  EXPECT_EQ(next_token_length_charset_tkize(t, rec, "abcdef", 3), nullptr);
  EXPECT_EQ(first_token_length_charset_tkize(t, rec, "   abc", 3), nullptr);
  rm_token(t, 0);
  rm_charset_tkize(rec, 0);
}

TEST(CharsetTokenizer, EmptyTextAndNextAfterTheLastByte) {
  tokenizer_o *tk = regset("[a-z]");
  EXPECT_TRUE(walk(tk, "").empty());
  EXPECT_EQ(walk(tk, "ab"), (std::vector<Tok>{{"ab", 0, 1}}));
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizer, ClassFileAddsOrRemovesBytes) {
  TempFile adding("ALPHA\na\nb\n&45\n\n");
  charset_tkize *rec = init_from_file_charset_tkize(adding.path.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->table['a'], 1);
  EXPECT_EQ(rec->table['-'], 1);
  EXPECT_EQ(rec->table['c'], 0);
  rm_charset_tkize(rec, 0);
  TempFile removing("NOTALPHA\n \n&44\n");
  rec = init_from_file_charset_tkize(removing.path.c_str());
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(rec);
  EXPECT_EQ(words(tk, "a.b, c"), (std::vector<std::string>{"a.b", "c"}));
  rm_tokenizer_o(tk, 0);
  TempFile lines("x\ny\n\n");
  rec = init_from_fcharset_tkize(lines.path.c_str());
  EXPECT_EQ(rec->table['x'] + rec->table['y'] + rec->table['z'], 2);
  rm_charset_tkize(rec, 0);
}

TEST(CharsetTokenizer, UnopenableFilesReportAndGiveNone) {
  RecordingHooks hooks;
  EXPECT_EQ(init_from_file_charset_tkize("/nonexistent/cls"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/cls."));
  EXPECT_EQ(init_from_fcharset_tkize("/nonexistent/f"), nullptr);
  EXPECT_EQ(init_from_file_charset_utf8_tkize("/nonexistent/u"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/u."));
}

TEST(CharsetTokenizer, Utf8CharacterFileSeparatorsAndStandaloneCharacters) {
  TempFile chars("# blank separates, comma stands alone\n20,0\n2C,1\nE2 80 94,0\nno comma\n");
  charset_tkize *rec = init_from_file_charset_utf8_tkize(chars.path.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->table_flag, 0);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(rec);
  EXPECT_EQ(walk(tk, "a, b"), (std::vector<Tok>{{"a", 0, 0}, {",", 1, 1}, {"b", 3, 3}}));
  EXPECT_EQ(words(tk, "one\xe2\x80\x94two  three,"),
            (std::vector<std::string>{"one", "two", "three", ","}));
  // A broken partial match belongs to the word.
  EXPECT_EQ(words(tk, "x\xe2\x80y"), (std::vector<std::string>{"x\xe2\x80y"}));
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizer, LengthWalkOfUtf8ModeMatchesPlainWalkBeforeTheLimit) {
  TempFile chars("20,0\n2C,1\n");
  charset_tkize *rec = init_from_file_charset_utf8_tkize(chars.path.c_str());
  token *a = init_token();
  token *b = init_token();
  ASSERT_NE(first_token_charset_tkize(a, rec, "hello, there"), nullptr);
  ASSERT_NE(first_token_length_charset_tkize(b, rec, "hello, there", 8), nullptr);
  EXPECT_STREQ(a->word->buffer, b->word->buffer);
  EXPECT_EQ(a->end, b->end);
  ASSERT_NE(first_token_length_charset_tkize(b, rec, "hello, there", 3), nullptr);
  EXPECT_STREQ(b->word->buffer, "hel");
  rm_token(a, 0);
  rm_token(b, 0);
  rm_charset_tkize(rec, 0);
}

TEST(CharsetTokenizerFile, NewestAndOldBodiesHaveTheirSizesAndFields) {
  tokenizer_o *tk = regset("[A-Za-z0-9]");
  TempFile newest;
  ASSERT_EQ(save_tokenizer_o(newest.path.c_str(), tk), 1);
  std::string bytes = newest.read();
  ASSERT_EQ(bytes.size(), 284u);
  EXPECT_EQ(ints_of(bytes, 6),
            (std::vector<int32_t>{1, 8872393, 3837483, 3837483, 2, 1}));
  EXPECT_EQ(bytes.substr(24, 256),
            std::string(reinterpret_cast<const char *>(
                            static_cast<charset_tkize *>(tk->impl)->table),
                        256));
  EXPECT_EQ(ints_of(bytes.substr(280), 1)[0], 100000000);

  set_kx_write_time_stamp(20081019);
  TempFile old;
  ASSERT_EQ(save_tokenizer_o(old.path.c_str(), tk), 1);
  set_kx_write_time_stamp(0);
  std::string old_bytes = old.read();
  ASSERT_EQ(old_bytes.size(), 276u);
  EXPECT_EQ(ints_of(old_bytes, 5), (std::vector<int32_t>{1, 8872393, 3837483, 3837483, 1}));

  for (const TempFile *f : {&newest, &old}) {
    tokenizer_o *back = load_tokenizer_o(f->path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, 3837483);
    EXPECT_EQ(walk(back, "Hello, world 42!"),
              (std::vector<Tok>{{"Hello", 0, 4}, {"world", 7, 11}, {"42", 13, 14}}));
    rm_tokenizer_o(back, 0);
  }
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerFile, OldBodyOfUtf8ModeCarriesNoAutomaton) {
  TempFile chars("20,0\n2C,1\n");
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_file_charset_utf8_tkize(chars.path.c_str()));
  TempFile newest;
  save_tokenizer_o(newest.path.c_str(), tk);
  tokenizer_o *back = load_tokenizer_o(newest.path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(walk(back, "a, b"), walk(tk, "a, b"));
  rm_tokenizer_o(back, 0);
  set_kx_write_time_stamp(20081019);
  TempFile old;
  save_tokenizer_o(old.path.c_str(), tk);
  set_kx_write_time_stamp(0);
  back = load_tokenizer_o(old.path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<charset_tkize *>(back->impl)->automaton, nullptr);
  EXPECT_EQ(static_cast<charset_tkize *>(back->impl)->table_flag, 1);
  rm_tokenizer_o(back, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerFile, UnknownKindUnknownTypeAndBadBodies) {
  RecordingHooks hooks;
  std::string header(12, '\0');
  auto put = [&](size_t at, int32_t v) {
    kx_put_le32(reinterpret_cast<unsigned char *>(&header[at]), static_cast<uint32_t>(v));
  };
  put(0, 1);
  put(4, 8872393);
  put(8, 544590807);
  TempFile chinese(header);
  EXPECT_EQ(load_tokenizer_o(chinese.path.c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  const std::string &text = hooks.reports()[0].text;
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find(",read_tokenizer_o] error 0.\nUnknown tokenizer type.\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 35), "] error 0.\nUnknown tokenizer type.\n");

  hooks.clear();
  put(4, 1234);
  TempFile other(header);
  EXPECT_EQ(load_tokenizer_o(other.path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(other.path + ": unrecognized file type (1234)\n"));
  EXPECT_EQ(load_tokenizer_o("/nonexistent/tk"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/tk: cannot open file\n"));

  struct Bad {
    std::vector<int32_t> ints;
    const char *message;
  };
  const Bad bads[] = {
      {{3837483, 12345}, "Unknown type"},
      {{3837483, 3837483, 3}, "Unknown object version."},
      {{3837483, 3837483, 2, 1}, "Unknown type"},             // table cut short
      {{3837483, 3837483, 2, 0, 543, 99999}, "Unknown type"},  // no automaton there
  };
  for (const Bad &bad : bads) {
    hooks.clear();
    std::string body(8 + 4 * bad.ints.size(), '\0');
    kx_put_le32(reinterpret_cast<unsigned char *>(&body[0]), 1);
    kx_put_le32(reinterpret_cast<unsigned char *>(&body[4]), 8872393);
    for (size_t i = 0; i < bad.ints.size(); ++i)
      kx_put_le32(reinterpret_cast<unsigned char *>(&body[8 + 4 * i]),
                  static_cast<uint32_t>(bad.ints[i]));
    TempFile f(body);
    EXPECT_EQ(load_tokenizer_o(f.path.c_str()), nullptr);
    EXPECT_GE(hooks.count(), 1u);
    EXPECT_TRUE(hooks.saw(bad.message)) << bad.message;
  }
}

TEST(CharsetTokenizerImage, RelocatedInARegionHasNoCaseObjects) {
  tokenizer_o *tk = regset("[a-z]");
  std::vector<unsigned char> buffer(mem_tokenizer_o(tk) + 8);
  auto *aligned = reinterpret_cast<unsigned char *>(
      (reinterpret_cast<uintptr_t>(buffer.data()) + 7) & ~uintptr_t{7});
  EXPECT_EQ(serialize_tokenizer_o(aligned, tk), mem_tokenizer_o(tk));
  plmr *region = init_plmr(4096);
  tokenizer_o *back = offset_pointers_tokenizer_o_with_plmr(aligned, 0, 1, region);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner, -1);
  EXPECT_EQ(back->caseSemantic(back), nullptr);
  EXPECT_EQ(back->casemapping(back), nullptr);
  EXPECT_EQ(words(back, "ab cd"), (std::vector<std::string>{"ab", "cd"}));
  rm_tokenizer_o(back, 0);  // owner -1: stays
  back->rm_client_shmem(back);
  free_plmr(region);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerImage, SlotWordsAreWrittenAsZeros) {
  tokenizer_o *tk = regset("[a-z]");
  std::vector<unsigned char> image(mem_tokenizer_o(tk));
  serialize_tokenizer_o(image.data(), tk);
  for (size_t i = 20; i < TKZ_IMAGE_HEADER; ++i) ASSERT_EQ(image[i], 0) << i;
  EXPECT_EQ(kx_get_le32(image.data() + 16), 3837483u);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerImage, Utf8ModeKeepsItsAutomatonThroughAFileImage) {
  TempFile chars("20,0\n2C,1\nE2 80 94,0\n");
  tokenizer_o *tk =
      charset_tkize_to_tokenizer_o(init_from_file_charset_utf8_tkize(chars.path.c_str()));
  TempFile image;
  FILE *f = std::fopen(image.path.c_str(), "wb");
  serialize_to_file_tokenizer_o(f, tk);
  std::fclose(f);
  std::string bytes = image.read();
  EXPECT_EQ(bytes.size(), mem_tokenizer_o(tk));
  std::vector<uint64_t> aligned((bytes.size() + 7) / 8);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  // The location at offset 24 of the record names the automaton.
  EXPECT_NE(kx_get_le64(reinterpret_cast<unsigned char *>(aligned.data()) + 176 + 24), 0u);
  tokenizer_o *back = offset_pointers_tokenizer_o(
      aligned.data(), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(aligned.data())), 1);
  ASSERT_NE(back, nullptr);
  const char *text = "one, two\xe2\x80\x94three";
  EXPECT_EQ(walk(back, text), walk(tk, text));
  back->rm_client_shmem(back);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerImage, TableModeImageLeavesAutomatonLocationZero) {
  tokenizer_o *tk = regset("[a-z]");
  std::vector<unsigned char> image(mem_tokenizer_o(tk));
  EXPECT_EQ(image.size(), 176u + 32 + 256);
  serialize_tokenizer_o(image.data(), tk);
  EXPECT_EQ(kx_get_le64(image.data() + 176 + 24), 0u);
  rm_tokenizer_o(tk, 0);
}

TEST(CharsetTokenizerImage, OtherKindsAreNotRelocated) {
  RecordingHooks hooks;
  unsigned char image[176] = {};
  kx_put_le32(image + 16, 243359);
  EXPECT_EQ(offset_pointers_tokenizer_o(image, 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("Unrecognized tokenizer type -- cannot offset pointers"));
}

}  // namespace
