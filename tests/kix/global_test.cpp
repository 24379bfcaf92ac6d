// Garbage break and date range of a document table; the statistics of a
// set, in memory and rewritten offline.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_docs.h"
#include "kix/kix_global.h"
#include "kix/kix_loader.h"
#include "kix_fixture.h"
#include "support/file_size_limit.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

TEST(KixGarbageBreak, FirstDescendingVdocBreaks) {
  struct row {
    std::vector<int32_t> dates;
    bool to_dates;
    uint32_t brk;  // 100 stands for the document count
    uint32_t lowest, highest;
  };
  // Two documents a vdoc: vdoc v's first document is 2v.
  const row rows[] = {
      {{3, 5, 5, 9}, false, 100, 3, 9},
      {{3, 9, 4, 10}, false, 4, 3, 10},
      {{5, 0, 3}, false, 100, 0, 5},
      {{7}, false, 100, 7, 7},
      {{}, false, 100, 100000000, 0},
      {{3, 9, 4, 10}, true, 4, 1, 10},  // the dates are all 1: the to-dates break
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.dates.size());
    kix *x = init_kix();
    x->docs = init_kix_docs();
    x->docs->has_to_dates = r.to_dates ? 1 : 0;
    const int32_t types[2] = {0, 1};
    for (int32_t date : r.dates) add_vdoc_kix_docs(x->docs, "u", "", r.to_dates ? 1 : date, types, 2, nullptr, 0);
    if (r.to_dates)
      for (size_t v = 0; v < r.dates.size(); ++v) x->docs->to_dates[v] = r.dates[v];
    compute_doc_garbage_break_kix(x);
    EXPECT_EQ(x->docs->garbage_break, r.brk == 100 ? x->docs->nb_docs : r.brk);
    EXPECT_EQ(x->docs->lowest_date, r.lowest);
    EXPECT_EQ(x->docs->highest_date, r.highest);
    rm_kix(x, 0);
  }
}

kix *set_of(kix *a, kix *b) {
  kix *set = init_kix();
  set->kind = KIX_SET;
  set->members = static_cast<kix **>(kx_alloc0(2 * sizeof(kix *)));
  set->nb_members = 2;
  set->members[0] = a;
  set->members[1] = b;
  return set;
}

TEST(KixGlobal, SetMembersCountEveryMembersDocuments) {
  // "t" is in 2 documents of a and 3 of b; "only" in one of a.
  kix_fixture::made a = kix_fixture::make({{"t"}, {"t", "only"}, {"x"}});
  kix_fixture::made b = kix_fixture::make({{"t"}, {"t"}, {"t"}}, 0, false, 4, a.index->alph);
  kix *set = set_of(a.index, b.index);
  ASSERT_EQ(global_update_multi_kix(set, nullptr), 1);
  std::string t = "t", only = "only";
  const uint32_t ti = get_id_kix_alph(a.index->alph, t.data(), 0, 0, 0, nullptr);
  const uint32_t oi = get_id_kix_alph(a.index->alph, only.data(), 0, 0, 0, nullptr);
  for (kix *m : {a.index, b.index}) {
    EXPECT_EQ(m->global_ft[ti], 5);
    EXPECT_EQ(m->global_ft[oi], 1);
    EXPECT_EQ(m->docs->global_nb_docs, 6);
  }
  // A remote member, and a record that is not a set, are refused.
  b.index->kind = KIX_REMOTE;
  {
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_update_multi_kix(set, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't apply global update on non-local index\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_update_multi_kix(a.index, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "I can only update a set of index\n");
  }
  b.index->kind = KIX_LOCAL;
  rm_kix(set, 0);
}

TEST(KixGlobal, OfflineUpdateRewritesEveryMemberOrReports) {
  auto dir = quv_test::scratch_dir("kix_global_");
  const std::string a = (dir / "a").string(), b = (dir / "b").string();
  kix_fixture::made ma = kix_fixture::make({{"t"}, {"u"}});
  kix_fixture::made mb = kix_fixture::make({{"t"}, {"t"}, {"v"}});
  ASSERT_TRUE(kix_fixture::save(ma, a));
  ASSERT_TRUE(kix_fixture::save(mb, b));
  rm_kix(ma.index, 0);
  rm_kix(mb.index, 0);
  kix_loader *l = init_kix_loader();
  set_multi_prefix_kix_loader(l, ("2 " + a + " " + b).c_str());
  ASSERT_EQ(global_update_kix(l), 0);
  for (const std::string &p : {a, b}) {
    kix_loader *one = init_kix_loader();
    set_prefix_kix_loader(one, p.c_str());
    kix *x = load_from_loader_kix(one, nullptr, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->docs->global_nb_docs, 5);
    rm_kix(x, 0);
    rm_kix_loader(one, 0);
  }
  // A P.idx that cannot be written is reported and fails the update.
  const std::vector<unsigned char> before = kix_fixture::file_bytes(b + ".idx");
  {
    quv_test::file_size_limit limit(64);
    if (!limit.ok()) GTEST_SKIP() << "no file size limit";
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_update_kix(l), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't write idx file\n"), std::string::npos);
  }
  EXPECT_EQ(kix_fixture::file_bytes(b + ".idx"), before);
  rm_kix_loader(l, 0);
  // Only a set loader is updated.
  kix_loader *single = init_kix_loader();
  set_prefix_kix_loader(single, a.c_str());
  {
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(global_update_kix(single), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "I can only update a set of local index\n");
  }
  rm_kix_loader(single, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
