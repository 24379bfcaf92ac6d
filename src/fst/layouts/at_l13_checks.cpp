// Size and consistency checks of an AT_L13.
#include "foundation/plmr.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"

uint64_t mem_at_l13(const AT_L13 *aut) {
  return mem_plmr(aut->pool) + (aut->prop != nullptr ? mem_props(aut->prop) : 0) +
         uint64_t{aut->size} * sizeof(state_at_l13) +
         uint64_t{aut->chunk_room} * sizeof(cell_at_l13 *) + sizeof(AT_L13) +
         (aut->last_of_letter != nullptr ? 256 * sizeof(uint32_t) : 0);
}

int32_t assert_specific_at_l13(const AT_L13 *aut) {
  assert_struct_props(aut->prop);
  assert_struct_plmr(aut->pool);
  return 1;
}

int32_t assert_struct_at_l13(AT_L13 *aut) {
  assert_specific_at_l13(aut);
  int32_t count = aut->ref_count;
  FSOBJECT *wrapper = at_l13_to_fsobject(aut);
  if (wrapper == nullptr) return 1;
  assert_struct_common_fsobject(wrapper);
  free_fso_surface(&wrapper);
  aut->ref_count = count;  // whatever the owner tag made the wrapping do
  return 1;
}
