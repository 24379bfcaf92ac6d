// The compound speller: its corrections in order, the split, the word-file
// check, the file and its reader's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "spell/cspeller/cspeller_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using cspeller_test::insertion_path;

struct correction_case {
  const char *name;
  std::vector<std::pair<std::string, int32_t>> words;
  std::vector<insertion_path> paths;
  bool split;
  const char *word;
  const char *expected;  // null: no correction
};

std::string correct_with(const cspeller *sp, const char *given) {
  d_string *out = init_d_string(16);
  dl_tab *offsets = init_dl_tab(4);
  set_at_dl_tab(offsets, 0, 77);
  std::string word = given;
  const int32_t n = suggest_correction_cspeller(out, offsets, 0, word.data(), sp, nullptr);
  EXPECT_EQ(word, given) << "the word's first byte is restored";
  std::string result = n == 1 ? std::string(out->buffer, out->length) : std::string("<none>");
  if (n == 1) {
    EXPECT_EQ(get_at_dl_tab(offsets, 0), 0);
  }
  free_dl_tab(offsets);
  free_d_string(out);
  return result;
}

std::string correct(const correction_case &c) {
  cspeller *sp = cspeller_test::make(c.words, c.paths, c.split);
  std::string result = correct_with(sp, c.word);
  rm_cspeller(sp, 0);
  return result;
}

class CompoundCorrection : public ::testing::TestWithParam<correction_case> {};

TEST_P(CompoundCorrection, GivesTheFirstStepThatWorks) {
  const correction_case &c = GetParam();
  EXPECT_EQ(correct(c), c.expected == nullptr ? "<none>" : c.expected);
}

const insertion_path helo{"helo#", "@@@l@"};
const insertion_path hell{"hell#", "@@@@o"};

INSTANTIATE_TEST_SUITE_P(
    Steps, CompoundCorrection,
    ::testing::Values(
        correction_case{"capital", {{"Paris", 5}}, {}, false, "paris", "Paris"},
        correction_case{"capital_before_deletion", {{"Paris", 5}, {"aris", 5}}, {}, false,
                        "paris", "Paris"},
        correction_case{"insertion_inside", {{"zz", 5}}, {helo}, false, "helo", "hello"},
        correction_case{"insertion_at_the_end", {{"zz", 5}}, {hell}, false, "hell", "hello"},
        correction_case{"insertion_path_not_type_5", {{"zz", 5}}, {{"helo#", "@@@l@", 4}},
                        false, "helo", nullptr},
        correction_case{"one_deletion", {{"word", 5}}, {}, false, "wxord", "word"},
        correction_case{"deletion_of_the_last", {{"word", 5}}, {}, false, "wordx", "word"},
        correction_case{"split", {{"abcd", 3}, {"efgh", 5}}, {}, true, "abcdefgh", "abcd efgh"},
        correction_case{"no_split_without_split_dictionary", {{"abcd", 3}, {"efgh", 5}}, {},
                        false, "abcdefgh", nullptr},
        correction_case{"deletion_then_insertion", {{"zz", 5}}, {helo}, false, "hxelo", "hello"},
        correction_case{"nothing", {{"word", 5}}, {helo}, true, "zzzz", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct split_case {
  const char *name;
  std::vector<std::pair<std::string, int32_t>> words;
  const char *word;
  const char *expected;
};

class WhiteSpace : public ::testing::TestWithParam<split_case> {};

TEST_P(WhiteSpace, SplitsIntoTwoWordsOfFourBytesOrMore) {
  const split_case &c = GetParam();
  AT_DIR_13 *dic = cspeller_test::typed_dictionary(c.words);
  d_string *out = init_d_string(16);
  const std::string word = c.word;
  const int32_t found =
      insert_white_space(out, word.c_str(), static_cast<uint32_t>(word.size()), dic);
  EXPECT_EQ(found != 0 ? std::string(out->buffer, out->length) : "<none>",
            c.expected == nullptr ? "<none>" : c.expected);
  free_d_string(out);
  rm_at_dir_13(dic, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteSpace,
    ::testing::Values(split_case{"halves", {{"abcd", 3}, {"efgh", 5}}, "abcdefgh", "abcd efgh"},
                      split_case{"four_bytes_never", {{"ab", 3}, {"cd", 5}}, "abcd", nullptr},
                      split_case{"short_rest", {{"abcd", 3}, {"efg", 5}}, "abcdefg", nullptr},
                      split_case{"later_end", {{"abcde", 2}, {"fghi", 5}}, "abcdefghi",
                                 "abcde fghi"},
                      split_case{"rest_unknown", {{"abcd", 3}}, "abcdefgh", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CompoundSpeller, AcceptsTheWordsOfItsDictionary) {
  cspeller *sp = cspeller_test::make({{"Paris", 5}}, {}, false);
  EXPECT_EQ(is_word_correct_cspeller("Paris", sp), 1);
  EXPECT_EQ(is_word_correct_cspeller("paris", sp), 0);
  EXPECT_EQ(is_word_correct_cspeller("Pari", sp), 0);
  rm_cspeller(sp, 0);
}

TEST(CompoundSpeller, ChecksAWordFileLineByLine) {
  cspeller *sp = cspeller_test::make({{"Paris", 5}}, {}, false);
  FILE *in = tmpfile();
  fputs("Paris\nxyz\n\nparis\r\n", in);
  rewind(in);
  FILE *out = tmpfile();
  check_words_file_cspeller(out, in, sp);
  fflush(out);
  std::string text(static_cast<size_t>(ftell(out)), '\0');
  rewind(out);
  ASSERT_EQ(fread(text.data(), 1, text.size(), out), text.size());
  EXPECT_EQ(text, "IN: Paris\nOUT: xyz\n\nOUT: paris\n-> Paris,\n");
  fclose(in);
  fclose(out);
  rm_cspeller(sp, 0);
}

class CompoundFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("cspeller_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(CompoundFile, ReadsBackWithOrWithoutTheOptionalParts) {
  for (bool split : {false, true}) {
    cspeller *sp = cspeller_test::make({{"abcd", 3}, {"efgh", 5}}, {helo}, split);
    ASSERT_EQ(save_cspeller(path("c.bin").c_str(), sp), 1);
    rm_cspeller(sp, 0);
    cspeller *back = load_cspeller(path("c.bin").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->split_dictionary != nullptr, split);
    EXPECT_EQ(back->extra, nullptr);
    EXPECT_EQ(correct_with(back, "abcdefgh"), split ? "abcd efgh" : "<none>");
    EXPECT_EQ(correct_with(back, "helo"), "hello");
    rm_cspeller(back, 0);
  }
}

TEST_F(CompoundFile, KeepsTheExtraAutomaton) {
  cspeller *sp = build_cspeller(cspeller_test::dictionary({"word"}),
                                cspeller_test::transducer({helo}),
                                cspeller_test::transducer({hell}), nullptr);
  ASSERT_EQ(save_cspeller(path("c.bin").c_str(), sp), 1);
  rm_cspeller(sp, 0);
  cspeller *back = load_cspeller(path("c.bin").c_str());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->extra, nullptr);
  EXPECT_EQ(nbStates_fsobject(back->extra), 6u);
  rm_cspeller(back, 0);
}

TEST_F(CompoundFile, ReadsAVersionOneBody) {
  FILE *f = fopen(path("v1.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  write_file_type(f, 106, CSPELLER_TYPE);
  kx_write_int32_t(f, CSPELLER_TYPE);
  kx_write_int32_t(f, 1);
  AT_DIR_13 *dic = cspeller_test::dictionary({"Paris"});
  FSOBJECT *tr = cspeller_test::transducer({helo});
  write_at_dir_13(f, dic);
  write_fsobject(tr, f);
  fclose(f);
  rm_at_dir_13(dic, 0);
  tr->rmO(tr, 0);
  cspeller *back = load_cspeller(path("v1.bin").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(correct_with(back, "paris"), "Paris");
  EXPECT_EQ(back->split_dictionary, nullptr);
  rm_cspeller(back, 0);
}

TEST_F(CompoundFile, ReportsAMissingFileAndAWrongType) {
  RecordingHooks hooks;
  const std::string missing = path("none.bin");
  EXPECT_EQ(load_cspeller(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  FILE *f = fopen(path("w.bin").c_str(), "wb");
  write_file_type(f, 106, 32098);
  kx_write_int32_t(f, CSPELLER_TYPE);
  fclose(f);
  EXPECT_EQ(load_cspeller(path("w.bin").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + path("w.bin") + "."));
}

TEST_F(CompoundFile, RefusesAWrongTypeWordOrVersionSilently) {
  for (auto [type, version] : {std::pair{CSPELLER_TYPE + 1, 2}, std::pair{CSPELLER_TYPE, 3},
                               std::pair{CSPELLER_TYPE, 0}}) {
    RecordingHooks hooks;
    FILE *f = tmpfile();
    kx_write_int32_t(f, type);
    kx_write_int32_t(f, version);
    rewind(f);
    EXPECT_EQ(read_cspeller(f), nullptr);
    EXPECT_EQ(hooks.count(), 0u);
    fclose(f);
  }
}

// Every cut of a good file gives none, never a crash or a leak.
TEST_F(CompoundFile, RefusesEveryTruncation) {
  cspeller *sp = cspeller_test::make({{"abcd", 3}, {"efgh", 5}}, {helo}, true);
  ASSERT_EQ(save_cspeller(path("c.bin").c_str(), sp), 1);
  rm_cspeller(sp, 0);
  std::ifstream in(path("c.bin"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RecordingHooks hooks;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::ofstream(path("t.bin"), std::ios::binary).write(bytes.data(), static_cast<long>(cut));
    cspeller *back = load_cspeller(path("t.bin").c_str());
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    if (back != nullptr) rm_cspeller(back, 0);
  }
}

TEST(CompoundSpeller, SavingToAnUnwritablePathFails) {
  RecordingHooks hooks;
  cspeller *sp = cspeller_test::make({{"word", 5}}, {}, false);
  EXPECT_EQ(save_cspeller("/nonexistent-dir/c.bin", sp), 0);
  EXPECT_TRUE(hooks.saw("/nonexistent-dir/c.bin: cannot open file for writing"));
  rm_cspeller(sp, 0);
}

}  // namespace
