// The Chinese UTF-8 dictionary tokenizer over small built dictionaries: the
// lightest path, unknown characters, ASCII runs, part descriptions, tags of
// one word, decompounding and expression entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cutf8_fixtures.h"
#include "support/recording_hook.h"

namespace {

using cutf8_test::row;

struct tokenize_case {
  const char *name;
  cutf8_test::lists lists;
  bool decompound;
  const char *text;
  std::vector<row> words;
  std::vector<int32_t> types;  // checked when given
  const char *message;         // reported while tokenizing, when given
};

const tokenize_case kCases[] = {
    {"ThreeUnknownCharactersAreOneWord", {"中国,ns\n", "", ""}, false, "甲乙丙", {{0, 2, "UNKNOWN"}}, {0}, nullptr},
    {"AsciiRunsGoToTheByteTokenizer", {"中国,ns\n", "", ""}, false, "abc def",
     {{0, 2, "ASCII"}, {4, 6, "ASCII"}}, {}, nullptr},
    {"AsciiRunAfterAWord", {"中国,ns\n", "", ""}, false, "中国abc", {{0, 1, "ns"}, {2, 4, "ASCII"}}, {2, 1}, nullptr},
    {"LongWordWholeWithoutDecompounding", {"中国,ns\n人民,n\n中国人民,nt\n", "", ""}, false, "中国人民",
     {{0, 3, "nt"}}, {2}, nullptr},
    {"LongWordBrokenIntoItsHalves", {"中国,ns\n人民,n\n中国人民,nt\n", "", ""}, true, "中国人民",
     {{0, 1, "ns"}, {2, 3, "n"}}, {2, 2}, nullptr},
    {"FewestWordsBeatUnknownCharacters", {"中国,a\n国人,b\n人民,c\n", "", ""}, false, "中国人民",
     {{0, 1, "a"}, {2, 3, "c"}}, {}, nullptr},
    {"PartDescriptionCutsTheWord", {"", "中国人民,2/2|n/v\n", ""}, false, "中国人民", {{0, 1, "n"}, {2, 3, "v"}},
     {2, 2}, nullptr},
    {"PartDescriptionWithTooFewTags", {"", "中国人民,2/2|n\n", ""}, false, "中国人民", {}, {}, "nb not match"},
    {"TwoTagLinesOfOneWord", {"中国,n\n中国,v\n", "", ""}, false, "中国", {{0, 1, "n,v"}}, {}, nullptr},
    {"InfoStartingWithWIsType5", {"中国,Wx\n", "", ""}, false, "中国", {{0, 1, "Wx"}}, {5}, nullptr},
    {"SentenceEndsAfterTheFullStop", {"中国,ns\n", "", ""}, false, "中国。中国",
     {{0, 1, "ns"}, {2, 2, "UNKNOWN"}, {3, 4, "ns"}}, {}, nullptr},
    {"ExpressionEntryMatchesDigits", {"中国,ns\n", "", "[0-9]+,NUM\n"}, false, "中国123",
     {{0, 1, "ns"}, {2, 4, "NUM"}}, {}, nullptr},
};

void PrintTo(const tokenize_case &c, std::ostream *os) { *os << c.name; }

class Cutf8Tokenize : public ::testing::TestWithParam<tokenize_case> {};

TEST_P(Cutf8Tokenize, GivesTheWords) {
  const tokenize_case &c = GetParam();
  cutf8_test::work_dir dir;
  chinese_utf8_dictionary *dic = cutf8_test::build(dir, c.lists);
  ASSERT_NE(dic, nullptr);
  set_do_decompound_chinese_utf8_dictionary(dic, c.decompound ? 1 : 0);
  u_tokenizer_o *tk = chinese_utf8_dictionary_to_u_tokenizer_o(dic);
  RecordingHooks hooks;
  std::vector<int32_t> types;
  EXPECT_EQ(cutf8_test::words(tk, c.text, &types), c.words);
  if (!c.types.empty()) {
    EXPECT_EQ(types, c.types);
  }
  if (c.message != nullptr) {
    EXPECT_TRUE(hooks.saw(c.message));
  } else {
    EXPECT_EQ(hooks.count(), 0u);
  }
  rm_u_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cutf8Tokenize, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Part descriptions: the parts and tags, or the message.
struct parts_case {
  const char *name;
  const char *description;
  int32_t length;
  std::vector<std::pair<int32_t, std::string>> parts;
  const char *message;
};

const parts_case kParts[] = {
    {"TwoParts", "2/2|n/v", 4, {{2, "n"}, {2, "v"}}, nullptr},
    {"ThreeParts", "1/2/1|a/b/c", 4, {{1, "a"}, {2, "b"}, {1, "c"}}, nullptr},
    {"LastPartRunsToTheEnd", "1/1|a/b", 4, {{1, "a"}, {3, "b"}}, nullptr},
    {"PartsPastTheWordAreCut", "3/3|a/b", 4, {{3, "a"}, {1, "b"}}, nullptr},
    {"TagCountDiffers", "2/2|n", 4, {}, "nb not match"},
    {"OtherCharacterAfterANumber", "2-2|n/v", 4, {}, "wrong format, miss / or |"},
    {"EndsBeforeTheBar", "2/2", 4, {}, "wrong format, miss ,"},
    {"SlashWithoutNumber", "2/|n/v", 4, {}, "wrong format, miss ,"},
};

void PrintTo(const parts_case &c, std::ostream *os) { *os << c.name; }

class Cutf8Parts : public ::testing::TestWithParam<parts_case> {};

TEST_P(Cutf8Parts, CutsOrReports) {
  const parts_case &c = GetParam();
  RecordingHooks hooks;
  cutf8_part parts[8];
  int32_t count = 0;
  const int32_t ok = parse_parts_chinese_utf8_dictionary(c.description, c.length, parts, 8, &count);
  EXPECT_EQ(ok, c.message == nullptr ? 1 : 0);
  std::vector<std::pair<int32_t, std::string>> got;
  for (int32_t k = 0; k < count; ++k) got.push_back({parts[k].length, std::string(parts[k].tag, parts[k].tag_length)});
  EXPECT_EQ(got, c.parts);
  if (c.message != nullptr) {
    EXPECT_TRUE(hooks.saw(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Cutf8Parts, ::testing::ValuesIn(kParts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
