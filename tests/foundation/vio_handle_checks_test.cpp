#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "foundation/vio_handle.h"
#include "support/recording_hook.h"

namespace {

// Every generic operation on a null handle warns once and answers its
// neutral value instead of touching memory.
TEST(VioChecks, NullHandleIsReportedAndAnsweredNeutrally) {
  char buffer[8] = {};
  int32_t ints[1] = {};
  struct Case {
    const char *name;
    std::function<int64_t()> call;
    int64_t neutral;
  };
  const Case cases[] = {
      {"close", [] { return close_vio_handle(nullptr); }, -1},
      {"tell", [] { return tell_vio_handle(nullptr); }, -1},
      {"eof", [] { return eof_vio_handle(nullptr); }, -1},
      {"seek", [] { return seek_vio_handle(nullptr, 0, 0); }, -1},
      {"read", [&] { return static_cast<int64_t>(read_vio_handle(nullptr, buffer, 8)); }, 0},
      {"write", [] { return static_cast<int64_t>(write_vio_handle(nullptr, "a", 1)); }, 0},
      {"puts", [] { return puts_vio_handle(nullptr, "a"); }, 0},
      {"putc", [] { return putc_vio_handle(nullptr, 'a'); }, 0},
      {"getc", [] { return getc_vio_handle(nullptr); }, -1},
      {"flush", [] { return flush_vio_handle(nullptr); }, 1},
      {"read int32", [] { return read_le_int32_vio_handle(nullptr); }, -1},
      {"read int8", [] { return read_le_int8_vio_handle(nullptr); }, 255},
      {"write int32", [] { return write_le_int32_vio_handle(nullptr, 1); }, 0},
      {"write int32 array", [&] { return write_le_int32_array_vio_handle(nullptr, ints, 1); }, 0},
  };
  for (const Case &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(c.call(), c.neutral) << c.name;
    ASSERT_EQ(hooks.count(), 1u) << c.name;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING) << c.name;
    EXPECT_EQ(hooks.reports()[0].text, "Condition failed: handle != NULL") << c.name;
  }
}

TEST(VioChecks, NullBuffersAreRefused) {
  vio_handle *h = init_clone_mem_vio_handle("abc", 3);
  {
    RecordingHooks hooks;
    EXPECT_EQ(read_vio_handle(h, nullptr, 3), 0u);
    EXPECT_EQ(puts_vio_handle(h, nullptr), 0);
    EXPECT_EQ(hooks.count(), 2u);
    EXPECT_TRUE(hooks.saw("Condition failed: buffer != NULL"));
    hooks.clear();
    EXPECT_EQ(write_vio_handle(h, nullptr, 3), 0u);
    EXPECT_EQ(read_le_int32_array_vio_handle(h, nullptr, 2), 0);
    EXPECT_EQ(read_le_int32_array_vio_handle(h, nullptr, 0), 1) << "nothing to read";
  }
  EXPECT_EQ(tell_vio_handle(h), 0);
  close_vio_handle(h);
}

TEST(VioChecks, CountsOfZeroMoveNothing) {
  vio_handle *h = init_clone_mem_vio_handle("abc", 3);
  char buffer[3];
  EXPECT_EQ(read_vio_handle(h, buffer, 0), 0u);
  EXPECT_EQ(write_vio_handle(h, "xyz", 0), 0u);
  EXPECT_EQ(write_vio_handle(h, "", static_cast<size_t>(-1)), 0u);
  EXPECT_EQ(tell_vio_handle(h), 0);
  close_vio_handle(h);
}

TEST(VioChecks, BytesAreOnlyHandedOutByMemoryHandles) {
  RecordingHooks hooks;
  FILE *f = tmpfile();
  vio_handle *h = init_with_file_stdio_vio_handle(f);
  size_t n = 77;
  EXPECT_EQ(get_bytes_mem_vio_handle(h, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(hooks.saw("Condition failed: wrapper_handle->object_type == T_MEM_VIO_HANDLE"));
  n = 77;
  EXPECT_EQ(get_bytes_mem_vio_handle(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
  close_vio_handle(h);
  fclose(f);
}

TEST(VioChecks, EmptyOperationSlotsGiveNeutralResults) {
  int object = 0;
  vio_handle *h = construct_vio_handle(&object, 42, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  RecordingHooks hooks;
  char buffer[2];
  EXPECT_EQ(tell_vio_handle(h), -1);
  EXPECT_EQ(eof_vio_handle(h), -1);
  EXPECT_EQ(seek_vio_handle(h, 0, 0), -1);
  EXPECT_EQ(read_vio_handle(h, buffer, 2), 0u);
  EXPECT_EQ(write_vio_handle(h, "ab", 2), 0u);
  EXPECT_EQ(getc_vio_handle(h), -1);
  EXPECT_EQ(read_le_int16_vio_handle(h), 0xFFFF);
  EXPECT_EQ(flush_vio_handle(h), 0);
  EXPECT_EQ(close_vio_handle(h), 0);
  EXPECT_EQ(hooks.count(), 0u);
}

// The constructor takes eof before tell and seek; the record keeps its own order.
int32_t fake_tell(void *) { return 11; }
int32_t fake_eof(void *) { return 22; }
int32_t fake_seek(void *, int32_t, int32_t) { return 33; }
int32_t fake_flush(void *) { return 44; }
int32_t fake_close(void *object) {
  *static_cast<int *>(object) = 55;
  return 66;
}

TEST(VioChecks, ConstructorPutsEachOperationInItsSlot) {
  int object = 0;
  vio_handle *h = construct_vio_handle(&object, 7, fake_close, fake_eof, fake_tell, fake_seek,
                                       nullptr, nullptr, fake_flush);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->object, &object);
  EXPECT_EQ(h->object_type, 7);
  EXPECT_EQ(tell_vio_handle(h), 11);
  EXPECT_EQ(eof_vio_handle(h), 22);
  EXPECT_EQ(seek_vio_handle(h, 1, 1), 33);
  EXPECT_EQ(flush_vio_handle(h), 44);
  EXPECT_EQ(close_vio_handle(h), 66);
  EXPECT_EQ(object, 55);
}

TEST(VioChecks, MemoryHandlesHaveNoFlush) {
  vio_handle *h = init_empty_mem_vio_handle();
  EXPECT_EQ(h->flush, nullptr);
  EXPECT_EQ(h->object_type, T_MEM_VIO_HANDLE);
  EXPECT_EQ(flush_vio_handle(h), 0);
  close_vio_handle(h);
}

}  // namespace
