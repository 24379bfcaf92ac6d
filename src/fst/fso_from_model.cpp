#include "fst/fso_from_model.h"

#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_layouts.h"
#include "fst/fsobject.h"
#include "fst/props.h"

namespace {

int32_t kind_of(const ALPH_O *alph) { return alph != nullptr ? alph->kind : 0; }

uint32_t shape_of(uint32_t bands, ALPH_O *const *alphs) {
  if (bands == 1) {
    switch (kind_of(alphs[0])) {
      case ALPH_KIND_CHAR: return FSO_SHAPE_ONE_CHAR;
      case ALPH_KIND_STRING: return FSO_SHAPE_ONE_STRING;
      case ALPH_KIND_INT: return FSO_SHAPE_ONE_INT;
      default: return FSO_SHAPE_BANDS;
    }
  }
  if (bands == 2 && kind_of(alphs[0]) == ALPH_KIND_CHAR &&
      (kind_of(alphs[1]) == ALPH_KIND_CHAR || kind_of(alphs[1]) == ALPH_KIND_INT))
    return FSO_SHAPE_CHAR_PAIR;
  return FSO_SHAPE_BANDS;
}

// Sets the given alphabet (shared) or a new empty one of its kind; the
// alphabet set, or null.
ALPH_O *give_alph(FSOBJECT *fso, uint32_t band, ALPH_O *alph, bool share) {
  if (alph == nullptr) return nullptr;
  ALPH_O *set = share ? alph : init_alph_o_from_model(alph);
  if (set != nullptr) fso->setAlph(fso, band, set);
  return set;
}

}  // namespace

FSOBJECT *init_fso_from_model(uint32_t bands, ALPH_O *const *alphs, int32_t share) {
  uint32_t shape = shape_of(bands, alphs);
  const fso_layout_row *row = find_fso_layout_for_shape(shape);
  if (row == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("No layout serves an automaton of %u bands of these "
                                              "kinds.\n",
                                              bands));
    return nullptr;
  }
  FSOBJECT *fso = row->init_shape(1000, bands, alphs);
  if (fso == nullptr) return nullptr;
  std::vector<ALPH_O *> set(bands, nullptr);
  switch (shape) {
    case FSO_SHAPE_ONE_CHAR:
      if (share) set[0] = give_alph(fso, 0, alphs[0], true);
      break;
    case FSO_SHAPE_ONE_STRING: set[0] = give_alph(fso, 0, alphs[0], share != 0); break;
    case FSO_SHAPE_ONE_INT: set[0] = give_alph(fso, 0, alphs[0], false); break;
    case FSO_SHAPE_CHAR_PAIR: break;  // the layout keeps the bands' kinds itself
    default:
      for (uint32_t b = 0; b < bands; ++b) set[b] = give_alph(fso, b, alphs[b], share != 0);
  }
  // An INT band's epsilon: the alphabet the band holds, else the given one.
  props *p = fso->props(fso);
  for (uint32_t b = 0; b < bands && b < p->dim; ++b) {
    ALPH_O *alph = set[b] != nullptr ? set[b] : alphs[b];
    if (kind_of(alph) == ALPH_KIND_INT) p->epsilon[b] = alph->epsilon(alph);
  }
  return fso;
}

FSOBJECT *init_fso_from_fso_model(FSOBJECT *model, int32_t share) {
  if (PUP_FAILED(model != NULL)) return nullptr;
  const fso_layout_row *row = find_fso_layout(model->type);
  if (row != nullptr && row->from_fso_model != nullptr) return row->from_fso_model(model, share);
  uint32_t bands = model->spaceDim(model);
  std::vector<ALPH_O *> alphs(bands == 0 ? 1 : bands, nullptr);
  for (uint32_t b = 0; b < bands; ++b) alphs[b] = model->getAlph(model, b);
  FSOBJECT *fso = init_fso_from_model(bands, alphs.data(), share);
  if (fso != nullptr) cp_props(fso->props(fso), model->props(model));
  return fso;
}
