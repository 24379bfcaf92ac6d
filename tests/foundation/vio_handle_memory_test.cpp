#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

mem_vio_handle *mem_of(vio_handle *h) { return static_cast<mem_vio_handle *>(h->object); }

std::string bytes_of(vio_handle *h) {
  size_t n = 0;
  unsigned char *p = get_bytes_mem_vio_handle(h, &n);
  return p ? std::string(reinterpret_cast<char *>(p), n) : std::string();
}

struct GrowthCase {
  std::vector<size_t> writes;  // sizes of successive writes
  uint64_t capacity;
};

class VioMemoryGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(VioMemoryGrowth, CapacityDoublesUpTo64KiBThenGrowsBy64KiB) {
  const GrowthCase &c = GetParam();
  vio_handle *h = init_empty_mem_vio_handle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mem_of(h)->capacity, 0u);
  size_t total = 0;
  for (size_t n : c.writes) {
    std::vector<unsigned char> piece(n, static_cast<unsigned char>(total % 251));
    EXPECT_EQ(write_vio_handle(h, piece.data(), n), n);
    total += n;
  }
  EXPECT_EQ(mem_of(h)->capacity, c.capacity);
  EXPECT_EQ(mem_of(h)->size, static_cast<int32_t>(total));
  EXPECT_EQ(tell_vio_handle(h), static_cast<int32_t>(total));
  close_vio_handle(h);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VioMemoryGrowth,
    ::testing::Values(GrowthCase{{5}, 1024}, GrowthCase{{5, 2000}, 2048}, GrowthCase{{1024}, 1024},
                      GrowthCase{{1024, 1}, 2048}, GrowthCase{{65536}, 65536},
                      GrowthCase{{65536, 1}, 131072}, GrowthCase{{131072}, 131072},
                      GrowthCase{{131073}, 196608}, GrowthCase{{100, 131073 - 100}, 196608},
                      GrowthCase{{300000}, 327680}),
    [](const auto &info) {
      std::string name = "writes";
      for (size_t w : info.param.writes) name += "_" + std::to_string(w);
      return name;
    });

// A handle holding "0123456789" with the position at 5.
class VioMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = init_clone_mem_vio_handle("0123456789", 10);
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(seek_vio_handle(h_, 5, VIO_SEEK_START), 0);
  }
  void TearDown() override { close_vio_handle(h_); }
  vio_handle *h_ = nullptr;
};

TEST_F(VioMemory, SeekMovesWithinTheDataOrFailsAndStays) {
  struct Case {
    int32_t offset, origin, result, position;
  };
  for (const Case &c : {Case{-2, VIO_SEEK_END, 0, 8}, Case{1, VIO_SEEK_END, -1, 5},
                        Case{0, VIO_SEEK_END, 0, 10}, Case{-10, VIO_SEEK_END, 0, 0},
                        Case{-11, VIO_SEEK_END, -1, 5}, Case{0, VIO_SEEK_START, 0, 0},
                        Case{10, VIO_SEEK_START, 0, 10}, Case{11, VIO_SEEK_START, -1, 5},
                        Case{-1, VIO_SEEK_START, -1, 5}, Case{-3, VIO_SEEK_CURRENT, 0, 2},
                        Case{5, VIO_SEEK_CURRENT, 0, 10}, Case{6, VIO_SEEK_CURRENT, -1, 5},
                        Case{INT32_MAX, VIO_SEEK_CURRENT, -1, 5},
                        Case{INT32_MIN, VIO_SEEK_END, -1, 5}, Case{0, 3, -1, 5},
                        Case{0, -1, -1, 5}}) {
    ASSERT_EQ(seek_vio_handle(h_, 5, VIO_SEEK_START), 0);
    EXPECT_EQ(seek_vio_handle(h_, c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
    EXPECT_EQ(tell_vio_handle(h_), c.position) << c.offset << "/" << c.origin;
  }
}

TEST_F(VioMemory, ReadDeliversWhatIsLeftAndNothingAtTheEnd) {
  char buffer[16] = {};
  EXPECT_EQ(read_vio_handle(h_, buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "567");
  EXPECT_EQ(eof_vio_handle(h_), 0);
  EXPECT_EQ(read_vio_handle(h_, buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(eof_vio_handle(h_), 1);
  EXPECT_EQ(read_vio_handle(h_, buffer, sizeof buffer), 0u);
  EXPECT_EQ(getc_vio_handle(h_), -1);
}

TEST_F(VioMemory, WritingInsideOverwritesAndOnlyGrowsTheSizePastTheEnd) {
  EXPECT_EQ(write_vio_handle(h_, "ab", 2), 2u);
  EXPECT_EQ(bytes_of(h_), "01234ab789");
  EXPECT_EQ(write_vio_handle(h_, "cdefg", 5), 5u);
  EXPECT_EQ(bytes_of(h_), "01234abcdefg");
  EXPECT_EQ(mem_of(h_)->capacity, 1024u);
  EXPECT_EQ(eof_vio_handle(h_), 1);
}

TEST(VioMemoryOwnership, ReadOnlyHandleRefusesWritesAndLeavesTheCallersBytes) {
  char text[] = "caller";
  vio_handle *h = init_mem_vio_handle(text, 6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mem_of(h)->owned, 0);
  EXPECT_EQ(mem_of(h)->capacity, 6u);
  EXPECT_EQ(puts_vio_handle(h, "x"), 0);
  EXPECT_EQ(putc_vio_handle(h, 'x'), 0);
  EXPECT_EQ(write_vio_handle(h, "xyz", 3), 0u);
  EXPECT_EQ(write_le_int32_vio_handle(h, 7), 1);  // answers 1 all the same
  EXPECT_EQ(tell_vio_handle(h), 0);
  EXPECT_STREQ(text, "caller");
  size_t n = 0;
  EXPECT_EQ(get_bytes_mem_vio_handle(h, &n), reinterpret_cast<unsigned char *>(text));
  EXPECT_EQ(n, 6u);
  close_vio_handle(h);
  EXPECT_STREQ(text, "caller");  // not freed, still readable
}

TEST(VioMemoryOwnership, NoBytesGiveAnEmptyWritableHandle) {
  for (auto [bytes, n] : {std::pair<const char *, size_t>{nullptr, 5}, {"abc", 0}}) {
    vio_handle *h = init_mem_vio_handle(bytes, n);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mem_of(h)->owned, 1);
    EXPECT_EQ(mem_of(h)->size, 0);
    EXPECT_EQ(eof_vio_handle(h), 1);
    EXPECT_EQ(write_vio_handle(h, "ok", 2), 2u);
    EXPECT_EQ(bytes_of(h), "ok");
    close_vio_handle(h);
  }
}

TEST(VioMemoryOwnership, CloneCopiesTheBytes) {
  char text[] = "abcdef";
  vio_handle *h = init_clone_mem_vio_handle(text, 6);
  ASSERT_NE(h, nullptr);
  text[0] = 'X';
  EXPECT_EQ(mem_of(h)->capacity, 6u);
  EXPECT_EQ(mem_of(h)->owned, 1);
  EXPECT_EQ(bytes_of(h), "abcdef");
  // Owned, so it can be written and grows from 1024.
  ASSERT_EQ(seek_vio_handle(h, 0, VIO_SEEK_END), 0);
  EXPECT_EQ(write_vio_handle(h, "g", 1), 1u);
  EXPECT_EQ(mem_of(h)->capacity, 1024u);
  EXPECT_EQ(bytes_of(h), "abcdefg");
  close_vio_handle(h);
}

TEST(VioMemoryOwnership, CloneChecksItsArguments) {
  struct Case {
    const void *bytes;
    size_t n;
    const char *report;
  };
  for (const Case &c : {Case{nullptr, 4, "Condition failed: bytes != NULL"},
                        Case{"abc", 0, "Condition failed: nbytes != 0"}}) {
    RecordingHooks hooks;
    EXPECT_EQ(init_clone_mem_vio_handle(c.bytes, c.n), nullptr);
    EXPECT_TRUE(hooks.saw(c.report)) << c.report;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  }
}

// Sizes are 32-bit in the record: more bytes than that cannot be addressed.
TEST(VioMemoryLimits, HandlesOverMoreThanInt32MaxBytesAreRefused) {
  static const char byte = 'a';
  RecordingHooks hooks;
  EXPECT_EQ(init_mem_vio_handle(&byte, size_t{INT32_MAX} + 1), nullptr);
  EXPECT_EQ(init_clone_mem_vio_handle(&byte, size_t{INT32_MAX} + 1), nullptr);
  EXPECT_EQ(hooks.count(), 2u);
}

TEST(VioMemoryLimits, WriteThatWouldPassInt32MaxFailsAndChangesNothing) {
  vio_handle *h = init_empty_mem_vio_handle();
  ASSERT_NE(h, nullptr);
  mem_vio_handle *m = mem_of(h);
  // Pretend the handle is nearly full without allocating 2 GiB: the refusal
  // must come before any allocation or copy.
  m->size = m->position = INT32_MAX - 3;
  const char bytes[8] = {};
  EXPECT_EQ(write_vio_handle(h, bytes, 4), 0u);
  EXPECT_EQ(write_vio_handle(h, bytes, 8), 0u);
  EXPECT_EQ(m->position, INT32_MAX - 3);
  EXPECT_EQ(m->size, INT32_MAX - 3);
  EXPECT_EQ(m->capacity, 0u);
  EXPECT_EQ(m->data, nullptr);
  m->size = m->position = 0;
  EXPECT_EQ(write_vio_handle(h, bytes, SIZE_MAX - 1), 0u);
  EXPECT_EQ(write_vio_handle(h, bytes, size_t{INT32_MAX} + 1), 0u);
  EXPECT_EQ(m->data, nullptr);
  EXPECT_EQ(m->capacity, 0u);
  EXPECT_EQ(m->size, 0);
  close_vio_handle(h);
}

// A typed write at the limit answers 1 as always but lays down no byte.
TEST(VioMemoryLimits, TypedWriteNeverCarriesTheSizePastInt32Max) {
  vio_handle *h = init_empty_mem_vio_handle();
  mem_vio_handle *m = mem_of(h);
  m->size = m->position = INT32_MAX;
  EXPECT_EQ(write_le_int32_vio_handle(h, 0x01020304), 1);
  EXPECT_EQ(m->size, INT32_MAX);
  EXPECT_EQ(m->position, INT32_MAX);
  EXPECT_EQ(m->data, nullptr);
  m->size = m->position = 0;
  close_vio_handle(h);
}

void *no_realloc(void *, size_t) { return nullptr; }

TEST(VioMemoryLimits, FailedGrowthLeavesTheHandleAsItWas) {
  vio_handle *h = init_empty_mem_vio_handle();
  ASSERT_NE(h, nullptr);
  std::string first(1000, 'q');
  ASSERT_EQ(write_vio_handle(h, first.data(), first.size()), first.size());
  mem_vio_handle before = *mem_of(h);
  {
    RecordingHooks hooks;
    set_extern_malloc(malloc, no_realloc, free);
    std::string more(100, 'r');
    EXPECT_EQ(write_vio_handle(h, more.data(), more.size()), 0u);
    reset_extern_malloc();
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_MEMORY);
  }
  mem_vio_handle after = *mem_of(h);
  EXPECT_EQ(after.data, before.data);
  EXPECT_EQ(after.capacity, before.capacity);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.position, before.position);
  EXPECT_EQ(bytes_of(h), first);
  // Room that needs no growth is still usable.
  EXPECT_EQ(write_vio_handle(h, "s", 1), 1u);
  close_vio_handle(h);
}

TEST(VioMemoryRoundTrip, BytesWrittenToMemoryReadBackThroughABorrowedHandle) {
  vio_handle *out = init_empty_mem_vio_handle();
  write_le_int32_vio_handle(out, 123456);
  puts_vio_handle(out, "line");
  write_le_double_vio_handle(out, -2.5);
  size_t n = 0;
  unsigned char *bytes = get_bytes_mem_vio_handle(out, &n);
  ASSERT_EQ(n, 4u + 5u + 8u);

  vio_handle *in = init_mem_vio_handle(bytes, n);
  EXPECT_EQ(read_le_int32_vio_handle(in), 123456);
  char line[5];
  EXPECT_EQ(read_vio_handle(in, line, 5), 5u);
  EXPECT_EQ(std::string(line, 5), "line\n");
  EXPECT_EQ(read_le_double_vio_handle(in), -2.5);
  EXPECT_EQ(eof_vio_handle(in), 1);
  close_vio_handle(in);
  close_vio_handle(out);
}

}  // namespace
