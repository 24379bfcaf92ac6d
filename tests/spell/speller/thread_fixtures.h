// Spellers over small dictionaries for the word-checking, thread-speller
// and text suites.
#pragma once

#include <string>
#include <vector>

#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_fixtures.h"
#include "spell/speller/thread_speller.h"

namespace spell_test {

// The letters of the examples, lower and upper, and the Latin-1 letters
// the accent cases use.
inline const std::string &example_letters() {
  static const std::string letters =
      "abcdefghijklmnopqrstuvwxyz'ABCDEFGHIJKLMNOPQRSTUVWXYZ\xc9\xe9";
  return letters;
}

// A speller of the words with one phase of edits costing 1 each (at most
// three under the cost ceiling).
inline speller *word_speller(const std::vector<std::string> &words) {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(dictionary(words), identity_map(example_letters()),
                                         nullptr, nullptr));
  speller_phase *p = init_speller_phase();
  p->do_identity = 1;
  p->do_replacement = 1;
  p->do_deletion = 1;
  p->do_insertion = 1;
  p->replace_cost = p->delete_cost = p->insert_cost = 1.0f;
  p->threshold = 1.0f;
  set_phase_speller(sp, p, 0);
  return sp;
}

}  // namespace spell_test
