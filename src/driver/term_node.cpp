// Term-node lists: release and the attribute code of a term.
#include "driver/term_node.h"

#include <cstddef>
#include <cstring>

#include "host/host.h"

namespace {

void freeText(char *text, int32_t length) {
  // Texts are pool blocks of length + 1 bytes; a negative length on a
  // present text (an error report's length gone wrong) frees by its NUL.
  if (!text) return;
  size_t n = length >= 0 ? static_cast<size_t>(length) + 1 : std::strlen(text) + 1;
  xmfree(text, n);
}

}  // namespace

int32_t KXfreeList(termNode *first) {
  termNode *node = first;
  while (node) {
    termNode *next = node->next;
    freeText(node->tag, node->tagLength);
    freeText(node->term, node->termLength);
    freeText(node->stem, node->stemLength);
    freeText(node->extra1, node->extra1Length);
    freeText(node->extra2, node->extra2Length);
    freeText(node->extra3, node->extra3Length);
    xmfree(node, sizeof(termNode));
    node = next;
  }
  return 0;
}

int32_t assignNumAttr(const char *text, int32_t length) {
  return assignNumAttrIn(wzccls(), text, length);
}

int32_t assignNumAttrIn(const uint8_t *classes, const char *text, int32_t length) {
  if (!text || length <= 0) return KX_ATTR_ALPHA;
  int32_t letters = 0, punct = 0, digits = 0, blanks = 0, dots = 0, commas = 0;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint8_t k = classes ? classes[c] : 0;
    if (k & (QUV_CC_UPPER | QUV_CC_LOWER))
      ++letters;
    else if (k & QUV_CC_PUNCT)
      ++punct;
    else if (k & QUV_CC_DIGIT)
      ++digits;
    else if (k & QUV_CC_BLANK)
      ++blanks;
    if (c == '.') ++dots;
    if (c == ',') ++commas;
  }
  int32_t sign = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (letters + blanks == length) return KX_ATTR_ALPHA;
  if (punct + blanks == length) return KX_ATTR_PUNCT;
  if (blanks + digits + dots + commas + sign == length) return KX_ATTR_NUM;
  if (letters > 1 && text[length - 1] == '.') return KX_ATTR_ABBR;
  return KX_ATTR_MIXED;
}
