// A STRING alphabet for the tests (kind 9977): texts numbered in order of
// first addition by a hash_string, with an epsilon number of its own. It
// stands for the string dictionary until that exists, so that the generic
// alphabet and automaton code can be exercised over a STRING band.
//
// install_test_string_alph() adds its row to the table of alphabet kinds;
// it is idempotent.
#pragma once

#include <cstdint>
#include <initializer_list>

struct ALPH_O;

void install_test_string_alph();
void uninstall_test_string_alph();

// A new empty test STRING alphabet (reference count 0, owner tag 0).
ALPH_O *new_test_string_alph();
// Its texts in number order, added to a new alphabet.
ALPH_O *test_string_alph_of(std::initializer_list<const char *> texts);
