// The finite-state view of the graph store: a graph-only layout whose
// cursor is one transition index.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

tei_fso *store_of(FSOBJECT *fso) { return static_cast<tei_fso *>(fso->fso_object); }

uint32_t cursor_index(const void *cursor) {
  uint32_t index;
  memcpy(&index, cursor, sizeof index);
  return index;
}
void set_cursor(void *cursor, uint32_t index) { memcpy(cursor, &index, sizeof index); }

// The cursor on `index`, or null with the cursor zeroed at the end.
void *at(void *cursor, uint32_t index) {
  if (index == TEI_FSO_NONE) {
    memset(cursor, 0, sizeof(uint32_t));
    return nullptr;
  }
  set_cursor(cursor, index);
  return cursor;
}

void free_view(FSOBJECT *fso) {
  kx_free(fso->alph);
  kx_free(fso->alph1);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}

}  // namespace

uint32_t spaceDim_tei_fso(FSOBJECT *) { return TEI_FSO_BANDS; }

int32_t stateType_tei_fso(FSOBJECT *fso, uint32_t state) {
  tei_fso *s = store_of(fso);
  if (s == nullptr || state >= s->nb_states) return 0;
  return get_at_dl_tab(s->state_type, state);
}

int32_t setStateType_tei_fso(FSOBJECT *fso, uint32_t state, int32_t type) {
  tei_fso *s = store_of(fso);
  if (s == nullptr || state >= s->nb_states) return 0;
  s->state_type->cells[state] = type;
  return 1;
}

uint32_t sizeTransX_tei_fso(FSOBJECT *) { return sizeof(uint32_t); }

void *getTransX_tei_fso(FSOBJECT *) { return kx_alloc0(sizeof(uint32_t)); }

void freeTransX_tei_fso(FSOBJECT *, void *cursor) { kx_free(cursor); }

void *firstTransX_tei_fso(FSOBJECT *fso, void *cursor, uint32_t state) {
  return at(cursor, first_trans_tei_fso(store_of(fso), state));
}

void *nextTransX_tei_fso(FSOBJECT *fso, void *cursor) {
  return at(cursor, next_trans_tei_fso(store_of(fso), cursor_index(cursor)));
}

uint32_t labelsX_tei_fso(FSOBJECT *fso, uint32_t *labels, void *cursor) {
  uint32_t index = cursor_index(cursor);
  for (uint32_t b = 0; b < TEI_FSO_BANDS; ++b) labels[b] = label_tei_fso(store_of(fso), index, b);
  return TEI_FSO_BANDS;
}

uint32_t labelX_tei_fso(FSOBJECT *fso, void *cursor, uint32_t band) {
  return label_tei_fso(store_of(fso), cursor_index(cursor), band);
}

uint32_t arrStateX_tei_fso(FSOBJECT *fso, void *cursor) {
  return target_tei_fso(store_of(fso), cursor_index(cursor));
}

uint32_t addState_tei_fso(FSOBJECT *fso) {
  tei_fso *s = store_of(fso);
  if (s == nullptr) return 0;
  uint32_t before = s->nb_states;
  uint32_t n = add_state_tei_fso(s);
  if (n != before) ++fso->nb_states;
  return n;
}

int32_t addTrans_tei_fso(FSOBJECT *fso, uint32_t state, const uint32_t *labels, uint32_t arrival) {
  tei_fso *s = store_of(fso);
  if (s == nullptr) return 0;
  if (add_trans_tei_fso(s, state, labels, arrival) != TEI_FSO_NONE) {
    // A new transition may join paths or close a cycle: what was known of
    // the shape is no longer.
    if (s->prop->tree == PROP_TRUE) s->prop->tree = PROP_UNKNOWN;
    if (s->prop->acyclic == PROP_TRUE) s->prop->acyclic = PROP_UNKNOWN;
  }
  fso->nb_transitions = s->nb_transitions;
  return static_cast<int32_t>(s->nb_transitions);
}

ALPH_O *getAlph_tei_fso(FSOBJECT *fso, uint32_t band) {
  tei_fso *s = store_of(fso);
  if (s == nullptr || band >= TEI_FSO_BANDS) return nullptr;
  return s->alph[band];
}

int32_t setAlph_tei_fso(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
  tei_fso *s = store_of(fso);
  if (s == nullptr || band >= TEI_FSO_BANDS) return 0;
  if (s->alph[band] == alph) return 1;
  rm_alph_o(s->alph[band], fso->owner_tag);
  s->alph[band] = alph;
  if (alph != nullptr && alph->owner_tag == 0) add_count_alph_o(alph);
  return 1;
}

int32_t clearFSO_tei_fso(FSOBJECT *fso) {
  tei_fso *s = store_of(fso);
  if (s != nullptr) clear_tei_fso(s);
  fso->nb_states = 0;
  fso->nb_transitions = 0;
  return 0;
}

int32_t rmO_tei_fso(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    rm_tei_fso(store_of(fso), tag);
    free_view(fso);
    return 1;
  }
  if (fso->owner_tag == tag) --fso->ref_count;
  return 1;
}

props *props_tei_fso(FSOBJECT *fso) {
  tei_fso *s = store_of(fso);
  return s == nullptr ? nullptr : s->prop;
}

FSOBJECT *init_fso_tei_fso() {
  FSOBJECT *fso = init_fso();
  if (fso == nullptr) return nullptr;
  fso->type = FSO_TYPE_TEI_FSO;
  fso->spaceDim = spaceDim_tei_fso;
  fso->stateType = stateType_tei_fso;
  fso->setStateType = setStateType_tei_fso;
  fso->sizeTransX = sizeTransX_tei_fso;
  fso->getTransX = getTransX_tei_fso;
  fso->freeTransX = freeTransX_tei_fso;
  fso->firstTransX = firstTransX_tei_fso;
  fso->nextTransX = nextTransX_tei_fso;
  fso->labelsX = labelsX_tei_fso;
  fso->labelX = labelX_tei_fso;
  fso->arrStateX = arrStateX_tei_fso;
  fso->addState = addState_tei_fso;
  fso->addTrans = addTrans_tei_fso;
  fso->getAlph = getAlph_tei_fso;
  fso->setAlph = setAlph_tei_fso;
  fso->clear = clearFSO_tei_fso;
  fso->rmO = rmO_tei_fso;
  fso->props = props_tei_fso;
  return fso;
}

FSOBJECT *tei_fso_to_fsobject(tei_fso *store) {
  FSOBJECT *fso = init_fso_tei_fso();
  if (fso == nullptr) return nullptr;
  fso->fso_object = store;
  fso->nb_states = store->nb_states;
  fso->nb_transitions = store->nb_transitions;
  ++store->ref_count;
  return fso;
}
