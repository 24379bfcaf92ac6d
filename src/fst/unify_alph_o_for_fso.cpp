// Bringing a band of an object onto another alphabet's numbering.
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/union_fso.h"

namespace {

bool same_or_copy(const ALPH_O *x, const ALPH_O *y) {
  return x == y || (x != nullptr && x->source_alph == y) || (y != nullptr && y->source_alph == x);
}

bool relabelled_kind(const ALPH_O *x) {
  return x != nullptr && (x->kind == ALPH_KIND_STRING || x->kind == ALPH_KIND_ALP4);
}

// The label's number in the target alphabet through its text in the source.
uint32_t translate(ALPH_O *from, ALPH_O *to, d_string *text, uint32_t label) {
  if (label == FSO_ABSENT || label == FSO_END) return label;
  getDString_alph_o(from, text, label);
  return inAddString_alph_o(to, text->buffer);
}

}  // namespace

int32_t is_unified_with_alph_fso(FSOBJECT *fso, ALPH_O *alph, uint32_t band) {
  ALPH_O *current = fso->getAlph(fso, band);
  if (same_or_copy(current, alph)) return 1;
  bool string_current = current != nullptr && current->kind == ALPH_KIND_STRING;
  bool string_given = alph != nullptr && alph->kind == ALPH_KIND_STRING;
  return !string_current && !string_given ? 1 : 0;
}

int32_t are_alph_unified_fso(FSOBJECT *a, FSOBJECT *b) {
  uint32_t dim = a->spaceDim(a);
  for (uint32_t i = 0; i < dim; ++i)
    if (!is_unified_with_alph_fso(a, b->getAlph(b, i), i)) return 0;
  return 1;
}

int32_t unify_alph_o_for_fso(FSOBJECT *fso, ALPH_O *alph, uint32_t band) {
  ALPH_O *current = fso->getAlph(fso, band);
  if (same_or_copy(current, alph)) return 1;
  if (alph == nullptr) return 1;
  if (alph->kind == ALPH_KIND_STRING) {
    if (current != nullptr && current->kind == ALPH_KIND_STRING && current->inner == alph->inner) {
      if (fso->setAlph == nullptr || fso->owner_tag == -1) return 0;
      fso->setAlph(fso, band, alph);
      return 1;
    }
  } else if (alph->kind != ALPH_KIND_ALP4) {
    return 1;
  }
  if (!relabelled_kind(current)) return 0;
  // A relabelling: the object must be able to change its labels and adopt
  // the alphabet, and must not lie in a mapped image.
  bool extended = fso->chgLabelX != nullptr && fso_has_extended(fso);
  bool old = fso->chgLabel != nullptr && fso->label != nullptr && fso->firstTrans != nullptr &&
             fso->nextTrans != nullptr;
  if ((!extended && !old) || fso->setAlph == nullptr || fso->owner_tag == -1) return 0;
  if (current->owner_tag == 0) add_count_alph_o(current);  // survives setAlph below
  d_string *text = init_d_string(64);
  if (text == nullptr) return 0;
  if (extended) {
    fso_cursor cursor(fso);
    for (uint32_t s = 0; s < fso->nb_states; ++s)
      cursor.each(s, [&](void *c) {
        fso->chgLabelX(fso, c, band, translate(current, alph, text, fso->labelX(fso, c, band)));
        return false;
      });
  } else {
    for (uint32_t s = 0; s < fso->nb_states; ++s)
      for (uint32_t h = FSO_firstTrans(fso, s); h != 0; h = FSO_nextTrans(fso, h))
        fso->chgLabel(fso, h, translate(current, alph, text, fso->label(fso, h, band)));
  }
  fso->setAlph(fso, band, alph);
  props *p = fso->props(fso);
  if (band < p->dim) {
    p->epsilon[band] = translate(current, alph, text, p->epsilon[band]);
    p->defaults[band] = translate(current, alph, text, p->defaults[band]);
  }
  free_d_string(text);
  if (current->owner_tag == 0) rm_alph_o(current, 0);
  if (fso->orderTrans != nullptr) fso->orderTrans(fso);
  return 1;
}

int32_t make_alph_agree_for_union_fso(FSOBJECT *fso, FSOBJECT *other) {
  uint32_t dim = fso->spaceDim(fso);
  for (uint32_t i = 0; i < dim; ++i)
    if (!unify_alph_o_for_fso(fso, other->getAlph(other, i), i)) return 0;
  return 1;
}
