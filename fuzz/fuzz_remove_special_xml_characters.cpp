// Outside bytes through the XML character rewrite: the output is never
// longer than the input, and every output byte maps to an input offset that
// does not go backwards and lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "categories/mcatrules/text_prep.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  int32_t keep = data[0] & 1;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  size_t length = std::strlen(text.data());
  d_string *out = init_d_string(16);
  dl_tab *map = init_dl_tab(16);
  remove_special_xml_characters(out, text.data(), keep, map);
  uint64_t n = last_c_d_string(out);
  if (n > length) std::abort();
  int32_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t at = get_at_dl_tab(map, i);
    if (at < previous || static_cast<size_t>(at) >= length) std::abort();
    previous = at;
  }
  free_d_string(out);
  free_dl_tab(map);
  return 0;
}
