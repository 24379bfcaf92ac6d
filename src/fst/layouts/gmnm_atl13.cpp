#include <cstring>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/fso_checks.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l13_wrap.h"
#include "fst/min_refine.h"
#include "fst/props.h"

// The refinement walks the sorted cell lists themselves: a member's stored
// transition is a cell number, its key the letter.
struct mnm_atl13_work {
  fst_min::refinement r;
  std::vector<uint32_t> at;  // per state, the stored cell (0: none)
  AT_L13 *aut = nullptr;
};

namespace {
struct atl13_access {
  mnm_atl13_work *w;
  bool first(uint32_t s) { return (w->at[s] = w->aut->state[s].first) != 0; }
  bool next(uint32_t s) { return (w->at[s] = cell_at_l13_of(w->aut, w->at[s])->next) != 0; }
  uint32_t key(uint32_t s) const { return cell_at_l13_of(w->aut, w->at[s])->value >> 24; }
  uint32_t dest(uint32_t s) const { return cel_d_13(cell_at_l13_of(w->aut, w->at[s])->value); }
};
}  // namespace

mnm_atl13_work *initForMnmAtl13(AT_L13 *aut, plmr * /*region*/) {
  auto *w = new mnm_atl13_work;
  w->aut = aut;
  w->at.assign(aut->nb_states, 0);
  w->r.reset(aut->nb_states, 256);
  return w;
}

uint32_t makeInitialPartition_l13(mnm_atl13_work *w, AT_L13 *aut, plmr * /*region*/,
                                  plmr *list_region) {
  uint32_t blocks = w->r.initial(aut->nb_states, [&](uint32_t s) { return aut->state[s].type; });
  if (list_region != nullptr) clear_plmr(list_region);
  return blocks;
}

int32_t splitPartition(mnm_atl13_work *w, uint32_t block, uint32_t *blocks, AT_L13 * /*aut*/,
                       plmr * /*region*/) {
  atl13_access a{w};
  w->r.count = *blocks;
  bool moved = w->r.split(a, block);
  *blocks = w->r.count;
  return moved ? 1 : 0;
}

int32_t dividePartitions(mnm_atl13_work *w, AT_L13 *aut, uint32_t *blocks, plmr *region) {
  int32_t moved = 0;
  for (uint32_t j = 0; j < *blocks; ++j) moved |= splitPartition(w, j, blocks, aut, region);
  return moved;
}

void reNumberStates_l13_reduc(mnm_atl13_work *w, AT_L13 *aut, uint32_t blocks) {
  const std::vector<uint32_t> &cls = w->r.cls;
  // State 0's class becomes state 0; the class numbered 0 takes its number.
  const uint32_t zero = cls[0];
  auto number = [&](uint32_t k) { return k == zero ? 0 : k == 0 ? zero : k; };
  auto *table = static_cast<state_at_l13 *>(kx_alloc(uint64_t{aut->size} * sizeof(state_at_l13)));
  if (table == nullptr) return;
  uint32_t cells = 0;
  for (uint32_t k = 0; k < blocks; ++k) {
    const state_at_l13 &old = aut->state[w->r.head[k]];
    state_at_l13 &fresh_state = table[number(k)];
    fresh_state = {old.type, 0};
    uint32_t *link = &fresh_state.first;
    for (uint32_t c = old.first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      uint32_t value = cell_at_l13_of(aut, c)->value;
      uint32_t fresh = new_cell_at_l13(aut, set_cel_d_13(value, number(cls[cel_d_13(value)])));
      if (fresh == 0) {  // reported by new_cell_at_l13; the old table stands
        kx_free(table);
        return;
      }
      *link = fresh;
      link = &cell_at_l13_of(aut, fresh)->next;
      *link = 0;
      ++cells;
    }
  }
  kx_free(aut->state);
  aut->state = table;
  aut->nb_states = blocks;
  aut->nb_trans = cells;
  forget_hint_at_l13(aut);
}

// Every state, the last one included.
void reNumberStates_l13(mnm_atl13_work *w, AT_L13 *aut) {
  const std::vector<uint32_t> &cls = w->r.cls;
  const uint32_t n = aut->nb_states;
  uint32_t cells = 0;
  for (uint32_t s = 0; s < n; ++s)
    for (uint32_t c = aut->state[s].first; c != 0;) {
      cell_at_l13 *cell = cell_at_l13_of(aut, c);
      uint32_t d = cel_d_13(cell->value);
      if (d != 0 && d < n)
        cell->value = set_cel_d_13(cell->value, cls[d] == cls[0] ? 0 : w->r.head[cls[d]]);
      c = cell->next;
      ++cells;
    }
  aut->nb_trans = cells;
  aut->prop->accessible = PROP_UNKNOWN;
}

void detMemMnm(mnm_atl13_work *w, plmr *region) {
  delete w;
  if (region != nullptr) clear_plmr(region);
}

void print_partitions(const mnm_atl13_work *w, uint32_t blocks) {
  w->r.print(stderr, "partitions", blocks);
}

void gmnm_atl13(AT_L13 *aut, int32_t mode, plmr *region, plmr *list_region) {
  if (aut->nb_states > 0) {
    mnm_atl13_work *w = initForMnmAtl13(aut, region);
    uint32_t blocks = makeInitialPartition_l13(w, aut, region, list_region);
    while (dividePartitions(w, aut, &blocks, region) != 0) {
    }
    if (mode == 1) reNumberStates_l13_reduc(w, aut, blocks);
    else reNumberStates_l13(w, aut);
    w->aut = nullptr;
    detMemMnm(w, nullptr);
  }
  aut->prop->minimal = PROP_TRUE;
  aut->prop->tree = PROP_UNKNOWN;
  if (region != nullptr) clear_plmr(region);
  if (list_region != nullptr) clear_plmr(list_region);
}
