// Structure check of a TR_L143: its own parts, then the generic transition
// count on its view.
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"

int32_t assert_struct_tr_l143(TR_L143 *tr) {
  assert_specific_tr_l143(tr);
  // The view's own reference makes releasing it leave the transducer whole.
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  if (view == nullptr) return 1;
  assert_struct_common_fsobject(view);
  free_fso_surface(&view);
  return 1;
}
