// Postings: the byte form of one posting, a term's list with its skip
// pairs, and the decoders over a list, the mapped postings and an open file.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_docs.h"
#include "kix/kix_postings.h"
#include "support/recording_hook.h"

namespace {

dl_tab *table_of(const std::vector<int32_t> &values) {
  dl_tab *t = init_dl_tab(values.empty() ? 1 : static_cast<uint32_t>(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) set_at_dl_tab(t, i, values[i]);
  return t;
}

std::vector<unsigned char> bytes_of(const d_string *s, uint64_t n) {
  const auto *p = reinterpret_cast<const unsigned char *>(s->buffer);
  return std::vector<unsigned char>(p, p + n);
}

std::vector<int32_t> first(const dl_tab *t, uint32_t n) { return std::vector<int32_t>(t->cells, t->cells + n); }

struct occurrences {
  std::vector<int32_t> doc, hoc, cid, pid;
};

// The decoders' four row tables, freed at the end of the scope.
struct row_tables {
  dl_tab *doc = init_dl_tab(1), *hoc = init_dl_tab(1), *cid = init_dl_tab(1), *pid = init_dl_tab(1);
  row_tables() = default;
  row_tables(const row_tables &) = delete;
  row_tables &operator=(const row_tables &) = delete;
  ~row_tables() {
    free_dl_tab(doc);
    free_dl_tab(hoc);
    free_dl_tab(cid);
    free_dl_tab(pid);
  }
};

// A term's list encoded from occurrences; the skip pairs through `skips`.
std::vector<unsigned char> encode(const occurrences &o, int32_t level, uint32_t interval,
                                  std::vector<uint64_t> *skips = nullptr, uint32_t *last = nullptr) {
  dl_tab *doc = table_of(o.doc), *hoc = table_of(o.hoc);
  dl_tab *cid = table_of(o.cid.empty() ? o.hoc : o.cid), *pid = table_of(o.pid.empty() ? o.hoc : o.pid);
  d_string *out = init_d_string(16);
  dsz_tab *skip = init_dsz_tab(4);
  dt_engine *pool = init_dt_engine();
  uint32_t nb = 99, ld = 77;
  uint64_t n = compress_toc_kix(out, skip, &nb, &ld, hoc, cid, pid, doc, static_cast<uint32_t>(o.doc.size()),
                                level, interval, pool);
  std::vector<unsigned char> bytes = bytes_of(out, n);
  if (skips != nullptr) {
    skips->clear();
    for (uint32_t i = 0; i < 2 * nb; ++i) skips->push_back(get_at_dsz_tab(skip, i));
  }
  if (last != nullptr) *last = ld;
  free_dl_tab(doc);
  free_dl_tab(hoc);
  free_dl_tab(cid);
  free_dl_tab(pid);
  free_d_string(out);
  free_dsz_tab(skip);
  rm_dt_engine(pool, 0);
  return bytes;
}

occurrences decode(const std::vector<unsigned char> &list, int32_t level, uint32_t nb_docs, uint32_t *rows) {
  row_tables tables;
  auto &[doc, hoc, cid, pid] = tables;
  *rows = decompress_list_toc_kix(hoc, cid, pid, doc, list.data(), list.size(), level, nb_docs);
  occurrences o{first(doc, *rows), first(hoc, *rows), {}, {}};
  if (level != 0) {
    o.cid = first(cid, *rows);
    o.pid = first(pid, *rows);
  }
  return o;
}

TEST(KixPostings, OnePostingOfOneOccurrence) {
  dl_tab *hoc = table_of({0});
  d_string *out = init_d_string(4);
  uint64_t n = compress_one_doc_toc_kix(out, hoc, nullptr, nullptr, 0, 1, 0, nullptr);
  EXPECT_EQ(bytes_of(out, n), (std::vector<unsigned char>{0x00, 0x03, 0x01, 0x00, 0x04}));
  free_dl_tab(hoc);
  free_d_string(out);
}

// A 1-byte delta and a 16381-byte body need the second back-pointer try.
TEST(KixPostings, LongBodyTakesTheSecondBackPointerLength) {
  // Count 16380 (2 bytes) and 16379 zero differences after a first 0:
  // 2 + 16380 = 16382; count 16379 gives 2 + 16379 = 16381.
  const uint32_t k = 16379;
  dl_tab *hoc = init_dl_tab(k);
  for (uint32_t i = 0; i < k; ++i) set_at_dl_tab(hoc, i, 5);
  d_string *out = init_d_string(4);
  uint64_t n = compress_one_doc_toc_kix(out, hoc, nullptr, nullptr, 3, k, 0, nullptr);
  EXPECT_EQ(n, 16388u);
  // The back pointer (16385, 3 bytes) reads back from the posting's end.
  const auto *p = reinterpret_cast<const unsigned char *>(out->buffer);
  std::vector<unsigned char> list(p, p + n);
  uint32_t rows = 0;
  occurrences o = decode(list, 0, 10, &rows);
  EXPECT_EQ(rows, k);
  EXPECT_EQ(o.doc.front(), 3);
  EXPECT_EQ(o.hoc.back(), 5);
  free_dl_tab(hoc);
  free_d_string(out);
}

TEST(KixPostings, ListsRoundTripAtBothContextLevels) {
  // Any order in; equal positions stay two occurrences.
  occurrences in{{7, 2, 2, 7, 2, 40000}, {3, 9, 1, 3, 1, 0}, {1, 2, 3, 4, 5, 6}, {9, 8, 7, 6, 5, 4}};
  for (int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    uint32_t last = 0;
    std::vector<unsigned char> list = encode(in, level, 2, nullptr, &last);
    EXPECT_EQ(last, 40000u);
    uint32_t rows = 0;
    occurrences out = decode(list, level, 50000, &rows);
    ASSERT_EQ(rows, 6u);
    EXPECT_EQ(out.doc, (std::vector<int32_t>{2, 2, 2, 7, 7, 40000}));
    EXPECT_EQ(out.hoc, (std::vector<int32_t>{1, 1, 9, 3, 3, 0}));
    if (level != 0) {
      // Taken from the input rows in sorted order (rows 2, 4, 1; 0, 3; 5).
      EXPECT_EQ(out.cid, (std::vector<int32_t>{3, 5, 2, 1, 4, 6}));
      EXPECT_EQ(out.pid, (std::vector<int32_t>{7, 5, 8, 9, 6, 4}));
      // Decoding then encoding again gives the same bytes.
      EXPECT_EQ(encode(out, level, 2), list);
    }
  }
}

TEST(KixPostings, SkipPairsStandAtEveryIntervalPosting) {
  occurrences in{{0, 1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0, 0}, {}, {}};
  std::vector<uint64_t> skips;
  std::vector<unsigned char> list = encode(in, 0, 3, &skips);
  // Postings 0, 3 and 6: previous document and offset in the list (each
  // posting of one occurrence is 5 bytes long).
  EXPECT_EQ(skips, (std::vector<uint64_t>{0, 0, 2, 15, 5, 30}));
  EXPECT_EQ(list.size(), 35u);
  encode(in, 0, 1, &skips);
  EXPECT_EQ(skips.size(), 14u);
  encode(in, 0, 100, &skips);
  EXPECT_EQ(skips, (std::vector<uint64_t>{0, 0}));
  // No occurrences: no list, no skip, the last document untouched.
  uint32_t last = 0;
  std::vector<unsigned char> none = encode({}, 0, 3, &skips, &last);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(skips.empty());
  EXPECT_EQ(last, 77u);
}

TEST(KixPostings, BrokenListsAreReportedAndDecodeNothingOutside) {
  occurrences in{{5, 9}, {1, 2}, {}, {}};
  std::vector<unsigned char> good = encode(in, 0, 8);
  ASSERT_EQ(good.size(), 10u);
  std::vector<unsigned char> zero_delta = good;
  zero_delta[5] = 0x00;  // document 5 again
  std::vector<unsigned char> cut(good.begin(), good.end() - 1);
  std::vector<unsigned char> longer = good;
  longer.push_back(0x00);
  std::vector<unsigned char> bad_pointer = good;
  bad_pointer[4] = 0x05;
  const std::vector<std::vector<unsigned char>> cases = {zero_delta, cut, longer, bad_pointer};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    RecordingHooks hooks;
    uint32_t rows = 1;
    decode(cases[i], 0, 100, &rows);
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(hooks.saw("data corrupt\n"));
  }
  // A document not below the index's count.
  RecordingHooks hooks;
  uint32_t rows = 1;
  decode(good, 0, 9, &rows);
  EXPECT_EQ(rows, 0u);
  EXPECT_TRUE(hooks.saw("data corrupt\n"));
}

// Two terms' lists behind one directory, read from the mapping and from
// an open file; offsets beyond 4 GiB are kept whole.
TEST(KixPostings, IndexDecodersReadTheTermsList) {
  std::vector<unsigned char> a = encode({{0, 3}, {4, 1}, {}, {}}, 0, 8);
  std::vector<unsigned char> b = encode({{1}, {2}, {}, {}}, 0, 8);
  std::vector<unsigned char> toc = a;
  toc.insert(toc.end(), b.begin(), b.end());
  kix *index = init_kix();
  index->docs = init_kix_docs();
  index->docs->nb_docs = 4;
  int64_t tocpos[2] = {0, static_cast<int64_t>(a.size())};
  index->nb_terms = 2;
  index->tocpos = tocpos;
  index->toc = toc.data();
  index->size_toc = toc.size();
  row_tables tables;
  auto &[doc, hoc, cid, pid] = tables;
  EXPECT_EQ(decompress_toc_kix(hoc, cid, pid, doc, index, 0), 2u);
  EXPECT_EQ(first(doc, 2), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(decompress_toc_kix(hoc, cid, pid, doc, index, 1), 1u);
  EXPECT_EQ(get_at_dl_tab(hoc, 0), 2);

  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fwrite(toc.data(), 1, toc.size(), f);
  fflush(f);
  d_string *scratch = init_d_string(4);
  EXPECT_EQ(decompress_from_file_toc_kix(hoc, cid, pid, doc, index, 0, f, scratch), 2u);
  EXPECT_EQ(first(hoc, 2), (std::vector<int32_t>{4, 1}));
  EXPECT_EQ(decompress_from_file_toc_kix(hoc, cid, pid, doc, index, 1, f, scratch), 1u);

  uint64_t start = 0, end = 0;
  int64_t far[2] = {int64_t{5} << 32, (int64_t{5} << 32) + 10};
  index->tocpos = far;
  index->size_toc = (uint64_t{5} << 32) + 30;
  ASSERT_EQ(toc_range_kix(index, 1, &start, &end), 1);
  EXPECT_EQ(start, (uint64_t{5} << 32) + 10);
  EXPECT_EQ(end, (uint64_t{5} << 32) + 30);

  // A set is refused.
  index->kind = KIX_SET;
  {
    RecordingHooks hooks;
    EXPECT_EQ(decompress_toc_kix(hoc, cid, pid, doc, index, 0), 0u);
    EXPECT_TRUE(hooks.saw("only local index is allowed\n"));
  }
  index->kind = KIX_LOCAL;
  index->tocpos = nullptr;
  index->toc = nullptr;
  fclose(f);
  free_d_string(scratch);
  rm_kix(index, 0);
}

// A list that lies beyond 4 GiB in the postings file (a sparse file: the
// gap takes no room) decodes from the file and from the mapping.
TEST(KixPostings, ListsBeyondFourGigabytesDecode) {
  std::vector<unsigned char> list = encode({{1, 2}, {7, 8}, {}, {}}, 0, 8);
  const uint64_t at = (uint64_t{5} << 32) + 3;
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0 || fwrite(list.data(), 1, list.size(), f) != list.size()) {
    fclose(f);
    GTEST_SKIP() << "no sparse file of that size here";
  }
  fflush(f);
  kix *index = init_kix();
  index->docs = init_kix_docs();
  index->docs->nb_docs = 4;
  int64_t tocpos[1] = {static_cast<int64_t>(at)};
  index->nb_terms = 1;
  index->tocpos = tocpos;
  row_tables tables;
  auto &[doc, hoc, cid, pid] = tables;
  d_string *scratch = init_d_string(4);
  ASSERT_EQ(decompress_from_file_toc_kix(hoc, cid, pid, doc, index, 0, f, scratch), 2u);
  EXPECT_EQ(first(doc, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(first(hoc, 2), (std::vector<int32_t>{7, 8}));
  void *m = mmap(nullptr, at + list.size(), PROT_READ, MAP_SHARED, fileno(f), 0);
  if (m != MAP_FAILED) {
    index->toc = static_cast<const unsigned char *>(m);
    index->size_toc = at + list.size();
    EXPECT_EQ(decompress_toc_kix(hoc, cid, pid, doc, index, 0), 2u);
    EXPECT_EQ(first(hoc, 2), (std::vector<int32_t>{7, 8}));
    munmap(m, at + list.size());
    index->toc = nullptr;
  }
  index->tocpos = nullptr;
  fclose(f);
  free_d_string(scratch);
  rm_kix(index, 0);
}

}  // namespace
