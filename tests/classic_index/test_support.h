// Helpers of the classic index suites: streams over bytes, int32 words as
// bytes and back, and a hook that records reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "support/recording_hook.h"

namespace classic_test {

using Bytes = std::vector<unsigned char>;

inline Bytes ints_of(const std::vector<int32_t> &values) {
  Bytes b;
  for (int32_t v : values) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(u >> (8 * k)));
  }
  return b;
}

inline std::vector<int32_t> le_ints(const Bytes &b) {
  std::vector<int32_t> v;
  for (size_t i = 0; i + 4 <= b.size(); i += 4)
    v.push_back(static_cast<int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 |
                                     static_cast<uint32_t>(b[i + 3]) << 24));
  return v;
}

// A seekable read-write stream (an unnamed temporary file), optionally
// holding bytes and positioned at its start.
class MemoryFile {
 public:
  MemoryFile() : f_(std::tmpfile()) {}
  explicit MemoryFile(const Bytes &b) : f_(std::tmpfile()) {
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f_);
    std::rewind(f_);
  }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  ~MemoryFile() {
    if (f_) p_fclose(f_);
  }
  FILE *stream() const { return f_; }
  // Every byte written so far; the position is kept.
  Bytes bytes() const {
    std::fflush(f_);
    long here = std::ftell(f_);
    std::rewind(f_);
    Bytes b;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f_)) > 0) b.insert(b.end(), buf, buf + n);
    std::clearerr(f_);
    std::fseek(f_, here, SEEK_SET);
    return b;
  }

 private:
  FILE *f_;
};

// The recording hooks, with the texts joined.
struct ReportLog : RecordingHooks {
  std::string text() const {
    std::string s;
    for (const auto &r : reports()) s += r.text;
    return s;
  }
};

}  // namespace classic_test
