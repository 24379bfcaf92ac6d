// The ranked speller's file, its versions and damaged forms, and the
// configuration line with its items.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "rspeller_fixtures.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/speller.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/thread_speller.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"

namespace {

namespace fs = std::filesystem;

// A ranked speller of a few words with a frequency classifier.
rspeller *small_rspeller(bool blacklist) {
  rspeller *rs = init_rspeller();
  rs->speller = init_thread_speller(rspell_test::edit_speller({"cat", "cot", "dog"}), nullptr);
  rs->simple_freq = rspell_test::classifier_of("cat,12\ncot,3\n");
  rs->restrict_whitespace = 1;
  if (blacklist) {
    rs->blacklisted_sugg = rspell_test::classifier_of("cot,x\n", 1);
    rs->has_blacklist = 1;
  }
  return rs;
}

std::string bytes_of(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t word_at(const std::string &bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<int32_t>(v);
}

int32_t entry_number(const classifier *cl, const char *key) {
  d_string *out = init_d_string(8);
  const int32_t found = lookup_string_entry_classifier(out, key, 0, cl, nullptr);
  const int32_t n = found ? std::atoi(get_buff_d_string(out)) : -1;
  free_d_string(out);
  return n;
}

class RspellerFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("rsfile", true); }
  void TearDown() override {
    set_kx_write_time_stamp(0);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

struct VersionCase {
  const char *name;
  int32_t date;
  bool blacklist;
  int32_t version;
  bool has_encoding;
};

class RspellerVersions : public RspellerFile, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RspellerVersions, WrittenByTheDateAndReadBack) {
  rspeller *rs = small_rspeller(GetParam().blacklist);
  rs->encoding = 7;
  set_kx_write_time_stamp(GetParam().date);
  const fs::path path = dir_ / "small.rs";
  ASSERT_EQ(save_rspeller(path.c_str(), rs), 1);
  set_kx_write_time_stamp(0);
  const std::string bytes = bytes_of(path);
  EXPECT_EQ(word_at(bytes, 0), RSPELLER_FAMILY);
  EXPECT_EQ(word_at(bytes, 4), RSPELLER_TYPE);
  EXPECT_EQ(word_at(bytes, 8), RSPELLER_TYPE);
  EXPECT_EQ(word_at(bytes, 12), GetParam().version);
  // The speller block follows at once when there is no encoding field.
  EXPECT_EQ(word_at(bytes, GetParam().has_encoding ? 20 : 16), SPELLER_TYPE);
  rspeller *back = load_rspeller(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->encoding, GetParam().has_encoding ? 7 : 3);
  EXPECT_EQ(back->has_blacklist, GetParam().blacklist ? 1 : 0);
  EXPECT_EQ(back->restrict_whitespace, 1);
  ASSERT_NE(back->simple_freq, nullptr);
  EXPECT_EQ(entry_number(back->simple_freq, "cat"), 12);
  // Missing classifiers come back empty.
  ASSERT_NE(back->variations, nullptr);
  ASSERT_NE(back->compound_freq, nullptr);
  EXPECT_EQ(lookup_entry_classifier("cat", '/', back->variations), 0);
  ASSERT_NE(back->speller, nullptr);
  ASSERT_NE(back->speller->speller, nullptr);
  rm_rspeller(back, 0);
  rm_rspeller(rs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, RspellerVersions,
    ::testing::Values(VersionCase{"NewestWithBlacklist", 0, true, 3, true},
                      VersionCase{"NewestWithout", 0, false, 3, true},
                      VersionCase{"OldWithBlacklist", 20030728, true, 2, false},
                      VersionCase{"OldWithout", 20030101, false, 1, false},
                      VersionCase{"OnTheCutDate", 20030729, true, 3, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct DamageCase {
  const char *name;
  size_t patch_at;  // offset of an int32 replaced; 0 for none
  int32_t value;
  size_t keep;      // bytes kept; 0 keeps all
  const char *message;
};

class RspellerDamage : public RspellerFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RspellerDamage, GivesTheMessageAndNoSpeller) {
  rspeller *rs = small_rspeller(true);
  const fs::path path = dir_ / "damaged.rs";
  ASSERT_EQ(save_rspeller(path.c_str(), rs), 1);
  rm_rspeller(rs, 0);
  std::string bytes = bytes_of(path);
  if (GetParam().patch_at)
    for (int i = 0; i < 4; i++)
      bytes[GetParam().patch_at + i] =
          static_cast<char>((static_cast<uint32_t>(GetParam().value) >> (8 * i)) & 0xff);
  if (GetParam().keep) bytes.resize(bytes.size() - GetParam().keep);
  std::ofstream(path, std::ios::binary) << bytes;
  RecordingHooks hooks;
  EXPECT_EQ(load_rspeller(path.c_str()), nullptr);
  if (*GetParam().message) {
    EXPECT_TRUE(hooks.saw(GetParam().message)) << (hooks.count() ? hooks.reports()[0].text : "");
  } else {
    EXPECT_GT(hooks.count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RspellerDamage,
    ::testing::Values(
        DamageCase{"HeaderType", 4, 12, 0, ""},
        DamageCase{"BlockType", 8, 12, 0, "Incorrect file type (12)\n"},
        DamageCase{"Version", 12, 4, 0, "Unknown format version (4)\n"},
        DamageCase{"LastBlacklistByte", 0, 0, 1, ""},
        DamageCase{"WithoutBlacklist", 0, 0, 40, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RspellerFile, LoadReportsAForeignHeaderWithItsType) {
  const fs::path path = dir_ / "other.rs";
  FILE *f = std::fopen(path.c_str(), "wb");
  write_file_type(f, 106, 32098);
  std::fclose(f);
  RecordingHooks hooks;
  EXPECT_EQ(load_rspeller(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path.string() + ": unknown file type (32098)\n"));
  EXPECT_EQ(load_rspeller((dir_ / "missing.rs").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw((dir_ / "missing.rs").string() + ": cannot open file\n"));
}

// ---------------------------------------------------------------------------
// Configuration line

class RspellerLine : public RspellerFile {
 protected:
  void SetUp() override {
    RspellerFile::SetUp();
    rspeller *rs = small_rspeller(false);
    ASSERT_EQ(save_rspeller((dir_ / "main.rs").c_str(), rs), 1);
    rm_rspeller(rs, 0);
    ts_path_ = dir_ / "words.tsp";
    thread_speller *ts = init_thread_speller(rspell_test::edit_speller({"cat", "dog"}), nullptr);
    ASSERT_EQ(save_thread_speller(ts_path_.c_str(), ts), 1);
    rm_thread_speller(ts, 0);
    write("variants.txt", "colour,color\n");
    write("freq.txt", "cat,5\n");
    write("excluded.txt", "qwerty\n");
    write("predefined.txt", "teh,the\n");
  }
  fs::path write(const std::string &name, const std::string &text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  rspeller *line(const std::string &text) {
    return load_from_line_rspeller(text.c_str(), dir_.c_str());
  }
  fs::path ts_path_;
};

TEST_F(RspellerLine, RankedFileAloneKeepsItsPartsButNotItsWhitespaceFlag) {
  rspeller *rs = line("en: main.rs");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->restrict_whitespace, 0);
  EXPECT_EQ(entry_number(rs->simple_freq, "cat"), 12);
  rm_rspeller(rs, 0);
}

struct WhitespaceCase {
  const char *name;
  const char *items;
  int32_t flag;
};

class RspellerWhitespace : public RspellerLine,
                           public ::testing::WithParamInterface<WhitespaceCase> {};

TEST_P(RspellerWhitespace, OneCharacterIsTheValue) {
  rspeller *rs = line(std::string("en: ") + GetParam().items);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->restrict_whitespace, GetParam().flag);
  rm_rspeller(rs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RspellerWhitespace,
    ::testing::Values(WhitespaceCase{"One", "RESTRICT_WHITESPACE_TO_COMPOUND=1, main.rs", 1},
                      WhitespaceCase{"Zero", "main.rs,RESTRICT_WHITESPACE_TO_COMPOUND=0", 0},
                      WhitespaceCase{"SecondCharacterStartsTheNextItem",
                                     "RESTRICT_WHITESPACE_TO_COMPOUND=1main.rs", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RspellerLine, ThreadSpellerWithItsClassifiersAndWordLists) {
  set_trace_build_classifier(0);
  classifier *variants = rspell_test::classifier_of("colour,color\n");
  ASSERT_EQ(save_classifier((dir_ / "variants.cl").c_str(), variants), 1);
  rm_classifier(variants, 0);
  classifier *freq = rspell_test::classifier_of("cat,5\n");
  ASSERT_EQ(save_classifier((dir_ / "freq.cl").c_str(), freq), 1);
  rm_classifier(freq, 0);
  rspeller *rs = line("en : words.tsp, SIMPLE_FREQ=freq.cl, VARIATIONS=variants.cl,"
                      "EXCLUDED_WORDS=excluded.txt, PREDEFINED=predefined.txt,"
                      "USER_SIMPLE_FREQ=freq.txt");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->encoding, 3);
  EXPECT_EQ(entry_number(rs->simple_freq, "cat"), 5);
  EXPECT_EQ(entry_number(rs->user_simple_freq, "cat"), 5);
  ASSERT_NE(rs->variations, nullptr);
  EXPECT_NE(lookup_entry_classifier("colour", '/', rs->variations), 0);
  ASSERT_NE(rs->speller->accepted_words, nullptr);
  EXPECT_NE(get_info_hash_string("qwerty", rs->speller->accepted_words), 100000000u);
  ASSERT_NE(rs->speller->predefined, nullptr);
  EXPECT_NE(lookup_entry_classifier("teh", '/', rs->speller->predefined), 0);
  rm_rspeller(rs, 0);
}

struct RefusedCase {
  const char *name;
  const char *line;
  const char *message;  // "" for none
};

class RspellerRefused : public RspellerLine, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RspellerRefused, YieldsNone) {
  RecordingHooks hooks;
  std::string message = GetParam().message;
  const auto at = message.find("DIR/");
  if (at != std::string::npos) message.replace(at, 4, dir_.string() + "/");
  EXPECT_EQ(line(GetParam().line), nullptr);
  if (message.empty()) {
    EXPECT_EQ(hooks.count(), 0u);
  } else {
    EXPECT_TRUE(hooks.saw(message)) << (hooks.count() ? hooks.reports()[0].text : "none");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RspellerRefused,
    ::testing::Values(
        RefusedCase{"UnreadableVariations", "en: words.tsp, SIMPLE_FREQ=freq.cl, VARIATIONS=nothing.cl",
                    "Cannot open DIR/nothing.cl.\n"},
        RefusedCase{"NoMainDictionary", "en: SIMPLE_FREQ=freq.cl", ""},
        RefusedCase{"NoColon", "en words.tsp", "Ignoring invalid line in config file. en words.tsp"},
        RefusedCase{"ImageMissing", "en: main.srs", "DIR/main.srs: cannot open file\n"},
        RefusedCase{"MissingRankedFile", "en: other.rs", "DIR/other.rs: cannot open file\n"}),
    [](const auto &info) { return std::string(info.param.name); });

rspeller *g_mapped = nullptr;
rspeller *fake_image(const char *) { return g_mapped; }

TEST_F(RspellerLine, ImageNamesGoToTheHookOnlyByTheirEnding) {
  g_mapped = small_rspeller(false);
  set_rspeller_image_hook(fake_image);
  rspeller *rs = line("en: main.srs");
  EXPECT_EQ(rs, g_mapped);
  // ".srs" inside a folder name is an ordinary ranked speller file.
  fs::create_directories(dir_ / "x.srs");
  fs::copy_file(dir_ / "main.rs", dir_ / "x.srs" / "main.rs");
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_from_line_rspeller("en: x.srs/main.rs", nullptr), nullptr);
    EXPECT_TRUE(hooks.saw("x.srs/main.rs: cannot open file\n"));  // read as a file, not mapped
  }
  rspeller *in_folder = load_from_line_rspeller(("en: " + (dir_ / "x.srs" / "main.rs").string()).c_str(), nullptr);
  ASSERT_NE(in_folder, nullptr);
  EXPECT_NE(in_folder, g_mapped);
  rm_rspeller(in_folder, 0);
  set_rspeller_image_hook(nullptr);
  rm_rspeller(g_mapped, 0);
  g_mapped = nullptr;
}

TEST_F(RspellerLine, ConfigFileReadsItsFirstLineInItsFolder) {
  write("ranked.cfg", "en: main.rs\nignored line\n");
  rspeller *rs = load_config_rspeller((dir_ / "ranked.cfg").c_str());
  ASSERT_NE(rs, nullptr);
  rm_rspeller(rs, 0);
  write("empty.cfg", "");
  EXPECT_EQ(load_config_rspeller((dir_ / "empty.cfg").c_str()), nullptr);
  RecordingHooks hooks;
  EXPECT_EQ(load_config_rspeller((dir_ / "none.cfg").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw((dir_ / "none.cfg").string() + ": cannot open file\n"));
}

}  // namespace
