// The checked source every reader of the classic index's files reads
// through: little-endian int32 values, blocks and bytes from a stream whose
// remaining length is known, so that a stored count is checked against the
// bytes that can follow it before anything is allocated, and a short read
// is remembered instead of being taken for a value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct dl_tab;
struct d_string;

class classic_source {
 public:
  explicit classic_source(FILE *stream);

  FILE *stream() const { return stream_; }
  // True once a read ran short or a check failed; every later read gives 0.
  bool bad() const { return bad_; }
  void fail() { bad_ = true; }
  // Bytes that may still follow: the stream's remaining length, or a bound
  // of 1 GiB for a stream that cannot seek.
  uint64_t left() const { return left_; }
  // True when n items of `width` bytes can still follow; marks the source
  // bad otherwise.
  bool room(uint64_t n, uint64_t width = 4);

  int32_t i32();
  uint32_t u32() { return static_cast<uint32_t>(i32()); }
  float f32();
  // n values into out (false and bad when they are not all there).
  bool i32s(int32_t *out, uint64_t n);
  bool bytes(void *out, uint64_t n);
  // A block of n int32 values into a new table of max(n, minimum) cells;
  // null (and bad) when they cannot all be there.
  dl_tab *table(uint64_t n, uint32_t minimum = 0);
  // The foundation's d_string form (int32 capacity, int32 length, bytes),
  // checked; null and bad when damaged.
  d_string *dstring();
  // Bytes up to and including a 0 byte (at most `limit`); false and bad at
  // the end of the stream or past the limit.
  bool cstring(std::vector<char> *out, uint64_t limit = 1u << 20);
  // Skips n bytes.
  bool skip(uint64_t n);
  // After another reader read from the stream: the bytes left again.
  void resync();

 private:
  FILE *stream_;
  uint64_t left_;
  bool bad_ = false;
};
