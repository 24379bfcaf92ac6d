// Attribute codes from tags and from code-point classes.
#include "driver/term_attributes.h"

#include <cstring>
#include <initializer_list>

#include "driver/term_node.h"

namespace {

bool begins(const char *tag, int32_t length, const char *prefix) {
  const int32_t n = static_cast<int32_t>(std::strlen(prefix));
  return length >= n && std::memcmp(tag, prefix, static_cast<size_t>(n)) == 0;
}

bool singleBit(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

int32_t jaNumAttr(const char *tag, int32_t length) {
  if (!tag || length < 2) return KX_ATTR_ALPHA;
  if (begins(tag, length, "digit") || begins(tag, length, "NUM")) return KX_ATTR_NUM;
  if (begins(tag, length, "inc")) return KX_ATTR_MIXED;
  if (begins(tag, length, "SOP") || begins(tag, length, "SCP")) return KX_ATTR_PUNCT;
  for (const char *p : {"SP", "SC", "SS", "SK"})
    if (begins(tag, length, p)) return KX_ATTR_PUNCT;
  if (begins(tag, length, "NN")) return KX_ATTR_NUM;
  return KX_ATTR_ALPHA;
}

int32_t zhNumAttr(const char *tag) {
  if (!tag) return KX_ATTR_ALPHA;
  switch (tag[0]) {
    case 'M': return KX_ATTR_NUM;
    case 'E': case 'Y': case 'W': return KX_ATTR_PUNCT;
    default: return KX_ATTR_ALPHA;
  }
}

int32_t kxCodePointsAttr(const char *text, int32_t length, const uint32_t *classes,
                         int32_t count) {
  if (!classes || count <= 0) return (!text || length <= 0) ? KX_ATTR_ALPHA : KX_ATTR_MIXED;
  int32_t letters = 0, punct = 0, numbers = 0, neutral = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = classes[i];
    if (!singleBit(c)) continue;
    if (c & KX_UCLASS_LETTERS)
      ++letters;
    else if (c & KX_UCLASS_PUNCT)
      ++punct;
    else if (c & KX_UCLASS_NUMBERS)
      ++numbers;
    else if (c & KX_UCLASS_NEUTRAL)
      ++neutral;
  }
  if (neutral + letters == count) return KX_ATTR_ALPHA;
  if (neutral + punct == count) return KX_ATTR_PUNCT;
  if (neutral + numbers == count) return KX_ATTR_NUM;
  if (letters > 1 && text && length > 0 && text[length - 1] == '.') return KX_ATTR_ABBR;
  return KX_ATTR_MIXED;
}
