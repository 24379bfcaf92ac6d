// The dictionary parser: a provider that segments Korean, Chinese and
// Japanese text against a segmentation dictionary and hands every other
// language to the simple parser. Either way the result is a termNode list
// that the caller releases with KXfreeList.
#pragma once

#include <cstdint>

#include "driver/term_node.h"
#include "host/national_routines.h"
#include "lexorine/seg_dictionary.h"

struct quv_extfile;

// Language codes.
enum : int32_t {
  DBT_LANG_NONE = 0,
  DBT_LANG_SIMPLIFIED_CHINESE = 2,
  DBT_LANG_TRADITIONAL_CHINESE = 4,
  DBT_LANG_JAPANESE = 8,
  DBT_LANG_KOREAN = 16,
};

constexpr int32_t DBT_MAX_RUN = 1024;
constexpr int32_t DBT_MAX_TERM_UNITS = 256;
constexpr int32_t DBT_TRANSCODE_BUFFER = 65536;

// One entry of the segment array: the end (exclusive) of the segment that
// starts at this index, and whether it is emitted.
struct DBTSegment {
  int32_t end;
  int16_t keep;
};

using DBTParagraphParser = termNode *(*)(DBTParseContext *ctx, uint16_t *units, int32_t count);
using DBTClassFunction = void (*)(uint16_t unit, uint32_t *entry);

// The per-call context, built on the caller's stack.
struct DBTParseContext {
  int32_t languageCode;
  DictInfo *dictionary;
  int32_t minTextDictSize;
  int32_t encoding;
  int32_t initialised;
  quv_nls *nls;
  quv_transcoder *toUtf16;      // null when the text already is UTF-16
  unsigned char *transBuffer;
  int32_t transBufferSize;
  termNode *first;
  termNode *last;
  DBTSegment segments[DBT_MAX_RUN + 1];
  unsigned char *outBuffer;
  int32_t outBufferSize;
  unsigned char *nodeBuffer;
  int32_t nodeBufferCapacity;
  int32_t nodeBufferUsed;
  const char *dictName;
  quv_extfile *traceFile;
  int32_t reportedTermError;
  DBTParagraphParser paragraphParser;
  DBTClassFunction classFunction;
  // Converts terms back to the session encoding; without one (no host
  // transcoder) terms are written as UTF-8.
  quv_transcoder *toSession;
};

// Provider entry: one document. The language name is lowered in place; the
// last two arguments go to zxparssb unchanged.
termNode *zxobspar(char *text, int32_t length, char *language, const char *encoding,
                   int32_t option, int32_t *table);
// Transcodes one text and runs the context's paragraph parser.
termNode *zxparsdb(char *text, int32_t length, DBTParseContext *ctx);
// Set-up with an explicit dictionary directory: 0, 0x80000000 or 0x80000803.
int32_t initDBTParse(DBTParseContext *ctx, char *language, const char *encoding,
                     const char *directory);
void deinitDBTParse(DBTParseContext *ctx);
// Lowers the name in place and compares the four language prefixes.
int32_t GetDBCSLanguageCode(char *language);
int32_t SetLanguage(DBTParseContext *ctx, int32_t code);
void chkLangEnc(DBTParseContext *ctx);
termNode *ParseParagraph(DBTParseContext *ctx, uint16_t *units, int32_t count);
int32_t SetHashNode(DBTParseContext *ctx, uint16_t unit, uint32_t *entry);
// Appends one term (count UTF-16 units) at a character offset.
int32_t pushTerm(DBTParseContext *ctx, const uint16_t *units, int32_t count, int32_t offset);

// Sorted unit arrays and sorted pairs of units.
int32_t InWordsArray(const uint16_t *array, int32_t count, uint16_t unit);
int32_t InDWordsArray(const uint16_t (*array)[2], int32_t count, const uint16_t *pair);
int32_t CheckWordsArray(const char *name, const uint16_t *array, int32_t count);
int32_t CheckDWordsArray(const char *name, const uint16_t (*array)[2], int32_t count);
// Checks every built-in table: 0, or -1 after the first table's message.
int32_t CheckAllArray();

// Trace file (UTF-16 with a byte-order mark).
int32_t fOpenZxOutputFile(DBTParseContext *ctx, const char *path);
int32_t pushOtherCharacters(DBTParseContext *ctx, const uint16_t *units, int32_t count);
void fCloseZxOutputFile(DBTParseContext *ctx);

// Dictionary names and minimum text-dictionary sizes by language code.
const char *dbtDictionaryName(int32_t code);
