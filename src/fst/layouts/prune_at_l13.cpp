#include <vector>

#include "foundation/tables.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l13_wrap.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

int32_t prune_at_l13_buff(AT_L13 *aut, dl_tab *map) {
  int32_t answer = 0;
  {
    at_l13_wrapper wrapper(aut);
    if (wrapper.get() == nullptr) return 0;
    answer = prune_fso_buff(nullptr, wrapper.get(), map, 1);
  }
  aut->prop->pruned = PROP_TRUE;
  return answer;
}

int32_t prune_at_l13(AT_L13 *aut) {
  dl_tab *map = init_dl_tab(aut->nb_states + 1);
  if (map == nullptr) return 0;
  int32_t answer = prune_at_l13_buff(aut, map);
  free_dl_tab(map);
  return answer;
}

int32_t reduc_coacc_at_l13_buff(AT_L13 *buffer, AT_L13 *aut, dl_tab *map) {
  int32_t answer = 0;
  {
    at_l13_wrapper source(aut);
    if (source.get() == nullptr) return 0;
    if (buffer != nullptr) {
      at_l13_wrapper target(buffer);
      if (target.get() == nullptr) return 0;
      answer = reduc_coacc_fso_buff(target.get(), source.get(), map, 0);
    } else {
      answer = reduc_coacc_fso_buff(nullptr, source.get(), map, 1);
    }
  }
  if (buffer != nullptr) {
    buffer->prop->pruned = PROP_TRUE;
    buffer->prop->coaccessible = PROP_TRUE;
  } else {
    aut->prop->coaccessible = PROP_TRUE;
  }
  return answer;
}

AT_L13 *reduc_coacc_at_l13(AT_L13 *aut) {
  AT_L13 *result = init_at_l13(aut->nb_states);
  dl_tab *map = init_dl_tab(aut->nb_states + 1);
  if (result == nullptr || map == nullptr) {
    if (result != nullptr) free_at_l13(result);
    if (map != nullptr) free_dl_tab(map);
    return nullptr;
  }
  reduc_coacc_at_l13_buff(result, aut, map);
  free_dl_tab(map);
  return result;
}

int32_t check_coacc_at_l13(AT_L13 *aut) {
  int32_t answer = 0;
  {
    at_l13_wrapper wrapper(aut);
    if (wrapper.get() == nullptr) return 0;
    answer = check_coacc_fso(wrapper.get());
  }
  if (answer == 1) aut->prop->coaccessible = PROP_TRUE;
  return answer;
}

uint32_t prune_atl13_2(AT_L13 *aut) {
  const uint32_t n = aut->nb_states;
  if (n == 0) return 0;
  // Marking by passes over the table: no stack, a flag per state.
  std::vector<uint8_t> reached(n, 0);
  reached[0] = 1;
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t s = 0; s < n; ++s) {
      if (!reached[s]) continue;
      for (uint32_t c = aut->state[s].first; c != 0;) {
        const cell_at_l13 *cell = cell_at_l13_of(aut, c);
        uint32_t d = cel_d_13(cell->value);
        if (d < n && !reached[d]) reached[d] = changed = true;
        c = cell->next;
      }
    }
  }
  // Reachable states renumbered in order.
  std::vector<uint32_t> number(n, FSO_ABSENT);
  uint32_t kept = 0;
  for (uint32_t s = 0; s < n; ++s)
    if (reached[s]) number[s] = kept++;
  uint32_t cells = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (!reached[s]) continue;
    uint32_t *link = &aut->state[s].first;
    while (*link != 0) {
      cell_at_l13 *cell = cell_at_l13_of(aut, *link);
      uint32_t d = cel_d_13(cell->value);
      if (d >= n || number[d] == FSO_ABSENT) {
        *link = cell->next;  // the cell stays in the table, unlinked
        continue;
      }
      cell->value = set_cel_d_13(cell->value, number[d]);
      ++cells;
      link = &cell->next;
    }
    aut->state[number[s]] = aut->state[s];
  }
  aut->nb_states = kept;
  aut->nb_trans = cells;
  forget_hint_at_l13(aut);
  return kept;
}
