// AT_LT12: creation, release, states, transitions in runs of cells, values,
// ordering, and the conversions from and to AT_L13.
#include "fst/layouts/at_lt12.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"

namespace {

constexpr uint32_t kStates = 5000, kCells = 5000, kValues = 200;

// Grows *array (n elements of T) to `to` elements, zeroing the new ones.
template <class T>
bool grow(T **array, uint32_t *capacity, uint64_t to) {
  if (to > UINT32_MAX) return false;
  auto *bigger = static_cast<T *>(kx_realloc(*array, sizeof(T) * (to > 0 ? to : 1)));
  if (bigger == nullptr) return false;
  memset(bigger + *capacity, 0, sizeof(T) * (to - *capacity));
  *array = bigger;
  *capacity = static_cast<uint32_t>(to);
  return true;
}

// Room for cell index `cell` in the letter and link arrays.
bool room_for_cell(AT_LT12 *aut, uint32_t cell) {
  if (cell < aut->cell_capacity) return true;
  uint64_t to = std::max<uint64_t>(cell + 1, aut->cell_capacity + aut->cell_capacity / 2 + 1);
  uint32_t cap = aut->cell_capacity;
  if (!grow(&aut->letters, &cap, to)) return false;
  cap = aut->cell_capacity;
  if (!grow(&aut->links, &cap, to)) return false;
  aut->cell_capacity = cap;
  return true;
}

bool refuse(const char *message) {
  pup_exeption(KX_LEVEL_ERROR, message);
  return false;
}

bool refuse_number(const char *format, uint32_t n) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, n));
  return false;
}

// The run end of the state's last run.
uint32_t last_run_end(const AT_LT12 *aut, uint32_t state) {
  uint32_t c = aut->first[state];
  for (uint64_t steps = 0; steps <= aut->cell_capacity; ++steps) {
    while (aut->letters[c] != aut->separator) ++c;
    if (aut->links[c] == 0) return c;
    c = aut->links[c];
  }
  return 0;
}

// Writes the transition at `cell`, a run end after it, and makes that the
// last cell.
void put_transition(AT_LT12 *aut, uint32_t cell, uint32_t letter, uint32_t destination) {
  aut->letters[cell] = static_cast<uint8_t>(letter);
  aut->links[cell] = static_cast<uint16_t>(destination);
  aut->letters[cell + 1] = aut->separator;
  aut->links[cell + 1] = 0;
  aut->last_cell = cell + 1;
  ++aut->nb_trans;
}

}  // namespace

AT_LT12 *init_at_lt12(uint32_t kind) {
  auto *aut = static_cast<AT_LT12 *>(kx_alloc0(sizeof(AT_LT12)));
  if (aut == nullptr) return nullptr;
  aut->prop = init_props(1);
  aut->first = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * kStates));
  aut->letters = static_cast<uint8_t *>(kx_alloc0(kCells));
  aut->links = static_cast<uint16_t *>(kx_alloc0(sizeof(uint16_t) * kCells));
  aut->state_capacity = kStates;
  aut->cell_capacity = kCells;
  aut->last_state = AT_LT12_NONE;
  aut->last_cell = 1;
  aut->next_value = 1;
  aut->kind = kind;
  bool ok = aut->prop != nullptr && aut->first != nullptr && aut->letters != nullptr &&
            aut->links != nullptr;
  if (kind == AT_LT12_SHORT || kind == AT_LT12_LONG || kind == AT_LT12_FLOAT) {
    aut->slots = static_cast<uint16_t *>(kx_alloc0(sizeof(uint16_t) * kStates));
    aut->slot_capacity = kStates;
    ok = ok && aut->slots != nullptr;
  }
  if (kind == AT_LT12_LONG) {
    aut->ints = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * kValues));
    aut->int_capacity = kValues;
    ok = ok && aut->ints != nullptr;
  } else if (kind == AT_LT12_FLOAT) {
    aut->floats = static_cast<float *>(kx_alloc0(sizeof(float) * kValues));
    aut->float_capacity = kValues;
    ok = ok && aut->floats != nullptr;
  } else if (kind == AT_LT12_BYTE) {
    aut->type_bytes = static_cast<uint8_t *>(kx_alloc0(kStates));
    aut->type_byte_capacity = kStates;
    ok = ok && aut->type_bytes != nullptr;
  } else if (kind != AT_LT12_SHORT) {
    fputs("Unknown type.\n", stderr);
  }
  if (!ok) {
    aut->ref_count = 0;
    rm_at_lt12(aut, 0);
    return nullptr;
  }
  return aut;
}

void rm_at_lt12(AT_LT12 *aut, int32_t tag) {
  if (aut == nullptr) return;
  if (aut->ref_count > 1) {
    if (tag == aut->owner_tag) --aut->ref_count;
    return;
  }
  free_props(aut->prop);
  kx_free(aut->first);
  kx_free(aut->letters);
  kx_free(aut->links);
  kx_free(aut->slots);
  kx_free(aut->ints);
  kx_free(aut->floats);
  kx_free(aut->type_bytes);
  kx_free(aut);
}

void clear_at_lt12(AT_LT12 *aut) {
  clear_props(aut->prop);
  memset(aut->first, 0, sizeof(uint32_t) * aut->state_capacity);
  memset(aut->letters, 0, aut->cell_capacity);
  memset(aut->links, 0, sizeof(uint16_t) * aut->cell_capacity);
  if (aut->slots != nullptr) memset(aut->slots, 0, sizeof(uint16_t) * aut->slot_capacity);
  if (aut->type_bytes != nullptr) memset(aut->type_bytes, 0, aut->type_byte_capacity);
  aut->nb_states = aut->nb_trans = 0;
  aut->last_state = AT_LT12_NONE;
  aut->last_cell = 1;
  aut->next_value = 1;
}

uint64_t mem_at_lt12(const AT_LT12 *aut) {
  return mem_props(aut->prop) + 2ull * aut->state_capacity + 3ull * aut->cell_capacity +
         2ull * aut->slot_capacity + 4ull * aut->int_capacity + 4ull * aut->float_capacity +
         aut->type_byte_capacity;
}

uint32_t add_state_at_lt12(AT_LT12 *aut) {
  const uint32_t s = aut->nb_states;
  if (s >= AT_LT12_MAX_STATES) {
    refuse("AT_LT12 holds at most 65536 states\n");
    return 0;
  }
  // The tables grow by half when the new state would fill them.
  if (s + 1 >= aut->state_capacity &&
      !grow(&aut->first, &aut->state_capacity, aut->state_capacity + aut->state_capacity / 2 + 2))
    return 0;
  if (aut->slots != nullptr && s + 1 >= aut->slot_capacity &&
      !grow(&aut->slots, &aut->slot_capacity, aut->slot_capacity + aut->slot_capacity / 2 + 2))
    return 0;
  if (aut->type_bytes != nullptr && s + 1 >= aut->type_byte_capacity &&
      !grow(&aut->type_bytes, &aut->type_byte_capacity,
            aut->type_byte_capacity + aut->type_byte_capacity / 2 + 2))
    return 0;
  aut->first[s] = 0;
  if (aut->slots != nullptr) aut->slots[s] = 0;
  if (aut->type_bytes != nullptr) aut->type_bytes[s] = 0;
  return ++aut->nb_states;
}

int32_t add_tr_at_lt12(AT_LT12 *aut, uint32_t s, uint32_t letter, uint32_t d) {
  if (letter == aut->separator)
    return refuse_number("AT_LT12 cannot hold a transition on its separator letter %u\n", letter);
  if (s > AT_LT12_MAX_LINK || d > AT_LT12_MAX_LINK)
    return refuse_number("AT_LT12 state numbers stop at 65535 (%u)\n", s > d ? s : d);
  if (s >= aut->state_capacity &&
      !grow(&aut->first, &aut->state_capacity, static_cast<uint64_t>(s) + s / 2 + 2))
    return 0;
  const bool cells_used = aut->last_state != AT_LT12_NONE || aut->last_cell > 1;
  if (aut->first[s] == 0) {
    uint32_t at = aut->last_cell;
    if (cells_used && s != aut->last_state) ++at;  // past the previous run's end
    if (!room_for_cell(aut, at + 1)) return 0;
    aut->first[s] = at;
    aut->last_state = s;
    put_transition(aut, at, letter, d);
    return 1;
  }
  if (s == aut->last_state) {
    if (!room_for_cell(aut, aut->last_cell + 1)) return 0;
    put_transition(aut, aut->last_cell, letter, d);
    return 1;
  }
  // A new run after the used cells, linked from the state's last run end.
  uint32_t end = last_run_end(aut, s);
  uint32_t at = aut->last_cell + 1;
  if (at > AT_LT12_MAX_LINK) return refuse("AT_LT12 cells beyond 65535 cannot be linked\n");
  if (end == 0 || !room_for_cell(aut, at + 1)) return 0;
  aut->links[end] = static_cast<uint16_t>(at);
  aut->last_state = s;
  put_transition(aut, at, letter, d);
  return 1;
}

namespace {

// The value index of the state, or a new one; 0 when the table is full.
template <class T>
uint16_t value_index(AT_LT12 *aut, uint32_t s, T **table, uint32_t *capacity) {
  if (aut->slots[s] != 0) return aut->slots[s];
  uint32_t index = aut->next_value;
  if (index > AT_LT12_MAX_LINK) {
    refuse("AT_LT12 holds at most 65535 values\n");
    return 0;
  }
  if (index + 1 >= *capacity && !grow(table, capacity, *capacity + *capacity / 2 + 2)) return 0;
  ++aut->next_value;
  aut->slots[s] = static_cast<uint16_t>(index);
  return static_cast<uint16_t>(index);
}

}  // namespace

int32_t set_long_type_at_lt12(AT_LT12 *aut, uint32_t s, int32_t value) {
  if (aut->kind != AT_LT12_LONG || s >= aut->nb_states) return 0;
  if (value == 0) {
    aut->slots[s] = 0;
    return 1;
  }
  uint16_t index = value_index(aut, s, &aut->ints, &aut->int_capacity);
  if (index == 0) return 0;
  aut->ints[index] = value;
  return 1;
}

int32_t set_float_type_at_lt12(AT_LT12 *aut, uint32_t s, float value) {
  if (aut->kind != AT_LT12_FLOAT || s >= aut->nb_states) return 0;
  if (value == 0.0f) {
    aut->slots[s] = 0;
    return 1;
  }
  uint16_t index = value_index(aut, s, &aut->floats, &aut->float_capacity);
  if (index == 0) return 0;
  aut->floats[index] = value;
  return 1;
}

int32_t set_float_bits_at_lt12(AT_LT12 *aut, uint32_t s, uint32_t bits) {
  if (aut->kind != AT_LT12_FLOAT || s >= aut->nb_states) return 0;
  if (bits == 0) {
    aut->slots[s] = 0;
    return 1;
  }
  uint16_t index = value_index(aut, s, &aut->floats, &aut->float_capacity);
  if (index == 0) return 0;
  memcpy(&aut->floats[index], &bits, 4);
  return 1;
}

uint32_t state_value_at_lt12(const AT_LT12 *aut, uint32_t s) {
  if (s >= aut->nb_states) return 0;
  switch (aut->kind) {
    case AT_LT12_BYTE:
      return aut->type_bytes[s];
    case AT_LT12_SHORT:
      return aut->slots[s];
    case AT_LT12_LONG:
      return aut->slots[s] == 0 ? 0 : static_cast<uint32_t>(aut->ints[aut->slots[s]]);
    case AT_LT12_FLOAT: {
      if (aut->slots[s] == 0) return 0;
      uint32_t bits;
      memcpy(&bits, &aut->floats[aut->slots[s]], 4);
      return bits;
    }
    default:
      return 0;
  }
}

namespace {

// From cell c on, the first transition cell, following run links; 0 at the
// end of the state's runs. Bounded by the cells, so a looping chain ends.
uint32_t transition_from(const AT_LT12 *aut, uint32_t c) {
  for (uint64_t steps = 0; c != 0 && c < aut->cell_capacity && steps <= aut->cell_capacity; ++steps) {
    if (aut->letters[c] != aut->separator) return c;
    c = aut->links[c];
  }
  return 0;
}

}  // namespace

uint32_t first_cell_at_lt12(const AT_LT12 *aut, uint32_t s) {
  return s < aut->nb_states ? transition_from(aut, aut->first[s]) : 0;
}

uint32_t next_cell_at_lt12(const AT_LT12 *aut, uint32_t cell) {
  return cell + 1 < aut->cell_capacity ? transition_from(aut, cell + 1) : 0;
}

void order_transitions_at_lt12(AT_LT12 *aut) {
  std::vector<std::pair<uint8_t, uint16_t>> run;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    uint32_t c = aut->first[s];
    if (c == 0) continue;
    run.clear();
    for (uint32_t k = c; aut->letters[k] != aut->separator; ++k) run.emplace_back(aut->letters[k], aut->links[k]);
    std::stable_sort(run.begin(), run.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[letter, link] : run) {
      aut->letters[c] = letter;
      aut->links[c++] = link;
    }
  }
  aut->prop->trans_ordered = PROP_TRUE;
}

AT_LT12 *at_l13_to_at_lt12(const AT_L13 *src) {
  if (PUP_FAILED(src != NULL)) return nullptr;
  if (src->nb_states > AT_LT12_MAX_STATES) {
    refuse_number("AT_LT12 holds at most 65536 states (%u)\n", src->nb_states);
    return nullptr;
  }
  AT_LT12 *aut = init_at_lt12(AT_LT12_LONG);
  if (aut == nullptr) return nullptr;
  cp_props(aut->prop, src->prop);
  for (uint32_t s = 0; s < src->nb_states; ++s) add_state_at_lt12(aut);
  for (uint32_t s = 0; s < src->nb_states; ++s) {
    if (src->state[s].type != 0 && !set_long_type_at_lt12(aut, s, src->state[s].type)) {
      rm_at_lt12(aut, 0);
      return nullptr;
    }
    for (uint32_t n = src->state[s].first; n != 0; n = cell_at_l13_of(src, n)->next) {
      uint32_t v = cell_at_l13_of(src, n)->value;
      if (!add_tr_at_lt12(aut, s, cel_g_13(v), cel_d_13(v))) {
        rm_at_lt12(aut, 0);
        return nullptr;
      }
    }
  }
  return aut;
}

AT_L13 *at_lt12_to_at_l13(AT_LT12 *aut) {
  if (PUP_FAILED(aut != NULL)) return nullptr;
  AT_L13 *out = init_at_l13(aut->nb_states > 0 ? aut->nb_states : 1);
  if (out == nullptr) return nullptr;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    add_state_atl13(out);
    out->state[s].type = static_cast<int32_t>(state_value_at_lt12(aut, s));
  }
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = first_cell_at_lt12(aut, s); c != 0; c = next_cell_at_lt12(aut, c))
      add_tr_atl13_ordered(out, s, aut->letters[c], aut->links[c]);
  return out;
}

int32_t assert_specific_at_lt12(const AT_LT12 *aut) {
  assert_struct_props(aut->prop);
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = first_cell_at_lt12(aut, s); c != 0; c = next_cell_at_lt12(aut, c)) {
    }
  return 1;
}
