// Minimisation of a TR_L143 and its minimality check through its FSOBJECT
// view.
#include "fst/check_min_fso.h"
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

int32_t check_min_tr_l143(uint32_t *later, uint32_t *earlier, TR_L143 *tr) {
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  if (view == nullptr) return 0;
  int32_t answer = check_min_fsobject(later, earlier, view);
  free_fso_surface(&view);
  return answer;
}
