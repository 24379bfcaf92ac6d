// Outside bytes as a pattern-data configuration text: every line keyed,
// numbers read and checked, without loading the resources the lines name
// (a path in a line could name any device).
#include <cstdint>
#include <cstdio>
#include <string>

#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_build_internal.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size > 65536) return 0;
  // Each line on its own through the key table and the number reader.
  std::string text(reinterpret_cast<const char *>(data), size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const char *value = nullptr;
    tx_build::key_of_line(line.c_str(), &value);
    tx_build::read_decimal(value);
    tx_build::kind_of_word(value);
    at = end + 1;
  }
  if (!fuzz_scratch::write(data, size)) return 0;
  check_tx_config(fuzz_scratch::path().c_str());
  fuzz_scratch::remove();
  return 0;
}
