#include "foundation/hooks.h"
#include "fst/fso_checks.h"
#include "fst/fso_walk.h"

uint32_t nb_transitions_fsobject(FSOBJECT *fso) {
  if (fso->nb_states == 0) return 0;
  if (PUP_FAILED(fso_has_extended(fso))) return 0;
  fso_cursor cursor(fso);
  uint32_t count = 0;
  fso_each_state(fso, cursor, [&](uint32_t s) {
    cursor.each(s, [&](void *) {
      ++count;
      return false;
    });
  });
  return count;
}
