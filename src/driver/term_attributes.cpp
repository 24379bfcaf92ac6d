// Attribute codes from tags and from code-point classes.
#include "driver/term_attributes.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "driver/code_point_classes.h"
#include "driver/term_arena.h"
#include "driver/term_node.h"
#include "driver/utf8_chars.h"
#include "host/national_routines.h"

namespace {

bool begins(const char *tag, int32_t length, const char *prefix) {
  const int32_t n = static_cast<int32_t>(std::strlen(prefix));
  return length >= n && std::memcmp(tag, prefix, static_cast<size_t>(n)) == 0;
}

bool singleBit(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The attribute groups of characters.
enum charGroup : uint8_t { GROUP_NONE, GROUP_LETTER, GROUP_PUNCT, GROUP_NUMBER, GROUP_NEUTRAL };

charGroup groupOf(uint32_t classBit) {
  if (classBit & KX_UCLASS_LETTERS) return GROUP_LETTER;
  if (classBit & KX_UCLASS_PUNCT) return GROUP_PUNCT;
  if (classBit & KX_UCLASS_NUMBERS) return GROUP_NUMBER;
  if (classBit & KX_UCLASS_NEUTRAL) return GROUP_NEUTRAL;
  return GROUP_NONE;
}

// The groups of the ASCII characters, which most terms are made of, looked
// up once.
struct asciiGroups {
  charGroup group[128];
  asciiGroups() {
    for (uint32_t c = 0; c < 128; ++c) group[c] = groupOf(static_cast<uint32_t>(kxCodePointClass(c)));
  }
};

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

int32_t utf8NumAttr(const char *text, int32_t length) {
  if (!text || length <= 0) return KX_ATTR_ALPHA;
  static const asciiGroups ascii;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  int32_t letters = 0, punct = 0, numbers = 0, neutral = 0, dots = 0, commas = 0, characters = 0;
  for (int32_t i = 0; i < length; ++characters) {
    uint32_t cp = 0;
    charGroup g;
    if (p[i] < 0x80) {
      cp = p[i++];
      g = ascii.group[cp];
    } else {
      const int32_t n = kxUtf8Char(p + i, length - i, &cp);
      if (n == 0) cp = 0xFFFD;  // as the replacement character it stands for
      i += n == 0 ? 1 : n;
      g = groupOf(static_cast<uint32_t>(kxCodePointClass(cp)));
    }
    switch (g) {
      case GROUP_LETTER: ++letters; break;
      case GROUP_PUNCT: ++punct; break;
      case GROUP_NUMBER: ++numbers; break;
      case GROUP_NEUTRAL: ++neutral; break;
      case GROUP_NONE: break;
    }
    if (cp == '.') ++dots;
    if (cp == ',') ++commas;
  }
  const int32_t sign = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (letters + neutral == characters) return KX_ATTR_ALPHA;
  if (punct + neutral == characters) return KX_ATTR_PUNCT;
  if (neutral + numbers + dots + commas + sign == characters) return KX_ATTR_NUM;
  if (letters > 1 && text[length - 1] == '.') return KX_ATTR_ABBR;
  return KX_ATTR_MIXED;
}

int32_t DBCSnumAttr(const char *text, int32_t length) {
  if (!text || length < 0) length = 0;
  std::vector<uint32_t> units;
  int32_t count = 0;
  quv_nls *nls = nullptr;
  quv_transcoder *coder = nullptr;
  // The buffer's size in bytes must fit the transcoder's count. A worker
  // never asks the host: its stores belong to the step's thread.
  if (length > 0 && length <= INT32_MAX / 4 && !kxWorker() && nls_load("tknls", -1, &nls) == 0 &&
      nls_unicode_transcoder_create(nls, QUV_ENC_UTF8, QUV_UNI_TO_CODE_POINTS, &coder) == 0) {
    try {
      units.resize(static_cast<size_t>(length));  // four bytes per byte of the text
    } catch (const std::bad_alloc &) {
      units.clear();
    }
    int32_t written = 0;
    if (!units.empty()) {
      const int32_t rc = nls_transcode(coder, text, length, units.data(), 4 * length, &written);
      // A partial conversion still has every character (U+FFFD for a bad
      // byte); a failed one has none.
      if (rc != 0 && rc != QUV_NLS_PARTIAL && rc != QUV_NLS_TRUNCATED) written = 0;
    }
    count = written / 4;
    for (int32_t i = 0; i < count; ++i) {
      int32_t bit = 0;
      units[static_cast<size_t>(i)] =
          nls_code_point_class(nls, units[static_cast<size_t>(i)], &bit) == 0
              ? static_cast<uint32_t>(bit)
              : 0u;
    }
  }
  if (coder) nls_transcoder_destroy(coder);
  if (nls) nls_unload(nls);
  return kxCodePointsAttr(text, length, count > 0 ? units.data() : nullptr, count);
}
