// AT_TAB_L13 as an FSOBJECT (layout type 147): one CHAR band, states 0 to n
// - 1, reading only. The cursor is (end index, current index) of the
// state's run of cells.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_tab_l13.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/props.h"

namespace {

struct cursor {
  uint32_t end, index;
};

AT_TAB_L13 *tab_of(FSOBJECT *fso) { return static_cast<AT_TAB_L13 *>(fso->fso_object); }
cursor get(const void *c) {
  cursor k;
  memcpy(&k, c, sizeof k);
  return k;
}
void *put(void *c, cursor k) {
  memcpy(c, &k, sizeof k);
  return c;
}
void *none(void *c) {
  memset(c, 0, sizeof(cursor));
  return nullptr;
}
uint32_t letter_at(FSOBJECT *fso, const cursor &k) { return cel_g_13(tab_of(fso)->cells[k.index]); }

// Refusals of the editing slots and of the old interface.
uint32_t refuse_use() {
  pup_exeption(KX_LEVEL_ERROR, "Use firstTransX() instead\n");
  return 0;
}
void refuse_not() { pup_exeption(KX_LEVEL_ERROR, "Not implemented\n"); }

uint32_t space_dim(FSOBJECT *) { return 1; }
// States outside the table (state 0 of an empty object among them) have no
// type and no transition.
int32_t state_type(FSOBJECT *fso, uint32_t s) {
  return s < tab_of(fso)->nb_states ? tab_of(fso)->types[s] : 0;
}
int32_t set_state_type(FSOBJECT *, uint32_t, int32_t) { return refuse_not(), 0; }
int32_t set_state_number(FSOBJECT *, uint32_t) { return refuse_not(), 0; }
uint32_t first_trans(FSOBJECT *, uint32_t) { return refuse_use(); }
uint32_t next_trans(FSOBJECT *, uint32_t) { return refuse_use(); }

void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) {
  const AT_TAB_L13 *t = tab_of(fso);
  if (s >= t->nb_states || t->counts[s] == 0) return none(c);
  uint32_t start = static_cast<uint32_t>(t->starts[s]);
  return put(c, {start + static_cast<uint32_t>(t->counts[s]), start});
}
void *next_trans_x(FSOBJECT *, void *c) {
  cursor k = get(c);
  if (k.index + 1 >= k.end) return none(c);
  ++k.index;
  return put(c, k);
}
// From the current cell on, the first whose letter is the label.
void *seek(FSOBJECT *fso, void *c, cursor k, uint32_t label) {
  for (; k.index < k.end; ++k.index)
    if (letter_at(fso, k) == label) return put(c, k);
  return none(c);
}
void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t s, uint32_t label, uint32_t) {
  const AT_TAB_L13 *t = tab_of(fso);
  if (s >= t->nb_states) return none(c);
  uint32_t start = static_cast<uint32_t>(t->starts[s]);
  return seek(fso, c, {start + static_cast<uint32_t>(t->counts[s]), start}, label);
}
void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t label, uint32_t) {
  cursor k = get(c);
  ++k.index;
  return seek(fso, c, k, label);
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *c) {
  labels[0] = letter_at(fso, get(c));
  return labels[0];
}
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t) { return letter_at(fso, get(c)); }
uint32_t arr_state_x(FSOBJECT *fso, void *c) { return cel_d_13(tab_of(fso)->cells[get(c).index]); }
uint32_t chg_arr_state_x(FSOBJECT *, void *, uint32_t) { return refuse_not(), 0; }
int32_t delete_first_trans_x(FSOBJECT *, uint32_t) { return refuse_not(), 0; }
void *delete_trans_x(FSOBJECT *, uint32_t, void *, void *) { return refuse_not(), nullptr; }
uint32_t first_trans_let(FSOBJECT *, uint32_t, uint32_t, uint32_t) { return refuse_use(); }
uint32_t next_trans_let(FSOBJECT *, uint32_t, uint32_t, uint32_t) { return refuse_use(); }
uint32_t label(FSOBJECT *, uint32_t, uint32_t) { return refuse_use(); }
uint32_t labels(FSOBJECT *, uint32_t *, uint32_t) { return refuse_use(); }
uint32_t arr_state(FSOBJECT *, uint32_t) { return refuse_use(); }
int32_t vlabel(FSOBJECT *, char *, uint32_t, uint32_t) { return static_cast<int32_t>(refuse_use()); }
uint32_t epsilon(FSOBJECT *fso) { return tab_of(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return tab_of(fso)->prop->defaults[0]; }
uint32_t add_state(FSOBJECT *) { return refuse_use(); }
uint32_t adjust_state_size(FSOBJECT *, uint32_t) { return refuse_use(); }
int32_t add_trans(FSOBJECT *, uint32_t, const uint32_t *, uint32_t) {
  return static_cast<int32_t>(refuse_use());
}
int32_t chg_label(FSOBJECT *, uint32_t, uint32_t) { return refuse_not(), 0; }
uint32_t chg_arr_state(FSOBJECT *, uint32_t, uint32_t) { return refuse_not(), 0; }
ALPH_O *get_alph(FSOBJECT *fso, uint32_t) {
  if (fso->alph == nullptr) {
    uint32_t eps = tab_of(fso)->prop->epsilon[0];
    fso->alph = get_alp_ascii_alph_o(eps == FSO_ABSENT ? '0' : eps);
    fso_slots::hold(fso->alph);
  }
  return fso->alph;
}
int32_t set_alph(FSOBJECT *, uint32_t, ALPH_O *) { return refuse_not(), 0; }
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(AT_TAB_L13_TYPE));
  return write_at_tab_l13(stream, tab_of(fso));
}
int32_t read(FSOBJECT *fso, FILE *stream) {
  AT_TAB_L13 *t = read_at_tab_l13(stream);
  if (t == nullptr) return 0;
  fso->fso_object = t;
  ++t->ref_count;
  fso->nb_states = t->nb_states;
  fso->nb_transitions = t->nb_trans;
  fso->type = AT_TAB_L13_TYPE;
  return static_cast<int32_t>(t->nb_trans);
}
int32_t clear(FSOBJECT *) { return refuse_not(), 0; }
void free_record(FSOBJECT *fso) {
  rm_alph_o(fso->alph, fso->owner_tag);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  AT_TAB_L13 *t = tab_of(fso);
  free_record(fso);
  if (t != nullptr) {
    t->ref_count = 0;
    rm_at_tab_l13(t, t->owner_tag);
  }
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    AT_TAB_L13 *t = tab_of(fso);
    free_record(fso);
    if (t != nullptr) rm_at_tab_l13(t, tag);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
props *props_of(FSOBJECT *fso) { return tab_of(fso)->prop; }
int32_t assert_fso(FSOBJECT *) { return 1; }

}  // namespace

FSOBJECT *init_fso_at_tab_l13() {
  FSOBJECT *fso = init_fso();
  if (fso == nullptr) return nullptr;
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->setStateNumber = set_state_number;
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
  fso->deleteFirstTrans = fso_slots::obsolete_delete_first;
  fso->deleteTrans = fso_slots::obsolete_delete;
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
  fso->consecutiveStates = fso_slots::consecutive_states;
  fso->assertFSO = assert_fso;
  fso->type = AT_TAB_L13_TYPE;
  return fso;
}

FSOBJECT *at_tab_l13_to_fsobject(AT_TAB_L13 *tab) {
  return fso_slots::wrap(tab, init_fso_at_tab_l13);
}

FSOBJECT *load_bare_at_tab_l13(FILE *stream) {
  AT_TAB_L13 *tab = read_at_tab_l13(stream);
  FSOBJECT *fso = at_tab_l13_to_fsobject(tab);
  if (fso == nullptr && tab != nullptr) rm_at_tab_l13(tab, 0);
  return fso;
}

int32_t assert_struct_at_tab_l13(AT_TAB_L13 *tab) {
  assert_specific_at_tab_l13(tab);
  int32_t count = tab->ref_count;
  FSOBJECT *fso = at_tab_l13_to_fsobject(tab);
  if (fso != nullptr) {
    assert_struct_fsobject(fso);
    free_fso_surface(&fso);
  }
  tab->ref_count = count;
  return 1;
}
