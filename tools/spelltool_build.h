// spelltool build and suggest: a speller core from a word list and the
// Latin-1 alphabet from the Unicode database.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct speller_core;
struct accentuated_char;
struct AT_DIR_13;
struct TR_L143;

// The core of the words (ISO-8859-1 bytes): a minimal main automaton of
// (byte, code) paths in TR_LT113 (TR_LT114 when a word needs byte 254 or
// 255), the complete-word dictionary as AT_DIR_13 and the character map,
// learnt from the code table (lines "word code") when one is given, else
// the identity on the words' bytes. Null with *error set.
speller_core *build_core_spelltool(const std::vector<std::string> &words, FILE *codes,
                                   std::string *error);
// The read-only packed form of the (byte, byte) paths of the words, which
// memory images carry: TR_LT113, or TR_LT114 when a word holds byte 254 or
// 255; the TR_L143 goes. Null when it cannot be packed.
struct FSOBJECT;
FSOBJECT *packed_fsobject_spelltool(TR_L143 *tr, const std::vector<std::string> &words);
// The Latin-1 alphabet (case and accents) from a UnicodeData.txt file.
accentuated_char *latin1_alphabet_spelltool(const char *unicode_data);

// The minimal two-band automaton of the strings, each its (band 0, band 1)
// bytes interleaved; repeats count once. Finals typed 5.
TR_L143 *pair_paths_spelltool(std::vector<std::string> pairs);
// The words as a direct-access acceptor, each word's end typed 5.
AT_DIR_13 *word_dictionary_spelltool(const std::vector<std::string> &words);
// The distinct non-empty lines of a file, sorted by byte; false when it
// cannot be opened.
bool read_words_spelltool(const char *path, std::vector<std::string> *words);
