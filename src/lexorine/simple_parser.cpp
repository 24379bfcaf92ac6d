#include "lexorine/simple_parser.h"

#include <cstring>

#include "host/host.h"
#include "lexorine/term_case.h"

namespace {

// Row 0: inside a word; row 1: between words. Cell 0 continues or starts a
// word, 1 ends and emits it, 2 ends and drops it (or skips the byte).
void fillStateTable(int32_t *table) {
  static const int32_t filled[SB_TABLE_CELLS] = {
      2, 0, 0, 0, 1,  // inside a word
      2, 0, 0, 0, 2,  // between words
      2, 0, 0, 0, 2,
  };
  std::memcpy(table, filled, sizeof filled);
}

bool trimmable(unsigned char c) {
  return c == '!' || c == '"' || c == '\'' || c == ')' || c == ',' || c == '.' || c == '?';
}

// The type of a byte by a class table (none: every byte is "other").
int32_t typeIn(const uint8_t *classes, unsigned char byte) {
  if (!classes) return SB_OTHER;
  uint8_t c = classes[byte];
  if (c & (QUV_CC_UPPER | QUV_CC_LOWER)) return SB_LETTER;
  if (c & QUV_CC_DIGIT) return SB_DIGIT;
  if (c & QUV_CC_BLANK) return SB_BLANK;
  if (c & QUV_CC_PUNCT) return SB_PUNCT;
  return SB_OTHER;
}

termNode *makeTerm(const uint8_t *classes, char *word, int32_t length, int32_t option,
                   const sbWordCounts *counts, kxArena *arena) {
  if (!word || length <= 0) return nullptr;
  int32_t termLength = length;
  if (option == 2 && counts && counts->punctuation == 1 &&
      trimmable(static_cast<unsigned char>(word[length - 1]))) {
    termLength = length - 1;
  }
  if (termLength <= 0) return nullptr;
  if (arena) {
    auto *node = static_cast<termNode *>(arena->alloc(sizeof(termNode)));
    if (!node) return nullptr;
    word[termLength] = 0;
    node->term = word;
    node->termLength = termLength;
    node->attribute = static_cast<uint32_t>(assignNumAttrIn(classes, word, termLength));
    return node;
  }
  auto *node = static_cast<termNode *>(xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
  if (!node) return nullptr;
  auto *text = static_cast<char *>(xmalloc(static_cast<size_t>(termLength) + 1, QUV_ALLOC_ZERO));
  if (!text) {
    xmfree(node, sizeof(termNode));
    return nullptr;
  }
  std::memcpy(text, word, static_cast<size_t>(termLength));
  text[termLength] = 0;
  node->term = text;
  node->termLength = termLength;
  node->attribute = static_cast<uint32_t>(assignNumAttrIn(classes, text, termLength));
  return node;
}

}  // namespace

sbCharset sessionCharset() { return {wzccls(), wzlower(), sessionEncodingNumber()}; }

void fillUtf8Tables(sbUtf8Tables *tables) {
  const uint8_t *classes = wzccls();
  const uint8_t *lower = wzlower();
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<uint8_t>(c);
    if (c < 0x80) {
      tables->classes[c] = classes ? classes[c] : 0;
      tables->lower[c] = lower ? lower[c] : b;
    } else {
      tables->classes[c] = QUV_CC_LOWER;
      tables->lower[c] = b;
    }
  }
}

int32_t getType(unsigned char byte) { return typeIn(wzccls(), byte); }

termNode *processEnglish(const char *word, int32_t length, int32_t option,
                         const sbWordCounts *counts) {
  // The term is copied: the caller's word stays as it is.
  return makeTerm(wzccls(), const_cast<char *>(word), length, option, counts, nullptr);
}

termNode *zxparssb(char *text, int32_t length, int32_t mode, int32_t option, int32_t *table) {
  return zxparssbIn(sessionCharset(), text, length, mode, option, table);
}

termNode *zxparssbIn(const sbCharset &charset, char *text, int32_t length, int32_t mode,
                     int32_t option, int32_t *table, kxArena *arena) {
  int32_t local[SB_TABLE_CELLS];
  if (!table) {
    table = local;
    table[0] = -1;
  }
  if (table[0] == -1) fillStateTable(table);
  // The procedure's mode trims one trailing punctuation mark.
  if (mode == 1) option = 2;
  if (!text || length <= 0) return nullptr;

  const uint8_t *classes = charset.classes;
  const uint8_t *lower = charset.lower;
  termNode *first = nullptr, *last = nullptr;
  auto emit = [&](int32_t start, int32_t end, const sbWordCounts &counts) {
    if (charset.encoding) lowerTermText(charset.encoding, text + start, end - start);
    termNode *node = makeTerm(classes, text + start, end - start, option, &counts, arena);
    if (!node) return;
    node->offset = start;
    if (last) last->next = node; else first = node;
    last = node;
  };

  int32_t i = 0;
  while (i < length) {
    int32_t type = typeIn(classes, static_cast<unsigned char>(text[i]));
    if (table[5 + type] != 0) {  // between words: skip
      ++i;
      continue;
    }
    int32_t start = i;
    sbWordCounts counts{0, 0, 0};
    bool dropped = false;
    while (i < length) {
      auto byte = static_cast<unsigned char>(text[i]);
      type = typeIn(classes, byte);
      int32_t cell = table[type];
      if (cell == 1) break;  // blank: the word ends
      if (cell != 0) {       // other: the word is dropped
        dropped = true;
        break;
      }
      if (lower) text[i] = static_cast<char>(lower[byte]);
      if (type == SB_LETTER) ++counts.letters;
      else if (type == SB_DIGIT) ++counts.digits;
      else if (type == SB_PUNCT) ++counts.punctuation;
      ++i;
    }
    if (!dropped) emit(start, i, counts);
    ++i;  // past the blank, the dropping byte, or the end
  }
  return first;
}
