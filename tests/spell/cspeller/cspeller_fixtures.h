// Small compound spellers: a typed dictionary and an insertion transducer
// given as its paths.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fst/alp_ascii.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/mul_l4.h"
#include "spell/cspeller/cspeller.h"

namespace cspeller_test {

// Words with their end types (a word given alone gets type 5).
inline AT_DIR_13 *typed_dictionary(const std::vector<std::pair<std::string, int32_t>> &words) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (const auto &[w, type] : words) add_path_tree_atl13(aut, 0, w.c_str(), type);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  free_at_l13(aut);
  return dir;
}

inline AT_DIR_13 *dictionary(const std::vector<std::string> &words) {
  std::vector<std::pair<std::string, int32_t>> typed;
  for (const std::string &w : words) typed.emplace_back(w, 5);
  return typed_dictionary(typed);
}

// One path per entry: input bytes (the word and '#') and as many output
// bytes; its last state takes the type.
struct insertion_path {
  std::string input;
  std::string output;
  int32_t end_type = 5;
};

inline FSOBJECT *transducer(const std::vector<insertion_path> &paths) {
  MUL_L4 *mul = init_mul_l4(100, 2);
  for (uint32_t b = 0; b < 2; ++b) set_alph_mul_l4(mul, b, get_alp_ascii_alph_o('0'));
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  fso->addState(fso);
  for (const insertion_path &p : paths) {
    uint32_t s = 0;
    for (size_t i = 0; i < p.input.size(); ++i) {
      const uint32_t t = fso->addState(fso) - 1;
      const uint32_t labels[2] = {static_cast<unsigned char>(p.input[i]),
                                  static_cast<unsigned char>(p.output[i])};
      fso->addTrans(fso, s, labels, t);
      s = t;
    }
    fso->setStateType(fso, s, p.end_type);
  }
  return fso;
}

// A compound speller that holds the only reference to its new parts (a
// split dictionary only switches the split step on).
inline cspeller *make(const std::vector<std::pair<std::string, int32_t>> &words,
                      const std::vector<insertion_path> &paths, bool split) {
  return build_cspeller(typed_dictionary(words), transducer(paths), nullptr,
                        split ? dictionary({"x"}) : nullptr);
}

}  // namespace cspeller_test
