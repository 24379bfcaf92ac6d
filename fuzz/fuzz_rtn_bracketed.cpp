// Outside bytes as a bracketed string: a network or the unbalanced message.
#include <cstdint>
#include <string>

#include "rtn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rtn_fuzz::setup();
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));
  rtn *net = nested_str_to_rtn(text.c_str());
  rtn_fuzz::exercise(net);
  free_rtn(net);
  return 0;
}
