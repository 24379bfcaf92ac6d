// The ZXUTIL grammar as the entry hands it to the host, the numbers of
// its statements' slots and flags, the name-screening hook, and the copy
// of each statement's options into the session.
#pragma once

#include <cstdint>

#include "host/grammar_tables.h"
#include "host/statement.h"

struct zxuSession;

extern const quv_grammar_image zxutil_grammar_image;

// The grammar table set in the step's host pool; when the pool is
// exhausted the step ends with 1016 (the call does not return).
extern "C" void *zxutilg();

// The name-screening hook: catalogue entry names (kind 1: library,
// catalogue, entry, type; 175/1 for a fifth part, 175/2 for a part longer
// than 8 characters) and their READ= (kind 2) and PROTECT= (kind 3)
// passwords, into the slot's name record.
int32_t zscreen(quv_stmt_slot *slot, const char *token, int32_t length, int32_t kind);

// Slots and flags of the procedure statement (CONTROL adds to it).
enum : int32_t {
  ZX_PROC_KEY = 1, ZX_PROC_DATA = 2, ZX_PROC_DOC = 7, ZX_PROC_TARGET = 8, ZX_PROC_TEXT = 9,
  ZX_PROC_TIME = 10, ZX_PROC_CONFIG = 11, ZX_CONTROL_RELEASE = 12, ZX_CONTROL_MEMLOC = 13,
  ZX_CONTROL_INIT = 14,
};
enum : int32_t {
  ZX_SYN_SYNDATA = 1, ZX_SYN_PARENT = 2, ZX_SYN_CHILDLIST = 3, ZX_SYN_UNSET = 4,
  ZX_SYN_PARENTTERM = 5,
};
enum : int32_t {
  ZX_SELECT_KEEP = 1, ZX_SELECT_DROP = 2, ZX_SELECT_KEEPDATA = 3, ZX_SELECT_DROPDATA = 4,
  ZX_SELECT_REDUCEW = 5, ZX_SELECT_REDUCEF = 6, ZX_SELECT_REDUCEN = 7, ZX_SELECT_REDUCEP = 8,
  ZX_SELECT_REDUCENSQR = 9,
};
enum : int32_t {
  ZX_FACTOR_TYPE = 1, ZX_FACTOR_K = 2, ZX_FACTOR_P = 3, ZX_FACTOR_SVDTOL = 4, ZX_FACTOR_ITER = 5,
  ZX_FACTOR_SEED = 6, ZX_FACTOR_W = 7, ZX_FACTOR_OUT_U = 8, ZX_FACTOR_OUT_V = 9, ZX_FACTOR_S = 10,
  ZX_FACTOR_ZEROTOL = 11, ZX_FACTOR_RES = 12, ZX_FACTOR_ONKEY = 13, ZX_FACTOR_ONDOC = 14,
  ZX_FACTOR_PREFIX = 15, ZX_FACTOR_CENTERDOCS = 16, ZX_FACTOR_SAMPLE = 17,
};
enum : int32_t {
  ZX_OUTPUT_KEY = 1, ZX_OUTPUT_OUT = 2, ZX_OUTPUT_UNWEIGHTED = 3, ZX_OUTPUT_STOP = 4,
  ZX_OUTPUT_SYN = 5, ZX_OUTPUT_DOC = 6, ZX_OUTPUT_WRITETERMS = 7, ZX_OUTPUT_KEEPONLY = 8,
  ZX_OUTPUT_KEYFORMAT = 9, ZX_OUTPUT_REINDEX = 10, ZX_OUTPUT_TOPICS = 11, ZX_OUTPUT_UNNAMED = 12,
  ZX_OUTPUT_OUTCHILD = 13,
};
enum : int32_t {
  ZX_SCORE_TERMS = 1, ZX_SCORE_DOCS = 2, ZX_SCORE_NORMDOC = 3, ZX_SCORE_NORMWORD = 4,
  ZX_SCORE_SCALEDOC = 5, ZX_SCORE_SCALEWORD = 6, ZX_SCORE_IN_S = 7, ZX_SCORE_IN_U = 8,
  ZX_SCORE_IN_V = 9, ZX_SCORE_DISTANCE = 10, ZX_SCORE_ACTIVATION = 11,
};
enum : int32_t { ZX_WEIGHT_TERMWGT = 1, ZX_WEIGHT_CELLWGT = 2, ZX_WEIGHT_IN_WEIGHT = 3 };
enum : int32_t {
  ZX_TOPIC_ALLTERMS = 1, ZX_TOPIC_NAME = 2, ZX_TOPIC_TERM = 3, ZX_TOPIC_CHILDLIST = 4,
  ZX_TOPIC_TOPICDATA = 5, ZX_TOPIC_ADDTAGS = 6, ZX_TOPIC_TOPNTERMS = 7, ZX_TOPIC_TOPNMETHOD = 8,
  ZX_TOPIC_MAXTOPICS = 9, ZX_TOPIC_STARTNUM = 10, ZX_TOPIC_NOSCALE = 11,
};
enum : int32_t {
  ZX_FILTER_TERMDATA = 1, ZX_FILTER_DOCDATA = 2, ZX_FILTER_COMPLEMENT = 3, ZX_FILTER_UNDO = 4,
  ZX_FILTER_UNDOALL = 5, ZX_FILTER_TERMLIST = 6, ZX_FILTER_DOCLIST = 7, ZX_FILTER_REDUCEW = 8,
  ZX_FILTER_REDUCEF = 9, ZX_FILTER_REDUCEN = 10, ZX_FILTER_REDUCEP = 11, ZX_FILTER_INDOCS = 12,
};
enum : int32_t {
  ZX_CODE_FILE = 11, ZX_CODE_CATALOG = 12, ZX_CODE_FORMAT = 13, ZX_CODE_LINESIZE = 14,
  ZX_CODE_LOOKUP = 15, ZX_CODE_GROUP = 17,
  ZX_CODE_RESIDUALS = 11, ZX_CODE_NORESIDUALS = 12, ZX_CODE_ERRORS = 13, ZX_CODE_NOERRORS = 14,
  ZX_CODE_DUMMIES = 15, ZX_CODE_NODUMMIES = 16, ZX_CODE_XML = 17,
};
// Fields of a catalogue entry's name record.
enum : int32_t {
  ZX_NAME_LIBRARY = 0, ZX_NAME_CATALOG = 1, ZX_NAME_ENTRY = 2, ZX_NAME_TYPE = 3,
  ZX_NAME_READ = 4, ZX_NAME_PROTECT = 5,
};
enum : int32_t {
  ZX_SEARCH_SSEARCH = 1, ZX_SEARCH_RESOURCES = 2, ZX_SEARCH_FROM = 4, ZX_SEARCH_TO = 5,
  ZX_SEARCH_INDEXPATH = 6, ZX_SEARCH_STOBSEARCH = 7, ZX_SEARCH_BSEARCH = 8,
  ZX_SEARCH_NOSNIPPET = 10, ZX_SEARCH_WCOS = 11, ZX_SEARCH_WPROX = 12, ZX_SEARCH_WPOS = 13,
  ZX_SEARCH_WDENS = 14, ZX_SEARCH_WFRESH = 15, ZX_SEARCH_BUILD = 16, ZX_SEARCH_INDEXNAME = 18,
  ZX_SEARCH_LANGUAGE = 19, ZX_SEARCH_QUERYDATA = 20, ZX_SEARCH_LOAD = 21, ZX_SEARCH_UNDO = 22,
  ZX_SEARCH_UNDOALL = 23, ZX_SEARCH_COMP = 24,
};

// Copies the options of every statement after the procedure statement
// into the session, in the order written (the entry's statement loop).
// Ends the step itself on a refusal.
void copyStatements(zxuSession *session, const quv_stmt *first);
