// TR_L143 records, states and the ordered insertion of transitions.
#include "fst/layouts/tr_l143.h"

#include <cstring>

#include "foundation/hooks.h"
#include "foundation/llist.h"
#include "foundation/plmr.h"
#include "fst/alph_o.h"
#include "fst/props.h"

namespace {

const char *const kGrowthFailed =
    "error 1 add_state_trl143.\nI cannot allocate the memory necessary for this function, malloc "
    "returns NULL.\n";

props *two_band_props() { return init_props(2); }

}  // namespace

int cell_tr_l143_cmp(const cell_tr_l143 *c, uint32_t input, uint32_t output) {
  uint32_t g = cel_g1_l143(c);
  if (g != input) return g > input ? 1 : -1;
  if (c->output != output) return c->output > output ? 1 : -1;
  return 0;
}

void reverse_cell_tr_l143(cell_tr_l143 **head) {
  cell_tr_l143 *done = nullptr;
  for (cell_tr_l143 *c = *head; c != nullptr;) {
    cell_tr_l143 *next = c->next;
    c->next = done;
    done = c;
    c = next;
  }
  *head = done;
}

void det_cell_tr_l143(cell_tr_l143 **head) {
  for (cell_tr_l143 *c = *head; c != nullptr;) {
    cell_tr_l143 *next = c->next;
    kx_free(c);
    c = next;
  }
  *head = nullptr;
}

cell_tr_l143 *add_elt_cell_tr_l143(cell_tr_l143 **list, uint32_t input, uint32_t output,
                                   uint32_t destination, plmr *region) {
  auto *c = static_cast<cell_tr_l143 *>(region ? plmr_alloc(region, sizeof(cell_tr_l143))
                                               : kx_alloc(sizeof(cell_tr_l143)));
  if (c == nullptr) return nullptr;
  c->value = (input & 0xFF) << 24 | (destination & 0xFFFFFF);
  c->output = output;
  c->next = *list;
  *list = c;
  return c;
}

cell_tr_l143 *add_elt_cp_cell_tr_l143(cell_tr_l143 **list, const cell_tr_l143 *cell, plmr *region) {
  return add_elt_cell_tr_l143(list, cel_g1_l143(cell), cell->output, cel_d_l143(cell), region);
}

TR_L143 *init_tr_l143(uint32_t capacity) {
  auto *tr = static_cast<TR_L143 *>(kx_alloc0(sizeof(TR_L143)));
  if (tr == nullptr) return nullptr;
  tr->prop = two_band_props();
  tr->pool = init_plmr(TR_L143_POOL_BLOCK * sizeof(cell_tr_l143));
  tr->output_type = TR_L143_OUT_CHAR;
  if (tr->prop == nullptr || tr->pool == nullptr || !adjust_to_size_trl143(tr, capacity)) {
    free_tr_l143(tr);
    return nullptr;
  }
  return tr;
}

TR_L143 *init_tr_l143_from_model(const TR_L143 *model, int32_t flag) {
  if (flag == 0 || model == nullptr) return nullptr;
  TR_L143 *tr = init_tr_l143(model->size);
  if (tr == nullptr) return nullptr;
  cp_props(tr->prop, model->prop);
  tr->output_type = model->output_type;
  if (model->out_alph != nullptr) {
    tr->out_alph = model->out_alph;
    if (tr->out_alph->owner_tag == 0) add_count_alph_o(tr->out_alph);
  }
  return tr;
}

void free_tr_l143(TR_L143 *tr) {
  if (tr == nullptr) return;
  if (tr->prop) free_props(tr->prop);
  kx_free(tr->state);
  if (tr->pool) free_plmr(tr->pool);
  kx_free(tr->rho[0]);
  kx_free(tr->rho[1]);
  if (tr->out_alph) rm_alph_o(tr->out_alph, 0);
  kx_free(tr);
}

void rm_tr_l143(TR_L143 *tr, int32_t tag) {
  if (tr == nullptr || tag != tr->owner_tag) return;
  if (tr->ref_count < 2)
    free_tr_l143(tr);
  else
    --tr->ref_count;
}

void clear_tr_l143(TR_L143 *tr) {
  clear_props(tr->prop);
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    tr->state[s] = {0, nullptr};
    tr->rho[0][s] = tr->rho[1][s] = nullptr;
  }
  clear_plmr(tr->pool);
  tr->nb_states = tr->nb_trans = 0;
}

int32_t adjust_to_size_trl143(TR_L143 *tr, uint32_t n) {
  if (n <= tr->size) return 1;
  auto *states = static_cast<state_tr_l143 *>(kx_alloc0(uint64_t{n} * sizeof(state_tr_l143)));
  auto *rho0 = static_cast<llist **>(kx_alloc0(uint64_t{n} * sizeof(llist *)));
  auto *rho1 = static_cast<llist **>(kx_alloc0(uint64_t{n} * sizeof(llist *)));
  if (states == nullptr || rho0 == nullptr || rho1 == nullptr) {
    kx_free(states);
    kx_free(rho0);
    kx_free(rho1);
    pup_exeption(KX_LEVEL_ERROR, kGrowthFailed);
    return 0;
  }
  if (tr->nb_states > 0) {
    std::memcpy(states, tr->state, uint64_t{tr->nb_states} * sizeof(state_tr_l143));
    std::memcpy(rho0, tr->rho[0], uint64_t{tr->nb_states} * sizeof(llist *));
    std::memcpy(rho1, tr->rho[1], uint64_t{tr->nb_states} * sizeof(llist *));
  }
  kx_free(tr->state);
  kx_free(tr->rho[0]);
  kx_free(tr->rho[1]);
  tr->state = states;
  tr->rho[0] = rho0;
  tr->rho[1] = rho1;
  tr->size = n;
  return 1;
}

uint32_t add_state_tr_l143(TR_L143 *tr) {
  if (tr->nb_states >= TR_L143_MAX_STATES) {
    kx_end_process("Reached the maximum number of states in TR_L143 (3 bytes).");
    return 0;
  }
  if (tr->size == 0 || tr->nb_states >= tr->size - 1) {
    uint32_t grown = tr->size == 0 ? 10 : tr->size * 2;
    if (grown > TR_L143_MAX_STATES + 1) grown = TR_L143_MAX_STATES + 1;
    if (!adjust_to_size_trl143(tr, grown)) return 0;
  }
  tr->state[tr->nb_states] = {0, nullptr};
  return ++tr->nb_states;
}

cell_tr_l143 *add_tr_trl143_ordered(TR_L143 *tr, uint32_t s, uint32_t input, uint32_t output,
                                    uint32_t d) {
  if (d > TR_L143_MAX_STATES) {
    pup_exeption(KX_LEVEL_ERROR, "A TR_L143 destination must fit in 3 bytes.\n");
    return nullptr;
  }
  input &= 0xFF;
  cell_tr_l143 **link = &tr->state[s].first;
  while (*link != nullptr && cell_tr_l143_cmp(*link, input, output) < 0) link = &(*link)->next;
  while (*link != nullptr && cell_tr_l143_cmp(*link, input, output) == 0) {
    if (cel_d_l143(*link) == d) return *link;
    link = &(*link)->next;
  }
  cell_tr_l143 *c = add_elt_cell_tr_l143(link, input, output, d, tr->pool);
  if (c != nullptr) ++tr->nb_trans;
  return c;
}

int32_t trans_ordered_at_state_tr_l143(const TR_L143 *tr, uint32_t s) {
  for (const cell_tr_l143 *c = tr->state[s].first; c && c->next; c = c->next)
    if (cell_tr_l143_cmp(c->next, cel_g1_l143(c), c->output) < 0) return 0;
  return 1;
}

int32_t are_trans_ordered_tr_l143(const TR_L143 *tr) {
  for (uint32_t s = 0; s < tr->nb_states; ++s)
    if (!trans_ordered_at_state_tr_l143(tr, s)) return 0;
  return 1;
}

uint64_t mem_tr_l143(const TR_L143 *tr) {
  uint64_t n = mem_props(tr->prop) + 40ull * tr->size + mem_plmr(tr->pool) + 80;
  if (tr->out_alph != nullptr && tr->out_alph->memO != nullptr) n += tr->out_alph->memO(tr->out_alph);
  return n;
}

int32_t assert_specific_tr_l143(const TR_L143 *tr) {
  assert_struct_props(tr->prop);
  if (tr->out_alph) assert_struct_alph_o(tr->out_alph);
  return 1;
}
