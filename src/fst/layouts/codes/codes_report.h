// Reporting and checked reading shared by the code readers: every file and
// buffer reader of the codes goes through these, so that a truncated or
// damaged body is noticed where it happens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

// Formats the text and hands it to the error hook at level 0; answers 1.
int codes_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A source of bytes that remembers whether it ran short: a stream, or a
// buffer cursor with the number of bytes still available.
struct codes_source {
  FILE *stream = nullptr;
  const unsigned char **cursor = nullptr;
  uint64_t available = 0;
  bool ok = true;

  static codes_source of(FILE *f) {
    codes_source s;
    s.stream = f;
    return s;
  }
  static codes_source of(const unsigned char **c, uint64_t n) {
    codes_source s;
    s.cursor = c;
    s.available = n;
    return s;
  }
  bool bytes(void *into, uint64_t n);
  int32_t i32();
  uint8_t u8();
  // True when n more bytes can still be there (a stream that cannot seek
  // answers true and runs short later).
  bool may_hold(uint64_t n) const;
};
