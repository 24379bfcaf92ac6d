// Postings readers and cursors over hand-made file-form lists: decoding,
// empty and exact-block lists, skips, the postings patch merge, damaged
// offsets and counts, coded co-occurrence lists, the lock's failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "classic_index/builder.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/postings.h"
#include "classic_index/postings_internal.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "support/scratch_dir.h"

namespace {

using classic_test::Bytes;
using classic_test::ReportLog;

Bytes coded(const std::vector<uint32_t> &values) {
  Bytes b;
  for (uint32_t v : values) {
    unsigned char buf[5];
    const int n = compress_one_long_alpha_byte_32(buf, v);
    b.insert(b.end(), buf, buf + n);
  }
  return b;
}

dl_tab *table(const std::vector<int32_t> &v) {
  dl_tab *t = init_dl_tab(static_cast<uint32_t>(v.size()) + 1);
  for (size_t i = 0; i < v.size(); ++i) t->cells[i] = v[i];
  return t;
}

// An index whose postings file holds the given bytes; per term its ft and
// tdpos; width 2.
struct FileIndex {
  FileIndex(const Bytes &bytes, const std::vector<int32_t> &ft, const std::vector<int32_t> &tdpos) {
    index = init_kx_index();
    index->posting_width = 2;
    index->postings_in_file = 1;
    index->highest_term_id = static_cast<uint32_t>(ft.size()) - 1;
    index->ft = table(ft);
    index->tdpos = table(tdpos);
    index->postings_file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), index->postings_file);
    std::fflush(index->postings_file);
    index->postings_file_size = bytes.size();
  }
  ~FileIndex() { rm_kx_index(index, 0); }
  kx_index *index;
};

std::vector<int32_t> cells(const dl_tab *t, uint32_t n) { return std::vector<int32_t>(t->cells, t->cells + n); }

TEST(PostingsReaders, GapsDecodeToDocumentsInEveryReader) {
  FileIndex f(coded({5, 1, 3, 2}), {2}, {0});
  dl_tab *out = init_dl_tab(2);
  ASSERT_EQ(get_td_kx_index(out, 0, f.index), 2u);
  EXPECT_EQ(cells(out, 4), (std::vector<int32_t>{5, 1, 8, 2}));
  ASSERT_EQ(get_docs_kx_index(out, 0, f.index), 2u);
  EXPECT_EQ(cells(out, 2), (std::vector<int32_t>{5, 8}));
  ASSERT_EQ(get_partial_td_kx_index(out, 0, f.index, 1), 1u);
  EXPECT_EQ(cells(out, 2), (std::vector<int32_t>{5, 1}));
  dl_tab *docs = init_dl_tab(2), *freqs = init_dl_tab(2);
  ASSERT_EQ(get_docs_and_fdts_kx_index(docs, freqs, 0, f.index), 2u);
  EXPECT_EQ(cells(docs, 2), (std::vector<int32_t>{5, 8}));
  EXPECT_EQ(cells(freqs, 2), (std::vector<int32_t>{1, 2}));
  free_dl_tab(docs);
  free_dl_tab(freqs);
  free_dl_tab(out);
}

TEST(PostingsReaders, TermWithoutPostingsGivesNothingAndLeavesOutAlone) {
  FileIndex f(coded({5, 1}), {1, 0}, {0, 2});
  dl_tab *out = init_dl_tab(4);
  out->cells[0] = 77;
  EXPECT_EQ(get_td_kx_index(out, 1, f.index), 0u);
  EXPECT_EQ(get_docs_kx_index(out, 1, f.index), 0u);
  EXPECT_EQ(get_docs_kx_index(out, 9, f.index), 0u);  // above the highest term id
  EXPECT_EQ(term_doc_list_kx_index(out, f.index, 9, 0), 0u);
  EXPECT_EQ(out->cells[0], 77);
  td_list *c = init_td_list(4, 2);
  EXPECT_EQ(get_first_td_list_kx_index(c, 1, f.index), 0u);
  rm_td_list(c);
  free_dl_tab(out);
}

TEST(Cursors, ListOfExactlyOneBlockAndSkips) {
  // Documents 2, 4, 6, 8: gaps 2 each.
  FileIndex f(coded({2, 1, 2, 1, 2, 1, 2, 3}), {4}, {0});
  td_list *c = init_td_list(4, 2);
  ASSERT_EQ(get_first_td_list_kx_index(c, 0, f.index), 4u);
  EXPECT_EQ(get_doc_td_list(c, 3), 8u);
  EXPECT_EQ(get_freq_td_list(c, 3), 3u);
  struct Case {
    uint32_t from, target, want;
  } cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 2, 1}, {0, 5, 2}, {0, 8, 3}, {0, 9, 100000000}, {3, 100, 100000000}};
  for (const Case &k : cases) EXPECT_EQ(skip_doc_td_list(c, k.from, k.target), k.want) << k.from << " " << k.target;
  EXPECT_EQ(get_doc_td_list(c, 4), 100000000u);  // past the list
  rm_td_list(c);
}

TEST(Cursors, BlocksFollowEachOther) {
  std::vector<uint32_t> values;
  std::vector<int32_t> expect;
  for (uint32_t i = 0; i < 23; ++i) {
    values.push_back(i == 0 ? 1 : 3);
    values.push_back(i + 1);
    expect.push_back(static_cast<int32_t>(1 + 3 * i));
  }
  FileIndex f(coded(values), {23}, {0});
  td_list *c = init_td_list(5, 2);
  ASSERT_EQ(get_first_td_list_kx_index(c, 0, f.index), 5u);
  for (uint32_t k = 0; k < 23; ++k) {
    EXPECT_EQ(get_doc_td_list(c, k), static_cast<uint32_t>(expect[k])) << k;
    EXPECT_EQ(get_freq_td_list(c, k), k + 1) << k;
  }
  rm_td_list(c);
  c = init_td_list(5, 2);
  get_first_td_list_kx_index(c, 0, f.index);
  EXPECT_EQ(skip_doc_td_list(c, 0, 50), 17u);  // document 52, in the fourth block
  rm_td_list(c);
}

TEST(Cursors, DamagedCountsAndOffsetsReadOnlyTheFileBytes) {
  const Bytes b = coded({5, 1, 3, 2});
  struct Case {
    int32_t ft, tdpos;
    uint32_t want;
  } cases[] = {{1000000, 0, 2}, {2, 3, 0}, {2, 1 << 30, 0}, {-1, 0, 2}};
  for (const Case &k : cases) {
    FileIndex f(b, {k.ft}, {k.tdpos});
    dl_tab *out = init_dl_tab(2);
    const uint32_t n = get_td_kx_index(out, 0, f.index);
    EXPECT_LE(n, k.want + 1) << k.ft << " " << k.tdpos;
    if (k.want == 2) {
      EXPECT_EQ(cells(out, 4), (std::vector<int32_t>{5, 1, 8, 2}));
    }
    td_list *c = init_td_list(7, 2);
    const uint32_t first = get_first_td_list_kx_index(c, 0, f.index);
    for (uint32_t p = 0; p < first && p < 10; ++p) get_doc_td_list(c, p);
    skip_doc_td_list(c, 0, 1000);
    rm_td_list(c);
    free_dl_tab(out);
  }
}

// Mapped postings: a list said to start beyond the mapping, with a count
// far beyond what it could hold, fetches nothing (and sizes no buffer by
// that count).
TEST(Cursors, MappedListBeyondTheMappingGivesNothing) {
  const Bytes b = coded({5, 1, 3, 2});
  kx_index *index = init_kx_index();
  index->posting_width = 4;
  index->postings_in_file = 1;
  index->ft = table({2000000000, 2});
  index->tdpos = table({64, 0});
  index->highest_term_id = 1;
  index->mapped_postings = b.data();
  index->mapped_postings_length = b.size();
  dl_tab *out = init_dl_tab(2);
  EXPECT_EQ(get_td_kx_index(out, 0, index), 0u);
  EXPECT_EQ(get_docs_kx_index(out, 0, index), 0u);
  td_list *c = init_td_list(7, 4);
  get_first_td_list_kx_index(c, 0, index);
  EXPECT_EQ(get_doc_td_list(c, 0), 100000000u);
  rm_td_list(c);
  index->posting_width = 2;
  ASSERT_EQ(get_td_kx_index(out, 1, index), 2u);
  EXPECT_EQ(cells(out, 4), (std::vector<int32_t>{5, 1, 8, 2}));
  free_dl_tab(out);
  index->mapped_postings = nullptr;
  rm_kx_index(index, 0);
}

TEST(ListOperations, MergesOfListsAndPatches) {
  const int32_t main[] = {3, 1, 7, 2}, patch[] = {3, 4, 9, 1};
  dl_tab *out = init_dl_tab(2);
  ASSERT_EQ(merge_patch_td_kx_index(out, main, 2, patch, 2, 2), 3u);
  EXPECT_EQ(cells(out, 6), (std::vector<int32_t>{3, 5, 7, 2, 9, 1}));
  const int32_t a[] = {1, 4, 6}, b[] = {4, 5};
  ASSERT_EQ(merge_long_list_kx_index(out, 3, a, 2, b), 4u);
  EXPECT_EQ(cells(out, 4), (std::vector<int32_t>{1, 4, 5, 6}));
  const int32_t values[] = {1, 3, 5, 9};
  EXPECT_EQ(skip_doc_doc_list(values, 4, 0, 4), 2u);
  EXPECT_EQ(skip_doc_doc_list(values, 4, 0, 10), 0u);
  free_dl_tab(out);
}

TEST(ListOperations, PatchedTermAnswersTheMergedCount) {
  // Main postings (3, 1), (7, 2): gaps 3 and 4; patch (3, 4), (9, 1) raw.
  FileIndex f(coded({3, 1, 4, 2}), {2}, {0});
  f.index->postings_patch_flag = 1;
  f.index->patched_term_count = 0;
  f.index->patch_counts = table({2});
  f.index->patch_offsets = table({0});
  f.index->postings_patch_file = std::tmpfile();
  const Bytes raw = classic_test::ints_of({3, 4, 9, 1});
  std::fwrite(raw.data(), 1, raw.size(), f.index->postings_patch_file);
  std::fflush(f.index->postings_patch_file);
  dl_tab *out = init_dl_tab(2);
  ASSERT_EQ(term_doc_list_kx_index(out, f.index, 0, 0), 3u);
  EXPECT_EQ(cells(out, 6), (std::vector<int32_t>{3, 5, 7, 2, 9, 1}));
  free_dl_tab(out);
}

// Co-occurrence lists coded with one Huffman table come back with exactly
// their values, not the zero bits that fill their last byte.
TEST(CoOccurrence, CodedListsKeepTheirValueCounts) {
  const auto dir = quv_test::scratch_dir("classic_tc_");
  const std::string prefix = (dir / "ix").string();
  const std::vector<std::vector<int32_t>> lists = {{7}, {7, 9, 7}, {}, {9, 9}};
  std::vector<int32_t> all;
  std::vector<int32_t> offsets, lengths;
  for (const auto &l : lists) {
    offsets.push_back(static_cast<int32_t>(all.size()));
    lengths.push_back(static_cast<int32_t>(l.size()));
    all.insert(all.end(), l.begin(), l.end());
  }
  {
    FILE *tc = std::fopen((prefix + ".tc").c_str(), "wb");
    const Bytes b = classic_test::ints_of(all);
    std::fwrite(b.data(), 1, b.size(), tc);
    std::fclose(tc);
  }
  kx_index *index = init_kx_index();
  index->prefix = init_d_string(100);
  strcpy_d_string(index->prefix, prefix.c_str());
  index->tc_flag = 1;
  index->term_count = static_cast<uint32_t>(lists.size());
  index->tc_offsets = table(offsets);
  index->tc_lengths = table(lengths);
  index->tc_file = std::fopen((prefix + ".tc").c_str(), "rb");
  index->tc_file_size = all.size() * 4;
  dl_tab *out = init_dl_tab(4);
  for (size_t t = 0; t < lists.size(); ++t) {
    ASSERT_EQ(get_tc_kx_index(out, static_cast<uint32_t>(t), index), lists[t].size());
    EXPECT_EQ(cells(out, static_cast<uint32_t>(lists[t].size())), lists[t]);
  }
  ASSERT_EQ(compress_tc_kx_index(index), 1);
  EXPECT_EQ(index->tc_coded, 1u);
  EXPECT_TRUE(std::filesystem::exists(prefix + ".tcz"));
  EXPECT_TRUE(std::filesystem::exists(prefix + ".idxz"));
  for (size_t t = 0; t < lists.size(); ++t) {
    ASSERT_EQ(get_tc_kx_index(out, static_cast<uint32_t>(t), index), lists[t].size()) << t;
    EXPECT_EQ(cells(out, static_cast<uint32_t>(lists[t].size())), lists[t]) << t;
  }
  free_dl_tab(out);
  rm_kx_index(index, 0);
  std::filesystem::remove_all(dir);
}

int failing_create(pthread_mutex_t *) { return 1; }

// The lock cannot be made: the process ends with a failure status and the
// reason, through the error hook (in a fresh process: the lock is made once).
TEST(PostingsLockDeathTest, FailureToCreateTheLockEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        td_list_lock_create = failing_create;
        td_list *c = init_td_list(4, 2);
        rm_td_list(c);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "Cannot create the postings lock");
}

}  // namespace
