// Chinese UTF-8 dictionary tokenizer files: saved, loaded by the Unicode
// tokenizer loader, refused when damaged; the builder's line messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cutf8_fixtures.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "segment/u_tokenizer_loader.h"
#include "support/recording_hook.h"

namespace {

std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const cutf8_test::lists kLists{"中国,ns\n人民,n\n中国人民,nt\n", "人民币,2/1|n/q\n", ""};
const char *kText = "中国人民abc 人民币甲乙";

class Cutf8Files : public ::testing::Test {
 protected:
  cutf8_test::work_dir dir;
  std::string saved() {
    chinese_utf8_dictionary *dic = cutf8_test::build(dir, kLists);
    EXPECT_NE(dic, nullptr);
    std::string path = dir.path + "/zh.utf8.utkzo";
    EXPECT_EQ(save_utkzo_chinese_utf8_dictionary(path.c_str(), dic), 1);
    rm_chinese_utf8_dictionary(dic, 0);
    return path;
  }
};

TEST_F(Cutf8Files, SavedTokenizerLoadsWithTheSameWords) {
  cutf8_test::work_dir other;
  chinese_utf8_dictionary *dic = cutf8_test::build(other, kLists);
  u_tokenizer_o *built = chinese_utf8_dictionary_to_u_tokenizer_o(dic);
  u_tokenizer_o *loaded = load_u_tokenizer_o(saved().c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->kind, static_cast<uint32_t>(CUTF8_KIND));
  EXPECT_EQ(cutf8_test::words(loaded, kText), cutf8_test::words(built, kText));
  EXPECT_EQ(cutf8_test::words(loaded, kText),
            (std::vector<cutf8_test::row>{
                {0, 3, "nt"}, {4, 6, "ASCII"}, {8, 9, "n"}, {10, 10, "q"}, {11, 12, "UNKNOWN"}}));
  // The decompound switch is stored.
  set_do_decompound_u_tokenizer_o_chinese_utf8_dictionary(loaded, 1);
  std::string again = dir.path + "/again.utkzo";
  FILE *out = std::fopen(again.c_str(), "wb");
  kx_write_int32_t(out, CUTF8_KIND);
  ASSERT_EQ(loaded->write(loaded, out), 1);
  p_fclose(out);
  u_tokenizer_o *reread = load_u_tokenizer_o(again.c_str());
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(static_cast<chinese_utf8_dictionary *>(reread->object)->decompound, 1);
  rm_u_tokenizer_o(reread, 0);
  rm_u_tokenizer_o(loaded, 0);
  rm_u_tokenizer_o(built, 0);
}

TEST_F(Cutf8Files, EveryCutBodyIsRefused) {
  const std::string whole = bytes_of(saved());
  RecordingHooks hooks;
  for (size_t cut = 4; cut < whole.size(); cut += (cut < 64 ? 1 : 97)) {
    std::string path = dir.path + "/cut.utkzo";
    std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(cut));
    u_tokenizer_o *tk = load_u_tokenizer_o(path.c_str());
    EXPECT_EQ(tk, nullptr) << "cut at " << cut;
    if (tk != nullptr) rm_u_tokenizer_o(tk, 0);
  }
}

TEST_F(Cutf8Files, OtherVersionGivesNullWithoutMessage) {
  std::string bytes = bytes_of(saved());
  bytes[4] = 2;  // the version after the kind
  std::string path = dir.path + "/v2.utkzo";
  std::ofstream(path, std::ios::binary) << bytes;
  FILE *in = std::fopen(path.c_str(), "rb");
  kx_read_int32_t(in);
  RecordingHooks hooks;
  EXPECT_EQ(read_chinese_utf8_dictionary(in), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  std::fclose(in);
}

TEST_F(Cutf8Files, InfoCountBeyondTheTableIsRefused) {
  chinese_utf8_dictionary *dic = cutf8_test::build(dir, kLists);
  dic->info_count = 1000;
  std::string path = dir.path + "/count.utkzo";
  save_utkzo_chinese_utf8_dictionary(path.c_str(), dic);
  rm_chinese_utf8_dictionary(dic, 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_u_tokenizer_o(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Bad chinese_utf8_dictionary in file."));
}

// A list line without its comma is reported and skipped; the rest builds.
struct line_case {
  const char *name;
  cutf8_test::lists lists;
  const char *message;
};

const line_case kLines[] = {
    {"Dictionary", {"中国,ns\n人民\n", "", ""}, "can't parse the line in dictionary: 人民\n"},
    {"Template", {"中国,ns\n", "人民\n", ""}, "can't parse the line in template: 人民\n"},
    {"Regex", {"中国,ns\n", "", "[0-9]+\n"}, "can't parse the line in regex: [0-9]+\n"},
};

void PrintTo(const line_case &c, std::ostream *os) { *os << c.name; }

class Cutf8BuildLines : public ::testing::TestWithParam<line_case> {};

TEST_P(Cutf8BuildLines, LineWithoutCommaIsSkipped) {
  cutf8_test::work_dir dir;
  RecordingHooks hooks;
  chinese_utf8_dictionary *dic = cutf8_test::build(dir, GetParam().lists);
  ASSERT_NE(dic, nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message));
  u_tokenizer_o *tk = chinese_utf8_dictionary_to_u_tokenizer_o(dic);
  EXPECT_EQ(cutf8_test::words(tk, "中国人民"),
            (std::vector<cutf8_test::row>{{0, 1, "ns"}, {2, 3, "UNKNOWN"}}));
  rm_u_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cutf8BuildLines, ::testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Cutf8Files, WithoutPredefinedFileTheBuildIsTheSameByteForByte) {
  std::string d = dir.file("d.txt", kLists.dictionary), t = dir.file("t.txt", kLists.templates);
  std::string latin = cutf8_test::latin_tkz();
  chinese_utf8_dictionary *plain =
      build_chinese_utf8_dictionary(d.c_str(), t.c_str(), nullptr, latin.c_str(), dir.path.c_str());
  chinese_utf8_dictionary *over = build_chinese_utf8_dictionary_with_predefined_dic(
      d.c_str(), t.c_str(), nullptr, nullptr, latin.c_str(), dir.path.c_str());
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(over, nullptr);
  std::string a = dir.path + "/a.utkzo", b = dir.path + "/b.utkzo";
  save_utkzo_chinese_utf8_dictionary(a.c_str(), plain);
  save_utkzo_chinese_utf8_dictionary(b.c_str(), over);
  EXPECT_EQ(bytes_of(a), bytes_of(b));
  rm_chinese_utf8_dictionary(plain, 0);
  rm_chinese_utf8_dictionary(over, 0);
}

TEST_F(Cutf8Files, PredefinedTokenizerKeepsItsWordsAndNumbers) {
  std::string predefined = saved();
  std::string more = dir.file("more.txt", "甲乙,ns\n丙丁,v\n");
  std::string latin = cutf8_test::latin_tkz();
  chinese_utf8_dictionary *dic = build_chinese_utf8_dictionary_with_predefined_dic(
      more.c_str(), nullptr, nullptr, predefined.c_str(), latin.c_str(), dir.path.c_str());
  ASSERT_NE(dic, nullptr);
  // "ns" keeps its number in the predefined table; "v" is new.
  EXPECT_STREQ(info_of_type_chinese_utf8_dictionary(dic, 1), "ns");
  EXPECT_EQ(dic->info_count, 5);
  u_tokenizer_o *tk = chinese_utf8_dictionary_to_u_tokenizer_o(dic);
  EXPECT_EQ(cutf8_test::words(tk, "甲乙中国人民丙丁"),
            (std::vector<cutf8_test::row>{{0, 1, "ns"}, {2, 5, "nt"}, {6, 7, "v"}}));
  rm_u_tokenizer_o(tk, 0);
}

TEST_F(Cutf8Files, PredefinedFileOfAnotherKindIsRefused) {
  std::string other = dir.path + "/other.utkzo";
  FILE *f = std::fopen(other.c_str(), "wb");
  kx_write_int32_t(f, 32120324);
  std::fclose(f);
  RecordingHooks hooks;
  std::string more = dir.file("more.txt", "甲乙,ns\n");
  EXPECT_EQ(build_chinese_utf8_dictionary_with_predefined_dic(more.c_str(), nullptr, nullptr, other.c_str(), nullptr,
                                                             dir.path.c_str()),
            nullptr);
  EXPECT_GT(hooks.count(), 0u);
}

TEST(Cutf8Build, MissingListGivesNull) {
  cutf8_test::work_dir dir;
  RecordingHooks hooks;
  std::string missing = dir.path + "/none.txt";
  EXPECT_EQ(build_chinese_utf8_dictionary(missing.c_str(), nullptr, nullptr, nullptr, dir.path.c_str()), nullptr);
  EXPECT_GT(hooks.count(), 0u);
}

}  // namespace
