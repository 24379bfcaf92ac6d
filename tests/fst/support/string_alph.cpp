#include "fst/support/string_alph.h"

#include "fst/alph_kinds.h"
#include "fst/alph_o.h"

ALPH_O *new_test_string_alph() { return init_default_alph_o(100); }

ALPH_O *test_string_alph_of(std::initializer_list<const char *> texts) {
  ALPH_O *alph = new_test_string_alph();
  for (const char *t : texts) alph->inAddString(alph, t);
  return alph;
}
