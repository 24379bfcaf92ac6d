// Small AT_L13 automata shared by the suites.
#pragma once

#include <initializer_list>
#include <utility>

#include "fst/layouts/at_l13.h"

namespace fst_test {

// The words "ab" and "ac" (type 5): states 0 -a-> 1, 1 -b-> 2, 1 -c-> 3.
inline AT_L13 *ab_ac_at_l13(uint32_t room = 1000) {
  AT_L13 *aut = init_at_l13(room);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "ab", 5);
  add_path_tree_atl13(aut, 0, "ac", 5);
  return aut;
}

// The tree of the words with their types, sorted lists.
inline AT_L13 *words_at_l13(std::initializer_list<std::pair<const char *, int32_t>> list) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (auto [w, t] : list) add_path_tree_atl13(aut, 0, w, t);
  return aut;
}

}  // namespace fst_test
