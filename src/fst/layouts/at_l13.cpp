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
  forget_hint_at_l13(aut);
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
  forget_hint_at_l13(aut);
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
  kx_free(aut->last_of_letter);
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
  if (aut->hint_state >= aut->nb_states) forget_hint_at_l13(aut);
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
  forget_hint_at_l13(aut);
  for (uint32_t s = aut->nb_states; s < n; ++s) aut->state[s] = {0, 0};
  aut->nb_states = n;
  return 1;
}

namespace {

// A walk longer than this in a run of insertions into one state indexes it.
constexpr uint32_t AT_L13_INDEX_WALK = 32;

// Indexes the last cell of each letter of the state's list; false (nothing
// indexed) when the list is not sorted or the memory could not be had.
bool index_letters(AT_L13 *aut, uint32_t s) {
  if (aut->last_of_letter == nullptr) {
    aut->last_of_letter = static_cast<uint32_t *>(kx_alloc(256 * sizeof(uint32_t)));
    if (aut->last_of_letter == nullptr) return false;
  }
  memset(aut->last_of_letter, 0, 256 * sizeof(uint32_t));
  uint32_t previous = 0;
  for (uint32_t n = aut->state[s].first; n != 0;) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    uint32_t letter = cel_g_13(c->value);
    if (letter < previous) return false;
    previous = letter;
    aut->last_of_letter[letter] = n;
    n = c->next;
  }
  return true;
}

}  // namespace

uint32_t add_tr_atl13_ordered(AT_L13 *aut, uint32_t s, uint32_t letter, uint32_t destination) {
  letter &= 0xFF;
  // The same state as the last insertion, with nothing done to the lists
  // since.
  const bool run = aut->hint_cell != 0 && aut->hint_state == s &&
                   aut->hint_cell == aut->nb_cells - 1 && aut->hint_trans == aut->nb_trans;
  if (!run) aut->hint_indexed = false;
  uint32_t *link = &aut->state[s].first;
  if (aut->hint_indexed) {
    // Sorted: the new cell follows the last cell of the greatest letter at
    // most its own, and precedes whatever came after that cell.
    for (uint32_t l = letter + 1; l-- > 0;)
      if (aut->last_of_letter[l] != 0) {
        link = &cell_at_l13_of(aut, aut->last_of_letter[l])->next;
        break;
      }
  } else if (run) {
    // Every cell before the one placed last has a letter no greater than
    // that cell's, so a walk from the head would pass it whenever its letter
    // is at most this one: start there.
    cell_at_l13 *h = cell_at_l13_of(aut, aut->hint_cell);
    if (cel_g_13(h->value) <= letter) link = &h->next;
  }
  uint32_t n = new_cell_at_l13(aut, letter << 24 | (destination & 0xFFFFFF));
  if (n == 0) return 0;
  ++aut->nb_trans;
  // After every cell with a smaller or equal letter.
  uint32_t walked = 0;
  while (*link != 0) {
    cell_at_l13 *c = cell_at_l13_of(aut, *link);
    if (cel_g_13(c->value) > letter) break;
    link = &c->next;
    ++walked;
  }
  cell_at_l13_of(aut, n)->next = *link;
  *link = n;
  if (aut->hint_indexed)
    aut->last_of_letter[letter] = n;
  else if (run && walked > AT_L13_INDEX_WALK)
    aut->hint_indexed = index_letters(aut, s);
  aut->hint_state = s;
  aut->hint_cell = n;
  aut->hint_trans = aut->nb_trans;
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
