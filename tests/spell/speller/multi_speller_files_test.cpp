// The multi-language speller's block and file: what is written reads
// back; a damaged block gives its message and no speller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/binio.h"
#include "morphology/lid.h"
#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller.h"
#include "spell/speller/thread_speller.h"
#include "support/file_bytes.h"
#include "support/recording_hook.h"
#include "support/saver_checks.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

using namespace multi_test;

using quv_test::bytes_of;
using quv_test::le32;

class MultiSpellerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(speller_files::get().built);
    dir = quv_test::scratch_dir("multi_files_", true);
    english = load_thread_speller(speller_files::get().english.c_str(), 0);
    german = load_thread_speller(speller_files::get().german.c_str(), 0);
    ASSERT_TRUE(english && german);
    lid = small_identifier({{kGerman, {"haus"}}, {kEnglish, {"house"}}});
    tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
    thread_speller *primary[] = {english, german};
    thread_speller *keyed[] = {nullptr, german};
    const int32_t ids[] = {kEnglish, kGerman};
    ms = build_multi_speller(2, lid, primary, keyed, ids, tk);
    path = (dir / "spell.ms").string();
  }
  void TearDown() override {
    rm_multi_speller(ms, 0);
    rm_thread_speller(english, 0);
    rm_thread_speller(german, 0);
    rm_language_id(lid, 0);
    rm_tokenizer_o(tk, 0);
    std::filesystem::remove_all(dir);
  }
  std::string saved() {
    EXPECT_EQ(save_multi_speller(path.c_str(), ms), 1);
    return bytes_of(path);
  }
  std::filesystem::path dir;
  thread_speller *english = nullptr, *german = nullptr;
  language_id *lid = nullptr;
  tokenizer_o *tk = nullptr;
  multi_speller *ms = nullptr;
  std::string path;
};

TEST_F(MultiSpellerFile, SavedSpellerReadsBack) {
  const std::string bytes = saved();
  EXPECT_EQ(bytes.substr(0, 20),
            le32(106) + le32(MULTI_SPELLER_TYPE) + le32(MULTI_SPELLER_TYPE) + le32(2) + le32(2));
  multi_speller *back = load_multi_speller(path.c_str(), 3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner_tag, 3);
  ASSERT_EQ(back->nb_languages, 2u);
  EXPECT_EQ(back->lang_ids[0], kEnglish);
  EXPECT_EQ(back->lang_ids[1], kGerman);
  EXPECT_NE(back->primary_spellers[0], nullptr);
  EXPECT_EQ(back->key_spellers[0], nullptr);
  ASSERT_NE(back->key_spellers[1], nullptr);
  EXPECT_EQ(back->key_spellers[1]->owner_tag, 3u);
  EXPECT_EQ(back->nb_id_slots, static_cast<uint32_t>(kGerman) + 1);
  EXPECT_EQ(back->id_index[kGerman], 1);
  EXPECT_NE(back->lid, nullptr);
  EXPECT_NE(back->tokenizer, nullptr);
  EXPECT_EQ(get_speller_multi_speller(back, kGerman, 0), back->key_spellers[1]);
  rm_multi_speller(back, 3);
}

TEST_F(MultiSpellerFile, KeySlotsCannotBeWrittenAndTheOldFileStays) {
  const std::string bytes = saved();
  add_key_speller_multi_speller(ms, "fr", german);
  EXPECT_EQ(save_multi_speller(path.c_str(), ms), 0);
  EXPECT_EQ(bytes_of(path), bytes);
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

// Saves went through the fixed name "<path>.partial", which two writers share.
TEST_F(MultiSpellerFile, FailedSaveKeepsTheEarlierFile) {
  quv_test::expect_saver_keeps_earlier_files(
      dir, [this](const char *p) { return save_multi_speller(p, ms); });
}

TEST_F(MultiSpellerFile, EmptySpellerWritesNoSlots) {
  multi_speller *empty = init_multi_speller();
  const std::string empty_path = (dir / "empty.ms").string();
  ASSERT_EQ(save_multi_speller(empty_path.c_str(), empty), 1);
  EXPECT_EQ(bytes_of(empty_path), le32(106) + le32(MULTI_SPELLER_TYPE) + le32(MULTI_SPELLER_TYPE) +
                                      le32(2) + le32(0) + le32(100000000) + le32(0) +
                                      le32(100000000));
  multi_speller *back = load_multi_speller(empty_path.c_str(), 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_languages, 0u);
  rm_multi_speller(back, 0);
  rm_multi_speller(empty, 0);
}

// Version 1 holds plain speller blocks, each wrapped without compound
// speller, and no key spellers.
TEST_F(MultiSpellerFile, VersionOneWrapsSpellerBlocks) {
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, 106, MULTI_SPELLER_TYPE);
  kx_write_int32_t(f, MULTI_SPELLER_TYPE);
  kx_write_int32_t(f, 1);
  kx_write_int32_t(f, 1);
  write_language_id(f, lid);
  write_speller(f, german->speller);
  kx_write_int32_t(f, kGerman);
  kx_write_int32_t(f, 0);
  kx_write_int32_t(f, 100000000);
  fclose(f);
  multi_speller *back = load_multi_speller(path.c_str(), 0);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->nb_languages, 1u);
  ASSERT_NE(back->primary_spellers[0], nullptr);
  EXPECT_NE(back->primary_spellers[0]->speller, nullptr);
  EXPECT_EQ(back->primary_spellers[0]->cspeller, nullptr);
  EXPECT_EQ(back->key_spellers[0], nullptr);
  EXPECT_EQ(get_speller_multi_speller(back, kGerman, 1), back->primary_spellers[0]);
  rm_multi_speller(back, 0);
}

struct BadBlock {
  const char *name;
  size_t at;  // byte offset of the int32 replaced (from the file's start)
  int32_t value;
};

// Offsets: 8 the type word, 12 the version, 16 the count.
const BadBlock kBadBlocks[] = {
    {"VersionThree", 12, 3},
    {"VersionZero", 12, 0},
    {"NegativeCount", 16, -1},
    {"CountBeyondTheFile", 16, 1 << 28},
};

class MultiSpellerBadBlock : public MultiSpellerFile,
                             public ::testing::WithParamInterface<BadBlock> {};

TEST_P(MultiSpellerBadBlock, MessageAndNoSpeller) {
  std::string bytes = saved();
  bytes.replace(GetParam().at, 4, le32(GetParam().value));
  std::ofstream(path, std::ios::binary) << bytes;
  RecordingHooks hooks;
  EXPECT_EQ(load_multi_speller(path.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw("Bad multi-language speller in file.\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiSpellerBadBlock, ::testing::ValuesIn(kBadBlocks),
                         [](const auto &info) { return std::string(info.param.name); });

// The tail: ids, the index, the tokenizer marker. An id or an index entry
// out of range is refused.
TEST_F(MultiSpellerFile, TailValuesOutOfRangeAreRefused) {
  const std::string bytes = saved();
  // The tail after the key spellers: 2 ids, m = 6, 6 entries, then the
  // tokenizer; find it from the end by the tokenizer's size.
  std::string tk_bytes;
  {
    char *buf = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buf, &size);
    write_tokenizer_o(tk, mem);
    fclose(mem);
    tk_bytes.assign(buf, size);
    free(buf);
  }
  const size_t index_at = bytes.size() - tk_bytes.size() - 6 * 4;
  const size_t ids_at = index_at - 4 - 2 * 4;
  ASSERT_EQ(bytes.substr(ids_at, 8), le32(kEnglish) + le32(kGerman));
  const std::pair<size_t, int32_t> edits[] = {
      {ids_at, 300}, {ids_at, -2}, {index_at - 4, 301}, {index_at + 4 * kGerman, 2},
      {index_at + 4 * kGerman, -1}, {bytes.size() - tk_bytes.size(), 12345},
  };
  for (const auto &[at, value] : edits) {
    std::string bad = bytes;
    bad.replace(at, 4, le32(value));
    std::ofstream(path, std::ios::binary) << bad;
    RecordingHooks hooks;
    EXPECT_EQ(load_multi_speller(path.c_str(), 0), nullptr) << at << " " << value;
    EXPECT_GT(hooks.count(), 0u);
  }
}

TEST_F(MultiSpellerFile, EveryTruncationGivesNone) {
  const std::string bytes = saved();
  const std::string cut = (dir / "cut.ms").string();
  // Every byte of the header and the small fields, then every 61st byte.
  for (size_t n = 0; n < bytes.size(); n += n < 64 ? 1 : 61) {
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, n);
    RecordingHooks hooks;
    multi_speller *back = load_multi_speller(cut.c_str(), 0);
    EXPECT_EQ(back, nullptr) << "cut at " << n;
    EXPECT_GT(hooks.count(), 0u) << "cut at " << n;
    rm_multi_speller(back, 0);
  }
}

TEST_F(MultiSpellerFile, ForeignOrMissingFilesAreReported) {
  RecordingHooks hooks;
  EXPECT_EQ(load_multi_speller("/nonexistent/spell.ms", 0), nullptr);
  EXPECT_TRUE(hooks.saw("Cannot open /nonexistent/spell.ms."));
  const std::string other = write_file(dir, "other.ms", le32(106) + le32(32098) + le32(0));
  EXPECT_EQ(load_multi_speller(other.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + other + "."));
}

}  // namespace
