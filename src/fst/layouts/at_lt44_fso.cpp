// AT_LT44 as an FSOBJECT (layout type 9995, one band). The cursor and the
// old handles hold a pair's position plus one (0: none); a walk that ends
// leaves the cursor zero.
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_lt44.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/layouts/lt_fso_slots.h"
#include "fst/props.h"

namespace {

constexpr int32_t kEnd = static_cast<int32_t>(FSO_END);

AT_LT44 *of(FSOBJECT *fso) { return static_cast<AT_LT44 *>(fso->fso_object); }

uint32_t get(const void *c) { return fso_slots::handle_of(c); }
void *put(void *c, uint32_t handle) { return fso_slots::set_handle(c, handle); }

// The tables of a mapped image lie in read-only pages.
bool refuse_change(const AT_LT44 *aut) {
  if (aut->owner_tag != -1) return false;
  pup_exeption(KX_LEVEL_ERROR, "A mapped AT_LT44 cannot be changed\n");
  return true;
}

uint32_t handle_at(const AT_LT44 *aut, uint32_t at) { return aut->trans[at] == kEnd ? 0 : at + 1; }
uint32_t first_handle(const AT_LT44 *aut, uint32_t s) {
  return s < aut->nb_states ? handle_at(aut, aut->start[s]) : 0;
}
uint32_t next_handle(const AT_LT44 *aut, uint32_t h) { return h == 0 ? 0 : handle_at(aut, h + 1); }
// From handle h on (h included), the first pair with the label.
uint32_t find_from(const AT_LT44 *aut, uint32_t h, uint32_t label) {
  while (h != 0 && static_cast<uint32_t>(aut->trans[h - 1]) != label) h = next_handle(aut, h);
  return h;
}

uint32_t space_dim(FSOBJECT *) { return 1; }
int32_t state_type(FSOBJECT *fso, uint32_t s) {
  const AT_LT44 *aut = of(fso);
  return s < aut->nb_states ? aut->type[s] : 0;
}
int32_t set_state_type(FSOBJECT *fso, uint32_t s, int32_t type) {
  AT_LT44 *aut = of(fso);
  if (refuse_change(aut) || s >= aut->nb_states) return 0;
  aut->type[s] = type;
  return type;
}
uint32_t first_trans(FSOBJECT *fso, uint32_t s) { return first_handle(of(fso), s); }
uint32_t next_trans(FSOBJECT *fso, uint32_t h) { return next_handle(of(fso), h); }
void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) { return put(c, first_handle(of(fso), s)); }
void *next_trans_x(FSOBJECT *fso, void *c) { return put(c, next_handle(of(fso), get(c))); }
void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t s, uint32_t label, uint32_t) {
  return put(c, find_from(of(fso), first_handle(of(fso), s), label));
}
void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t label, uint32_t) {
  return put(c, find_from(of(fso), next_handle(of(fso), get(c)), label));
}
uint32_t label_h(FSOBJECT *fso, uint32_t h, uint32_t) {
  return static_cast<uint32_t>(of(fso)->trans[h - 1]);
}
uint32_t labels_h(FSOBJECT *fso, uint32_t *labels, uint32_t h) { return labels[0] = label_h(fso, h, 0); }
uint32_t arr_state(FSOBJECT *fso, uint32_t h) { return static_cast<uint32_t>(of(fso)->trans[h]); }
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *c) { return labels_h(fso, labels, get(c)); }
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t band) { return label_h(fso, get(c), band); }
uint32_t arr_state_x(FSOBJECT *fso, void *c) { return arr_state(fso, get(c)); }
uint32_t chg_arr_state(FSOBJECT *fso, uint32_t h, uint32_t s) {
  AT_LT44 *aut = of(fso);
  if (refuse_change(aut)) return FSO_ABSENT;
  aut->trans[h] = static_cast<int32_t>(s);
  return s;
}
int32_t chg_label(FSOBJECT *fso, uint32_t h, uint32_t label) {
  AT_LT44 *aut = of(fso);
  if (refuse_change(aut)) return static_cast<int32_t>(FSO_ABSENT);
  aut->trans[h - 1] = static_cast<int32_t>(label);
  return static_cast<int32_t>(label);
}
uint32_t chg_arr_state_x(FSOBJECT *fso, void *c, uint32_t s) { return chg_arr_state(fso, get(c), s); }
int32_t chg_label_x(FSOBJECT *fso, void *c, uint32_t, uint32_t label) {
  return chg_label(fso, get(c), label);
}
int32_t vlabel(FSOBJECT *fso, char *buffer, uint32_t h, uint32_t) {
  ALPH_O *alph = of(fso)->alph;
  uint32_t label = label_h(fso, h, 0);
  buffer[0] = 0;
  if (alph != nullptr && alph->getString != nullptr) {
    alph->getString(alph, buffer, 1000, label);
    buffer[999] = 0;
  } else {
    snprintf(buffer, 1000, "%u", label);
  }
  return static_cast<int32_t>(strlen(buffer));
}
uint32_t add_state(FSOBJECT *fso) {
  AT_LT44 *aut = of(fso);
  if (refuse_change(aut)) return FSO_ABSENT;
  uint32_t n = add_state_at_lt44(aut);
  fso->nb_states = aut->nb_states;
  return n;
}
int32_t add_trans(FSOBJECT *fso, uint32_t, const uint32_t *labels, uint32_t arrival) {
  AT_LT44 *aut = of(fso);
  if (refuse_change(aut)) return 0;
  if (add_tr_at_lt44(aut, labels[0], arrival) == FSO_ABSENT) return 0;
  if (aut->prop->acyclic == PROP_TRUE) aut->prop->acyclic = PROP_UNKNOWN;
  if (aut->prop->tree == PROP_TRUE) aut->prop->tree = PROP_UNKNOWN;
  fso->nb_transitions = aut->nb_trans;
  return 1;
}
FSOBJECT *init_new(FSOBJECT *model) {
  AT_LT44 *aut = init_at_lt44(model->nb_states, model->spaceDim(model));
  FSOBJECT *fresh = at_lt44_to_fsobject(aut);
  if (fresh == nullptr) rm_at_lt44(aut, 0);
  return fresh;
}
ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) { return band == 0 ? of(fso)->alph : nullptr; }
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(FSO_TYPE_AT_LT44));
  return write_at_lt44(stream, of(fso));
}
props *props_of(FSOBJECT *fso) { return of(fso)->prop; }

void fill(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->firstTrans = first_trans;
  fso->nextTrans = next_trans;
  fso->sizeTransX = fso_slots::size_trans_x;
  fso->getTransX = fso_slots::get_trans_x;
  fso->freeTransX = fso_slots::free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->firstTransLetX = first_trans_let_x;
  fso->nextTransLetX = next_trans_let_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->chgArrStateX = chg_arr_state_x;
  fso->chgLabelX = chg_label_x;
  fso->label = label_h;
  fso->labels = labels_h;
  fso->arrState = arr_state;
  fso->vlabel = vlabel;
  fso->addState = add_state;
  fso->addTrans = add_trans;
  fso->init_new_fso = init_new;
  fso->chgLabel = chg_label;
  fso->chgArrState = chg_arr_state;
  fso->getAlph = get_alph;
  fso->write = write;
  fso->read = lt_slots::read<AT_LT44, read_at_lt44, FSO_TYPE_AT_LT44>;
  fso->rmO = lt_slots::rm_o<AT_LT44, rm_at_lt44>;
  fso->props = props_of;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = fso_slots::consecutive_states;
  fso->memFSO = lt_slots::mem_fso<AT_LT44, mem_at_lt44>;
  fso->serializeFSO = lt_slots::serialize_fso<AT_LT44, mem_at_lt44, serialize_at_lt44>;
  fso->type = FSO_TYPE_AT_LT44;
}

}  // namespace

FSOBJECT *init_fso_at_lt44() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill(fso);
  return fso;
}

FSOBJECT *at_lt44_to_fsobject(AT_LT44 *aut) { return fso_slots::wrap(aut, init_fso_at_lt44); }

FSOBJECT *load_bare_at_lt44(FILE *stream) {
  AT_LT44 *aut = read_body_at_lt44(stream);
  FSOBJECT *fso = at_lt44_to_fsobject(aut);
  if (fso == nullptr) rm_at_lt44(aut, 0);
  return fso;
}

FSOBJECT *offset_pointersFSO_at_lt44(const void *image, uint64_t delta, int sign, plmr *region) {
  return lt_slots::relocate<AT_LT44, 64, offset_pointers_at_lt44_with_plmr, init_fso_at_lt44,
                            rm_at_lt44>(image, delta, sign, region);
}

int32_t assert_specific_at_lt44(const AT_LT44 *aut) {
  assert_struct_props(aut->prop);
  return 1;
}

int32_t assert_struct_at_lt44(AT_LT44 *aut) {
  assert_specific_at_lt44(aut);
  return lt_slots::assert_common<AT_LT44, at_lt44_to_fsobject>(aut);
}
