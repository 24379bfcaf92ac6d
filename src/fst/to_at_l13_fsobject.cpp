#include "fst/to_at_l13_fsobject.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"

AT_L13 *to_at_l13_fsobject(FSOBJECT *fso) {
  if (PUP_FAILED(fso != NULL) || PUP_FAILED(fso->getTransX != NULL)) return nullptr;
  ALPH_O *alph = fso->getAlph(fso, 0);
  if (PUP_FAILED(alph != NULL)) return nullptr;
  AT_L13 *aut = init_at_l13(100);
  d_string *text = init_d_string(16);
  void *cursor = fso->getTransX(fso);
  if (aut == nullptr || text == nullptr || cursor == nullptr) {
    free_at_l13(aut);
    free_d_string(text);
    if (cursor != nullptr) fso->freeTransX(fso, cursor);
    return nullptr;
  }
  bool ok = true;
  for (uint32_t s = 0; ok && s < fso->nb_states; ++s) {
    ok = add_state_atl13(aut) != 0;
    if (ok) aut->state[s].type = fso->stateType(fso, s);
  }
  for (uint32_t s = 0; ok && s < fso->nb_states; ++s)
    for (void *c = fso->firstTransX(fso, cursor, s); ok && c != nullptr;
         c = fso->nextTransX(fso, c)) {
      clear_d_string(text);
      alph->getDString(alph, text, fso->labelX(fso, c, 0));
      uint32_t letter = static_cast<unsigned char>(text->buffer[0]);
      ok = add_tr_atl13_ordered(aut, s, letter, fso->arrStateX(fso, c)) != 0;
    }
  fso->freeTransX(fso, cursor);
  free_d_string(text);
  if (!ok) {
    free_at_l13(aut);
    return nullptr;
  }
  props *from = fso->props(fso);
  cp_props_graph(aut->prop, from);
  cp_props_band(aut->prop, 0, from, 0);
  return aut;
}
