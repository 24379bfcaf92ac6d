#include <vector>

#include "foundation/hooks.h"
#include "fst/fso_checks.h"
#include "fst/fso_walk.h"

int32_t is_tree_fso(FSOBJECT *fso) {
  if (fso->nb_states == 0) return 1;
  if (PUP_FAILED(fso_has_extended(fso))) return 0;
  fso_cursor cursor(fso);
  std::vector<bool> seen(fso->nb_states, false);
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    uint32_t s = stack.back();
    stack.pop_back();
    bool shared = cursor.each(s, [&](void *c) {
      uint32_t to = fso->arrStateX(fso, c);
      if (to == 0 || to >= seen.size() || seen[to]) return true;
      seen[to] = true;
      stack.push_back(to);
      return false;
    });
    if (shared) return 0;
  }
  return 1;
}
