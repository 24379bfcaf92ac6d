#include <string>
#include <unordered_map>
#include <vector>

#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"

namespace fst_min {

std::vector<uint32_t> state_classes(FSOBJECT *fso, uint32_t *classes) {
  const uint32_t n = fso->nb_states;
  const uint32_t dim = fso->spaceDim(fso);
  // Each state's transitions as (label-vector number, arrival).
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> out(n);
  std::unordered_map<std::string, uint32_t> tuples;
  std::vector<uint32_t> labels(dim);
  {
    fso_cursor cursor(fso);
    for (uint32_t s = 0; s < n; ++s)
      cursor.each(s, [&](void *c) {
        fso->labelsX(fso, labels.data(), c);
        std::string key(reinterpret_cast<const char *>(labels.data()), dim * 4);
        uint32_t id = tuples.emplace(key, static_cast<uint32_t>(tuples.size())).first->second;
        out[s].push_back({id, fso->arrStateX(fso, c)});
        return false;
      });
  }
  // The initial partition by type, through a hash table.
  std::vector<uint32_t> cls(n);
  uint32_t count = 0;
  {
    std::unordered_map<int32_t, uint32_t> by_type;
    for (uint32_t s = 0; s < n; ++s)
      cls[s] = by_type.emplace(fso->stateType(fso, s), static_cast<uint32_t>(by_type.size()))
                   .first->second;
    count = static_cast<uint32_t>(by_type.size());
  }
  // Refinement by signatures until the class count stops growing.
  std::vector<uint32_t> next(n);
  std::string sig;
  for (;;) {
    std::unordered_map<std::string, uint32_t> by_sig;
    by_sig.reserve(count * 2);
    for (uint32_t s = 0; s < n; ++s) {
      sig.clear();
      auto put = [&](uint32_t v) { sig.append(reinterpret_cast<const char *>(&v), 4); };
      put(cls[s]);
      for (auto [id, to] : out[s]) {
        put(id);
        put(to < n ? cls[to] : 0xFFFFFFFFu);
      }
      next[s] = by_sig.emplace(sig, static_cast<uint32_t>(by_sig.size())).first->second;
    }
    uint32_t fresh = static_cast<uint32_t>(by_sig.size());
    cls.swap(next);
    if (fresh == count) break;
    count = fresh;
  }
  // Numbered in order of their lowest state: state 0's class is 0.
  std::vector<uint32_t> renumber(count, 0xFFFFFFFFu);
  uint32_t k = 0;
  for (uint32_t s = 0; s < n; ++s)
    if (renumber[cls[s]] == 0xFFFFFFFFu) renumber[cls[s]] = k++;
  for (uint32_t s = 0; s < n; ++s) cls[s] = renumber[cls[s]];
  *classes = count;
  return cls;
}

}  // namespace fst_min
