// unitok: ASCII runs through the English tokenizer, every other character a
// token of its own, malformed bytes kept apart; its file form and reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "segment/unitok.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "foundation/d_string.h"

namespace {

tokenizer_o *english() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
}

tokenizer_o *unitok_over_english() {
  unitok *rec = init_unitok();
  rec->ref_count = 1;
  set_english_tkzo_unitok(rec, english());
  return unitok_to_tokenizer_o(rec);
}

struct Span {
  int start, end;
  std::string word;
  bool operator==(const Span &o) const { return start == o.start && end == o.end && word == o.word; }
};

std::ostream &operator<<(std::ostream &os, const Span &s) {
  return os << "{" << s.start << "," << s.end << ",\"" << s.word << "\"}";
}

std::vector<Span> walk(tokenizer_o *tk, const std::string &text) {
  std::vector<Span> out;
  token *t = tk->getToken(tk);
  for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
    out.push_back({x->start, x->end, std::string(x->word->buffer, x->word->length)});
  tk->rmToken(tk, t, 0);
  return out;
}

struct WalkCase {
  const char *name;
  std::string text;
  std::vector<Span> spans;
};

const std::string kZhong = "\xE4\xB8\xAD", kWen = "\xE6\x96\x87";

const WalkCase kWalks[] = {
    {"AsciiThenIdeographs", "abc" + kZhong + kWen, {{0, 2, "abc"}, {3, 5, kZhong}, {6, 8, kWen}}},
    {"BlankRunBetweenIdeographs", kZhong + "  " + kWen, {{0, 2, kZhong}, {4, 4, " "}, {5, 7, kWen}}},
    {"SkippedPunctuationGivesNothing", kZhong + "!?" + kWen, {{0, 2, kZhong}, {5, 7, kWen}}},
    {"FourByteCharacter", "\xF0\x9F\x98\x80x", {{0, 3, "\xF0\x9F\x98\x80"}, {4, 4, "x"}}},
    {"WordsAndBlankInsideRun", "ab cd " + kZhong, {{0, 1, "ab"}, {3, 4, "cd"}, {5, 5, " "}, {6, 8, kZhong}}},
    // A stray continuation byte is one token; the ASCII after it stays a word.
    {"StrayContinuationByte", "\x80" "abc", {{0, 0, "\x80"}, {1, 3, "abc"}}},
    // A lead byte whose continuation is missing ends before the next lead.
    {"CutShortCharacter", "\xE4\xB8" + kWen, {{0, 1, "\xE4\xB8"}, {2, 4, kWen}}},
    {"CutShortBeforeAscii", "\xE4z", {{0, 0, "\xE4"}, {1, 1, "z"}}},
    {"InvalidLeadByte", "\xFF\xF8" "a", {{0, 0, "\xFF"}, {1, 1, "\xF8"}, {2, 2, "a"}}},
    {"CharacterCutByTheEnd", "a\xF0\x9F", {{0, 0, "a"}, {1, 2, "\xF0\x9F"}}},
    {"Empty", "", {}},
};

class UnitokWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(UnitokWalk, GivesTheSpans) {
  tokenizer_o *tk = unitok_over_english();
  EXPECT_EQ(walk(tk, GetParam().text), GetParam().spans);
  rm_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnitokWalk, ::testing::ValuesIn(kWalks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnitokWalk, ATokenReusedForASecondTextStartsAfresh) {
  tokenizer_o *tk = unitok_over_english();
  token *t = tk->getToken(tk);
  // The first walk stops inside an ASCII run; the second text is shorter.
  ASSERT_NE(tk->first_token(tk, t, "abc def"), nullptr);
  token *x = tk->first_token(tk, t, kZhong.c_str());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::string(x->word->buffer), kZhong);
  EXPECT_EQ(tk->next_token(tk, t, kZhong.c_str()), nullptr);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

// A token kept from text to text remembers the tokens of short runs: each
// text still gives the spans a fresh token gives, at its own offsets, for
// runs at and past the remembered length, and beyond the runs it can hold.
TEST(UnitokWalk, ATokenKeptAcrossTextsGivesTheSpansOfAFreshOne) {
  tokenizer_o *tk = unitok_over_english();
  std::vector<std::string> texts = {
      "ab cd" + kZhong + "ab cd",
      kZhong + "ab cd" + kWen + "ab",
      "abcdefghijklmnop" + kZhong + "abcdefghijklmnopq" + kZhong + "abcdefghijklmnop",
      "ab " + kZhong + "ab  " + kZhong + "ab",
  };
  std::string many;
  for (int k = 0; k < 5000; ++k) many += std::to_string(k) + "x" + kZhong;
  texts.push_back(many);
  texts.push_back(many);
  token *t = tk->getToken(tk);
  for (const std::string &text : texts) {
    std::vector<Span> kept;
    for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
      kept.push_back({x->start, x->end, std::string(x->word->buffer, x->word->length)});
    EXPECT_EQ(kept, walk(tk, text)) << text.substr(0, 40);
  }
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

// A token with its type, for the walks compared with the definition.
struct Cut {
  int start, end, type;
  std::string word;
  bool operator==(const Cut &o) const {
    return start == o.start && end == o.end && type == o.type && word == o.word;
  }
};

std::ostream &operator<<(std::ostream &os, const Cut &c) {
  return os << "{" << c.start << "," << c.end << "," << c.type << ",\"" << c.word << "\"}";
}

// The walk written from its definition: each ASCII run cut by the English
// tokenizer on its own (a blank at its end a token of type 5), every other
// character a token of type 0.
std::vector<Cut> reference_cuts(tokenizer_o *english_tk, const std::string &text) {
  std::vector<Cut> out;
  token *et = english_tk->getToken(english_tk);
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      size_t j = i;
      while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) ++j;
      const std::string run = text.substr(i, j - i);
      for (token *x = english_tk->first_token(english_tk, et, run.c_str()); x != nullptr;
           x = english_tk->next_token(english_tk, et, run.c_str()))
        out.push_back({static_cast<int>(i) + x->start, static_cast<int>(i) + x->end, x->type,
                       run.substr(x->start, x->end - x->start + 1)});
      if (run.back() == ' ') out.push_back({static_cast<int>(j) - 1, static_cast<int>(j) - 1, 5, " "});
      i = j;
      continue;
    }
    const size_t n = character_length_unitok(reinterpret_cast<const unsigned char *>(text.data()) + i,
                                             static_cast<uint32_t>(text.size() - i));
    out.push_back({static_cast<int>(i), static_cast<int>(i + n) - 1, 0, text.substr(i, n)});
    i += n;
  }
  english_tk->rmToken(english_tk, et, 0);
  return out;
}

std::vector<Span> reference_walk(tokenizer_o *english_tk, const std::string &text) {
  std::vector<Span> out;
  for (const Cut &c : reference_cuts(english_tk, text)) out.push_back({c.start, c.end, c.word});
  return out;
}

// The walk with token `t`, kept from text to text.
std::vector<Cut> cuts(tokenizer_o *tk, token *t, const std::string &text) {
  std::vector<Cut> out;
  for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
    out.push_back({x->start, x->end, x->type, std::string(x->word->buffer, x->word->length)});
  return out;
}

// Runs of every length up to past the longest the walk keeps (1 to 40
// bytes), of one to a dozen words with blanks and skipped punctuation
// between, ideographs between them, texts of hundreds of tokens: the walk
// with a token kept across the texts agrees with the definition token for
// token, whatever the order in which it meets and re-meets the runs.
TEST(UnitokWalk, ManyRunsOfEveryShapeAgreeWithTheDefinition) {
  tokenizer_o *tk = unitok_over_english();
  tokenizer_o *plain = english();
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char *pieces[] = {"a", "bc", "def", "ghij", "0123456789", " ", "  ", ",", "!?", "x y", "klmnopqrstu"};
  std::vector<std::string> texts;
  for (int k = 0; k < 40; ++k) {
    std::string text;
    for (int r = 0; r < 60; ++r) {
      std::string run;
      const uint32_t want = 1 + next(40);
      while (run.size() < want) run += pieces[next(std::size(pieces))];
      text += run.substr(0, want);
      text += next(4) == 0 ? kZhong + kWen : kZhong;
    }
    texts.push_back(text);
    texts.push_back(text);  // the second time every run is known
  }
  token *t = tk->getToken(tk);
  for (const std::string &text : texts) {
    std::vector<Span> got;
    for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
      got.push_back({x->start, x->end, std::string(x->word->buffer, x->word->length)});
    ASSERT_EQ(got, reference_walk(plain, text)) << text.substr(0, 60);
  }
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(plain, 0);
  rm_tokenizer_o(tk, 0);
}

// Every lead class followed by every mix of continuation bytes, ASCII and
// other leads, up to three bytes, in the middle of a text and cut by its
// end, after texts of every length around the last 16 and 32 bytes: the
// characters end where the definition ends them, however near the text's
// NUL they lie.
TEST(UnitokWalk, MalformedAndCutCharactersAgreeWithTheDefinition) {
  tokenizer_o *tk = unitok_over_english();
  tokenizer_o *plain = english();
  const unsigned char leads[] = {0x80, 0xBF, 0xC0, 0xC3, 0xDF, 0xE0, 0xE4, 0xEF, 0xF0, 0xF4, 0xF7, 0xF8, 0xFF};
  const unsigned char after[] = {0x80, 0xBF, 'a', ' ', 0xC3, 0xE4};
  std::vector<std::string> tails;
  for (unsigned char lead : leads) {
    tails.emplace_back(1, static_cast<char>(lead));
    for (size_t a = 0; a < std::size(after); ++a) {
      std::string two = tails.back().substr(0, 1) + static_cast<char>(after[a]);
      tails.push_back(two);
      for (size_t b = 0; b < std::size(after); ++b) {
        tails.push_back(two + static_cast<char>(after[b]));
        for (size_t c = 0; c < std::size(after); c += 2) tails.push_back(two + static_cast<char>(after[b]) + static_cast<char>(after[c]));
      }
    }
  }
  token *t = tk->getToken(tk);
  for (const std::string &tail : tails) {
    for (const std::string &text : {"ab" + tail, "ab" + tail + kZhong + "cd", tail + "x", tail}) {
      std::vector<Span> got;
      for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
        got.push_back({x->start, x->end, std::string(x->word->buffer, x->word->length)});
      ASSERT_EQ(got, reference_walk(plain, text)) << ::testing::PrintToString(text);
    }
  }
  const std::string filler = "ab cd" + kZhong + "efgh ij" + kWen + "klmnopqrstuvwxyz 0123456789" + kZhong;
  for (size_t before = 0; before <= 40; ++before) {
    for (const std::string &tail : tails) {
      const std::string text = filler.substr(0, before) + tail;
      std::vector<Span> got;
      for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
        got.push_back({x->start, x->end, std::string(x->word->buffer, x->word->length)});
      ASSERT_EQ(got, reference_walk(plain, text)) << ::testing::PrintToString(text);
    }
  }
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(plain, 0);
  rm_tokenizer_o(tk, 0);
}

// The walk looks up a whole segment (an ASCII run with the bytes outside
// ASCII after it, up to the next ASCII byte) when it is short enough, and
// copies its tokens in blocks. Segments of every length from 1 to past the
// longest kept, of runs with up to a dozen tokens and tails of every kind
// of character (cut and stray ones too), at the start, in the middle and at
// the end of texts, and texts that are one segment: each met twice, the
// token kept across texts, agrees with the definition, types included.
struct SegmentShape {
  const char *name;
  std::vector<std::string> runs;   // ASCII runs, "" for none
  std::vector<std::string> tails;  // what follows each run, outside ASCII
};

const std::string kU = "\xC6\xB0";                 // two bytes
const std::string kSmile = "\xF0\x9F\x98\x80";   // four bytes

const SegmentShape kSegmentShapes[] = {
    {"ShortRunsShortTails", {"", "a", "ab ", " ", "n", "g "}, {kU, kZhong, kU + kZhong, kSmile}},
    {"RunsNearSixteenBytes", {"abcdefghijklm", "abcdefghijklmn ", "abcdefghijklmno", "abcdefghijklmnop"},
     {kU, kU + kU, kZhong}},
    {"TailsNearSixteenBytes", {"a", "ab"}, {kZhong + kZhong + kZhong + kZhong, kZhong + kZhong + kZhong + kZhong + kU,
                                            kZhong + kZhong + kZhong + kZhong + kZhong}},
    {"SegmentsNearThirtyTwoBytes", {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz01", "a b c d e f g h i j k l m "},
     {kU, kU + kU, kZhong, kSmile, kZhong + kSmile}},
    {"RunsOfManyTokens", {"a b c d e f g h", "a b c d e f g h i", "a,b,c,d,e,f,g,h,i,j,k,l", "1 2 3 4 5 6 7 8 9 10 11 12 "},
     {kU, kZhong + kU}},
    {"TailsOfManyCharacters", {"x", "x "}, {std::string(8, '\x80'), kU + kU + kU + kU + kU + kU + kU + kU + kU,
                                           kU + kU + kU + kU + kU + kU + kU + kU + kU + kU + kU + kU + kU + kU + kU}},
    {"MalformedTails", {"ab", "c "}, {"\x80", "\xE4\xB8", "\xE4\xB8\xC3", "\xFF\xF8", "\xF0\x9F", "\xC3\xBF\xBF"}},
    {"SkippedPunctuation", {"!?", ", ", "--", "."}, {kU, kZhong}},
};

void PrintTo(const SegmentShape &shape, std::ostream *os) { *os << shape.name; }

class UnitokSegments : public ::testing::TestWithParam<SegmentShape> {};

TEST_P(UnitokSegments, AgreeWithTheDefinition) {
  tokenizer_o *tk = unitok_over_english();
  tokenizer_o *plain = english();
  std::vector<std::string> segments;
  for (const std::string &run : GetParam().runs)
    for (const std::string &tail : GetParam().tails) segments.push_back(run + tail);
  std::vector<std::string> texts;
  for (const std::string &seg : segments) {
    texts.push_back(seg);
    texts.push_back(seg + "z");
    for (const std::string &other : segments) texts.push_back("q " + seg + other + seg);
  }
  token *t = tk->getToken(tk);
  for (int round = 0; round < 2; ++round)
    for (const std::string &text : texts) ASSERT_EQ(cuts(tk, t, text), reference_cuts(plain, text)) << ::testing::PrintToString(text);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(plain, 0);
  rm_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UnitokSegments, ::testing::ValuesIn(kSegmentShapes),
                         [](const auto &info) { return std::string(info.param.name); });

// More distinct segments than the memo holds, short and long ones: it is
// emptied and filled again, and every text still gives the definition's
// tokens, the first time and the second.
TEST(UnitokSegments, MoreThanTheMemoHoldsAgreeWithTheDefinition) {
  tokenizer_o *tk = unitok_over_english();
  tokenizer_o *plain = english();
  std::vector<std::string> texts;
  for (int k = 0; k < 90000; k += 300) {
    std::string text;
    for (int j = k; j < k + 300; ++j) {
      const std::string number = std::to_string(j);
      text += j % 3 == 0 ? number + " " + kU : j % 3 == 1 ? number + kZhong + kU : "abcdefghijklmnopq" + number + kU;
    }
    texts.push_back(text);
  }
  token *t = tk->getToken(tk);
  for (int round = 0; round < 2; ++round)
    for (const std::string &text : texts) ASSERT_EQ(cuts(tk, t, text), reference_cuts(plain, text)) << round << " " << text.substr(0, 40);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(plain, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(UnitokWalk, ATokenMovedToAnotherEnglishTokenizerTakesItsCuts) {
  tokenizer_o *digits = unitok_over_english();
  unitok *rec = init_unitok();
  rec->ref_count = 1;
  set_english_tkzo_unitok(rec, charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]")));
  tokenizer_o *letters = unitok_to_tokenizer_o(rec);
  token *t = digits->getToken(digits);
  ASSERT_NE(digits->first_token(digits, t, "ab12"), nullptr);
  EXPECT_EQ(std::string(t->word->buffer), "ab12");
  ASSERT_NE(letters->first_token(letters, t, "ab12"), nullptr);
  EXPECT_EQ(std::string(t->word->buffer), "ab");
  EXPECT_EQ(letters->next_token(letters, t, "ab12"), nullptr);
  digits->rmToken(digits, t, 0);
  rm_tokenizer_o(letters, 0);
  rm_tokenizer_o(digits, 0);
}

FILE *stream_of(const std::vector<int32_t> &words, const std::string &tail = "") {
  FILE *f = std::tmpfile();
  for (int32_t w : words) kx_write_int32_t(f, w);
  std::fwrite(tail.data(), 1, tail.size(), f);
  std::rewind(f);
  return f;
}

TEST(UnitokFile, SavedTokenizerReadsBackThroughItsReadSlot) {
  tokenizer_o *tk = unitok_over_english();
  static_cast<unitok *>(tk->impl)->setting = 7;
  FILE *f = std::tmpfile();
  tk->write(tk, f);
  std::rewind(f);
  // What a universal reader does: the kind, then the object's read slot.
  ASSERT_EQ(kx_read_int32_t(f), UNITOK_KIND);
  tokenizer_o *back = init_tokenizer_o_unitok();
  ASSERT_NE(back->read(back, f), nullptr);
  EXPECT_EQ(back->kind, UNITOK_KIND);
  EXPECT_EQ(static_cast<unitok *>(back->impl)->setting, 7);
  EXPECT_EQ(static_cast<unitok *>(back->impl)->ref_count, 1);
  EXPECT_EQ(walk(back, "ab" + kZhong), walk(tk, "ab" + kZhong));
  std::fclose(f);
  rm_tokenizer_o(back, 0);
  rm_tokenizer_o(tk, 0);
}

struct BadCase {
  const char *name;
  std::vector<int32_t> words;
  std::string message;
};

const BadCase kBad[] = {
    {"WrongType", {12345, 1, 0, 3837483}, "Incorrect file type (12345)\n"},
    {"WrongVersion", {UNITOK_KIND, 2, 0, 3837483}, "Unknown version (2)\n"},
    {"Short", {UNITOK_KIND, 1}, "Bad unitok in file."},
    {"UnknownEnglishKind", {UNITOK_KIND, 1, 0, 12345}, "Unknown tokenizer type.\n"},
};

class UnitokBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(UnitokBadFile, AnswersNoneWithItsMessage) {
  RecordingHooks hooks;
  FILE *f = stream_of(GetParam().words);
  EXPECT_EQ(read_unitok(f), nullptr);
  std::fclose(f);
  bool seen = false;
  for (const auto &r : hooks.reports())
    if (r.text.size() >= GetParam().message.size() &&
        r.text.compare(r.text.size() - GetParam().message.size(), std::string::npos, GetParam().message) == 0)
      seen = true;
  EXPECT_TRUE(seen) << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(Streams, UnitokBadFile, ::testing::ValuesIn(kBad),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnitokRelease, AHolderBesideTheOwnerOnlyDropsTheCount) {
  tokenizer_o *tk = unitok_over_english();
  tk->ref_count = 2;
  tk->owner = 3;
  rm_tokenizer_o(tk, 4);
  EXPECT_EQ(tk->ref_count, 2);
  rm_tokenizer_o(tk, 3);
  EXPECT_EQ(tk->ref_count, 1);
  tk->owner = 0;
  rm_tokenizer_o(tk, 0);
}

}  // namespace
