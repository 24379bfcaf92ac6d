// The action table's layout, chosen in this one place.
#include "grammar/ty/action_table_ty_lri.h"

#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"

FSOBJECT *new_action_table_ty_lri(ALPH_O *symbols) {
  ALPH_O *codes = alp_int_to_alph_o(init_alp_int(1));
  codes->ref_count = 1;  // ours until the table holds it
  ALPH_O *bands[2] = {symbols, codes};
  FSOBJECT *table = init_fso_from_model(2, bands, 1);
  rm_alph_o(codes, 0);  // the table holds it now (or it goes)
  return table;
}
