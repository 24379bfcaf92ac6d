// The index record and its files: counts and companions of the record, the
// index-type block, the record read and written again byte for byte, an
// auxiliary index saved with its main one, empty and damaged files, and a
// failed save that leaves the earlier files alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::Bytes;
using classic_test::MemoryFile;
using classic_test::ReportLog;

Bytes file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class IndexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_io_");
    tk_ = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
    add_count_tokenizer_o(tk_);
  }
  void TearDown() override {
    for (kx_index *i : indexes_) rm_kx_index(i, 0);
    rm_tokenizer_o(tk_, 0);
    fs::remove_all(dir_);
  }
  kx_index *build(const std::vector<std::string> &texts, const std::string &tag) {
    std::vector<std::string> names;
    for (size_t i = 0; i < texts.size(); ++i) {
      names.push_back((dir_ / (tag + std::to_string(i))).string());
      std::ofstream(names.back(), std::ios::binary) << texts[i];
    }
    std::vector<const char *> paths;
    for (const auto &n : names) paths.push_back(n.c_str());
    paths.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    kx_index *index = build_from_local_files_kx_index(paths.data(), tk_, nullptr);
    ::testing::internal::GetCapturedStderr();
    return index;
  }
  kx_index *keep(kx_index *i) {
    if (i != nullptr) indexes_.push_back(i);
    return i;
  }
  std::string prefix(const char *name = "ix") const { return (dir_ / name).string(); }
  fs::path dir_;
  tokenizer_o *tk_ = nullptr;
  std::vector<kx_index *> indexes_;
};

TEST_F(IndexFiles, CountsAndCompanionsOfTheRecord) {
  kx_index *index = init_kx_index();
  index->ref_count = 3;
  rm_kx_index(index, 7);  // a foreign owner changes nothing
  EXPECT_EQ(index->ref_count, 3);
  rm_kx_index(index, 0);
  EXPECT_EQ(index->ref_count, 2);
  index->ref_count = 0;
  index->ft = init_dl_tab(4);
  index->ft->cells[2] = 5;
  index->highest_term_id = 3;
  index->has_aux = 1;  // the flag without an index
  EXPECT_EQ(get_combined_ft_kx_index(2, index), 5u);
  index->has_aux = 0;
  kx_index *first = init_kx_index();
  kx_index *second = init_kx_index();
  first->ref_count = 1;  // the test's holding
  switch_aux_kx_index(index, first);
  EXPECT_EQ(first->ref_count, 2);
  switch_aux_kx_index(index, second);
  EXPECT_EQ(first->ref_count, 1);  // released by the switch
  EXPECT_EQ(get_aux_idx_kx_index(index), second);
  rm_kx_index(second, 0);  // its maker's holding: the index keeps its own
  rm_kx_index(first, 0);
  rm_kx_index(index, 0);
}

TEST_F(IndexFiles, IndexTypeBlockAndItsDamagedForms) {
  index_type *t = init_index_type();
  t->saved_word = 9;
  t->token_positions = 0;
  for (int k = 0; k < 6; ++k) t->config[k] = 10 + k;
  MemoryFile out;
  ASSERT_EQ(write_index_type(out.stream(), t), 1);
  const Bytes b = out.bytes();
  EXPECT_EQ(classic_test::le_ints(b), (std::vector<int32_t>{887234, 2, 10, 11, 12, 13, 14, 15, 0, 9}));
  MemoryFile in(b);
  index_type *r = read_index_type(in.stream());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->saved_word, 9);
  EXPECT_EQ(r->config[5], 15);
  rm_index_type(r, 0);
  rm_index_type(t, 0);
  struct Case {
    std::vector<int32_t> words;
    const char *message;
  } cases[] = {
      {{887235, 2}, "Incorrect object type (887235)\n"},
      {{887234, 3}, "Unknown version (3)\n"},
      {{887234, 2, 1, 2}, "Bad index type in file.\n"},
  };
  for (const Case &k : cases) {
    ReportLog log;
    MemoryFile bad(classic_test::ints_of(k.words));
    EXPECT_EQ(read_index_type(bad.stream()), nullptr);
    EXPECT_TRUE(log.saw(k.message)) << log.text();
  }
}

TEST_F(IndexFiles, RecordReadAndWrittenAgainGivesTheSameBytes) {
  kx_index *built = keep(build({"one two", "two three three"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  const Bytes idx = file_bytes(prefix() + ".idx");
  ASSERT_GT(idx.size(), 8u);
  MemoryFile in(Bytes(idx.begin() + 8, idx.end()));
  kx_index *read = keep(read_idx_kx_index(in.stream()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->postings_in_file, 1u);
  MemoryFile out;
  ASSERT_EQ(write_kx_index(out.stream(), read), 1);
  EXPECT_EQ(out.bytes(), Bytes(idx.begin() + 8, idx.end()));
}

TEST_F(IndexFiles, EveryShortenedRecordIsRefused) {
  kx_index *built = keep(build({"one two", "two three three"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  const Bytes idx = file_bytes(prefix() + ".idx");
  const Bytes body(idx.begin() + 8, idx.end());
  for (size_t cut = 0; cut < body.size(); ++cut) {
    ReportLog log;
    MemoryFile in(Bytes(body.begin(), body.begin() + static_cast<long>(cut)));
    kx_index *r = read_idx_kx_index(in.stream());
    EXPECT_EQ(r, nullptr) << "cut at " << cut;
    if (r != nullptr) rm_kx_index(r, 0);
  }
}

TEST_F(IndexFiles, AuxiliaryIndexSavedWithItsMain) {
  kx_index *main = keep(build({"red green"}, "m"));
  kx_index *aux = build({"green blue", "blue"}, "a");
  switch_aux_kx_index(main, aux);
  rm_kx_index(aux, 0);
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), main), 1);
  // Field 9 of the main record and of the nested one: no alphabet.
  const std::vector<int32_t> words = classic_test::le_ints(file_bytes(prefix() + ".idx"));
  int absent_alphabets = 0;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == 8533) ++absent_alphabets;
  EXPECT_EQ(absent_alphabets, 0);
  kx_index *loaded = keep(load_kx_index(prefix().c_str()));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->alph, nullptr);
  EXPECT_NE(loaded->alph->inString(loaded->alph, "green", nullptr), 100000000u);
  EXPECT_EQ(get_nb_doc_kx_index(loaded), 1u);
}

TEST_F(IndexFiles, EmptyOrMissingIndexFileGivesNoIndexQuietly) {
  ReportLog log;
  EXPECT_EQ(load_kx_index(prefix("none").c_str()), nullptr);
  std::ofstream(prefix("empty") + ".idx");
  EXPECT_EQ(load_kx_index(prefix("empty").c_str()), nullptr);
  EXPECT_EQ(log.count(), 0u);
}

TEST_F(IndexFiles, MissingPostingsFileIsReported) {
  kx_index *built = keep(build({"one two"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  fs::remove(prefix() + ".td");
  ReportLog log;
  EXPECT_EQ(load_kx_index(prefix().c_str()), nullptr);
  EXPECT_TRUE(log.saw(prefix() + ".td: cannot open file\n")) << log.text();
}

TEST_F(IndexFiles, FailedSaveLeavesTheEarlierFilesAsTheyWere) {
  kx_index *first = keep(build({"one two"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), first), 1);
  const Bytes idx = file_bytes(prefix() + ".idx"), td = file_bytes(prefix() + ".td");
  kx_index *second = keep(build({"three four five", "six"}, "e"));
  // A folder where the occurrence file would go: that file cannot be put
  // in place, so none is.
  fs::remove(prefix() + ".tocc");
  fs::create_directory(prefix() + ".tocc");
  std::ofstream(prefix() + ".tocc/x") << "x";
  ReportLog log;
  EXPECT_EQ(save_index_kx_index(prefix().c_str(), second), 0);
  EXPECT_EQ(file_bytes(prefix() + ".idx"), idx);
  EXPECT_EQ(file_bytes(prefix() + ".td"), td);
}

}  // namespace
