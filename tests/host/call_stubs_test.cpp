// The call stubs: they jump through the routine table of the first anchor
// and fail safely when no host (or an older, smaller table) is attached.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"

namespace {

int32_t g_last_set = 0, g_last_number = 0, g_last_insert = 0;
int32_t fake_vpmlog(int32_t set, int32_t number, va_list ap) {
  g_last_set = set;
  g_last_number = number;
  g_last_insert = va_arg(ap, int);
  return 0;
}
void *fake_alloc(size_t, int32_t) { return nullptr; }

class Stubs : public ::testing::Test {
 protected:
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  quv_host_table table_{};
  quv_anchor anchor_{QUV_ANCHOR_MAGIC, 1, &table_, reinterpret_cast<void *>(0x1234), nullptr};
};

TEST_F(Stubs, WithoutAHostTheyAnswerFailureValues) {
  quv_host_attach(nullptr, nullptr);
  EXPECT_EQ(xpmlog(842, 300), QUV_RC_NOT_SERVED);
  EXPECT_EQ(xmalloc(16, 0), nullptr);
  EXPECT_EQ(xsparse(nullptr, 0), QUV_RC_NOT_SERVED);
  EXPECT_EQ(xjsympc(nullptr, "A", 1, "B", 1, 71, 0), 0);
  char buf[1024] = "x";
  EXPECT_EQ(xprlstr(buf, 0), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(Exported_TKHandle, nullptr);
}

TEST_F(Stubs, AnAnchorWithoutTheMagicIsNotAHost) {
  anchor_.magic = 0;
  quv_host_attach(&anchor_, &anchor_);
  EXPECT_EQ(quv_host_routines(), nullptr);
  EXPECT_EQ(Exported_TKHandle, nullptr);
}

TEST_F(Stubs, CallsGoThroughTheTableWithTheirInserts) {
  table_.size = sizeof table_;
  table_.vpmlog = fake_vpmlog;
  quv_host_attach(&anchor_, &anchor_);
  EXPECT_EQ(Exported_TKHandle, reinterpret_cast<void *>(0x1234));
  EXPECT_EQ(xpmlog(710, 955, 77), 0);
  EXPECT_EQ(g_last_set, 710);
  EXPECT_EQ(g_last_number, 955);
  EXPECT_EQ(g_last_insert, 77);
}

TEST_F(Stubs, ASlotBeyondASmallerTableIsNotCalled) {
  table_.step_alloc = fake_alloc;
  table_.size = offsetof(quv_host_table, step_alloc);  // an older host
  quv_host_attach(&anchor_, &anchor_);
  EXPECT_EQ(xmalloc(8, 0), nullptr);
  table_.vpmlog = fake_vpmlog;
  g_last_set = 0;
  EXPECT_EQ(xpmlog(842, 1, 5), 0) << "slots inside the table still work";
  EXPECT_EQ(g_last_set, 842);
}

TEST_F(Stubs, UnservedFamiliesAreNull) {
  table_.size = sizeof table_;
  quv_host_attach(&anchor_, &anchor_);
  EXPECT_EQ(quv_host_routines()->datasets, nullptr);
  EXPECT_EQ(quv_host_routines()->tkbplus, nullptr);
  EXPECT_EQ(wzbstrp("ab  ", 4), 4) << "an unserved helper leaves the length alone";
}

}  // namespace
