// Outside bytes through the HTML clean-up, with and without META content:
// the text keeps its length, bytes are only ever blanked, and nothing past
// the terminator is touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "categories/mcatrules/text_prep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  int32_t keep_meta = data[0] & 1;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  size_t length = std::strlen(text.data());
  std::vector<char> before = text;
  cleanup_html_mcatrules(text.data(), keep_meta);
  if (std::strlen(text.data()) != length) std::abort();
  for (size_t i = 0; i < text.size(); ++i)
    if (i >= length ? text[i] != before[i] : (text[i] != before[i] && text[i] != ' ')) std::abort();
  return 0;
}
