#include "fst/layouts/at_l13_fso.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/props.h"

namespace {

using fso_slots::consecutive_states;
using fso_slots::free_trans_x;
using fso_slots::get_trans_x;
using fso_slots::hold;
using fso_slots::obsolete_delete;
using fso_slots::obsolete_delete_first;
using fso_slots::size_trans_x;

AT_L13 *aut_of(FSOBJECT *fso) { return static_cast<AT_L13 *>(fso->fso_object); }

uint32_t cursor_cell(const void *cursor) {
  uint32_t n;
  memcpy(&n, cursor, sizeof n);
  return n;
}

// Stores the cell number (zero bytes for none); the cursor, or null.
void *set_cursor(void *cursor, uint32_t n) {
  uint64_t whole = n;
  memcpy(cursor, &whole, sizeof whole);
  return n != 0 ? cursor : nullptr;
}

uint32_t find_letter(const AT_L13 *aut, uint32_t n, uint32_t letter) {
  while (n != 0) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    if (cel_g_13(c->value) == (letter & 0xFF)) return n;
    n = c->next;
  }
  return 0;
}

uint32_t space_dim(FSOBJECT *) { return 1; }
int32_t state_type(FSOBJECT *fso, uint32_t s) { return aut_of(fso)->state[s].type; }
int32_t set_state_type(FSOBJECT *fso, uint32_t s, int32_t type) {
  aut_of(fso)->state[s].type = type;
  return 1;
}
int32_t set_state_number(FSOBJECT *fso, uint32_t n) {
  if (!set_nb_states_at_l13(aut_of(fso), n)) return 0;
  fso->nb_states = n;
  return 1;
}
uint32_t first_trans(FSOBJECT *fso, uint32_t s) { return aut_of(fso)->state[s].first; }
uint32_t next_trans(FSOBJECT *fso, uint32_t h) { return cell_at_l13_of(aut_of(fso), h)->next; }
void *first_trans_x(FSOBJECT *fso, void *cursor, uint32_t s) {
  return set_cursor(cursor, aut_of(fso)->state[s].first);
}
void *next_trans_x(FSOBJECT *fso, void *cursor) {
  return set_cursor(cursor, cell_at_l13_of(aut_of(fso), cursor_cell(cursor))->next);
}
void *first_trans_let_x(FSOBJECT *fso, void *cursor, uint32_t s, uint32_t letter, uint32_t) {
  AT_L13 *aut = aut_of(fso);
  return set_cursor(cursor, find_letter(aut, aut->state[s].first, letter));
}
void *next_trans_let_x(FSOBJECT *fso, void *cursor, uint32_t letter, uint32_t) {
  AT_L13 *aut = aut_of(fso);
  return set_cursor(cursor, find_letter(aut, cell_at_l13_of(aut, cursor_cell(cursor))->next, letter));
}
uint32_t letter_of(FSOBJECT *fso, uint32_t n) {
  return cel_g_13(cell_at_l13_of(aut_of(fso), n)->value);
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *cursor) {
  return labels[0] = letter_of(fso, cursor_cell(cursor));
}
uint32_t label_x(FSOBJECT *fso, void *cursor, uint32_t) { return letter_of(fso, cursor_cell(cursor)); }
uint32_t arr_state(FSOBJECT *fso, uint32_t n) { return cel_d_13(cell_at_l13_of(aut_of(fso), n)->value); }
uint32_t arr_state_x(FSOBJECT *fso, void *cursor) { return arr_state(fso, cursor_cell(cursor)); }
uint32_t chg_arr_state(FSOBJECT *fso, uint32_t n, uint32_t s) {
  cell_at_l13 *c = cell_at_l13_of(aut_of(fso), n);
  return c->value = set_cel_d_13(c->value, s);
}
uint32_t chg_arr_state_x(FSOBJECT *fso, void *cursor, uint32_t s) {
  return chg_arr_state(fso, cursor_cell(cursor), s);
}
int32_t delete_first_trans_x(FSOBJECT *fso, uint32_t s) {
  AT_L13 *aut = aut_of(fso);
  uint32_t first = aut->state[s].first;
  if (PUP_FAILED(first != 0)) return 0;
  aut->state[s].first = cell_at_l13_of(aut, first)->next;
  forget_hint_at_l13(aut);
  --aut->nb_trans;
  --fso->nb_transitions;
  return 1;
}
void *delete_trans_x(FSOBJECT *fso, uint32_t, void *previous, void *cursor) {
  AT_L13 *aut = aut_of(fso);
  uint32_t next = cell_at_l13_of(aut, cursor_cell(cursor))->next;
  cell_at_l13_of(aut, cursor_cell(previous))->next = next;
  forget_hint_at_l13(aut);
  --aut->nb_trans;
  --fso->nb_transitions;
  return set_cursor(cursor, next);
}
uint32_t first_trans_let(FSOBJECT *fso, uint32_t s, uint32_t letter, uint32_t) {
  AT_L13 *aut = aut_of(fso);
  return find_letter(aut, aut->state[s].first, letter);
}
uint32_t next_trans_let(FSOBJECT *fso, uint32_t letter, uint32_t, uint32_t h) {
  AT_L13 *aut = aut_of(fso);
  return find_letter(aut, cell_at_l13_of(aut, h)->next, letter);
}
uint32_t label(FSOBJECT *fso, uint32_t h, uint32_t) { return letter_of(fso, h); }
uint32_t labels(FSOBJECT *fso, uint32_t *out, uint32_t h) { return out[0] = letter_of(fso, h); }
int32_t vlabel(FSOBJECT *, char *, uint32_t, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "Erroneous code, please see source file\n");
  return 0;
}
uint32_t epsilon(FSOBJECT *fso) { return aut_of(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return aut_of(fso)->prop->defaults[0]; }
uint32_t add_state(FSOBJECT *fso) {
  uint32_t count = add_state_atl13(aut_of(fso));
  if (count != 0) ++fso->nb_states;
  return count;
}
uint32_t adjust_state_size(FSOBJECT *fso, uint32_t n) {
  adjust_to_size_atl13(aut_of(fso), n);
  return aut_of(fso)->size;
}
int32_t add_trans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t arrival) {
  AT_L13 *aut = aut_of(fso);
  // A second cell of one letter makes the state non-deterministic: the
  // props must not go on claiming otherwise.
  if (aut->prop->det == PROP_TRUE && s < aut->nb_states)
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
      if (cel_g_13(cell_at_l13_of(aut, c)->value) == (labels[0] & 0xFF)) {
        aut->prop->det = PROP_FALSE;
        aut->prop->subsequential[0] = PROP_FALSE;
        break;
      }
  if (add_tr_atl13_ordered(aut, s, labels[0], arrival) == 0) return 0;
  if (aut->prop->acyclic == PROP_TRUE) aut->prop->acyclic = PROP_UNKNOWN;
  if (aut->prop->tree == PROP_TRUE) aut->prop->tree = PROP_UNKNOWN;
  fso->nb_transitions = aut->nb_trans;
  return 1;
}
FSOBJECT *init_new(FSOBJECT *fso) {
  AT_L13 *aut = init_at_l13(aut_of(fso)->nb_states);
  FSOBJECT *fresh = at_l13_to_fsobject(aut);
  if (fresh == nullptr) free_at_l13(aut);
  return fresh;
}
int32_t chg_label(FSOBJECT *fso, uint32_t h, uint32_t letter) {
  forget_hint_at_l13(aut_of(fso));
  cell_at_l13 *c = cell_at_l13_of(aut_of(fso), h);
  c->value = set_cel_g_13(c->value, letter);
  return 0;
}
ALPH_O *get_alph(FSOBJECT *fso, uint32_t) {
  if (fso->alph == nullptr) {
    uint32_t eps = aut_of(fso)->prop->epsilon[0];
    fso->alph = get_alp_ascii_alph_o(eps == FSO_ABSENT ? '0' : eps);
    hold(fso->alph);
  }
  return fso->alph;
}
int32_t set_alph(FSOBJECT *fso, uint32_t, ALPH_O *alph) {
  if (fso->alph == alph) return 1;
  rm_alph_o(fso->alph, fso->owner_tag);
  fso->alph = alph;
  hold(alph);
  return 1;
}
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, FSO_TYPE_AT_L13);
  return write_at_l13(stream, aut_of(fso));
}
int32_t read(FSOBJECT *fso, FILE *stream) {
  AT_L13 *aut = read_at_l13(stream);
  if (aut == nullptr) return 0;
  fso->fso_object = aut;
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  fso->type = FSO_TYPE_AT_L13;
  return static_cast<int32_t>(aut->nb_trans);
}
int32_t clear(FSOBJECT *fso) {
  fso->nb_states = fso->nb_transitions = 0;
  return clear_at_l13(aut_of(fso));
}
// Frees the record with its cached alphabet and label buffer.
void free_record(FSOBJECT *fso) {
  rm_alph_o(fso->alph, fso->owner_tag);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  free_at_l13(aut_of(fso));
  free_record(fso);
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    rm_at_l13(aut_of(fso), 0);
    free_record(fso);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
props *props_of(FSOBJECT *fso) { return aut_of(fso)->prop; }
int32_t assert_fso(FSOBJECT *fso) { return assert_specific_at_l13(aut_of(fso)); }

void fill_slots(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->setStateNumber = set_state_number;
  fso->firstTrans = first_trans;
  fso->nextTrans = next_trans;
  fso->sizeTransX = size_trans_x;
  fso->getTransX = get_trans_x;
  fso->freeTransX = free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->firstTransLetX = first_trans_let_x;
  fso->nextTransLetX = next_trans_let_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->chgArrStateX = chg_arr_state_x;
  fso->deleteFirstTransX = delete_first_trans_x;
  fso->deleteTransX = delete_trans_x;
  fso->firstTransLet = first_trans_let;
  fso->nextTransLet = next_trans_let;
  fso->label = label;
  fso->labels = labels;
  fso->arrState = arr_state;
  fso->vlabel = vlabel;
  fso->epsilon = epsilon;
  fso->interog = interog;
  fso->addState = add_state;
  fso->adjustStateSize = adjust_state_size;
  fso->addTrans = add_trans;
  fso->init_new_fso = init_new;
  fso->deleteFirstTrans = obsolete_delete_first;
  fso->deleteTrans = obsolete_delete;
  fso->chgLabel = chg_label;
  fso->chgArrState = chg_arr_state;
  fso->getAlph = get_alph;
  fso->setAlph = set_alph;
  fso->write = write;
  fso->read = read;
  fso->clear = clear;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->props = props_of;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = consecutive_states;
  fso->assertFSO = assert_fso;
  fso->type = FSO_TYPE_AT_L13;
}

}  // namespace

FSOBJECT *init_fso_at_l13() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill_slots(fso);
  return fso;
}

FSOBJECT *at_l13_to_fsobject(AT_L13 *aut) { return fso_slots::wrap(aut, init_fso_at_l13); }

FSOBJECT *load_bare_at_l13(FILE *stream) {
  AT_L13 *aut = read_at_l13(stream);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (fso == nullptr) free_at_l13(aut);
  return fso;
}

FSOBJECT *init_shape_at_l13(uint32_t room, uint32_t, ALPH_O *const *) {
  AT_L13 *aut = init_at_l13(room);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (fso == nullptr) free_at_l13(aut);
  return fso;
}

FSOBJECT *from_fso_model_at_l13(FSOBJECT *model, int32_t share) {
  FSOBJECT *fso = init_shape_at_l13(1000, 1, nullptr);
  if (fso != nullptr && share) fso->setAlph(fso, 0, model->getAlph(model, 0));
  return fso;
}
