// The ordered-tree extension as the modules reach it: loaded by name, trees
// of every key kind, duplicates in insertion order, stable data addresses,
// cursors, pool exhaustion, and trees that die with the step's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/tkbplus_routines.h"
#include "quvhost/session.h"
#include "quvhost/tkbplus.h"

namespace {

class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
    ASSERT_EQ(tkb_load("TKBPLUS", -1, &ext_), 0);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
  }
  quv_tkb_tree *make(int32_t kind, int32_t width = 0, bool dups = false,
                     quv_pool *pool = nullptr) {
    quv_tkb_params p{kind, width, pool, dups ? 1 : 0, 1, 0};
    quv_tkb_tree *t = nullptr;
    EXPECT_EQ(tkb_create(ext_, &p, &t), 0);
    return t;
  }
  // Every entry in cursor order as "key=data" (strings and fixed keys).
  static std::string walk(quv_tkb_tree *t, int32_t step = QUV_TKB_NEXT) {
    quv_tkb_cursor *c = nullptr;
    EXPECT_EQ(tkb_cursor_open(t, &c), 0);
    std::string out;
    const void *k;
    int32_t kl, dl;
    void *d;
    while (tkb_cursor_next(c, step, &k, &kl, &d, &dl) == 0) {
      out += std::string(static_cast<const char *>(k), static_cast<size_t>(kl)) + "=" +
             std::string(d ? static_cast<const char *>(d) : "", static_cast<size_t>(dl)) + ";";
    }
    EXPECT_EQ(tkb_cursor_close(c), 0);
    return out;
  }
  std::unique_ptr<quvhost::Session> s_;
  quv_tkb_ext *ext_ = nullptr;
};

TEST_F(Trees, OnlyTheTkbplusExtensionLoads) {
  quv_tkb_ext *e = nullptr;
  EXPECT_EQ(tkb_load("tkbplus  ", 9, &e), 0);
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(tkb_unload(e), 0);
  EXPECT_EQ(tkb_load("tkbtree", -1, &e), QUV_TKB_NO_EXTENSION);
  EXPECT_EQ(e, nullptr);
  quv_tkb_params p{QUV_TKB_KEY_STRING, 0, nullptr, 0, 1, 0};
  quv_tkb_tree *t = nullptr;
  EXPECT_EQ(tkb_create(nullptr, &p, &t), QUV_TKB_BAD_ARGUMENT);
}

TEST_F(Trees, BadParametersAreRefused) {
  struct Case {
    int32_t kind, width;
  };
  for (Case c : {Case{QUV_TKB_KEY_FIXED, 0}, Case{QUV_TKB_KEY_FIXED, 70000}, Case{7, 4}}) {
    quv_tkb_params p{c.kind, c.width, nullptr, 0, 1, 0};
    quv_tkb_tree *t = nullptr;
    EXPECT_EQ(tkb_create(ext_, &p, &t), QUV_TKB_BAD_ARGUMENT) << c.kind << "/" << c.width;
    EXPECT_EQ(t, nullptr);
  }
}

TEST_F(Trees, KeyWidthFollowsTheKind) {
  EXPECT_EQ(tkb_key_width(make(QUV_TKB_KEY_FIXED, 12)), 12);
  EXPECT_EQ(tkb_key_width(make(QUV_TKB_KEY_INT32)), 4);
  EXPECT_EQ(tkb_key_width(make(QUV_TKB_KEY_DOUBLE)), 8);
  EXPECT_EQ(tkb_key_width(make(QUV_TKB_KEY_STRING)), 0);
}

TEST_F(Trees, StringKeysSortAsBytesAndStopAtTheirNul) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  // With and without the NUL, and a counted key: all the same key.
  ASSERT_EQ(tkb_insert(t, "bank noun", 10, "1", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(tkb_insert(t, "bank noun", -1, "2", 1, 0, nullptr, nullptr), QUV_TKB_KEY_EXISTS);
  EXPECT_EQ(tkb_insert(t, "bank nounXX", 9, "3", 1, 0, nullptr, nullptr), QUV_TKB_KEY_EXISTS);
  ASSERT_EQ(tkb_insert(t, "bank", -1, "4", 1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_insert(t, "Bank", -1, "5", 1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_insert(t, "\xe9t\xe9", -1, "6", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(walk(t), "Bank=5;bank=4;bank noun=1;\xe9t\xe9=6;");
}

TEST_F(Trees, FixedKeysArePaddedWithBlanksAndTooLongOnesRefused) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_FIXED, 6);
  ASSERT_EQ(tkb_insert(t, "the", 3, nullptr, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(tkb_insert(t, "the   ", 6, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_KEY_EXISTS);
  EXPECT_EQ(tkb_find(t, "the", -1, nullptr, nullptr), 0);
  EXPECT_EQ(tkb_insert(t, "thereby", 7, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_BAD_KEY);
  EXPECT_EQ(tkb_find(t, "thereby", 7, nullptr, nullptr), QUV_TKB_BAD_KEY);
  EXPECT_EQ(walk(t), "the   =;");
}

TEST_F(Trees, NumericKeysSortByValue) {
  quv_tkb_tree *ti = make(QUV_TKB_KEY_INT32);
  for (int32_t v : {5, -3, 100000, 0, -70000}) {
    ASSERT_EQ(tkb_insert(ti, &v, 4, &v, 4, 0, nullptr, nullptr), 0);
  }
  int32_t wrong = 1;
  EXPECT_EQ(tkb_insert(ti, &wrong, 2, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_BAD_KEY);
  quv_tkb_tree *td = make(QUV_TKB_KEY_DOUBLE);
  for (double v : {2.5, -1.0, 1e300, -0.5, 0.0, quv_missing()}) {
    ASSERT_EQ(tkb_insert(td, &v, 8, &v, 8, 0, nullptr, nullptr), 0);
  }
  std::vector<int32_t> ints;
  std::vector<double> dbls;
  quv_tkb_cursor *c = nullptr;
  void *d;
  ASSERT_EQ(tkb_cursor_open(ti, &c), 0);
  while (tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, &d, nullptr) == 0) {
    int32_t v;
    std::memcpy(&v, d, 4);
    ints.push_back(v);
  }
  tkb_cursor_close(c);
  ASSERT_EQ(tkb_cursor_open(td, &c), 0);
  while (tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, &d, nullptr) == 0) {
    double v;
    std::memcpy(&v, d, 8);
    dbls.push_back(v);
  }
  tkb_cursor_close(c);
  EXPECT_EQ(ints, (std::vector<int32_t>{-70000, -3, 0, 5, 100000}));
  // The missing value sorts below every number, as in the data sets.
  ASSERT_EQ(dbls.size(), 6u);
  EXPECT_TRUE(quv_is_missing(dbls[0]));
  EXPECT_EQ(dbls[1], -1.0);
  EXPECT_EQ(dbls[2], -0.5);
  EXPECT_EQ(dbls[3], 0.0);
  EXPECT_EQ(dbls[4], 2.5);
  EXPECT_EQ(dbls[5], 1e300);
  double probe = 2.5;
  EXPECT_EQ(tkb_find(td, &probe, 8, nullptr, nullptr), 0);
}

TEST_F(Trees, AnExistingKeyHandsBackTheStoredDataForUpdatingInPlace) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  int32_t rec[3] = {1, 1, 7};
  void *stored = nullptr;
  int32_t stored_len = 0;
  ASSERT_EQ(tkb_insert(t, "river", -1, rec, sizeof rec, 0, &stored, &stored_len), 0);
  void *first = stored;
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, static_cast<void *>(rec));  // a copy in pool memory
  int32_t other[3] = {9, 9, 9};
  stored = nullptr;
  ASSERT_EQ(tkb_insert(t, "river", -1, other, sizeof other, 0, &stored, &stored_len),
            QUV_TKB_KEY_EXISTS);
  EXPECT_EQ(stored, first);
  EXPECT_EQ(stored_len, 12);
  static_cast<int32_t *>(stored)[0] += 1;  // the caller's update in place
  // Many more entries must not move it.
  for (int i = 0; i < 2000; ++i) {
    std::string k = "k" + std::to_string(i);
    ASSERT_EQ(tkb_insert(t, k.c_str(), -1, rec, sizeof rec, 0, nullptr, nullptr), 0);
  }
  void *found = nullptr;
  int32_t found_len = 0;
  ASSERT_EQ(tkb_find(t, "river", -1, &found, &found_len), 0);
  EXPECT_EQ(found, first);
  EXPECT_EQ(static_cast<int32_t *>(found)[0], 2);
  EXPECT_EQ(static_cast<int32_t *>(found)[2], 7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(found) % alignof(double), 0u);
  EXPECT_EQ(tkb_find(t, "lake", -1, &found, &found_len), QUV_TKB_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
}

TEST_F(Trees, ReplaceKeepsTheAddressUnlessTheDataGrows) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  void *stored = nullptr;
  ASSERT_EQ(tkb_insert(t, "a", -1, "12345678", 8, 0, &stored, nullptr), 0);
  ASSERT_EQ(tkb_replace(t, "a", -1, "xyz", 3), 0);
  void *d = nullptr;
  int32_t dl = 0;
  ASSERT_EQ(tkb_find(t, "a", -1, &d, &dl), 0);
  EXPECT_EQ(d, stored);
  EXPECT_EQ(std::string(static_cast<char *>(d), static_cast<size_t>(dl)), "xyz");
  std::string big(100, 'q');
  ASSERT_EQ(tkb_replace(t, "a", -1, big.data(), 100), 0);
  ASSERT_EQ(tkb_find(t, "a", -1, &d, &dl), 0);
  EXPECT_EQ(std::string(static_cast<char *>(d), static_cast<size_t>(dl)), big);
  EXPECT_EQ(walk(t), "a=" + big + ";");
  EXPECT_EQ(tkb_replace(t, "b", -1, "x", 1), QUV_TKB_NOT_FOUND);
}

TEST_F(Trees, DuplicatesKeepInsertionOrderAndCursorsStepByEntryOrByKey) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING, 0, true);
  const char *rows[][2] = {{"m", "1"}, {"b", "2"}, {"m", "3"}, {"z", "4"}, {"m", "5"}, {"b", "6"}};
  for (auto &r : rows) ASSERT_EQ(tkb_insert(t, r[0], -1, r[1], 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(walk(t, QUV_TKB_NEXT), "b=2;b=6;m=1;m=3;m=5;z=4;");
  EXPECT_EQ(walk(t, QUV_TKB_NEXT_KEY), "b=2;m=1;z=4;");
  int64_t n = 0;
  ASSERT_EQ(tkb_count(t, &n), 0);
  EXPECT_EQ(n, 6);
  void *d = nullptr;
  ASSERT_EQ(tkb_find(t, "m", -1, &d, nullptr), 0);
  EXPECT_EQ(*static_cast<char *>(d), '1');
  // Adding only when absent, in a tree that keeps duplicates.
  void *stored = nullptr;
  EXPECT_EQ(tkb_insert(t, "m", -1, "9", 1, QUV_TKB_IF_ABSENT, &stored, nullptr),
            QUV_TKB_KEY_EXISTS);
  EXPECT_EQ(*static_cast<char *>(stored), '1');
  EXPECT_EQ(tkb_insert(t, "q", -1, "9", 1, QUV_TKB_IF_ABSENT, nullptr, nullptr), 0);
}

TEST_F(Trees, SeekLandsOnTheFirstEntryOfAKeyOrBeforeTheNextGreaterKey) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING, 0, true);
  const char *rows[][2] = {{"b", "1"}, {"d", "2"}, {"d", "3"}, {"f", "4"}};
  for (auto &r : rows) ASSERT_EQ(tkb_insert(t, r[0], -1, r[1], 1, 0, nullptr, nullptr), 0);
  quv_tkb_cursor *c = nullptr;
  ASSERT_EQ(tkb_cursor_open(t, &c), 0);
  const void *k;
  int32_t kl;
  void *d;
  ASSERT_EQ(tkb_cursor_seek(c, "d", -1, &k, &kl, &d, nullptr), 0);
  EXPECT_EQ(std::string(static_cast<const char *>(k), static_cast<size_t>(kl)), "d");
  EXPECT_EQ(*static_cast<char *>(d), '2');
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, &d, nullptr), 0);
  EXPECT_EQ(*static_cast<char *>(d), '3');
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, &d, nullptr), 0);
  EXPECT_EQ(*static_cast<char *>(d), '4');
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, &d, nullptr), QUV_TKB_NOT_FOUND);
  // Absent: the next step gives the first greater key.
  EXPECT_EQ(tkb_cursor_seek(c, "c", -1, &k, &kl, &d, nullptr), QUV_TKB_NOT_FOUND);
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, &d, nullptr), 0);
  EXPECT_EQ(*static_cast<char *>(d), '2');
  EXPECT_EQ(tkb_cursor_seek(c, "g", -1, &k, &kl, &d, nullptr), QUV_TKB_NOT_FOUND);
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, &d, nullptr), QUV_TKB_NOT_FOUND);
  // Two cursors walk independently.
  quv_tkb_cursor *c2 = nullptr;
  ASSERT_EQ(tkb_cursor_open(t, &c2), 0);
  ASSERT_EQ(tkb_cursor_seek(c, "b", -1, nullptr, nullptr, &d, nullptr), 0);
  ASSERT_EQ(tkb_cursor_seek(c2, "f", -1, nullptr, nullptr, &d, nullptr), 0);
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT_KEY, nullptr, nullptr, &d, nullptr), 0);
  EXPECT_EQ(*static_cast<char *>(d), '2');
  EXPECT_EQ(tkb_cursor_close(c2), 0);
  EXPECT_EQ(tkb_cursor_close(c), 0);
  EXPECT_EQ(tkb_cursor_close(c), QUV_TKB_BAD_ARGUMENT);
}

TEST_F(Trees, EntriesAddedAheadOfAWalkingCursorAreSeen) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  ASSERT_EQ(tkb_insert(t, "a", -1, nullptr, 0, 0, nullptr, nullptr), 0);
  quv_tkb_cursor *c = nullptr;
  ASSERT_EQ(tkb_cursor_open(t, &c), 0);
  const void *k;
  int32_t kl;
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, nullptr, nullptr), 0);
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, nullptr, nullptr), QUV_TKB_NOT_FOUND);
  ASSERT_EQ(tkb_insert(t, "b", -1, nullptr, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, &k, &kl, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(static_cast<const char *>(k), static_cast<size_t>(kl)), "b");
  tkb_cursor_close(c);
}

TEST_F(Trees, EmptyingRestartsCursorsAndDestroyingInvalidatesThem) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  ASSERT_EQ(tkb_insert(t, "a", -1, "1", 1, 0, nullptr, nullptr), 0);
  quv_tkb_cursor *c = nullptr;
  ASSERT_EQ(tkb_cursor_open(t, &c), 0);
  ASSERT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_empty(t), 0);
  int64_t n = -1;
  ASSERT_EQ(tkb_count(t, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, nullptr, nullptr),
            QUV_TKB_NOT_FOUND);
  ASSERT_EQ(tkb_insert(t, "b", -1, "2", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_destroy(t), 0);
  EXPECT_EQ(tkb_cursor_next(c, QUV_TKB_NEXT, nullptr, nullptr, nullptr, nullptr),
            QUV_TKB_BAD_ARGUMENT);
  EXPECT_EQ(tkb_insert(t, "c", -1, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_BAD_ARGUMENT);
  EXPECT_EQ(tkb_destroy(t), QUV_TKB_BAD_ARGUMENT);
  EXPECT_EQ(tkb_cursor_close(c), 0);
}

TEST_F(Trees, PoolExhaustionAnswersItsCodeAndLeavesTheTreeAsItWas) {
  quv_tkb_tree *t = make(QUV_TKB_KEY_STRING);
  ASSERT_EQ(tkb_insert(t, "a", -1, "1", 1, 0, nullptr, nullptr), 0);
  s_->pools.fail_all(true);
  EXPECT_EQ(tkb_insert(t, "b", -1, "2", 1, 0, nullptr, nullptr), QUV_TKB_NO_MEMORY);
  EXPECT_EQ(tkb_insert(t, "c", -1, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_NO_MEMORY);
  std::string big(64, 'x');
  EXPECT_EQ(tkb_replace(t, "a", -1, big.data(), 64), QUV_TKB_NO_MEMORY);
  s_->pools.fail_all(false);
  EXPECT_EQ(walk(t), "a=1;");
}

TEST_F(Trees, EntriesLiveInTheGivenPoolAndGoBackWhenDestroyed) {
  quv_pool *pool = xmpoolcr("TREES", 0, 1024, QUV_POOL_LONG_LIVED);
  ASSERT_NE(pool, nullptr);
  quv_tkb_tree *t = make(QUV_TKB_KEY_INT32, 0, false, pool);
  for (int32_t i = 0; i < 50; ++i) ASSERT_EQ(tkb_insert(t, &i, 4, &i, 4, 0, nullptr, nullptr), 0);
  EXPECT_EQ(pool->blocks, 50u);
  ASSERT_EQ(tkb_destroy(t), 0);
  EXPECT_EQ(pool->blocks, 0u);
}

TEST_F(Trees, TreesInTheStepMemoryEndWithTheStepAndLongLivedOnesStay) {
  quvhost::StepContext ctx;
  s_->step = &ctx;
  quv_tkb_tree *step_tree = make(QUV_TKB_KEY_STRING);
  quv_tkb_tree *kept = make(QUV_TKB_KEY_STRING, 0, false, xmglobal());
  ASSERT_EQ(tkb_insert(step_tree, "a", -1, "1", 1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(tkb_insert(kept, "a", -1, "1", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(s_->tkbplus->live_trees(), 2u);
  quvhost::end_step_host_services(*s_);
  s_->step = nullptr;
  s_->pools.end_step();
  EXPECT_EQ(s_->tkbplus->live_trees(), 1u);
  EXPECT_EQ(tkb_insert(step_tree, "b", -1, nullptr, 0, 0, nullptr, nullptr), QUV_TKB_BAD_ARGUMENT);
  EXPECT_EQ(walk(kept), "a=1;");
}

}  // namespace
