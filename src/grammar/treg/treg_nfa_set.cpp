// treg_nfa_set: the construction state of one pattern tree. Fragments (one
// start and one end state each) are registered under the tree node that
// made them; states are numbered from a counter and created in the
// automaton when a transition first names them.
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/epsilon.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/treg/treg.h"

treg_nfa_set *init_treg_nfa_set(uint32_t room) {
  auto *set = static_cast<treg_nfa_set *>(kx_alloc0(sizeof(treg_nfa_set)));
  if (set == nullptr) return nullptr;
  set->next_state = 1;
  set->fragment_of = init_hash_long(100);
  set->starts = init_dl_tab(16);
  set->ends = init_dl_tab(16);
  set->aut = init_at_l13(room < 2 ? 2 : room);
  if (set->fragment_of == nullptr || set->starts == nullptr || set->ends == nullptr ||
      set->aut == nullptr || add_state_atl13(set->aut) == 0) {
    if (set->aut != nullptr) rm_at_l13(set->aut, 0);
    set->aut = nullptr;
    rm_treg_nfa_set(set, 0);
    return nullptr;
  }
  set->fso = at_l13_to_fsobject(set->aut);
  if (set->fso == nullptr) {
    rm_at_l13(set->aut, 0);
    set->aut = nullptr;
    rm_treg_nfa_set(set, 0);
    return nullptr;
  }
  set_epsilon_fso(set->fso, 0, TREG_EPSILON);
  props *p = set->fso->props(set->fso);
  p->det = PROP_UNKNOWN;
  p->epsilon_trans = PROP_TRUE;
  p->minimal = PROP_FALSE;
  return set;
}

void rm_treg_nfa_set(treg_nfa_set *set, int32_t owner) {
  if (set == nullptr || set->owner != owner) return;
  if (set->ref_count > 1) {
    --set->ref_count;
    return;
  }
  if (set->fso != nullptr) set->fso->rmO(set->fso, 0);
  if (set->fragment_of != nullptr) free_hash_long(set->fragment_of);
  if (set->starts != nullptr) free_dl_tab(set->starts);
  if (set->ends != nullptr) free_dl_tab(set->ends);
  kx_free(set);
}

uint32_t get_new_state_treg_nfa_set(treg_nfa_set *set) {
  return static_cast<uint32_t>(set->next_state++);
}

int32_t add_nfa_treg_nfa_set(treg_nfa_set *set, uint32_t node, uint32_t start, uint32_t end) {
  const uint32_t index = static_cast<uint32_t>(set->nb_fragments);
  set_at_dl_tab(set->starts, index, static_cast<int32_t>(start));
  set_at_dl_tab(set->ends, index, static_cast<int32_t>(end));
  add_elt_hash_long(set->fragment_of, node, index);
  ++set->nb_fragments;
  return 1;
}

uint32_t has_nfa_treg_nfa_set(const treg_nfa_set *set, uint32_t node) {
  return get_info_hash_long(node, set->fragment_of);
}

int32_t get_info_treg_nfa_set(const treg_nfa_set *set, uint32_t node, uint32_t *start,
                              uint32_t *end) {
  const uint32_t index = has_nfa_treg_nfa_set(set, node);
  if (index == 100000000u) return 0;
  *start = static_cast<uint32_t>(get_at_dl_tab(set->starts, index));
  *end = static_cast<uint32_t>(get_at_dl_tab(set->ends, index));
  return 1;
}

int32_t set_state_type_treg_nfa_set(treg_nfa_set *set, uint32_t state, int32_t type) {
  while (set->aut->nb_states <= state)
    if (add_state_atl13(set->aut) == 0) return 0;
  set->aut->state[state].type = type;
  set->fso->nb_states = set->aut->nb_states;
  return 1;
}

int32_t add_trans_treg_nfa_set(treg_nfa_set *set, uint32_t from, uint32_t label, uint32_t to) {
  const uint32_t highest = from > to ? from : to;
  while (set->aut->nb_states <= highest)
    if (add_state_atl13(set->aut) == 0) return 0;
  if (add_tr_atl13_ordered(set->aut, from, label, to) == 0) return 0;
  set->fso->nb_states = set->aut->nb_states;
  set->fso->nb_transitions = set->aut->nb_trans;
  return 1;
}
