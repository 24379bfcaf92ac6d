// The simple parser for text outside Korean, Chinese and Japanese: words at
// blanks by the session's character classes, lowered, with one trailing
// punctuation mark trimmed. Term offsets count bytes.
//
// It is also the parser the procedure runs until the linguistic engine is
// available: zxparssb(text, length, 1, 0, table) with table[0] = -1.
#pragma once

#include <cstdint>

#include "driver/term_arena.h"
#include "driver/term_node.h"
#include "host/national_routines.h"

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

// The tables a parse reads its bytes by: character classes (the host's
// class bits) and lower-case map, 256 entries each; and the encoding of the
// text (QUV_ENC_*), whose term fold (lexorine/term_case.h) lowers each word
// after the map, as KEY folds it (0: the map only).
struct sbCharset {
  const uint8_t *classes;
  const uint8_t *lower;
  int32_t encoding = 0;
};
// The session's tables.
sbCharset sessionCharset();

// Tables for UTF-8 text in a session of any encoding: ASCII classed and
// lowered as the session does it, every byte of a multi-byte character a
// letter left as it stands; in a UTF-8 session they equal the session's.
struct sbUtf8Tables {
  uint8_t classes[256];
  uint8_t lower[256];
  sbCharset charset() const { return {classes, lower, QUV_ENC_UTF8}; }
};
void fillUtf8Tables(sbUtf8Tables *tables);

// Splits and lowers the text in place, by the session's tables; the table
// (15 cells) is filled when its first cell is -1. Returns the first node or
// null.
termNode *zxparssb(char *text, int32_t length, int32_t mode, int32_t option, int32_t *table);
// The same for text in another encoding than the session's, by its tables.
// With an arena, nodes come from it and each term points into the text
// (the byte after the term is overwritten by its NUL); without one, nodes and
// their texts are blocks of the host's pool.
termNode *zxparssbIn(const sbCharset &charset, char *text, int32_t length, int32_t mode,
                     int32_t option, int32_t *table, kxArena *arena = nullptr);
int32_t getType(unsigned char byte);
termNode *processEnglish(const char *word, int32_t length, int32_t option,
                         const sbWordCounts *counts);
