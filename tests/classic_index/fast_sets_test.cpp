// Document sets: the file form, look-ups and merging a batch of operations.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "classic_index/fast_sets.h"
#include "classic_index/test_support.h"
#include "foundation/tables.h"

namespace {

using classic_test::ints_of;
using classic_test::le_ints;
using classic_test::MemoryFile;
using classic_test::ReportLog;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t kAbsent = 100000000;

fast_sets *sets_of(const Pairs &pairs) {
  std::vector<int32_t> ints = {static_cast<int32_t>(pairs.size())};
  for (const auto &p : pairs) ints.push_back(p.first);
  for (const auto &p : pairs) ints.push_back(p.second);
  MemoryFile in(ints_of(ints));
  return read_fast_sets(in.stream());
}

Pairs pairs_of(const fast_sets *s) {
  Pairs p;
  for (int32_t i = 0; i < s->nb_pairs; ++i) p.push_back({s->pair_docs->cells[i], s->pair_sets->cells[i]});
  return p;
}

std::vector<int32_t> sets_of_doc(const fast_sets *s, uint32_t doc) {
  dl_tab *out = init_dl_tab(2);
  int32_t n = get_sets_fast_sets(out, doc, s);
  std::vector<int32_t> v(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

struct Op {
  int32_t doc, set, action;
};

Pairs merged(const fast_sets *old, const std::vector<Op> &ops) {
  dl_tab *d = init_dl_tab(1), *s = init_dl_tab(1), *a = init_dl_tab(1);
  for (size_t i = 0; i < ops.size(); ++i) {
    set_at_dl_tab(d, i, ops[i].doc);
    set_at_dl_tab(s, i, ops[i].set);
    set_at_dl_tab(a, i, ops[i].action);
  }
  fast_sets *r = init_fast_sets();
  EXPECT_EQ(merge_fast_sets(r, old, d, s, a, static_cast<int32_t>(ops.size())), 1);
  Pairs p = pairs_of(r);
  free_fast_sets(r);
  free_dl_tab(d);
  free_dl_tab(s);
  free_dl_tab(a);
  return p;
}

TEST(DocumentSets, LookUpTheSetsOfADocument) {
  fast_sets *s = sets_of({{1, 4}, {1, 9}, {3, 2}, {7, 4}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sets_of_doc(s, 1), (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(sets_of_doc(s, 3), (std::vector<int32_t>{2}));
  EXPECT_EQ(sets_of_doc(s, 2), std::vector<int32_t>{});
  const int32_t wanted[] = {9, 100};
  EXPECT_EQ(is_doc_in_fast_sets(1, 2, wanted, s), 1);
  EXPECT_EQ(is_doc_in_fast_sets(7, 2, wanted, s), 0);
  EXPECT_EQ(is_doc_in_fast_sets(7, 0, wanted, s), 1) << "no restriction";
  EXPECT_EQ(is_doc_in_fast_sets(7, 1, wanted, nullptr), 0) << "no sets";
  MemoryFile out;
  ASSERT_EQ(write_fast_sets(out.stream(), s), 1);
  EXPECT_EQ(le_ints(out.bytes()), (std::vector<int32_t>{4, 1, 1, 3, 7, 4, 9, 2, 4}));
  free_fast_sets(s);
}

TEST(DocumentSets, AnEmptyFileAndAMissingFile) {
  fast_sets *s = sets_of({});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->nb_pairs, 0);
  EXPECT_EQ(sets_of_doc(s, 0), std::vector<int32_t>{});
  free_fast_sets(s);
  EXPECT_EQ(load_fast_sets("/nonexistent/x.fas"), nullptr);
}

TEST(DocumentSets, DamagedCountsAreRefused) {
  for (const std::vector<int32_t> &ints :
       {std::vector<int32_t>{-1}, std::vector<int32_t>{3, 1, 2, 3, 4, 5},
        std::vector<int32_t>{1000000000}, std::vector<int32_t>{}}) {
    ReportLog log;
    MemoryFile in(ints_of(ints));
    EXPECT_EQ(read_fast_sets(in.stream()), nullptr);
    EXPECT_EQ(log.text(), "Bad document sets in file.\n");
  }
}

TEST(DocumentSets, MergingABatch) {
  fast_sets *old = sets_of({{2, 1}, {2, 5}, {4, 3}});
  EXPECT_EQ(merged(old, {}), (Pairs{{2, 1}, {2, 5}, {4, 3}})) << "no operations copy";
  EXPECT_EQ(merged(old, {{2, 7, 0}}), (Pairs{{2, 1}, {2, 5}, {4, 3}})) << "a missing pair deleted";
  EXPECT_EQ(merged(old, {{1, 9, 1}}), (Pairs{{1, 9}, {2, 1}, {2, 5}, {4, 3}}));
  EXPECT_EQ(merged(old, {{2, 5, 0}, {5, 1, 1}, {2, 3, 1}}), (Pairs{{2, 1}, {2, 3}, {4, 3}, {5, 1}}));
  EXPECT_EQ(merged(old, {{2, 1, 1}}), (Pairs{{2, 1}, {2, 5}, {4, 3}})) << "an add of a held pair";
  EXPECT_EQ(merged(nullptr, {{3, 3, 1}, {3, 3, 1}, {1, 1, 0}}), (Pairs{{3, 3}, {3, 3}}))
      << "two adds of one pair both append it";
  // A (100000000, 100000000) operation sets the action of the one before it.
  EXPECT_EQ(merged(old, {{4, 3, 1}, {kAbsent, kAbsent, 0}}), (Pairs{{2, 1}, {2, 5}}));
  free_fast_sets(old);
}

TEST(DocumentSets, TheMergedTableFindsEachDocumentsFirstPair) {
  fast_sets *old = sets_of({{2, 1}, {4, 3}});
  dl_tab *d = init_dl_tab(2), *s = init_dl_tab(2), *a = init_dl_tab(2);
  set_at_dl_tab(d, 0, 4);
  set_at_dl_tab(s, 0, 1);
  set_at_dl_tab(a, 0, 1);
  fast_sets *r = init_fast_sets();
  ASSERT_EQ(merge_fast_sets(r, old, d, s, a, 1), 1);
  EXPECT_EQ(sets_of_doc(r, 4), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(sets_of_doc(r, 2), (std::vector<int32_t>{1}));
  free_fast_sets(r);
  free_fast_sets(old);
  free_dl_tab(d);
  free_dl_tab(s);
  free_dl_tab(a);
}

}  // namespace
