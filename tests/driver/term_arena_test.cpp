// A worker's arena: blocks are zero-filled and aligned, also from chunks a
// reset kept; a reset keeps chunks up to kxArenaKept bytes, so that the
// next document of the same size takes no new chunk, and gives back the
// rest, a block larger than that among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "driver/term_arena.h"

namespace {

bool zeroed(const void *p, size_t n) {
  const auto *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// A document's worth of blocks, each written over.
void fill(kxArena &arena, size_t bytes, size_t block) {
  for (size_t done = 0; done < bytes; done += block) {
    void *p = arena.alloc(block);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    ASSERT_TRUE(zeroed(p, block));
    std::memset(p, 0xAB, block);
  }
}

TEST(TermArena, AResetKeepsItsChunksUpToTheCapForTheNextDocument) {
  kxArena arena;
  fill(arena, 10u << 20, 120);
  const size_t chunks = arena.chunks(), held = arena.held();
  EXPECT_GT(chunks, 5u);
  arena.reset();
  EXPECT_EQ(arena.used(), 0u);
  EXPECT_EQ(arena.held(), held);
  // The same document again: the kept chunks, zeroed, and no new one.
  fill(arena, 10u << 20, 120);
  EXPECT_EQ(arena.chunks(), chunks);
}

TEST(TermArena, AResetGivesBackWhatIsBeyondTheCap) {
  kxArena arena;
  fill(arena, kxArenaKept * 2, 4096);
  EXPECT_GT(arena.held(), kxArenaKept);
  arena.reset();
  EXPECT_LE(arena.held(), kxArenaKept);
  EXPECT_GT(arena.held(), 0u);
  // One block larger than the cap has a chunk of its own, given back.
  kxArena big;
  ASSERT_NE(big.alloc(kxArenaKept + 16), nullptr);
  big.reset();
  EXPECT_EQ(big.held(), 0u);
  EXPECT_TRUE(zeroed(big.alloc(64), 64));
}

}  // namespace
