// The options of one parse, shared by the procedure step, the observation
// loop, the engine driver and the scoring functions.
//
// Plain data: the driver reads it through this header alone. Texts of the
// selection lists live in the step's host pool.
#pragma once

#include <cstdint>

struct engineProvider;  // driver/engine_provider.h
struct quv_pool;        // host

// Bits of parseOptions::flags.
enum : uint32_t {
  PO_NOUN_GROUPS = 0x1,
  PO_ENTITIES = 0x2,
  PO_ROLES = 0x4,
  PO_NAMEDFILE = 0x10,
  PO_RAWTAGS = 0x20,
  PO_OFFSETS = 0x40,
  PO_TERM_COLUMN = 0x80,
  PO_TAG_COLUMN = 0x100,
  PO_PARENT_COLUMN = 0x200,
  PO_NG_MAX = 0x400,
  PO_NG_SUB = 0x800,
  PO_NG_STD = 0x1000,
  PO_STEMMING = 0x2000,
  PO_TAGGING = 0x4000,
  PO_LIST_ROLES = 0x8000,
  PO_ROLE_FILTER = 0x10000,
  PO_MULTIWORD = 0x20000,
  PO_FAILURE_TEXT = 0x40000,
  PO_SENTENCES = 0x80000,
  PO_PARAGRAPHS = 0x100000,
  PO_VERBOSE = 0x200000,
  PO_BUILD_INDEX = 0x400000,
  PO_FORCE_INDEX = 0x800000,
  PO_SCORING_INDEX_NAME = 0x1000000,  // set by the scoring functions
};

// Modes of a selection list.
enum : char {
  SEL_ALL = 'Y',
  SEL_NONE = 'N',
  SEL_KEEP = 'K',
  SEL_DROP = 'D',
};

struct selectionEntry {
  int32_t start;   // offset in the list text
  int32_t length;
};

// A keep/drop list: entries separated by one blank in `text`, one
// (start, length) pair per entry in `entries`; both from the host pool.
struct selectionList {
  char mode;
  int32_t count;
  int32_t textLength;
  char *text;
  selectionEntry *entries;
};

struct parseOptions {
  selectionList entityList;     // default mode 'N'
  selectionList posList;        // default mode 'Y'
  selectionList attributeList;  // default mode 'Y'
  uint32_t flags;               // PO_*, default PO_ROLES
  double statistics[3];         // documents, distinct terms, and a further count
  quv_pool *treePool;           // null: the step's default pool
  char language[32];            // blank-padded
  int32_t languageLength;
  char encoding[16];            // blank-padded
  int32_t encodingLength;
  char providerName[12];        // blank-padded
  int32_t providerNameLength;
  int32_t providerNumber;       // 1 outside plug-in, 2 dictionary parser, 3 engine
  engineProvider *provider;
  int32_t sessionEncoding;      // encoding numbers of the session and of UTF-8
  int32_t utf8Encoding;
  void *national;               // the national-language object
  void *toUtf8;                 // transcoders: session to UTF-8 and back
  void *fromUtf8;
  char *indexPath;              // NUL-terminated physical path of INDEXPATH=
  char *indexName;              // INDEXNAME= as given, NUL-terminated
  int32_t compoundLength;       // MULTITERM= string's length; 0 for a file reference
  char *compoundFile;
  int32_t oxleTextLength;       // the Oxle rule files joined with ';'
  char *oxleText;               // NUL-terminated
};

// Provider numbers.
enum : int32_t {
  PROVIDER_PLUGIN = 1,
  PROVIDER_DICTIONARY = 2,
  PROVIDER_ENGINE = 3,
};

// ---- Operations (in the lexorine library; the driver reads fields only).

// The defaults of a parse: entity list 'N', role and attribute lists 'Y',
// flags PO_ROLES, language "english", encoding "cp_1252", provider
// "Vantrelo"; everything else zero.
void initParseOptions(parseOptions *options);

// Replaces a list's entries by the blank-separated words of text (length
// bytes; trailing blanks do not count) and sets its mode. The text is
// copied into the host pool with single blanks between the words. Returns
// 0, or 0x80000803 when the pool is exhausted (the list is then empty).
int32_t setSelectionList(selectionList *list, char mode, const char *text, int32_t length);

// Gives the list's text and table back to the pool and zeroes its count and
// length; the mode stays.
void releaseSelectionList(selectionList *list);

// Copies text into a blank-padded field of `width` bytes and returns the
// length kept (at most width, trailing blanks not counted).
int32_t setPaddedText(char *field, int32_t width, const char *text, int32_t length);
