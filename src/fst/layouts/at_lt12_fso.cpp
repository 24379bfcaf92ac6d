// AT_LT12 as an FSOBJECT (layout type 20394, one band). The cursor is one
// cell index (4 bytes): zero bytes once a walk has ended, since cell 0 is
// never used.
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fso_display.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/layouts/lt_fso_slots.h"
#include "fst/props.h"

namespace {

AT_LT12 *of(FSOBJECT *fso) { return static_cast<AT_LT12 *>(fso->fso_object); }

uint32_t get(const void *c) {
  uint32_t v;
  memcpy(&v, c, 4);
  return v;
}
void *put(void *c, uint32_t cell) {
  memcpy(c, &cell, 4);
  return cell != 0 ? c : nullptr;
}

uint32_t space_dim(FSOBJECT *) { return 1; }
int32_t state_type(FSOBJECT *fso, uint32_t s) {
  return static_cast<int32_t>(state_value_at_lt12(of(fso), s));
}
int32_t set_state_type(FSOBJECT *fso, uint32_t s, int32_t type) {
  AT_LT12 *aut = of(fso);
  if (aut->kind == AT_LT12_LONG) return set_long_type_at_lt12(aut, s, type);
  // A float's value is taken as its bit pattern, so that what stateType
  // answers can be written back unchanged.
  if (aut->kind == AT_LT12_FLOAT) return set_float_bits_at_lt12(aut, s, static_cast<uint32_t>(type));
  return 0;
}
uint32_t size_trans_x(FSOBJECT *) { return 4; }
void *get_trans_x(FSOBJECT *) { return kx_alloc0(4); }
void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) { return put(c, first_cell_at_lt12(of(fso), s)); }
void *next_trans_x(FSOBJECT *fso, void *c) { return put(c, next_cell_at_lt12(of(fso), get(c))); }
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *c) {
  return labels[0] = of(fso)->letters[get(c)];
}
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t) { return of(fso)->letters[get(c)]; }
uint32_t arr_state_x(FSOBJECT *fso, void *c) { return of(fso)->links[get(c)]; }
// Redirecting a transition (minimisation in place) keeps 16-bit numbers.
uint32_t chg_arr_state_x(FSOBJECT *fso, void *c, uint32_t s) {
  if (s > AT_LT12_MAX_LINK) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("AT_LT12 state numbers stop at 65535 (%u)\n", s));
    return FSO_ABSENT;
  }
  of(fso)->links[get(c)] = static_cast<uint16_t>(s);
  return s;
}
int32_t delete_first_trans_x(FSOBJECT *fso, uint32_t s) {
  AT_LT12 *aut = of(fso);
  uint32_t c = first_cell_at_lt12(aut, s);
  if (c == 0) return 0;
  aut->first[s] = next_cell_at_lt12(aut, c);
  if (aut->last_state == s) aut->last_state = AT_LT12_NONE;  // its runs no longer end the cells
  --aut->nb_trans;
  --fso->nb_transitions;
  return 1;
}
void *delete_trans_x(FSOBJECT *fso, uint32_t, void *previous, void *c) {
  AT_LT12 *aut = of(fso);
  uint32_t after = next_cell_at_lt12(aut, get(c));
  if (after > AT_LT12_MAX_LINK) {
    pup_exeption(KX_LEVEL_ERROR, "AT_LT12 cells beyond 65535 cannot be linked\n");
    return nullptr;
  }
  // The cell after the previous transition becomes a run end that links past
  // the deleted one; cells never move.
  uint32_t end = get(previous) + 1;
  aut->letters[end] = aut->separator;
  aut->links[end] = static_cast<uint16_t>(after);
  // New transitions of any state now go to fresh runs.
  aut->last_state = AT_LT12_NONE;
  --aut->nb_trans;
  --fso->nb_transitions;
  return put(c, after);
}
uint32_t epsilon(FSOBJECT *fso) { return of(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return of(fso)->prop->defaults[0]; }
uint32_t add_state(FSOBJECT *fso) {
  uint32_t n = add_state_at_lt12(of(fso));
  if (n != 0) fso->nb_states = n;
  return n;
}
int32_t add_trans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t arrival) {
  AT_LT12 *aut = of(fso);
  if (!add_tr_at_lt12(aut, s, labels[0] & 0xFF, arrival)) return 0;
  if (aut->prop->acyclic == PROP_TRUE) aut->prop->acyclic = PROP_UNKNOWN;
  if (aut->prop->tree == PROP_TRUE) aut->prop->tree = PROP_UNKNOWN;
  ++fso->nb_transitions;
  return static_cast<int32_t>(FSO_ABSENT);
}
int32_t order_trans(FSOBJECT *fso) {
  order_transitions_at_lt12(of(fso));
  return 1;
}
FSOBJECT *init_new(FSOBJECT *fso) {
  AT_LT12 *aut = init_at_lt12(of(fso)->kind);
  FSOBJECT *fresh = at_lt12_to_fsobject(aut);
  if (fresh == nullptr) rm_at_lt12(aut, 0);
  return fresh;
}
props *props_of(FSOBJECT *fso) { return of(fso)->prop; }
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(FSO_TYPE_AT_LT12));
  return write_at_lt12(stream, of(fso));
}
int32_t clear(FSOBJECT *fso) {
  fso->nb_states = fso->nb_transitions = 0;
  clear_at_lt12(of(fso));
  return 1;
}
// A CHAR alphabet whose epsilon is the props' band-0 epsilon, or "0".
ALPH_O *get_alph(FSOBJECT *fso, uint32_t) {
  if (fso->alph == nullptr) {
    uint32_t e = of(fso)->prop->epsilon[0];
    fso->alph = get_alp_ascii_alph_o(e < 256 ? e : '0');
    fso_slots::hold(fso->alph);
  }
  return fso->alph;
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count <= 1) {
    rm_at_lt12(of(fso), tag);
    rm_alph_o(fso->alph, fso->owner_tag);
    free_d_string(fso->label_buffer);
    kx_free(fso);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) {
  rm_alph_o(fso->alph, fso->owner_tag);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  AT_LT12 *aut = of(fso);
  free_surface(fso);
  if (aut != nullptr) {
    aut->ref_count = 0;
    rm_at_lt12(aut, 0);
  }
}

void fill(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->sizeTransX = size_trans_x;
  fso->getTransX = get_trans_x;
  fso->freeTransX = fso_slots::free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->chgArrStateX = chg_arr_state_x;
  fso->deleteFirstTransX = delete_first_trans_x;
  fso->deleteTransX = delete_trans_x;
  fso->epsilon = epsilon;
  fso->interog = interog;
  fso->addState = add_state;
  fso->addTrans = add_trans;
  fso->init_new_fso = init_new;
  fso->getAlph = get_alph;
  // Replacing the band's alphabet holds the new one and gives back the old.
  fso->setAlph = lt_slots::set_alph;
  fso->write = write;
  fso->read = lt_slots::read<AT_LT12, read_at_lt12, FSO_TYPE_AT_LT12>;
  fso->clear = clear;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->props = props_of;
  fso->orderTrans = order_trans;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = fso_slots::consecutive_states;
  fso->type = FSO_TYPE_AT_LT12;
}

}  // namespace

FSOBJECT *init_fso_at_lt12() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill(fso);
  return fso;
}

FSOBJECT *at_lt12_to_fsobject(AT_LT12 *aut) { return fso_slots::wrap(aut, init_fso_at_lt12); }

void display_at_lt12(FILE *stream, AT_LT12 *aut) {
  fputs("Automaton of type AT_LT12.\n", stream);
  ++aut->ref_count;  // held while the temporary wrapper goes
  FSOBJECT *fso = at_lt12_to_fsobject(aut);
  if (fso != nullptr) {
    display_fso(stream, fso, 1);
    free_fso_surface(&fso);
  }
  --aut->ref_count;
}

void display_at_lt12_std(AT_LT12 *aut) { display_at_lt12(stdout, aut); }

int32_t assert_struct_at_lt12(AT_LT12 *aut) {
  lt_slots::assert_common<AT_LT12, at_lt12_to_fsobject>(aut);
  return assert_specific_at_lt12(aut);
}
