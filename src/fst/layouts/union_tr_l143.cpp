// Union of two TR_L143 through their FSOBJECT views.
#include "foundation/slp.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/union_fso.h"

TR_L143 *union_tr_l143(TR_L143 *a, TR_L143 *b) {
  FSOBJECT *va = tr_l143_to_fsobject(a);
  FSOBJECT *vb = tr_l143_to_fsobject(b);
  FSOBJECT *u = (va && vb) ? union_fso(va, vb) : nullptr;
  if (va) free_fso_surface(&va);
  if (vb) free_fso_surface(&vb);
  if (u == nullptr) return nullptr;
  if (u->type != FSO_TYPE_TR_L143) {  // outputs of an alphabet or dictionary
    rm_fsobject(u);
    return nullptr;
  }
  auto *result = static_cast<TR_L143 *>(u->fso_object);
  free_fso_surface(&u);
  return result;
}

void union_tr_l143_buff(TR_L143 *result, TR_L143 *a, TR_L143 *b, slp *pairs) {
  FSOBJECT *vr = tr_l143_to_fsobject(result);
  FSOBJECT *va = tr_l143_to_fsobject(a);
  FSOBJECT *vb = tr_l143_to_fsobject(b);
  if (vr && va && vb) union_fso_buff(vr, va, vb, pairs);
  if (vr) free_fso_surface(&vr);
  if (va) free_fso_surface(&va);
  if (vb) free_fso_surface(&vb);
}
