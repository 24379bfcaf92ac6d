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
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/fast_sets.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "foundation/g_hash.h"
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

class IndexFiles : public classic_test::FolderIndexes {
 protected:
  void SetUp() override { open_folder("classic_io_", "[a-z]"); }
  kx_index *build(const std::vector<std::string> &texts, const std::string &tag) {
    return classic_test::build_from_texts(dir_, texts, tk_, tag);
  }
  std::string prefix(const char *name = "ix") const { return (dir_ / name).string(); }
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
  kx_index *with_aux = keep(build({"red"}, "m"));
  kx_index *aux = build({"red blue", "blue"}, "a");
  switch_aux_kx_index(with_aux, aux);
  rm_kx_index(aux, 0);
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  ASSERT_EQ(save_index_kx_index(prefix("aux").c_str(), with_aux), 1);
  for (const std::string &p : {prefix(), prefix("aux")}) {
    const Bytes idx = file_bytes(p + ".idx");
    const Bytes body(idx.begin() + 8, idx.end());
    for (size_t cut = 0; cut < body.size(); ++cut) {
      ReportLog log;
      MemoryFile in(Bytes(body.begin(), body.begin() + static_cast<long>(cut)));
      kx_index *r = read_idx_kx_index(in.stream());
      EXPECT_EQ(r, nullptr) << p << " cut at " << cut;
      if (r != nullptr) rm_kx_index(r, 0);
      std::rewind(in.stream());
      r = read_kx_index_old(in.stream());
      EXPECT_EQ(r, nullptr) << p << " cut at " << cut;
      if (r != nullptr) rm_kx_index(r, 0);
    }
  }
}

TEST_F(IndexFiles, AuxiliaryIndexSavedWithItsMain) {
  kx_index *main = keep(build({"red green"}, "m"));
  kx_index *aux = build({"green blue", "blue"}, "a");
  switch_aux_kx_index(main, aux);
  rm_kx_index(aux, 0);
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), main), 1);
  // Field 9 of the main record and of the nested one: no alphabet (the
  // alphabet is P".alph").
  const Bytes idx = file_bytes(prefix() + ".idx");
  MemoryFile in(Bytes(idx.begin() + 8, idx.end()));
  kx_index *records = keep(read_idx_kx_index(in.stream()));
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->alph, nullptr);
  ASSERT_EQ(records->has_aux, 1);
  ASSERT_NE(records->aux, nullptr);
  EXPECT_EQ(records->aux->alph, nullptr);
  EXPECT_EQ(get_nb_doc_kx_index(records->aux), 2u);
  kx_index *loaded = keep(load_kx_index(prefix().c_str()));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->alph, nullptr);
  EXPECT_NE(loaded->alph->inString(loaded->alph, "green", nullptr), 100000000u);
  EXPECT_EQ(get_nb_doc_kx_index(loaded), 1u);
}

// A loaded index saved under another prefix takes its postings and
// occurrence files along: the new prefix stands on its own.
TEST_F(IndexFiles, LoadedIndexSavedElsewhereCarriesItsPostings) {
  kx_index *built = keep(build({"one two two", "two three"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  kx_index *loaded = load_kx_index(prefix().c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(save_index_kx_index(prefix("other").c_str(), loaded), 1);
  rm_kx_index(loaded, 0);
  EXPECT_EQ(file_bytes(prefix("other") + ".td"), file_bytes(prefix() + ".td"));
  EXPECT_EQ(file_bytes(prefix("other") + ".tocc"), file_bytes(prefix() + ".tocc"));
  for (const char *suffix : {".idx", ".alph", ".td", ".tocc"}) fs::remove(prefix() + suffix);
  kx_index *again = keep(load_kx_index(prefix("other").c_str()));
  ASSERT_NE(again, nullptr);
  const uint32_t two = again->alph->inString(again->alph, "two", nullptr);
  dl_tab *out = init_dl_tab(8);
  ASSERT_EQ(get_td_kx_index(out, two, again), 2u);
  EXPECT_EQ(out->cells[0], 0);
  EXPECT_EQ(out->cells[1], 2);
  EXPECT_EQ(out->cells[3], 1);
  EXPECT_EQ(out->cells[4], 1);
  free_dl_tab(out);
}

// The postings patch table: read whole, it replaces the boolean terms;
// any count or offset the file cannot hold refuses the index.
TEST_F(IndexFiles, PostingsPatchTableIsCheckedAgainstItsFile) {
  kx_index *built = keep(build({"one two", "two"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  auto write_idxp = [&](const std::vector<int32_t> &words, const std::string &tail) {
    Bytes b = classic_test::ints_of(words);
    b.insert(b.end(), tail.begin(), tail.end());
    std::ofstream(prefix() + ".idxp", std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                             static_cast<long>(b.size()));
  };
  // m = 1: counts 0 0, offsets 0 0; btpos 0 1; L = 2: 100000000 twice; B = 2.
  write_idxp({1, 0, 0, 0, 0, 0, 1, 2, 100000000, 100000000, 2}, std::string("\0\0", 2));
  {
    ReportLog log;
    kx_index *loaded = keep(load_kx_index(prefix().c_str()));
    ASSERT_NE(loaded, nullptr) << log.text();
    EXPECT_EQ(loaded->postings_patch_flag, 1u);
    EXPECT_EQ(loaded->patched_term_count, 1u);
  }
  struct Case {
    std::vector<int32_t> words;
    std::string tail;
  } cases[] = {
      {{-1}, ""},                                                           // negative m
      {{1 << 29, 0, 0}, ""},                                                // m beyond the file
      {{1, 0, 0, 0, 0, 0, 1, -1}, ""},                                      // negative L
      {{1, 0, 0, 0, 0, 0, 9, 2, 100000000, 100000000, 2}, std::string(2, '\0')},  // btpos beyond L
      {{1, 0, 0, 0, 0, 0, 1, 2, 100000000, 100000000, 50}, std::string(2, '\0')}, // B beyond the file
      {{1, 0, 0, 0}, ""},                                                   // cut short
  };
  for (const Case &k : cases) {
    write_idxp(k.words, k.tail);
    ReportLog log;
    EXPECT_EQ(load_kx_index(prefix().c_str()), nullptr) << k.words.size();
    EXPECT_TRUE(log.saw("Bad postings patch in file.\n")) << log.text();
  }
}

TEST_F(IndexFiles, EmptyOrMissingIndexFileGivesNoIndexQuietly) {
  ReportLog log;
  EXPECT_EQ(load_kx_index(prefix("none").c_str()), nullptr);
  std::ofstream(prefix("empty") + ".idx");
  EXPECT_EQ(load_kx_index(prefix("empty").c_str()), nullptr);
  EXPECT_EQ(log.count(), 0u);
}

TEST_F(IndexFiles, NarrowPostingsOpenNoOccurrenceFile) {
  kx_index *built = keep(build({"one two"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  kx_index *loaded = load_kx_index(prefix().c_str());
  ASSERT_NE(loaded, nullptr);
  loaded->posting_width = 2;
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), loaded), 1);
  rm_kx_index(loaded, 0);
  fs::remove(prefix() + ".tocc");
  ReportLog log;
  kx_index *again = keep(load_kx_index(prefix().c_str()));
  ASSERT_NE(again, nullptr) << log.text();
  EXPECT_EQ(again->occurrences_in_file, 1u);
  EXPECT_EQ(again->occurrence_file, nullptr);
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

// Type changes and index patches belong to the upkeep, reached through its
// service table: while the table is empty the loader passes those files
// over with a warning; once filled, it calls them.
TEST_F(IndexFiles, PatchFilesGoThroughTheServiceTable) {
  kx_index *built = keep(build({"one two"}, "d"));
  ASSERT_EQ(save_index_kx_index(prefix().c_str(), built), 1);
  std::ofstream(prefix() + ".modif") << "0\t0\t1\t1\n";
  std::ofstream(prefix() + ".patch") << "x";
  kx_index_patch_services &table = kx_index_patch_service_table();
  const kx_index_patch_services saved = table;
  table = {};
  {
    ReportLog log;
    kx_index *loaded = keep(load_kx_index(prefix().c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(log.saw(prefix() + ".modif: passed over: no index patch services\n")) << log.text();
    EXPECT_TRUE(log.saw(prefix() + ".patch: passed over: no index patch services\n")) << log.text();
  }
  static int type_changes = 0, reads = 0;
  static kx_index_patch record{};
  table.init = [] { return &record; };
  table.rm = [](kx_index_patch *) {};
  table.read = [](kx_index_patch *, FILE *) { return ++reads, 1; };
  table.load_type_changes = [](kx_index *, const char *) { ++type_changes; };
  kx_index *loaded = load_kx_index(prefix().c_str());
  table = saved;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(type_changes, 1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(loaded->patch, &record);
  loaded->patch = nullptr;
  rm_kx_index(loaded, 0);
}

// Document sets keyed by external ids come to the index's internal ids; a
// document the index does not know is listed under 100000000.
TEST_F(IndexFiles, DocumentSetsTakeTheIndexsInternalIds) {
  kx_index *index = keep(build({"a", "b", "c"}, "d"));
  // External ids 10, 11, 12 for the internal 0, 1, 2.
  for (uint32_t i = 0; i < 3; ++i) index->docs->extern_ids->cells[i] = static_cast<int32_t>(10 + i);
  g_hash_long *map = init_g_hash_long(8);
  for (uint32_t i = 0; i < 3; ++i) add_elt_g_hash_long(map, 10 + i, i);
  free_g_hash_long(index->docs->extern_to_intern);
  index->docs->extern_to_intern = map;
  MemoryFile f(classic_test::ints_of({4, 11, 11, 12, 99, 1, 2, 3, 4}));
  index->sets = read_fast_sets(f.stream());
  ASSERT_NE(index->sets, nullptr);
  convert_to_internal_ids_fast_sets(index);
  dl_tab *out = init_dl_tab(4);
  ASSERT_EQ(get_sets_fast_sets(out, 1, index->sets), 2);
  EXPECT_EQ(out->cells[0], 1);
  EXPECT_EQ(out->cells[1], 2);
  ASSERT_EQ(get_sets_fast_sets(out, 2, index->sets), 1);
  EXPECT_EQ(out->cells[0], 3);
  ASSERT_EQ(get_sets_fast_sets(out, 100000000u, index->sets), 1);
  EXPECT_EQ(out->cells[0], 4);
  EXPECT_EQ(get_sets_fast_sets(out, 11, index->sets), 0);
  free_dl_tab(out);
}

}  // namespace
