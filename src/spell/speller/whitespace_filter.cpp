#include "spell/speller/whitespace_filter.h"

namespace {

bool ascii_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool ascii_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

int32_t filter_whitespace(const speller_phase *, const char *, const char *suggestion) {
  const auto *s = reinterpret_cast<const unsigned char *>(suggestion);
  bool blank_seen = false;
  uint32_t segment = 0;
  for (uint32_t i = 0; s[i] != 0; ++i) {
    if (s[i] != ' ') {
      ++segment;
      continue;
    }
    if (segment == 1 || blank_seen) return 0;
    if (i > 0) {
      const unsigned char before = s[i - 1], after = s[i + 1];
      if ((ascii_upper(before) && ascii_lower(after)) || (ascii_lower(before) && ascii_upper(after)))
        return 0;
    }
    blank_seen = true;
    segment = 0;
  }
  return segment == 1 ? 0 : 1;
}
