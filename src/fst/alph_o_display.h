// Text displays of an alphabet.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;

// "%s\n" with the text of one number, on the standard output.
void display_let_std_alph_o(ALPH_O *alph, uint32_t number);
// "ALPH_O: alphabet\n", then for a STRING alphabet its dictionary's display
// in the given mode.
void display_alph_o(FILE *stream, ALPH_O *alph, int32_t mode);
void display_alph_o_std(ALPH_O *alph, int32_t mode);
// A STRING alphabet: its dictionary's listing. Any other kind: "%s\n" with
// the text of each number 0 to nbStrings - 1 (for the kinds that number by
// value that is 100000000 lines).
void lst_alph_o(FILE *stream, ALPH_O *alph);
void lst_alph_o_str(ALPH_O *alph);
