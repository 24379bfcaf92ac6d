// Outside bytes through the rule clean-up: an answer for every text, never
// longer than the text, and the result says whether anything is left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "categories/linguistic/morpho_expansions.h"
#include "foundation/d_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  d_string *out = init_d_string(16);
  const int32_t result = clean_up_rules(out, text.c_str());
  if (out->length > std::strlen(text.c_str())) std::abort();
  if (result != (out->length > 0 ? 1 : 0)) std::abort();
  if (std::strlen(out->buffer) != out->length) std::abort();
  free_d_string(out);
  return 0;
}
