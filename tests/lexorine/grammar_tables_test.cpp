// The LEXORINE grammar table set as kxparseg hands it to the host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/grammar_tables.h"
#include "host/host.h"
#include "lexorine/kxparseg.h"

namespace {

struct ExitCalled {
  int32_t code;
};

std::vector<void *> g_blocks;
bool g_fail_alloc = false;

void *test_alloc(size_t size, int32_t) {
  if (g_fail_alloc) return nullptr;
  void *p = std::calloc(1, size);
  g_blocks.push_back(p);
  return p;
}
[[noreturn]] void test_exit(int32_t code, int32_t) { throw ExitCalled{code}; }

// A minimal host: only the routines kxparseg needs.
class FakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = quv_host_table{};
    table_.size = sizeof table_;
    table_.version = QUV_HOST_TABLE_VERSION;
    table_.step_alloc = test_alloc;
    table_.step_exit = test_exit;
    anchor_ = quv_anchor{QUV_ANCHOR_MAGIC, 1, &table_, nullptr, nullptr};
    quv_host_attach(&anchor_, &anchor_);
    g_fail_alloc = false;
  }
  void TearDown() override {
    for (void *p : g_blocks) std::free(p);
    g_blocks.clear();
    quv_host_attach(nullptr, nullptr);
  }
  quv_host_table table_{};
  quv_anchor anchor_{};
};

uint16_t u16(const unsigned char *h, int at) { return static_cast<uint16_t>(h[at] | (h[at + 1] << 8)); }

TEST_F(FakeHost, HeaderHoldsTheFixedValuesAndTheTableAddresses) {
  auto *h = static_cast<const unsigned char *>(kxparseg());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(u16(h, 0), 1);
  EXPECT_EQ(u16(h, 2), 90);
  EXPECT_EQ(u16(h, 4), 89);
  EXPECT_EQ(u16(h, 6), 285);
  for (int t = 0; t < QUV_GT_COUNT; ++t)
    EXPECT_EQ(quv_gt_address(h, t), lexorine_grammar_image.tables[t]) << "table " << t;
  EXPECT_EQ(u16(h, 128), 127);
  EXPECT_EQ(u16(h, 130), 63);
  EXPECT_EQ(u16(h, 132), 35);
  EXPECT_EQ(u16(h, 192), 19);
  for (int i = 134; i < 336; ++i)
    if (i != 192 && i != 193) {
      EXPECT_EQ(h[i], 0) << "byte " << i;
    }
}

TEST_F(FakeHost, PoolExhaustionEndsTheStepWith1016) {
  g_fail_alloc = true;
  try {
    kxparseg();
    FAIL() << "kxparseg returned without memory";
  } catch (const ExitCalled &e) {
    EXPECT_EQ(e.code, 1016);
  }
}

TEST(GrammarTables, SizesAreTheFixedOnes) {
  const uint32_t expected[QUV_GT_COUNT] = {452, 141, 141, 285, 50, 115, 115, 270,
                                           624, 89,  89,  89,  139, 50, 35};
  for (int t = 0; t < QUV_GT_COUNT; ++t)
    EXPECT_EQ(lexorine_grammar_image.sizes[t], expected[t]) << "table " << t;
}

TEST(GrammarTables, SymbolTableListsEveryTerminalOnce) {
  const auto &g = lexorine_grammar_image;
  std::vector<int> seen(90, 0);
  std::string previous;
  for (int i = 0; i < 89; ++i) {
    int off = quv_gt_u16(g.tables[QUV_GT_SYMNDX], i);
    int len = g.tables[QUV_GT_SYMTBL][off];
    ASSERT_LT(off + len, 624);
    std::string name(reinterpret_cast<const char *>(g.tables[QUV_GT_SYMTBL] + off + 1), len);
    EXPECT_LT(previous, name) << "names are kept in byte order";
    previous = name;
    int sym = quv_gt_u16(g.tables[QUV_GT_SYMMAP], i);
    ASSERT_GE(sym, 1);
    ASSERT_LE(sym, 89);
    ++seen[sym];
    if (name == "ENDJB") {
      EXPECT_EQ(sym, 1);
    }
    if (name == "$$$") {
      EXPECT_EQ(sym, 89);
    }
    if (name == "=") {
      EXPECT_EQ(sym, 23);
    }
    if (name == "LEXORINE") {
      EXPECT_EQ(sym, 36);
    }
    if (name == "YES") {
      EXPECT_EQ(sym, 88);
    }
  }
  for (int s = 1; s <= 89; ++s) EXPECT_EQ(seen[s], 1) << "symbol " << s;
}

TEST(GrammarTables, CostsFollowTheTokenClasses) {
  const auto &g = lexorine_grammar_image;
  const unsigned char *del = g.tables[QUV_GT_DELCOST];
  const unsigned char *ins = g.tables[QUV_GT_INSCOST];
  EXPECT_EQ(del[0], 10);   // ENDJB
  for (int s = 2; s <= 11; ++s) EXPECT_EQ(del[s - 1], 50) << s;
  EXPECT_EQ(del[88], 127);  // $$$
  EXPECT_EQ(ins[0], 10);
  EXPECT_EQ(ins[1], 1);    // NAMEX
  EXPECT_EQ(ins[2], 2);    // QS
  EXPECT_EQ(ins[4], 4);    // NBR
  EXPECT_EQ(ins[5], 5);    // COMPOUND
  EXPECT_EQ(ins[6], 3);    // FMT
  EXPECT_EQ(ins[88], 127);
  EXPECT_EQ(ins[89], 127);  // the start symbol
}

}  // namespace
