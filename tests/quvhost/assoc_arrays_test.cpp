// The associative-array extension "tkeaa" as the modules reach it: loaded
// by a name in 32-bit characters, text pairs added and found, a key held
// once, pool exhaustion, and arrays that die with the step's memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/tkeaa_routines.h"
#include "quvhost/session.h"
#include "quvhost/tkeaa.h"

namespace {

std::vector<uint32_t> wide(const std::string &s) { return {s.begin(), s.end()}; }

class AssocArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
    const std::vector<uint32_t> name = wide("tkeaa");
    ASSERT_EQ(tkeaa_load(name.data(), 5, &ext_), 0);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
  }
  quv_tkeaa *make(quv_pool *pool = nullptr) {
    quv_tkeaa_params p{};
    p.key_kind = QUV_TKEAA_KIND_TEXT;
    p.value_kind = QUV_TKEAA_KIND_TEXT;
    p.pool = pool;
    quv_tkeaa *a = nullptr;
    EXPECT_EQ(tkeaa_create(ext_, &p, &a), 0);
    return a;
  }
  // The value of a key, or "<rc>" when it is not found.
  static std::string find(quv_tkeaa *a, const char *key, int32_t len = -1) {
    const char *v = nullptr;
    int32_t n = -1;
    int32_t rc = tkeaa_find(a, key, len, &v, &n);
    if (rc) return "<" + std::to_string(rc) + ">";
    EXPECT_EQ(static_cast<size_t>(n), std::string(v).size());
    return std::string(v, static_cast<size_t>(n));
  }
  std::unique_ptr<quvhost::Session> s_;
  quv_tkeaa_ext *ext_ = nullptr;
};

const std::string kNotFound = "<" + std::to_string(QUV_TKEAA_NOT_FOUND) + ">";

TEST_F(AssocArrays, OnlyTheTkeaaExtensionLoadsByItsWideName) {
  struct Case {
    std::vector<uint32_t> name;
    int32_t rc;
  } cases[] = {
      {wide("TKEAA"), 0},
      {wide("tkeaa  "), 0},
      {{'t', 'k', 'e', 'a', 'a', 0, 0}, 0},
      {wide("tkbplus"), QUV_TKEAA_NO_EXTENSION},
      {wide("tkea"), QUV_TKEAA_NO_EXTENSION},
      {{'t', 'k', 'e', 'a', 0x100 + 'a'}, QUV_TKEAA_NO_EXTENSION},
  };
  for (const Case &c : cases) {
    quv_tkeaa_ext *e = reinterpret_cast<quv_tkeaa_ext *>(0x1);
    EXPECT_EQ(tkeaa_load(c.name.data(), static_cast<int32_t>(c.name.size()), &e), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(tkeaa_unload(e), 0);
      EXPECT_EQ(tkeaa_unload(e), QUV_TKEAA_BAD_ARGUMENT);
    } else {
      EXPECT_EQ(e, nullptr);
    }
  }
}

TEST_F(AssocArrays, TheCreationRecordNamesTextKeysAndValues) {
  quv_tkeaa *a = reinterpret_cast<quv_tkeaa *>(0x1);
  quv_tkeaa_params zero{};
  EXPECT_EQ(tkeaa_create(ext_, &zero, &a), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(a, nullptr);
  quv_tkeaa_params p{};
  p.key_kind = QUV_TKEAA_KIND_TEXT;
  EXPECT_EQ(tkeaa_create(ext_, &p, &a), QUV_TKEAA_BAD_ARGUMENT);
  p.value_kind = QUV_TKEAA_KIND_TEXT;
  p.reserved[2] = 7;
  EXPECT_EQ(tkeaa_create(ext_, &p, &a), QUV_TKEAA_BAD_ARGUMENT);
  p.reserved[2] = 0;
  EXPECT_EQ(tkeaa_create(nullptr, &p, &a), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(tkeaa_create(ext_, nullptr, &a), QUV_TKEAA_BAD_ARGUMENT);
  ASSERT_EQ(tkeaa_create(ext_, &p, &a), 0);
  EXPECT_EQ(tkeaa_destroy(a), 0);
  EXPECT_EQ(tkeaa_destroy(a), QUV_TKEAA_BAD_ARGUMENT);
}

TEST_F(AssocArrays, KeysAreFoundByTheirBytesUpToAnInnerNul) {
  quv_tkeaa *a = make();
  ASSERT_EQ(tkeaa_add(a, "Verb", "Vpt", 3), 0);
  ASSERT_EQ(tkeaa_add(a, "Noun", "NN", -1), 0);
  ASSERT_EQ(tkeaa_add(a, "", "empty", -1), 0);
  ASSERT_EQ(tkeaa_add(a, "Prop", "NNPxyz", 3), 0);  // the key is "NNP"
  struct Case {
    const char *key;
    int32_t len;
    std::string value;
  } cases[] = {
      {"Vpt", 3, "Verb"},        {"Vpt", -1, "Verb"},    {"Vptx", 3, "Verb"},
      {"Vpt\0x", 5, "Verb"},     {"vpt", 3, kNotFound},  {"Vp", 2, kNotFound},
      {"Vpts", 4, kNotFound},    {"NN", 2, "Noun"},      {"NNP", -1, "Prop"},
      {"empty", -1, ""},         {"", 0, kNotFound},
  };
  for (const Case &c : cases) EXPECT_EQ(find(a, c.key, c.len), c.value) << c.key << " " << c.len;
  int64_t n = -1;
  ASSERT_EQ(tkeaa_count(a, &n), 0);
  EXPECT_EQ(n, 4);
}

TEST_F(AssocArrays, AKeyIsHeldOnceWithItsFirstValue) {
  quv_tkeaa *a = make();
  ASSERT_EQ(tkeaa_add(a, "Punct", "sep", -1), 0);
  EXPECT_EQ(tkeaa_add(a, "Noun", "sep", -1), QUV_TKEAA_KEY_EXISTS);
  EXPECT_EQ(find(a, "sep"), "Punct");
  int64_t n = -1;
  ASSERT_EQ(tkeaa_count(a, &n), 0);
  EXPECT_EQ(n, 1);
}

TEST_F(AssocArrays, BadHandlesAndArgumentsAreRefused) {
  quv_tkeaa *a = make();
  int stray = 0;
  auto *stranger = reinterpret_cast<quv_tkeaa *>(&stray);
  EXPECT_EQ(tkeaa_add(stranger, "v", "k", 1), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(find(stranger, "k"), "<" + std::to_string(QUV_TKEAA_BAD_ARGUMENT) + ">");
  EXPECT_EQ(tkeaa_add(a, nullptr, "k", 1), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(tkeaa_add(a, "v", nullptr, 1), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(tkeaa_find(a, nullptr, 1, nullptr, nullptr), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(tkeaa_count(a, nullptr), QUV_TKEAA_BAD_ARGUMENT);
}

TEST_F(AssocArrays, PoolExhaustionAnswersItsCodeAndLeavesTheArrayAsItWas) {
  quv_tkeaa *a = make();
  ASSERT_EQ(tkeaa_add(a, "Verb", "Vpt", -1), 0);
  s_->pools.fail_all(true);
  EXPECT_EQ(tkeaa_add(a, "Noun", "NN", -1), QUV_TKEAA_NO_MEMORY);
  EXPECT_EQ(find(a, "Vpt"), "Verb");  // finding takes no memory
  s_->pools.fail_all(false);
  EXPECT_EQ(find(a, "NN"), kNotFound);
}

TEST_F(AssocArrays, PairsLiveInTheGivenPoolAndGoBackWhenDestroyed) {
  quv_pool *pool = xmpoolcr("PAIRS", 0, 1024, QUV_POOL_LONG_LIVED);
  ASSERT_NE(pool, nullptr);
  quv_tkeaa *a = make(pool);
  for (const char *k : {"a", "b", "c"}) ASSERT_EQ(tkeaa_add(a, "v", k, -1), 0);
  EXPECT_EQ(pool->blocks, 3u);
  ASSERT_EQ(tkeaa_destroy(a), 0);
  EXPECT_EQ(pool->blocks, 0u);
}

TEST_F(AssocArrays, ArraysInTheStepMemoryEndWithTheStepAndLongLivedOnesStay) {
  quvhost::StepContext ctx;
  s_->step = &ctx;
  quv_tkeaa *step_array = make();
  quv_tkeaa *kept = make(xmglobal());
  ASSERT_EQ(tkeaa_add(step_array, "1", "a", -1), 0);
  ASSERT_EQ(tkeaa_add(kept, "1", "a", -1), 0);
  EXPECT_EQ(s_->tkeaa->live_arrays(), 2u);
  quvhost::end_step_host_services(*s_);
  s_->step = nullptr;
  s_->pools.end_step();
  EXPECT_EQ(s_->tkeaa->live_arrays(), 1u);
  EXPECT_EQ(tkeaa_add(step_array, "2", "b", -1), QUV_TKEAA_BAD_ARGUMENT);
  EXPECT_EQ(find(kept, "a"), "1");
}

}  // namespace
