// MUL_L4: creation, growth, ordered insertion, rho sets, order and the
// derived objects.
#include "fst/layouts/mul_l4.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

void end_for_memory(const char *format, uint32_t capacity) {
  char text[96];
  snprintf(text, sizeof text, format, capacity);
  kx_end_process(text);
}

void hold(ALPH_O *alph) {
  if (alph != nullptr && alph->owner_tag == 0) ++alph->ref_count;
}

// The region, state table and rho tables of an object of that capacity;
// false when the memory could not be had (nothing kept then).
bool make_tables(MUL_L4 *mul, uint32_t capacity) {
  mul->state = static_cast<state_mul_l4 *>(kx_alloc0(sizeof(state_mul_l4) * (capacity + 1ull)));
  mul->rho = static_cast<uint32_t *>(
      kx_alloc0(sizeof(uint32_t) * (static_cast<uint64_t>(capacity) * mul->bands + 1)));
  if (mul->state == nullptr || mul->rho == nullptr) {
    kx_free(mul->state);
    kx_free(mul->rho);
    return false;
  }
  mul->capacity = capacity;
  return true;
}

void release_alphabets(MUL_L4 *mul, int32_t tag) {
  for (uint32_t b = 0; b < mul->bands; ++b)
    if (mul->alph[b] != nullptr) rm_alph_o(mul->alph[b], tag);
}

void free_all(MUL_L4 *mul) {
  if (mul->prop != nullptr) free_props(mul->prop);
  if (mul->region != nullptr) free_plmr(mul->region);
  kx_free(mul->state);
  kx_free(mul->rho);
  kx_free(mul->rho_cells);
  kx_free(mul->alph);
  kx_free(mul);
}

node_mul_l4 *new_node(MUL_L4 *mul, const uint32_t *labels, uint32_t destination) {
  const uint32_t n = mul->bands;
  auto *node = static_cast<node_mul_l4 *>(plmr_alloc(mul->region, sizeof(node_mul_l4)));
  auto *vec = static_cast<uint32_t *>(plmr_alloc(mul->region, 4 * (n + 1)));
  if (node == nullptr || vec == nullptr) return nullptr;
  if (n != 0) memcpy(vec, labels, 4ull * n);
  vec[n] = destination;
  node->labels = vec;
  node->next = nullptr;
  return node;
}

// The nodes of one state's list, in list order.
void gather(const MUL_L4 *mul, uint32_t state, std::vector<node_mul_l4 *> &out) {
  out.clear();
  for (node_mul_l4 *p = mul->state[state].first; p != nullptr; p = p->next) out.push_back(p);
}

MUL_L4 *derived_shell(MUL_L4 *mul) {
  MUL_L4 *out = init_mul_l4(mul->nb_states, mul->bands);
  if (out == nullptr) return nullptr;
  for (uint32_t s = 0; s < mul->nb_states; ++s) {
    add_state_mul_l4(out);
    out->state[s].type = mul->state[s].type;
  }
  return out;
}

}  // namespace

MUL_L4 *init_mul_l4(uint32_t capacity, uint32_t bands) {
  auto *mul = static_cast<MUL_L4 *>(kx_alloc0(sizeof(MUL_L4)));
  if (mul == nullptr) return nullptr;
  mul->bands = bands;
  mul->alph = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * (bands + 1ull)));
  mul->prop = init_props(bands);
  mul->region = init_plmr(MUL_L4_REGION_BYTES);
  if (mul->alph == nullptr || mul->prop == nullptr || mul->region == nullptr ||
      !make_tables(mul, capacity)) {
    free_all(mul);
    return nullptr;
  }
  mul->prop->trans_ordered = PROP_TRUE;
  mul->rho_count = 1;
  return mul;
}

void rm_mul_l4(MUL_L4 *mul, int32_t tag) {
  if (mul == nullptr || tag != mul->owner_tag) return;
  if (mul->ref_count > 1) {
    --mul->ref_count;
    return;
  }
  release_alphabets(mul, tag);
  free_all(mul);
}

void free_mul_l4(MUL_L4 *mul) {
  if (mul == nullptr) return;
  release_alphabets(mul, mul->owner_tag);
  free_all(mul);
}

int32_t clear_mul_l4(MUL_L4 *mul) {
  clear_props(mul->prop);
  mul->prop->trans_ordered = PROP_TRUE;
  mul->relabelled = false;
  for (uint32_t s = 0; s < mul->nb_states && s < mul->capacity; ++s) mul->state[s] = {0, nullptr};
  memset(mul->rho, 0, sizeof(uint32_t) * static_cast<uint64_t>(mul->capacity) * mul->bands);
  mul->rho_count = 1;
  clear_plmr(mul->region);
  mul->nb_states = 0;
  mul->nb_trans = 0;
  return 0;
}

void set_alph_mul_l4(MUL_L4 *mul, uint32_t band, ALPH_O *alph) {
  if (band >= mul->bands || mul->alph[band] == alph) return;
  if (mul->alph[band] != nullptr) rm_alph_o(mul->alph[band], mul->owner_tag);
  mul->alph[band] = alph;
  hold(alph);
}

uint32_t add_state_mul_l4(MUL_L4 *mul) {
  if (mul->nb_states + 1 >= mul->capacity) {
    uint64_t wanted = mul->capacity == 0 ? 10 : 2ull * mul->capacity;
    if (wanted > UINT32_MAX - 1) wanted = UINT32_MAX - 1;
    adjust_to_size_mul_l4(mul, static_cast<uint32_t>(wanted));
    if (mul->nb_states >= mul->capacity) return mul->nb_states;  // no memory (reported)
  }
  mul->state[mul->nb_states] = {0, nullptr};
  for (uint32_t b = 0; b < mul->bands; ++b)
    mul->rho[static_cast<uint64_t>(b) * mul->capacity + mul->nb_states] = 0;
  return ++mul->nb_states;
}

void adjust_to_size_mul_l4(MUL_L4 *mul, uint32_t capacity) {
  if (capacity < mul->nb_states) {
    pup_exeption(KX_LEVEL_ERROR,
                 "Cannot reduce automaton capacity to less than the current number of states\n");
    return;
  }
  if (capacity <= mul->capacity) return;
  auto *state =
      static_cast<state_mul_l4 *>(kx_alloc0(sizeof(state_mul_l4) * (capacity + 1ull)));
  if (state == nullptr) {
    end_for_memory("Cannot allocate memory for %u states\n", capacity);
    return;
  }
  auto *rho = static_cast<uint32_t *>(
      kx_alloc0(sizeof(uint32_t) * (static_cast<uint64_t>(capacity) * mul->bands + 1)));
  if (rho == nullptr) {
    kx_free(state);
    end_for_memory("Cannot allocate memory for %u state pointers\n", capacity);
    return;
  }
  memcpy(state, mul->state, sizeof(state_mul_l4) * mul->capacity);
  for (uint32_t b = 0; b < mul->bands; ++b)
    memcpy(rho + static_cast<uint64_t>(b) * capacity,
           mul->rho + static_cast<uint64_t>(b) * mul->capacity, sizeof(uint32_t) * mul->capacity);
  kx_free(mul->state);
  kx_free(mul->rho);
  mul->state = state;
  mul->rho = rho;
  mul->capacity = capacity;
}

int cell_mul_l4_cmp(const uint32_t *a, const uint32_t *b, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    if (a[k] > b[k]) return 1;
    if (a[k] < b[k]) return -1;
  }
  return 0;
}

int compare_cell_mul_l4(const node_mul_l4 *a, const node_mul_l4 *b, const MUL_L4 *mul) {
  return cell_mul_l4_cmp(a->labels, b->labels, mul->bands);
}

node_mul_l4 *add_tr_mul_l4_ordered(MUL_L4 *mul, uint32_t state, const uint32_t *labels,
                                   uint32_t destination) {
  const uint32_t n = mul->bands;
  node_mul_l4 **link = &mul->state[state].first;
  if (*link != nullptr && cell_mul_l4_cmp(labels, (*link)->labels, n) >= 0) {
    // Pass every node whose labels are not greater, stopping at an equal one
    // with the same destination.
    node_mul_l4 *last = nullptr;
    for (node_mul_l4 *p = *link; p != nullptr; p = p->next) {
      int c = cell_mul_l4_cmp(p->labels, labels, n);
      if (c > 0) break;
      if (c == 0 && p->labels[n] == destination) return p;
      last = p;
    }
    link = &last->next;
  }
  node_mul_l4 *node = new_node(mul, labels, destination);
  if (node == nullptr) return nullptr;
  node->next = *link;
  *link = node;
  ++mul->nb_trans;
  return node;
}

int32_t add_rho_mul_l4(MUL_L4 *mul, uint32_t state, uint32_t band, uint32_t value) {
  uint32_t &head = mul->rho[static_cast<uint64_t>(band) * mul->capacity + state];
  for (uint32_t c = head; c != 0; c = mul->rho_cells[c].next)
    if (mul->rho_cells[c].value == value) return 1;
  if (mul->rho_count >= mul->rho_room) {
    uint32_t room = mul->rho_room == 0 ? 64 : 2 * mul->rho_room;
    auto *cells = static_cast<rho_cell_mul_l4 *>(kx_alloc(sizeof(rho_cell_mul_l4) * room));
    if (cells == nullptr) return 0;
    if (mul->rho_cells != nullptr)
      memcpy(cells, mul->rho_cells, sizeof(rho_cell_mul_l4) * mul->rho_count);
    kx_free(mul->rho_cells);
    mul->rho_cells = cells;
    mul->rho_room = room;
  }
  uint32_t c = mul->rho_count++;
  mul->rho_cells[c] = {value, head};
  head = c;
  return 1;
}

uint32_t first_rho_mul_l4(const MUL_L4 *mul, uint32_t *value, uint32_t state, uint32_t band) {
  if (state >= mul->nb_states || band >= mul->bands) return FSO_ABSENT;
  uint32_t c = mul->rho[static_cast<uint64_t>(band) * mul->capacity + state];
  if (c == 0) return FSO_ABSENT;
  *value = mul->rho_cells[c].value;
  return c;
}

uint32_t next_rho_mul_l4(const MUL_L4 *mul, uint32_t *value, uint32_t position) {
  if (position == 0 || position >= mul->rho_count) return FSO_ABSENT;
  uint32_t c = mul->rho_cells[position].next;
  if (c == 0) return FSO_ABSENT;
  *value = mul->rho_cells[c].value;
  return c;
}

uint32_t nb_rho_mul_l4(const MUL_L4 *mul, uint32_t state, uint32_t band) {
  uint32_t count = 0;
  uint32_t v;
  for (uint32_t c = first_rho_mul_l4(mul, &v, state, band); c != FSO_ABSENT;
       c = next_rho_mul_l4(mul, &v, c))
    ++count;
  return count;
}

int32_t is_det_mul_l4(const MUL_L4 *mul, uint32_t *state) {
  for (uint32_t s = 0; s < mul->nb_states; ++s)
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next)
      for (const node_mul_l4 *q = p->next; q != nullptr; q = q->next)
        if (cell_mul_l4_cmp(p->labels, q->labels, mul->bands) == 0) {
          if (state != nullptr) *state = s;
          return 0;
        }
  return 1;
}

int32_t is_trans_ordered_at_state_mul_l4(const MUL_L4 *mul, uint32_t state) {
  const node_mul_l4 *p = mul->state[state].first;
  for (; p != nullptr && p->next != nullptr; p = p->next)
    if (cell_mul_l4_cmp(p->labels, p->next->labels, mul->bands) > 0) return 0;
  return 1;
}

int32_t is_trans_ordered_mul_l4(const MUL_L4 *mul, uint32_t *state) {
  for (uint32_t s = 0; s < mul->nb_states; ++s)
    if (!is_trans_ordered_at_state_mul_l4(mul, s)) {
      if (state != nullptr) *state = s;
      return 0;
    }
  return 1;
}

void order_transitions_mul_l4(MUL_L4 *mul) {
  std::vector<node_mul_l4 *> nodes;
  for (uint32_t s = 0; s < mul->nb_states; ++s) {
    gather(mul, s, nodes);
    if (nodes.size() < 2) continue;
    // Stable: equal vectors keep their order of arrival, as insertion does.
    std::stable_sort(nodes.begin(), nodes.end(), [mul](const node_mul_l4 *a, const node_mul_l4 *b) {
      return compare_cell_mul_l4(a, b, mul) < 0;
    });
    for (size_t k = 0; k + 1 < nodes.size(); ++k) nodes[k]->next = nodes[k + 1];
    nodes.back()->next = nullptr;
    mul->state[s].first = nodes.front();
  }
  mul->relabelled = false;
}

MUL_L4 *swb_mul_l4(MUL_L4 *mul, uint32_t a, uint32_t b) {
  if (a >= mul->bands) {
    pup_throw_exception(KX_LEVEL_ERROR, __FILE__, __LINE__, __func__,
                        init_sprintf_d_string("Argument for first band is %u, but <mul> only has "
                                              "%u bands (dimensions)\n",
                                              a, mul->bands));
    return nullptr;
  }
  if (b >= mul->bands) {
    pup_throw_exception(KX_LEVEL_ERROR, __FILE__, __LINE__, __func__,
                        init_sprintf_d_string("Argument for second band is %u, but <mul> only has "
                                              "%u bands (dimensions)\n",
                                              b, mul->bands));
    return nullptr;
  }
  MUL_L4 *out = derived_shell(mul);
  if (out == nullptr) return nullptr;
  // Each alphabet is held by the new object too, so that releasing either
  // object leaves the other's alphabets alive.
  for (uint32_t k = 0; k < mul->bands; ++k)
    set_alph_mul_l4(out, k, mul->alph[k == a ? b : k == b ? a : k]);
  std::vector<uint32_t> labels(mul->bands + 1);
  for (uint32_t s = 0; s < mul->nb_states; ++s)
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next) {
      memcpy(labels.data(), p->labels, 4ull * mul->bands);
      std::swap(labels[a], labels[b]);
      add_tr_mul_l4_ordered(out, s, labels.data(), p->labels[mul->bands]);
    }
  return out;
}

MUL_L4 *proj_mul_l4(MUL_L4 *mul, uint32_t count, const uint32_t *bands) {
  for (uint32_t i = 0; i < count; ++i)
    if (bands[i] >= mul->bands) return nullptr;
  count = std::min(count, mul->bands);
  MUL_L4 *out = derived_shell(mul);
  if (out == nullptr) return nullptr;
  cp_props(out->prop, mul->prop);
  for (uint32_t i = 0; i < count; ++i) set_alph_mul_l4(out, i, mul->alph[bands[i]]);
  std::vector<uint32_t> labels(mul->bands + 1, 0);
  for (uint32_t s = 0; s < mul->nb_states; ++s)
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next) {
      for (uint32_t i = 0; i < count; ++i) labels[i] = p->labels[bands[i]];
      add_tr_mul_l4_ordered(out, s, labels.data(), p->labels[mul->bands]);
    }
  return out;
}

int64_t mem_mul_l4(const MUL_L4 *mul) {
  return static_cast<int64_t>(sizeof(MUL_L4)) + static_cast<int64_t>(mem_props(mul->prop)) +
         static_cast<int64_t>(sizeof(state_mul_l4)) * (mul->capacity + 1ll) +
         static_cast<int64_t>(sizeof(ALPH_O *)) * (mul->bands + 1ll) +
         4ll * (static_cast<int64_t>(mul->capacity) * mul->bands + 1) +
         static_cast<int64_t>(sizeof(rho_cell_mul_l4)) * mul->rho_room + mem_plmr(mul->region);
}
