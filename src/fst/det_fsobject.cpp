#include "fst/det_fsobject.h"

#include "foundation/hash_long.h"
#include "foundation/heaps.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/det_default_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

void det_fsobject_buff(FSOBJECT *result, FSOBJECT *input, plmr *region, lset *subsets,
                       long_heap *heap, dl_tab *list, hash_long *hash, int32_t first_value) {
  if (input->props(input)->default_band == FSO_ABSENT)
    det_simple_fsobject_buff(result, input, region, subsets, heap, list, first_value);
  else
    det_default_fsobject_buff(result, input, region, subsets, heap, list, hash, nullptr);
}

FSOBJECT *det_fsobject(FSOBJECT *result, FSOBJECT *input, int32_t first_value) {
  if (result == nullptr) result = init_fso_from_fso_model(input, 1);
  if (result == nullptr || input->nb_states == 0) return result;
  const uint32_t n = input->nb_states;
  lset *subsets = init_lset(n, 2 * n);
  plmr *region = init_plmr(n < 64 ? 64 : n);
  long_heap *heap = init_long_heap(100, 1);
  dl_tab *list = init_dl_tab(100);
  hash_long *hash = init_hash_long(1000);
  det_fsobject_buff(result, input, region, subsets, heap, list, hash, first_value);
  free_hash_long(hash);
  free_dl_tab(list);
  free_long_heap(heap);
  free_plmr(region);
  free_lset(subsets);
  return result;
}

void supp_epsi_fsobject(FSOBJECT *fso, plmr *region) {
  if (fso->props(fso)->default_band != FSO_ABSENT)
    supp_epsi_default_fsobject(fso, region, nullptr);
  else
    supp_epsi_simple_fsobject(fso, region);
}
