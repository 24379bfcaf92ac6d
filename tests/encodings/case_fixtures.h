// Fixtures of the accent-table and case-semantic tests.
#pragma once

#include <string>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "test_files.h"

namespace case_fixtures {

// Aaàâ ÀàÂâ / Eeéè ÉéÈè / Tt, in Latin-1 bytes, ended by an empty line.
inline const char kBlock[] =
    "Aa\xE0\xE2 \xC0\xE0\xC2\xE2\n"
    "Ee\xE9\xE8 \xC9\xE9\xC8\xE8\n"
    "Tt\n"
    "\n";

// Rules for both scopes, with both kinds of label.
inline const char kRules[] =
    "FIRST_WORD START_UPPER [LOWER,START_UPPER][PN]\n"
    "ANY_WORD UPPER [UPPER][START_UPPER,LOWER] ; PN\n"
    "LOWER [LOWER];inc\n";

inline accentuated_char *from_block(const std::string &block) {
  FILE *fp = stream_of(block);
  accentuated_char *t = read_from_alphabet_file(fp);
  fclose(fp);
  return t;
}

inline case_semantic *from_text(const std::string &text) {
  FILE *fp = stream_of(text);
  case_semantic *cs = read_from_txt_file_case_semantic(fp);
  fclose(fp);
  return cs;
}

}  // namespace case_fixtures
