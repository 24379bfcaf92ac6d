// The simple parser for text outside Korean, Chinese and Japanese: words at
// blanks by the session's character classes, lowered, with one trailing
// punctuation mark trimmed. Term offsets count bytes.
//
// It is also the parser the procedure runs until the linguistic engine is
// available: zxparssb(text, length, 1, 0, table) with table[0] = -1.
#pragma once

#include <cstdint>

#include "driver/term_node.h"

// Byte types.
enum : int32_t {
  SB_OTHER = 0,
  SB_LETTER = 1,
  SB_DIGIT = 2,
  SB_PUNCT = 3,
  SB_BLANK = 4,
};

constexpr int32_t SB_TABLE_CELLS = 15;

// Per-word counts of letter, digit and punctuation bytes.
struct sbWordCounts {
  int32_t letters;
  int32_t digits;
  int32_t punctuation;
};

// Splits and lowers the text in place; the table (15 cells) is filled when
// its first cell is -1. Returns the first node or null.
termNode *zxparssb(char *text, int32_t length, int32_t mode, int32_t option, int32_t *table);
int32_t getType(unsigned char byte);
termNode *processEnglish(const char *word, int32_t length, int32_t option,
                         const sbWordCounts *counts);
