#include "fst/layouts/at_l13.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

uint32_t g_double_buff_calls = 0;

void set_new_props(props *p) {
  p->det = p->pruned = p->tree = p->acyclic = p->minimal = PROP_TRUE;
  p->subsequential[0] = PROP_TRUE;
}

// Replaces the state table by one of n records, keeping states in use.
bool resize_table(AT_L13 *aut, uint32_t n) {
  auto *table = static_cast<state_at_l13 *>(kx_alloc(uint64_t{n} * sizeof(state_at_l13)));
  if (table == nullptr) return false;
  if (aut->nb_states > 0) memcpy(table, aut->state, uint64_t{aut->nb_states} * sizeof *table);
  kx_free(aut->state);
  aut->state = table;
  aut->size = n;
  return true;
}

}  // namespace

void reverse_cell_at_l13(AT_L13 *aut, uint32_t *head) {
  uint32_t previous = 0, n = *head;
  while (n != 0) {
    cell_at_l13 *c = cell_at_l13_of(aut, n);
    uint32_t next = c->next;
    c->next = previous;
    previous = n;
    n = next;
  }
  *head = previous;
}

uint32_t new_cell_at_l13(AT_L13 *aut, uint32_t value) {
  if (aut->nb_cells == UINT32_MAX) {
    pup_exeption(KX_LEVEL_ERROR, "Reached the maximum number of transitions in AT_L13.");
    return 0;
  }
  if (aut->nb_cells >= aut->nb_chunks * AT_L13_CHUNK_CELLS) {
    if (aut->nb_chunks == aut->chunk_room) {
      uint32_t room = aut->chunk_room == 0 ? 16 : aut->chunk_room * 2;
      auto *chunks = static_cast<cell_at_l13 **>(kx_realloc(aut->chunks, uint64_t{room} * sizeof(cell_at_l13 *)));
      if (chunks == nullptr) return 0;
      aut->chunks = chunks;
      aut->chunk_room = room;
    }
    auto *chunk = static_cast<cell_at_l13 *>(
        plmr_alloc(aut->pool, AT_L13_CHUNK_CELLS * sizeof(cell_at_l13)));
    if (chunk == nullptr) return 0;
    aut->chunks[aut->nb_chunks++] = chunk;
  }
  uint32_t n = aut->nb_cells++;
  cell_at_l13 *c = cell_at_l13_of(aut, n);
  c->value = value;
  c->next = 0;
  return n;
}

AT_L13 *init_at_l13(uint32_t n) {
  if (n > AT_L13_MAX_STATES) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("Number of states %d is greater than 16777216 which "
                                              "is the maximum of AT_L13. Please use AT_L44\n",
                                              static_cast<int32_t>(n)));
    return nullptr;
  }
  auto *aut = static_cast<AT_L13 *>(kx_alloc0(sizeof(AT_L13)));
  if (aut == nullptr) return nullptr;
  aut->prop = init_props(1);
  aut->pool = init_plmr(AT_L13_POOL_BLOCK);
  if (aut->prop == nullptr || aut->pool == nullptr || (n > 0 && !resize_table(aut, n))) {
    free_at_l13(aut);
    return nullptr;
  }
  set_new_props(aut->prop);
  aut->nb_cells = 1;  // cell 0 means "none"
  return aut;
}

int32_t clear_at_l13(AT_L13 *aut) {
  aut->nb_states = 0;
  aut->nb_trans = 0;
  clear_plmr(aut->pool);
  aut->nb_chunks = 0;
  aut->nb_cells = 1;
  clear_props_at_l13(aut);
  return 0;
}

void clear_props_at_l13(AT_L13 *aut) { set_new_props(aut->prop); }

void rm_at_l13(AT_L13 *aut, int32_t tag) {
  if (aut == nullptr || tag != aut->owner_tag) return;
  if (aut->ref_count < 2)
    free_at_l13(aut);
  else
    --aut->ref_count;
}

void free_at_l13(AT_L13 *aut) {
  if (aut == nullptr) return;
  free_plmr(aut->pool);
  free_props(aut->prop);
  kx_free(aut->state);
  kx_free(aut->chunks);
  kx_free(aut);
}

uint32_t add_state_atl13(AT_L13 *aut) {
  if (aut->nb_states >= AT_L13_MAX_STATES) {
    kx_end_process("Reached the maximum number of states in AT_L13 (3 bytes). Please use AT_L44.");
    return 0;
  }
  if (aut->size == 0 || aut->nb_states >= aut->size - 1) {
    uint32_t grown = aut->size == 0 ? 10 : aut->size * 2;
    if (aut->size > MAX_AT_L13_STATES - 1) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("error 0 add_state_atl13.\nThe number of states in "
                                                "a single automaton is bounded by "
                                                "MAX_AT_L13_STATES=%d, it is thus impossible to "
                                                "add a new state.\n",
                                                static_cast<int32_t>(MAX_AT_L13_STATES)));
      return 0;
    }
    if (grown > MAX_AT_L13_STATES) grown = MAX_AT_L13_STATES;
    if (!resize_table(aut, grown)) return 0;
  }
  aut->state[aut->nb_states] = {0, 0};
  return ++aut->nb_states;
}

int32_t adjust_to_size_atl13(AT_L13 *aut, uint32_t n) {
  if (n < aut->nb_states) {
    pup_exeption(KX_LEVEL_WARNING,
                 "WARNING adjust_to_size_atl13 0.\nI can't make the size of the automaton smaller "
                 "than the number of states + 1.\n");
    return 1;
  }
  if (n <= aut->size) return 1;
  return resize_table(aut, n) ? 1 : 0;
}

int32_t set_nb_states_at_l13(AT_L13 *aut, uint32_t n) {
  if (PUP_FAILED(n <= aut->size)) return 0;
  for (uint32_t s = aut->nb_states; s < n; ++s) aut->state[s] = {0, 0};
  aut->nb_states = n;
  return 1;
}

uint32_t add_tr_atl13_ordered(AT_L13 *aut, uint32_t s, uint32_t letter, uint32_t destination) {
  uint32_t value = (letter & 0xFF) << 24 | (destination & 0xFFFFFF);
  uint32_t n = new_cell_at_l13(aut, value);
  if (n == 0) return 0;
  ++aut->nb_trans;
  uint32_t *link = &aut->state[s].first;
  // After every cell with a smaller or equal letter.
  while (*link != 0) {
    cell_at_l13 *c = cell_at_l13_of(aut, *link);
    if (cel_g_13(c->value) > (letter & 0xFF)) break;
    link = &c->next;
  }
  cell_at_l13_of(aut, n)->next = *link;
  *link = n;
  return n;
}

int32_t is_trans_of_state_ordered_at_l13(const AT_L13 *aut, uint32_t s) {
  uint32_t previous = 0;
  for (uint32_t n = aut->state[s].first; n != 0;) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    if (cel_g_13(c->value) < previous) return 0;
    previous = cel_g_13(c->value);
    n = c->next;
  }
  return 1;
}

int32_t is_trans_ordered_l13(const AT_L13 *aut, uint32_t *state) {
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    if (!is_trans_of_state_ordered_at_l13(aut, s)) {
      if (state != nullptr) *state = s;
      return 0;
    }
  return 1;
}

int32_t check_prop_at_l13(const AT_L13 *aut) {
  if (aut->prop->trans_ordered != PROP_TRUE) return 1;
  uint32_t s = 0;
  if (is_trans_ordered_l13(aut, &s)) return 1;
  fprintf(stderr, "The transitions should be ordered and it is not the case at the state number %d.\n",
          static_cast<int32_t>(s));
  return 0;
}

int32_t add_path_tree_atl13(AT_L13 *aut, uint32_t state, const char *string, int32_t type) {
  return add_path_tree_len_atl13(aut, state, string, static_cast<uint32_t>(strlen(string)), type);
}

int32_t add_path_tree_len_atl13(AT_L13 *aut, uint32_t state, const char *string, uint32_t length,
                                int32_t type) {
  aut->prop->minimal = PROP_FALSE;
  if (length == 0) return 1;
  const auto *bytes = reinterpret_cast<const unsigned char *>(string);
  uint32_t s = state;
  uint32_t i = 0;
  for (; i < length; ++i) {
    uint32_t n = aut->state[s].first;
    while (n != 0) {
      const cell_at_l13 *c = cell_at_l13_of(aut, n);
      if (cel_g_13(c->value) == bytes[i]) break;
      n = c->next;
    }
    if (n == 0) break;
    s = cel_d_13(cell_at_l13_of(aut, n)->value);
  }
  if (i == length) {
    int32_t &t = aut->state[s].type;
    if (t == 0) {
      t = type;
    } else if (t != type) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("The automaton contains a path labeled \"%.*s\", "
                                                "associated with a terminal state of type %d, "
                                                "which is incompatible with the new one (%d).\n",
                                                static_cast<int>(length), string, t, type));
      return 0;
    }
    return 1;
  }
  for (; i < length; ++i) {
    uint32_t count = add_state_atl13(aut);
    if (count == 0) return 0;
    if (add_tr_atl13_ordered(aut, s, bytes[i], count - 1) == 0) return 0;
    s = count - 1;
  }
  aut->state[s].type = type;
  return 1;
}

uint32_t get_call_to_double_buff_cell_at_l13() { return g_double_buff_calls; }
void reset_call_to_double_buff_cell_at_l13() { g_double_buff_calls = 0; }
