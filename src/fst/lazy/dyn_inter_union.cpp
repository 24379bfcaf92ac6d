// The helpers the lazy intersection and union share.
#include "fst/lazy/dyn_inter_union.h"

#include "fst/props.h"

namespace dyn_pairs {

namespace {
const props *props_of(FSOBJECT *fso) {
  return fso != nullptr && fso->props != nullptr ? fso->props(fso) : nullptr;
}
}  // namespace

uint32_t props_epsilon(FSOBJECT *fso, uint32_t band) {
  const props *p = props_of(fso);
  return p != nullptr && p->epsilon != nullptr && band < p->dim ? p->epsilon[band] : FSO_ABSENT;
}

uint32_t props_default(FSOBJECT *fso, uint32_t band) {
  const props *p = props_of(fso);
  return p != nullptr && p->defaults != nullptr && band < p->dim ? p->defaults[band] : FSO_ABSENT;
}

void release_operand(FSOBJECT **fso, void **cursors, int count) {
  for (int i = 0; i < count; ++i) {
    if (cursors[i] != nullptr && *fso != nullptr) (*fso)->freeTransX(*fso, cursors[i]);
    cursors[i] = nullptr;
  }
  if (*fso != nullptr && (*fso)->rmO != nullptr) (*fso)->rmO(*fso, 0);
  *fso = nullptr;
}

}  // namespace dyn_pairs
