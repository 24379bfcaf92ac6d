// Outside bytes as a wildcard pattern and as a prefix over a small word
// automaton.
#include <cstdint>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst_fuzz_support.h"
#include "grammar/fso_algorithms/word_wildcards.h"

namespace {

FSOBJECT *words() {
  static FSOBJECT *fso = [] {
    AT_L13 *aut = init_at_l13(64);
    add_state_atl13(aut);
    int32_t v = 1;
    for (const char *w : {"a", "ab", "abab", "abxb", "b?b", "*", "banana", "\xe9t\xe9", "zz"})
      add_path_tree_atl13(aut, 0, w, v++);
    return at_l13_to_fsobject(aut);
  }();
  return fso;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size > 256) return 0;
  const std::string pattern(reinterpret_cast<const char *>(data), size);
  d_string *out = init_d_string(10);
  dl_tab *values = init_dl_tab(4);
  star_word_fsobject(out, pattern.c_str(), words());
  word_prefix_fsobject(out, values, pattern.c_str(), words());
  free_dl_tab(values);
  free_d_string(out);
  return 0;
}
