// Readers of damaged streams: a stream's bytes, the bytes as a stream, and
// the two checks every reader of the word grammar and tagger passes: a
// changed cell gives none and its message, a cut stream none and a report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "support/recording_hook.h"

namespace stream_test {

inline std::string bytes_of(FILE *f) {
  std::string out;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

inline FILE *stream_of(const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

struct CellCase {
  const char *name;
  size_t at;      // byte offset of the int32 cell
  int32_t value;  // written there, little-endian
  std::string message;
};

// `read` (FILE *) -> object or null.
template <class Read>
void expect_cells_refused(const std::string &good, const std::vector<CellCase> &cases, Read read) {
  for (const auto &c : cases) {
    RecordingHooks hooks;
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[c.at + i] = static_cast<char>((c.value >> (8 * i)) & 0xff);
    FILE *f = stream_of(bytes);
    EXPECT_EQ(read(f), nullptr) << c.name;
    p_fclose(f);
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
}

template <class Read>
void expect_cuts_refused(const std::string &good, size_t from, size_t step, Read read) {
  for (size_t n = from; n + 4 <= good.size(); n += step) {
    RecordingHooks hooks;
    FILE *f = stream_of(good.substr(0, n));
    EXPECT_EQ(read(f), nullptr) << n;
    p_fclose(f);
    EXPECT_GT(hooks.count(), 0u) << n;
  }
}

}  // namespace stream_test
