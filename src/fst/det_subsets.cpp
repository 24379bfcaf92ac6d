#include <algorithm>

#include "foundation/lset.h"
#include "fst/det_internal.h"

namespace fst_det {

uint32_t number_subset(lset *subsets, std::vector<uint32_t> &states, uint32_t &known) {
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  states.push_back(FSO_END);
  uint32_t n = in_add_lset(subsets, reinterpret_cast<const int32_t *>(states.data()));
  states.pop_back();
  if (n == known) ++known;
  return n;
}

std::vector<uint32_t> subset_of(lset *subsets, uint32_t n) {
  std::vector<uint32_t> out;
  const int32_t *e = elt_lset(subsets, n);
  for (; static_cast<uint32_t>(*e) != FSO_END; ++e) out.push_back(static_cast<uint32_t>(*e));
  return out;
}

}  // namespace fst_det
