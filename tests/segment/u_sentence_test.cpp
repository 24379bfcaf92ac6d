// The Unicode sentence tokenizer: where sentences end, with and without the
// separators, the length limit, the file of the tokenizer and ownership.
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
#include "segment/c_mdic.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/u_sentence_tkzo.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"

namespace {

using seg_test::u;

struct Sentence {
  uint32_t start;
  int32_t end;
  uint32_t consumed;
  std::u16string text;
  bool operator==(const Sentence &) const = default;
};

void PrintTo(const Sentence &s, std::ostream *os) {
  *os << "{" << s.start << "," << s.end << "," << s.consumed << ", len " << s.text.size() << "}";
}

std::vector<Sentence> sentences(const std::u16string &text, bool keep) {
  std::vector<Sentence> out;
  u_sentence_token *s = init_u_sentence_token();
  for (u_sentence_token *t = keep ? first_u_sentence_token_with_separator(s, u(text), nullptr)
                                  : first_u_sentence_token(s, u(text), nullptr);
       t != nullptr; t = keep ? next_u_sentence_token_with_separator(s, u(text), nullptr)
                              : next_u_sentence_token(s, u(text), nullptr))
    out.push_back({t->start, t->end, t->consumed,
                   std::u16string(reinterpret_cast<const char16_t *>(get_buff_u_sentence_token(t)))});
  rm_u_sentence_token(nullptr, s, 0);
  return out;
}

struct SplitCase {
  const char *name;
  std::u16string text;
  std::vector<Sentence> with_separators;
  std::vector<Sentence> without;
};

class UnicodeSentences : public ::testing::TestWithParam<SplitCase> {};

TEST_P(UnicodeSentences, EndAtTerminators) {
  const SplitCase &c = GetParam();
  EXPECT_EQ(sentences(c.text, true), c.with_separators);
  EXPECT_EQ(sentences(c.text, false), c.without);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeSentences,
    ::testing::Values(
        SplitCase{"HiYes", u"Hi! Yes.", {{0, 2, 3, u"Hi!"}, {3, 7, 5, u" Yes."}},
                  {{0, 1, 3, u"Hi"}, {3, 7, 5, u" Yes."}}},
        SplitCase{"FullStopBeforeBlank", u"a. b", {{0, 2, 3, u"a. "}, {3, 3, 1, u"b"}},
                  {{0, 0, 3, u"a"}, {3, 3, 1, u"b"}}},
        SplitCase{"FullStopBeforeDigit", u"3.14 ok", {{0, 6, 7, u"3.14 ok"}}, {{0, 6, 7, u"3.14 ok"}}},
        SplitCase{"FullStopBeforeIdeographicSpace", u"a.\u3000b", {{0, 2, 3, u"a.\u3000"}, {3, 3, 1, u"b"}},
                  {{0, 0, 3, u"a"}, {3, 3, 1, u"b"}}},
        SplitCase{"FullWidthFullStopBeforeBlank", u"a\uFF0E b", {{0, 2, 3, u"a\uFF0E "}, {3, 3, 1, u"b"}},
                  {{0, 0, 3, u"a"}, {3, 3, 1, u"b"}}},
        SplitCase{"SmallFullStopIsHard", u"a\uFE52b", {{0, 1, 2, u"a\uFE52"}, {2, 2, 1, u"b"}},
                  {{0, 0, 2, u"a"}, {2, 2, 1, u"b"}}},
        SplitCase{"IdeographicFullStop", u"\u6771\u3002\u4EAC", {{0, 1, 2, u"\u6771\u3002"}, {2, 2, 1, u"\u4EAC"}},
                  {{0, 0, 2, u"\u6771"}, {2, 2, 1, u"\u4EAC"}}},
        SplitCase{"TwoBangsAreTwoEmptySentences", u"!!", {{0, 0, 1, u"!"}, {1, 1, 1, u"!"}},
                  {{0, -1, 1, u""}, {1, 0, 1, u""}}},
        SplitCase{"EmptyText", u"", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

TEST(UnicodeSentences, LongRunIsCutEveryTenThousandUnits) {
  std::u16string text(25000, u'a');
  std::vector<Sentence> got = sentences(text, false);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text.size(), 10000u);
  EXPECT_EQ(got[1].start, 10000u);
  EXPECT_EQ(got[1].text.size(), 10000u);
  EXPECT_EQ(got[2].start, 20000u);
  EXPECT_EQ(got[2].end, 24999);
  EXPECT_EQ(got[2].text.size(), 5000u);
}

TEST(UnicodeSentences, CutOfALongRunKeepsACharacterWhole) {
  std::u16string text = std::u16string(9999, u'a') + u"\U0001F600" + std::u16string(10, u'a');
  std::vector<Sentence> got = sentences(text, false);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text.size(), 10001u);
  EXPECT_EQ(got[1].start, 10001u);
}

// Every terminator ends a sentence (the full stops only before a blank),
// and the units around them, near in code, do not.
TEST(UnicodeSentences, EachTerminatorEndsASentenceAndItsNeighboursDoNot) {
  const char16_t hard[] = {0x21, 0x3F, 0x3002, 0xFE52, 0xFE56, 0xFE57, 0xFF01, 0xFF1F};
  for (char16_t t : hard) {
    SCOPED_TRACE(static_cast<int>(t));
    EXPECT_EQ(sentences(std::u16string(u"a") + t + u"b", false).size(), 2u);
  }
  for (char16_t t : {char16_t{0x2E}, char16_t{0xFF0E}}) {
    SCOPED_TRACE(static_cast<int>(t));
    EXPECT_EQ(sentences(std::u16string(u"a") + t + u" b", false).size(), 2u);
    EXPECT_EQ(sentences(std::u16string(u"a") + t + u"b", false).size(), 1u);
  }
  const char16_t neighbours[] = {0x20, 0x22, 0x2D, 0x2F, 0x3E, 0x40, 0x3001, 0x3003, 0xFE51, 0xFE53,
                                 0xFE55, 0xFE58, 0xFF00, 0xFF02, 0xFF1E, 0xFF20, 0xFFFF};
  for (char16_t t : neighbours) {
    SCOPED_TRACE(static_cast<int>(t));
    EXPECT_EQ(sentences(std::u16string(u"a") + t + u" b", false).size(), 1u);
  }
}

TEST(UnicodeSentences, SentencesWithSeparatorsGiveBackTheText) {
  const std::u16string text = u"\u6771\u4EAC\u3002\u90FD\uFF01 ok? 3.14. x.y.\u3000z";
  std::u16string joined;
  for (const Sentence &s : sentences(text, true)) joined += s.text;
  EXPECT_EQ(joined, text);
}

std::string written(const u_sentence_tkzo *t) {
  FILE *f = tmpfile();
  write_u_sentence_tkzo(f, t);
  std::string bytes = jp_test::file_bytes(f);
  p_fclose(f);
  return bytes;
}

u_sentence_tkzo *read_bytes(const std::string &bytes) {
  FILE *f = jp_test::stream_of(bytes);
  u_sentence_tkzo *t = read_u_sentence_tkzo(f);
  p_fclose(f);
  return t;
}

std::string le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

TEST(UnicodeSentenceTokenizerFile, BothHeldKindsWriteAndReadBack) {
  j_mdic *jdic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  c_mdic *cdic = seg_test::dictionary({u"\u6771\u4EAC"}, {u"P"});
  for (u_tokenizer_o *held : {spjmdic_to_u_tokenizer_o(jdic), spcmdic_to_u_tokenizer_o(cdic)}) {
    u_sentence_tkzo *t = build_u_sentence_tkzo(held);
    EXPECT_EQ(held->ref_count, 1u);
    std::string bytes = written(t);
    u_sentence_tkzo *back = read_bytes(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->tokenizer, nullptr);
    EXPECT_EQ(back->tokenizer->kind, held->kind);
    EXPECT_EQ(back->tokenizer->ref_count, 1u);
    EXPECT_EQ(written(back), bytes);
    rm_u_sentence_tkzo(back, 0);
    rm_u_sentence_tkzo(t, 0);
  }
  rm_j_mdic(jdic);  // the Chinese tokenizer freed its dictionary with itself
}

TEST(UnicodeSentenceTokenizerFile, Version1HoldsAJapaneseBody) {
  j_mdic *jdic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  u_tokenizer_o *held = spjmdic_to_u_tokenizer_o(jdic);
  FILE *f = tmpfile();
  kx_write_int32_t(f, U_SENTENCE_TKZO_TYPE);
  kx_write_int32_t(f, 1);
  held->write(held, f);
  std::string bytes = jp_test::file_bytes(f);
  p_fclose(f);
  u_sentence_tkzo *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tokenizer->kind, static_cast<uint32_t>(JMDIC_FILE_TYPE));
  rm_u_sentence_tkzo(back, 0);
  held->release(held, 0);
  rm_j_mdic(jdic);
}

struct BadStream {
  const char *name;
  std::string bytes;
  const char *report;
};

class UnicodeSentenceTokenizerBadStream : public ::testing::TestWithParam<BadStream> {};

TEST_P(UnicodeSentenceTokenizerBadStream, IsRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(GetParam().bytes), nullptr);
  if (GetParam().report != nullptr) {
    EXPECT_TRUE(hooks.saw(GetParam().report));
  } else {
    EXPECT_GT(hooks.count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnicodeSentenceTokenizerBadStream,
    ::testing::Values(BadStream{"OtherType", le32(3245045) + le32(2), "Incorrect file type\n"},
                      BadStream{"Empty", "", "Incorrect file type\n"},
                      BadStream{"VersionThree", le32(3245044) + le32(3), "Unknown version\n"},
                      BadStream{"ChineseUtf8KindNotHeld", le32(3245044) + le32(2) + le32(12354039),
                                "utkzo type not supported.\n"},
                      BadStream{"CutBody", le32(3245044) + le32(2) + le32(252342356) + le32(252342356), nullptr}),
    [](const ::testing::TestParamInfo<BadStream> &i) { return std::string(i.param.name); });

TEST(UnicodeSentenceTokenizerFile, LoadChecksTheHeader) {
  RecordingHooks hooks;
  j_mdic *jdic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  u_sentence_tkzo *t = build_u_sentence_tkzo(spjmdic_to_u_tokenizer_o(jdic));
  t->tokenizer->ref_count = 1;  // the sentence tokenizer's holding only
  rm_j_mdic(jdic);
  char path[] = "/tmp/u_sentXXXXXX";
  close(mkstemp(path));
  for (int32_t type : {U_SENTENCE_TKZO_TYPE, 12}) {
    FILE *f = fopen(path, "wb");
    write_file_type(f, KX_FAMILY_ENGINE, type);
    write_u_sentence_tkzo(f, t);
    p_fclose(f);
    u_sentence_tkzo *back = load_u_sentence_tkzo(path);
    EXPECT_EQ(back != nullptr, type == U_SENTENCE_TKZO_TYPE);
    rm_u_sentence_tkzo(back, 0);
  }
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + path + ".\n"));
  unlink(path);
  EXPECT_EQ(load_u_sentence_tkzo(path), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Unable to open ") + path + ".\n"));
  rm_u_sentence_tkzo(t, 0);
}

TEST(UnicodeSentenceTokenizerOwnership, ForeignOwnerReleasesNothing) {
  j_mdic *jdic = jp_test::dictionary({u"\u6771\u4EAC"}, {u":P"});
  u_tokenizer_o *held = spjmdic_to_u_tokenizer_o(jdic);
  u_sentence_tkzo *t = build_u_sentence_tkzo(held);
  t->owner = 4;
  rm_u_sentence_tkzo(t, 0);
  EXPECT_EQ(held->ref_count, 1u);  // still held
  u_sentence_token *s = init_u_sentence_token();
  s->owner = 4;
  rm_u_sentence_token(nullptr, s, 0);
  EXPECT_NE(first_u_sentence_token(s, u(u"a"), nullptr), nullptr);  // still usable
  rm_token_u_sentence_tkzo(s, t, 4);
  t->owner = 0;
  rm_u_sentence_tkzo(t, 0);
  rm_j_mdic(jdic);
}

}  // namespace
