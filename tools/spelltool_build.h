// spelltool build and suggest: a speller core from a word list and the
// Latin-1 alphabet from the Unicode database.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct speller_core;
struct accentuated_char;

// The core of the words (ISO-8859-1 bytes): a minimal main automaton of
// (byte, code) paths in TR_LT113 (TR_LT114 when a word needs byte 254 or
// 255), the complete-word dictionary as AT_DIR_13 and the character map,
// learnt from the code table (lines "word code") when one is given, else
// the identity on the words' bytes. Null with *error set.
speller_core *build_core_spelltool(const std::vector<std::string> &words, FILE *codes,
                                   std::string *error);
// The Latin-1 alphabet (case and accents) from a UnicodeData.txt file.
accentuated_char *latin1_alphabet_spelltool(const char *unicode_data);
