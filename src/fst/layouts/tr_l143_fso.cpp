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
#include "fst/layouts/fso_adapter.h"
#include "fst/props.h"

namespace {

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

// Caches a new alphabet in *slot with a reference (or gives it back when
// another thread cached one first).
ALPH_O *cache(ALPH_O **slot, ALPH_O *alph) { return fso_slots::publish(slot, alph); }

// The layout's slots; the adapter fills the table from them.
struct tr_l143_layout {
  using object = TR_L143;
  static constexpr uint32_t code = FSO_TYPE_TR_L143;
  static constexpr bool obsolete_deletions = true;
  static constexpr bool props_labels = true;

  static void release(TR_L143 *tr, int32_t tag) { rm_tr_l143(tr, tag); }
  static void destroy_object(TR_L143 *tr) { free_tr_l143(tr); }
  static int32_t write_body(FILE *stream, TR_L143 *tr) { return write_tr_l143(stream, tr); }
  static TR_L143 *read_body(FILE *stream) { return read_tr_l143(stream); }
  static constexpr auto init_new_fso = init_new_fso_tr_l143;

  static uint32_t spaceDim(FSOBJECT *) { return 2; }
  static int32_t stateType(FSOBJECT *fso, uint32_t s) { return tr_of(fso)->state[s].type; }
  static int32_t setStateType(FSOBJECT *fso, uint32_t s, int32_t type) {
    tr_of(fso)->state[s].type = type;
    return 1;
  }
  static uint32_t firstTrans(FSOBJECT *, uint32_t) {
    pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
    return FSO_ABSENT;
  }
  static constexpr auto nextTrans = firstTrans;
  static uint32_t firstTransLet(FSOBJECT *, uint32_t, uint32_t, uint32_t) {
    pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
    return FSO_ABSENT;
  }
  static constexpr auto nextTransLet = firstTransLet;
  static void *firstTransX(FSOBJECT *fso, void *cursor, uint32_t s) {
    return set_cursor(cursor, tr_of(fso)->state[s].first);
  }
  static void *nextTransX(FSOBJECT *, void *cursor) { return set_cursor(cursor, cursor_cell(cursor)->next); }
  static void *firstTransLetX(FSOBJECT *fso, void *cursor, uint32_t s, uint32_t letter, uint32_t band) {
    return set_cursor(cursor, find_from(tr_of(fso)->state[s].first, letter, band));
  }
  static void *nextTransLetX(FSOBJECT *, void *cursor, uint32_t letter, uint32_t band) {
    return set_cursor(cursor, find_from(cursor_cell(cursor)->next, letter, band));
  }
  static uint32_t labelsX(FSOBJECT *, uint32_t *labels, void *cursor) {
    const cell_tr_l143 *c = cursor_cell(cursor);
    labels[1] = c->output;
    return labels[0] = cel_g1_l143(c);
  }
  static uint32_t labelX(FSOBJECT *, void *cursor, uint32_t band) {
    const cell_tr_l143 *c = cursor_cell(cursor);
    return band == 0 ? cel_g1_l143(c) : c->output;
  }
  static uint32_t arrStateX(FSOBJECT *, void *cursor) { return cel_d_l143(cursor_cell(cursor)); }
  static uint32_t chgArrStateX(FSOBJECT *, void *cursor, uint32_t s) {
    set_cel_d_l143(cursor_cell(cursor), s);
    return s;
  }
  static int32_t deleteFirstTransX(FSOBJECT *fso, uint32_t s) {
    TR_L143 *tr = tr_of(fso);
    cell_tr_l143 *first = tr->state[s].first;
    if (first == nullptr) return 0;
    tr->state[s].first = first->next;
    --tr->nb_trans;
    --fso->nb_transitions;
    return 1;
  }
  static void *deleteTransX(FSOBJECT *fso, uint32_t, void *previous, void *cursor) {
    TR_L143 *tr = tr_of(fso);
    cell_tr_l143 *next = cursor_cell(cursor)->next;
    cursor_cell(previous)->next = next;
    --tr->nb_trans;
    --fso->nb_transitions;
    return set_cursor(cursor, next);
  }
  static uint32_t addState(FSOBJECT *fso) {
    uint32_t count = add_state_tr_l143(tr_of(fso));
    if (count != 0) fso->nb_states = count;
    return count;
  }
  static int32_t addTrans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t arrival) {
    TR_L143 *tr = tr_of(fso);
    if (add_tr_trl143_ordered(tr, s, labels[0], labels[1], arrival) == nullptr) return 0;
    fso_slots::forget_shape(tr->prop);
    fso->nb_transitions = tr->nb_trans;
    return 1;
  }
  static ALPH_O *getAlph(FSOBJECT *fso, uint32_t band) {
    TR_L143 *tr = tr_of(fso);
    if (band == 0) {
      ALPH_O *alph = fso_slots::cached(&fso->alph);
      return alph ? alph : cache(&fso->alph, get_alp_ascii_alph_o('0'));
    }
    if (tr->out_alph != nullptr) return tr->out_alph;
    if (ALPH_O *alph = fso_slots::cached(&fso->alph1)) return alph;
    if (tr->output_type == TR_L143_OUT_CHAR) return cache(&fso->alph1, get_alp_ascii_alph_o('0'));
    if (tr->output_type == TR_L143_OUT_INT) return cache(&fso->alph1, alp_int_to_alph_o(init_alp_int(1)));
    return nullptr;
  }
  static int32_t setAlph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
    ALPH_O **slot = band == 0 ? &fso->alph : &tr_of(fso)->out_alph;
    if (*slot == alph) return 1;
    rm_alph_o(*slot, 0);
    *slot = alph;
    fso_slots::hold(alph);
    return 1;
  }
  static int32_t clear(FSOBJECT *fso) {
    fso->nb_states = fso->nb_transitions = 0;
    clear_tr_l143(tr_of(fso));
    return 1;
  }
  static int32_t addRho(FSOBJECT *fso, uint32_t s, uint32_t band, uint32_t value) {
    TR_L143 *tr = tr_of(fso);
    llist **head = &tr->rho[band == 0 ? 0 : 1][s];
    if (!is_in_llist(static_cast<int32_t>(value), *head))
      add_elt_l_list(head, static_cast<int32_t>(value), tr->pool);
    return 1;
  }
  static uint32_t firstRho(FSOBJECT *fso, uint32_t *value, uint32_t s, uint32_t band) {
    const llist *l = tr_of(fso)->rho[band == 0 ? 0 : 1][s];
    if (l != nullptr) *value = static_cast<uint32_t>(l->value);
    pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
    return FSO_ABSENT;
  }
  static uint32_t nextRho(FSOBJECT *, uint32_t *, uint32_t) {
    pup_exeption(KX_LEVEL_ERROR, kDoNotUse);
    return FSO_ABSENT;
  }
  static int32_t reAdjust(FSOBJECT *fso) {
    fso->nb_states = tr_of(fso)->nb_states;
    fso->nb_transitions = tr_of(fso)->nb_trans;
    return 1;
  }
  static uint64_t memFSO(FSOBJECT *fso) { return mem_tr_l143(tr_of(fso)); }
  static int32_t assertFSO(FSOBJECT *fso) {
    assert_specific_tr_l143(tr_of(fso));
    return 1;
  }
};
using adapter = fso_adapter::adapter<tr_l143_layout>;

}  // namespace

FSOBJECT *init_fso_tr_l143() { return adapter::init_record(); }

FSOBJECT *tr_l143_to_fsobject(TR_L143 *tr) { return adapter::wrap(tr); }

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
