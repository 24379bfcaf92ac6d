// Minimisation of a TR_L143 through its FSOBJECT view.
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"

void gmnm_tr_l143(TR_L143 *tr, int32_t flag, plmr *region, plmr *list_region, lset *labels) {
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  if (view == nullptr) return;
  gmnm_fso(view, flag, region, list_region, labels);
  free_fso_surface(&view);
}
