// The LEXORINE procedure step: entry, statement parsing and its exits.
#pragma once

#include <cstdint>

#include "host/statement.h"

struct parseOptions;

// Entry function of the procedure; the host calls it once per step and it
// always leaves through the host exit.
extern "C" void quvlexor();

// Stores text (width bytes) in SYSLEXORINE, logging it when asked. Returns
// 0, or 0x80000000 when the host refuses the value.
int32_t setSyslexorine(const char *text, int32_t width, int32_t also_log);
// Stores the text of a return code the same way; an empty text stores
// nothing and answers 0x80000000.
int32_t setSyslexorineRC(int32_t code, int32_t also_log);
// A failure the step words itself (printf-style, at most 1023 bytes): logged
// as an error line and stored in SYSLEXORINE, which then keeps it (options
// flag PO_FAILURE_TEXT).
void stepFailure(parseOptions *options, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Flags of the LEXORINE procedure statement record.
enum : int32_t {
  LX_FLAG_NAMEDFILE = 1, LX_FLAG_STEMMING_YES = 2, LX_FLAG_STEMMING_NO = 3,
  LX_FLAG_TAGGING_YES = 4, LX_FLAG_TAGGING_NO = 5, LX_FLAG_ENTITIES_YES = 6,
  LX_FLAG_ENTITIES_NO = 7, LX_FLAG_NOPOS = 8, LX_FLAG_RAWTAGS = 9, LX_FLAG_ADDOFFSET = 10,
  LX_FLAG_ADDTERM = 11, LX_FLAG_ADDTAG = 12, LX_FLAG_ADDPARENT = 13, LX_FLAG_NOMULTI = 14,
  LX_FLAG_ADDSENTENCE = 15, LX_FLAG_ADDPARAGRAPH = 16, LX_FLAG_VERBOSE = 17,
  LX_FLAG_BUILDINDEX_YES = 18, LX_FLAG_BUILDINDEX_NO = 19, LX_FLAG_FORCEINDEX = 20,
};

// Flags of a SELECT/FILTER statement record.
enum : int32_t { LX_SELECT_KEEP = 1, LX_SELECT_DROP = 2 };

// Slots of the procedure statement record (SELECT: 1 strings, 2 GROUP=;
// VAR: 1 variables; ID: 2 variables).
enum : int32_t {
  LX_SLOT_NG = 6, LX_SLOT_DATA = 11, LX_SLOT_OUTOFFSET = 12, LX_SLOT_OUT = 13, LX_SLOT_KEY = 14,
  LX_SLOT_INKEY = 15, LX_SLOT_NEWKEY = 16, LX_SLOT_IGNORE = 17, LX_SLOT_SYN = 18,
  LX_SLOT_STOP = 19, LX_SLOT_CONFIG = 20, LX_SLOT_START = 21, LX_SLOT_MULTITERM_REF = 22,
  LX_SLOT_MULTITERM = 23, LX_SLOT_ENCODING = 24, LX_SLOT_LANGUAGE = 25, LX_SLOT_PLUGIN = 26,
  LX_SLOT_RETAIN = 27, LX_SLOT_DOC_ID = 28, LX_SLOT_STKZO_REF = 30, LX_SLOT_STKZO = 31,
  LX_SLOT_TAGGER_REF = 32, LX_SLOT_TAGGER = 33, LX_SLOT_DUMMYSLOT_REF = 34, LX_SLOT_DUMMYSLOT = 35,
  LX_SLOT_DIC_NAME_REF = 36, LX_SLOT_DIC_NAME = 37, LX_SLOT_CONCEPTS_REF = 38,
  LX_SLOT_CONCEPTS = 39, LX_SLOT_OXLE_REF = 40, LX_SLOT_OXLE = 41, LX_SLOT_OXLELIST_STRINGS = 42,
  LX_SLOT_OXLELIST_NAMES = 43, LX_SLOT_INDEXPATH_REF = 44, LX_SLOT_INDEXPATH = 45,
  LX_SLOT_INDEXNAME_REF = 46, LX_SLOT_INDEXNAME = 47, LX_SLOT_INDEXCFG_REF = 48,
  LX_SLOT_INDEXCFG = 49, LX_SLOT_TOKENIZER_REF = 50, LX_SLOT_TOKENIZER = 51,
};
