// Outside bytes read as a network record; a record that reads is parsed
// with, flattened and written back.
#include <cstdint>
#include <cstdio>

#include "rtn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rtn_fuzz::setup();
  FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (stream == nullptr) return 0;
  rtn *net = size > 0 ? read_rtn(stream) : nullptr;
  fclose(stream);
  if (net == nullptr) return 0;
  rtn_fuzz::exercise(net);
  FILE *sink = fopen("/dev/null", "w");
  write_rtn(sink, net);
  fclose(sink);
  free_rtn(net);
  return 0;
}
