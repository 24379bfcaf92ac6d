// Korean dictionaries for the suites: a pattern of label sequences over a
// STRING alphabet and a word automaton per label.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "segment/k_mdic.h"
#include "segment_fixtures.h"

namespace seg_test {

// Each sequence ("N J") a path from state 0 to a final state.
inline FSOBJECT *pattern(const std::vector<std::string> &sequences, const std::vector<std::string> &extra_labels = {}) {
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(10));
  AT_L44 *aut = init_at_l44(8);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  for (const std::string &s : sequences) add_path_string_at_l44(aut, 0, s.c_str(), ' ', 5);
  for (const std::string &l : extra_labels) inAddString_alph_o(alph, l.c_str());
  return at_l44_to_fsobject(aut);
}

// Label name -> its morphemes.
inline k_mdic *korean_dictionary(const std::map<std::string, std::vector<std::u16string>> &labels,
                                 FSOBJECT *pat) {
  std::vector<FSOBJECT *> dics;
  std::vector<const char *> names;
  for (const auto &[name, words] : labels) {
    std::vector<std::pair<std::u16string, int>> typed;
    for (const auto &w : words) typed.push_back({w, 5});
    dics.push_back(word_automaton(typed));
    names.push_back(name.c_str());
  }
  k_mdic *dic = build_k_mdic(static_cast<int32_t>(dics.size()), dics.data(), names.data(), pat);
  // The dictionary holds the only reference of each automaton it stored;
  // one it refused is still the caller's.
  for (FSOBJECT *d : dics)
    if (d->ref_count == 0) d->rmO(d, 0);
  return dic;
}

}  // namespace seg_test
