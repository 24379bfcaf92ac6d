#include "spell/speller/speller_report.h"

#include <cstdarg>
#include <string>

#include "foundation/hooks.h"
#include "fst/stream_words.h"

int32_t speller_report(const char *format, ...) {
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  const int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
  return 0;
}

bool speller_get_i32(FILE *stream, int32_t *value) {
  uint32_t v = 0;
  if (!fst_get_u32(stream, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}
