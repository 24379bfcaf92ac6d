// Minimality check by state signatures.
#include "fst/check_min_fso.h"

#include <string>
#include <unordered_map>

#include "foundation/tables.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"

namespace {

using signature = std::basic_string<uint32_t>;

void signature_of(signature &out, FSOBJECT *fso, fso_cursor &cursor, uint32_t state) {
  const uint32_t dim = fso->spaceDim(fso);
  out.clear();
  out.push_back(static_cast<uint32_t>(fso->stateType(fso, state)));
  std::basic_string<uint32_t> labels(dim, 0);
  cursor.each(state, [&](void *c) {
    fso->labelsX(fso, labels.data(), c);
    out += labels;
    out.push_back(fso->arrStateX(fso, c));
    return false;
  });
  out.push_back(FSO_END);
}

struct signature_hash {
  size_t operator()(const signature &s) const {
    // The 32-bit multiplicative hash the kernel uses for word lists.
    uint32_t h = 5;
    for (uint32_t v : s) h = v + h * 62342347u;
    return h;
  }
};

}  // namespace

int32_t check_min_fsobject(uint32_t *later, uint32_t *earlier, FSOBJECT *fso) {
  *later = FSO_ABSENT;
  *earlier = FSO_ABSENT;
  fso_cursor cursor(fso);
  std::unordered_map<signature, uint32_t, signature_hash> seen;
  seen.reserve(fso->nb_states);
  signature s;
  for (uint32_t i = 0; i < fso->nb_states; ++i) {
    signature_of(s, fso, cursor, i);
    auto [at, inserted] = seen.emplace(s, i);
    if (!inserted) {
      *later = i;
      *earlier = at->second;
      return 0;
    }
  }
  return 1;
}

uint32_t converts_state_to_long_buff_fso(dl_tab *buffer, FSOBJECT *fso, uint32_t state) {
  fso_cursor cursor(fso);
  signature s;
  signature_of(s, fso, cursor, state);
  if (buffer->size < s.size()) adjust_size_dl_tab(buffer, static_cast<uint32_t>(s.size()));
  for (size_t k = 0; k < s.size(); ++k) buffer->cells[k] = static_cast<int32_t>(s[k]);
  return static_cast<uint32_t>(s.size());
}

void mnm_ac_fso() {}
