// The statement scanner: turns the text of a step's statements into host
// tokens of the 19 token classes, punctuation and names. Keywords are
// decided by the parser, which knows which ones fit where.
#pragma once

#include <string>
#include <vector>

#include "quvhost/session.h"

namespace quvhost {

// Host token classes (terminal numbers 1 .. 19 of every grammar).
enum TokenClass : int {
  TK_NONE = 0,  // punctuation or an unknown character: looked up by text
  TK_ENDJB = 1, TK_NAMEX, TK_QS, TK_INT, TK_NBR, TK_COMPOUND, TK_FMT, TK_DATE, TK_TIME,
  TK_DATETIME, TK_MISSING, TK_CONSTANT, TK_CATNAME, TK_QUVDS,
  TK_RESERVED1, TK_RESERVED2, TK_RESERVED3, TK_RESERVED4, TK_RESERVED5,
  TK_END_MARK = 100,  // end of the step ("$$$" in the grammar)
};

struct Token {
  int cls = TK_NONE;
  std::string text;  // value: quotes removed for strings, as written otherwise
  int line = 0;
  bool inserted = false;  // made up by error repair
};

// Scans the step: the procedure statement without its leading PROC word,
// then every statement, each followed by an end-of-statement token; last
// the end marker.
std::vector<Token> scan_step(const std::vector<SourceStatement> &statements);

// Scans one statement's text (for tests and for the program reader).
void scan_statement(const std::string &text, int line, std::vector<Token> &out);

}  // namespace quvhost
