// Streams over test bytes and what a stream received.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline FILE *stream_of(const std::string &text) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

// The bytes written to the stream so far.
inline std::string contents(FILE *f) {
  std::string out(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  return out;
}
