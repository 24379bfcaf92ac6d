#include "fst/layouts/tr_l143_fso.h"

#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/llist.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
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

const char *const kDoNotUse = "Do not use this function\n";

TR_L143 *tr_of(FSOBJECT *fso) { return static_cast<TR_L143 *>(fso->fso_object); }

cell_tr_l143 *cursor_cell(const void *cursor) {
  cell_tr_l143 *c;
  memcpy(&c, cursor, sizeof c);
  return c;
}
void *set_cursor(void *cursor, cell_tr_l143 *c) {
  memcpy(cursor, &c, sizeof c);
  return c != nullptr ? cursor : nullptr;
}
bool matches(const cell_tr_l143 *c, uint32_t letter, uint32_t band) {
  return band == 0 ? cel_g1_l143(c) == (letter & 0xFF) : c->output == letter;
}
cell_tr_l143 *find_from(cell_tr_l143 *c, uint32_t letter, uint32_t band) {
  while (c != nullptr && !matches(c, letter, band)) c = c->next;
  return c;
}

uint32_t space_dim(FSOBJECT *) { return 2; }
int32_t state_type(FSOBJECT *fso, uint32_t s) { return tr_of(fso)->state[s].type; }
int32_t set_state_type(FSOBJECT *fso, uint32_t s, int32_t type) {
  tr_of(fso)->state[s].type = type;
  return 1;
}
uint32_t refused_first(FSOBJECT *, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
  return FSO_ABSENT;
}
uint32_t refused_let(FSOBJECT *, uint32_t, uint32_t, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
  return FSO_ABSENT;
}
void *first_trans_x(FSOBJECT *fso, void *cursor, uint32_t s) {
  return set_cursor(cursor, tr_of(fso)->state[s].first);
}
void *next_trans_x(FSOBJECT *, void *cursor) { return set_cursor(cursor, cursor_cell(cursor)->next); }
void *first_trans_let_x(FSOBJECT *fso, void *cursor, uint32_t s, uint32_t letter, uint32_t band) {
  return set_cursor(cursor, find_from(tr_of(fso)->state[s].first, letter, band));
}
void *next_trans_let_x(FSOBJECT *, void *cursor, uint32_t letter, uint32_t band) {
  return set_cursor(cursor, find_from(cursor_cell(cursor)->next, letter, band));
}
uint32_t labels_x(FSOBJECT *, uint32_t *labels, void *cursor) {
  const cell_tr_l143 *c = cursor_cell(cursor);
  labels[1] = c->output;
  return labels[0] = cel_g1_l143(c);
}
uint32_t label_x(FSOBJECT *, void *cursor, uint32_t band) {
  const cell_tr_l143 *c = cursor_cell(cursor);
  return band == 0 ? cel_g1_l143(c) : c->output;
}
uint32_t arr_state_x(FSOBJECT *, void *cursor) { return cel_d_l143(cursor_cell(cursor)); }
uint32_t chg_arr_state_x(FSOBJECT *, void *cursor, uint32_t s) {
  set_cel_d_l143(cursor_cell(cursor), s);
  return s;
}
int32_t delete_first_trans_x(FSOBJECT *fso, uint32_t s) {
  TR_L143 *tr = tr_of(fso);
  cell_tr_l143 *first = tr->state[s].first;
  if (first == nullptr) return 0;
  tr->state[s].first = first->next;
  --tr->nb_trans;
  --fso->nb_transitions;
  return 1;
}
void *delete_trans_x(FSOBJECT *fso, uint32_t, void *previous, void *cursor) {
  TR_L143 *tr = tr_of(fso);
  cell_tr_l143 *next = cursor_cell(cursor)->next;
  cursor_cell(previous)->next = next;
  --tr->nb_trans;
  --fso->nb_transitions;
  return set_cursor(cursor, next);
}
uint32_t epsilon(FSOBJECT *fso) { return tr_of(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return tr_of(fso)->prop->defaults[0]; }
uint32_t add_state(FSOBJECT *fso) {
  uint32_t count = add_state_tr_l143(tr_of(fso));
  if (count != 0) fso->nb_states = count;
  return count;
}
int32_t add_trans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t arrival) {
  TR_L143 *tr = tr_of(fso);
  if (add_tr_trl143_ordered(tr, s, labels[0], labels[1], arrival) == nullptr) return 0;
  if (tr->prop->acyclic == PROP_TRUE) tr->prop->acyclic = PROP_UNKNOWN;
  if (tr->prop->tree == PROP_TRUE) tr->prop->tree = PROP_UNKNOWN;
  fso->nb_transitions = tr->nb_trans;
  return 1;
}
// Caches a new alphabet in *slot with a reference.
ALPH_O *cache(ALPH_O **slot, ALPH_O *alph) {
  *slot = alph;
  hold(alph);
  return alph;
}
ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) {
  TR_L143 *tr = tr_of(fso);
  if (band == 0) return fso->alph ? fso->alph : cache(&fso->alph, get_alp_ascii_alph_o('0'));
  if (tr->out_alph != nullptr) return tr->out_alph;
  if (fso->alph1 != nullptr) return fso->alph1;
  if (tr->output_type == TR_L143_OUT_CHAR) return cache(&fso->alph1, get_alp_ascii_alph_o('0'));
  if (tr->output_type == TR_L143_OUT_INT) return cache(&fso->alph1, alp_int_to_alph_o(init_alp_int(1)));
  return nullptr;
}
int32_t set_alph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
  ALPH_O **slot = band == 0 ? &fso->alph : &tr_of(fso)->out_alph;
  if (*slot == alph) return 1;
  rm_alph_o(*slot, 0);
  *slot = alph;
  hold(alph);
  return 1;
}
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, FSO_TYPE_TR_L143);
  return write_tr_l143(stream, tr_of(fso));
}
int32_t read(FSOBJECT *fso, FILE *stream) {
  TR_L143 *tr = read_tr_l143(stream);
  if (tr == nullptr) return 0;
  fso->fso_object = tr;
  fso->nb_states = tr->nb_states;
  fso->nb_transitions = tr->nb_trans;
  fso->type = FSO_TYPE_TR_L143;
  return tr->nb_trans > 0 ? static_cast<int32_t>(tr->nb_trans) : 1;
}
int32_t clear(FSOBJECT *fso) {
  fso->nb_states = fso->nb_transitions = 0;
  clear_tr_l143(tr_of(fso));
  return 1;
}
void free_record(FSOBJECT *fso) {
  rm_alph_o(fso->alph, fso->owner_tag);
  rm_alph_o(fso->alph1, fso->owner_tag);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  free_tr_l143(tr_of(fso));
  free_record(fso);
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    rm_tr_l143(tr_of(fso), tag);
    free_record(fso);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
props *props_of(FSOBJECT *fso) { return tr_of(fso)->prop; }
int32_t add_rho(FSOBJECT *fso, uint32_t s, uint32_t band, uint32_t value) {
  TR_L143 *tr = tr_of(fso);
  llist **head = &tr->rho[band == 0 ? 0 : 1][s];
  if (!is_in_llist(static_cast<int32_t>(value), *head))
    add_elt_l_list(head, static_cast<int32_t>(value), tr->pool);
  return 1;
}
uint32_t first_rho(FSOBJECT *fso, uint32_t *value, uint32_t s, uint32_t band) {
  const llist *l = tr_of(fso)->rho[band == 0 ? 0 : 1][s];
  if (l != nullptr) *value = static_cast<uint32_t>(l->value);
  pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
  return FSO_ABSENT;
}
uint32_t next_rho(FSOBJECT *, uint32_t *, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
  return FSO_ABSENT;
}
int32_t re_adjust(FSOBJECT *fso) {
  fso->nb_states = tr_of(fso)->nb_states;
  fso->nb_transitions = tr_of(fso)->nb_trans;
  return 1;
}
uint64_t mem_fso(FSOBJECT *fso) { return mem_tr_l143(tr_of(fso)); }
int32_t assert_fso(FSOBJECT *fso) {
  assert_specific_tr_l143(tr_of(fso));
  return 1;
}

void fill_slots(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->firstTrans = refused_first;
  fso->nextTrans = refused_first;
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
  fso->firstTransLet = refused_let;
  fso->nextTransLet = refused_let;
  fso->epsilon = epsilon;
  fso->interog = interog;
  fso->addState = add_state;
  fso->addTrans = add_trans;
  fso->init_new_fso = init_new_fso_tr_l143;
  fso->deleteFirstTrans = obsolete_delete_first;
  fso->deleteTrans = obsolete_delete;
  fso->getAlph = get_alph;
  fso->setAlph = set_alph;
  fso->write = write;
  fso->read = read;
  fso->clear = clear;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->props = props_of;
  fso->addRho = add_rho;
  fso->firstRho = first_rho;
  fso->nextRho = next_rho;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = consecutive_states;
  fso->reAdjust = re_adjust;
  fso->memFSO = mem_fso;
  fso->assertFSO = assert_fso;
  fso->type = FSO_TYPE_TR_L143;
}

}  // namespace

FSOBJECT *init_fso_tr_l143() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill_slots(fso);
  return fso;
}

FSOBJECT *tr_l143_to_fsobject(TR_L143 *tr) { return fso_slots::wrap(tr, init_fso_tr_l143); }

FSOBJECT *init_new_fso_tr_l143(FSOBJECT *fso) {
  TR_L143 *tr = init_tr_l143(tr_of(fso)->nb_states);
  FSOBJECT *fresh = tr_l143_to_fsobject(tr);
  if (fresh == nullptr) free_tr_l143(tr);
  return fresh;
}

FSOBJECT *load_bare_tr_l143(FILE *stream) {
  TR_L143 *tr = read_tr_l143(stream);
  FSOBJECT *fso = tr_l143_to_fsobject(tr);
  if (fso == nullptr) free_tr_l143(tr);
  return fso;
}

FSOBJECT *init_shape_tr_l143(uint32_t room, uint32_t bands, ALPH_O *const *alphs) {
  TR_L143 *tr = init_tr_l143(room);
  if (tr == nullptr) return nullptr;
  // An INT second band means numeric outputs.
  if (bands > 1 && alphs != nullptr && alphs[1] != nullptr && alphs[1]->kind == ALPH_KIND_INT)
    tr->output_type = TR_L143_OUT_INT;
  FSOBJECT *fso = tr_l143_to_fsobject(tr);
  if (fso == nullptr) free_tr_l143(tr);
  return fso;
}
