// Outside bytes as a network grammar file: the network is parsed with and
// flattened.
#include <cstdint>
#include <cstdio>

#include "rtn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rtn_fuzz::setup();
  FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (stream == nullptr) return 0;
  rtn *net = size > 0 ? build_from_gram_file_rtn(stream, "*S") : nullptr;
  fclose(stream);
  rtn_fuzz::exercise(net);
  free_rtn(net);
  return 0;
}
