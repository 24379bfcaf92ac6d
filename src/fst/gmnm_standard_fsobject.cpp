#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

FSOBJECT *gmnm_standard_fsobject(FSOBJECT *fso) {
  gmnm_fso(fso, 0, nullptr, nullptr, nullptr);
  fso->props(fso)->tree = PROP_UNKNOWN;
  return prune_fso(fso, 0);
}
