#include "fst/layouts/at_l13_copy.h"

#include <vector>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/fso_walk.h"
#include "fst/inter_match_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_wrap.h"
#include "fst/props.h"
#include "fst/topo_sort_fso.h"

AT_L13 *duplicate_at_l13(const AT_L13 *aut) {
  AT_L13 *copy = init_at_l13(aut->nb_states);
  if (copy == nullptr) return nullptr;
  cp_props(copy->prop, aut->prop);
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    if (add_state_atl13(copy) == 0) {
      free_at_l13(copy);
      return nullptr;
    }
    copy->state[s].type = aut->state[s].type;
    uint32_t head = 0;
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      uint32_t n = new_cell_at_l13(copy, cell_at_l13_of(aut, c)->value);
      if (n == 0) {
        free_at_l13(copy);
        return nullptr;
      }
      cell_at_l13_of(copy, n)->next = head;  // backwards, reversed once below
      head = n;
    }
    reverse_cell_at_l13(copy, &head);
    copy->state[s].first = head;
  }
  copy->nb_trans = aut->nb_trans;
  return copy;
}

void string_to_at_l13_len_buff(AT_L13 *aut, const char *string, uint32_t length) {
  clear_at_l13(aut);
  if (add_state_atl13(aut) == 0) return;
  for (uint32_t i = 0; i < length; ++i) {
    if (add_state_atl13(aut) == 0) return;
    add_tr_atl13_ordered(aut, i, static_cast<unsigned char>(string[i]), i + 1);
  }
  aut->state[aut->nb_states - 1].type = AT_L13_FINAL;
}

void string_to_at_l13_buff(AT_L13 *aut, const char *string) {
  uint32_t n = 0;
  while (string[n] != 0) ++n;
  string_to_at_l13_len_buff(aut, string, n);
}

void reverse_at_l13_buff(AT_L13 *buffer, const AT_L13 *aut, uint32_t letter) {
  clear_at_l13(buffer);
  uint32_t n = aut->nb_states + 1;
  if (!adjust_to_size_atl13(buffer, n) || !set_nb_states_at_l13(buffer, n)) return;
  if (aut->nb_states > 0) buffer->state[1].type = AT_L13_FINAL;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    if (aut->state[s].type != 0) add_tr_atl13_ordered(buffer, 0, letter, s + 1);
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      uint32_t v = cell_at_l13_of(aut, c)->value;
      add_tr_atl13_ordered(buffer, cel_d_13(v) + 1, cel_g_13(v), s + 1);
    }
  }
  buffer->prop->epsilon[0] = letter & 0xFF;
  buffer->prop->det = PROP_UNKNOWN;
  buffer->prop->tree = PROP_UNKNOWN;
  buffer->prop->minimal = PROP_UNKNOWN;
}

AT_L13 *reverse_at_l13(const AT_L13 *aut, uint32_t epsilon) {
  uint32_t letter = aut->prop->epsilon[0];
  if (letter == FSO_ABSENT) letter = epsilon;
  if (letter == FSO_ABSENT) {
    std::vector<bool> used(256, false);
    for (uint32_t s = 0; s < aut->nb_states; ++s)
      for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
        used[cel_g_13(cell_at_l13_of(aut, c)->value)] = true;
    for (uint32_t b = 1; b < 256 && letter == FSO_ABSENT; ++b)
      if (!used[b]) letter = b;
    if (letter == FSO_ABSENT) {
      pup_exeption(KX_LEVEL_ERROR, "I can't find an epsilson label in reverse_at_l13");
      letter = 0;
    }
  }
  AT_L13 *result = init_at_l13(aut->nb_states + 1);
  if (result == nullptr) return nullptr;
  reverse_at_l13_buff(result, aut, letter);
  return result;
}

AT_L13 *fso_char_to_at_l13(FSOBJECT *fso) {
  if (!fso_has_extended(fso)) return nullptr;
  AT_L13 *aut = init_at_l13(fso->nb_states);
  if (aut == nullptr) return nullptr;
  std::vector<uint32_t> labels(fso->spaceDim(fso));
  fso_cursor cursor(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    if (add_state_atl13(aut) == 0) break;
    int32_t type = fso->stateType(fso, s);
    if (type != 0) aut->state[s].type = type;
  }
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    cursor.each(s, [&](void *c) {
      fso->labelsX(fso, labels.data(), c);
      add_tr_atl13_ordered(aut, s, labels[0] & 0xFF, fso->arrStateX(fso, c));
      return false;
    });
  aut->prop->tree = PROP_UNKNOWN;
  return aut;
}

int32_t is_topo_order_at_l13(const AT_L13 *aut, uint32_t *from, uint32_t *to) {
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      uint32_t d = cel_d_13(cell_at_l13_of(aut, c)->value);
      if (d <= s) {
        if (from != nullptr) *from = s;
        if (to != nullptr) *to = d;
        return 0;
      }
    }
  return 1;
}

AT_L13 *reorder_topo_sort_at_l13(AT_L13 *buffer, AT_L13 *aut, uint8_t *acyclic) {
  AT_L13 *result = buffer != nullptr ? buffer : init_at_l13(aut->nb_states);
  if (result == nullptr) return nullptr;
  clear_at_l13(result);
  {
    at_l13_wrapper source(aut), target(result);
    if (source.get() == nullptr || target.get() == nullptr) return result;
    reorder_topo_sort_fso(target.get(), source.get(), acyclic);
  }
  return result;
}

int32_t is_acyclic_at_l13(AT_L13 *aut) {
  at_l13_wrapper wrapper(aut);
  return wrapper.get() == nullptr ? 1 : is_acyclic_fso(wrapper.get());
}

AT_L13 *inter_at_l13(AT_L13 *a, AT_L13 *b) {
  AT_L13 *result = init_at_l13(1000);
  if (result == nullptr) return nullptr;
  at_l13_wrapper wa(a), wb(b), wr(result);
  if (wa.get() == nullptr || wb.get() == nullptr || wr.get() == nullptr) return result;
  const uint32_t bands[] = {0, 0, FSO_END};
  inter_match_1_fso(wr.get(), wa.get(), wb.get(), 0, 0, bands, nullptr, nullptr);
  return result;
}
