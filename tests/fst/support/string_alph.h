// STRING alphabets for the tests: new string dictionaries, in which the
// empty text is number 0 and the texts added follow from 1.
#pragma once

#include <initializer_list>

struct ALPH_O;

// A new empty dictionary (reference count 0, owner tag 0).
ALPH_O *new_test_string_alph();
// The texts added in order to a new dictionary.
ALPH_O *test_string_alph_of(std::initializer_list<const char *> texts);
