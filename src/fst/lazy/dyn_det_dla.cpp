#include "fst/lazy/dyn_det_dla.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/lazy/dyn_det_fso.h"

namespace {

constexpr uint32_t kLevelCells = 256;
constexpr uint32_t kMaxDirectLabel = 1u << 16;

dp_tab *new_level(direct_loc_ddf *index) { return init_dp_tab_with_plmr(kLevelCells, index->region); }

// The cell of the vector's last level (the list head), making the levels on
// the way when `make` is set; null when a level is missing.
void **list_cell(direct_loc_ddf *index, uint32_t bands, const uint32_t *labels, bool make) {
  if (index->root == nullptr) {
    if (!make) return nullptr;
    index->root = new_level(index);
  }
  dp_tab *level = index->root;
  for (uint32_t j = 0; j + 1 < bands; ++j) {
    const uint32_t key = labels[index->order[j]];
    auto *next = static_cast<dp_tab *>(get_at_dp_tab(level, key));
    if (next == nullptr) {
      if (!make) return nullptr;
      next = new_level(index);
      set_at_dp_tab(level, key, next);
    }
    level = next;
  }
  const uint32_t key = labels[index->order[bands > 0 ? bands - 1 : 0]];
  if (key >= level->size) {
    if (!make) return nullptr;
    set_at_dp_tab(level, key, nullptr);  // grows the table
    if (key >= level->size) return nullptr;
  }
  return &level->cells[key];
}

}  // namespace

direct_loc_ddf *init_direct_loc_ddf(uint32_t bands, const int32_t *order) {
  auto *index = static_cast<direct_loc_ddf *>(kx_alloc0(sizeof(direct_loc_ddf)));
  const uint32_t n = bands > 0 ? bands : 1;
  index->order = static_cast<int32_t *>(kx_alloc0(n * sizeof(int32_t)));
  if (order != nullptr) memcpy(index->order, order, bands * sizeof(int32_t));
  index->region = init_plmr(1000);
  return index;
}

void free_direct_ddf(direct_loc_ddf *index) {
  if (index == nullptr) return;
  free_plmr(index->region);
  kx_free(index->order);
  kx_free(index);
}

void clear_direct_ddf(direct_loc_ddf *index) {
  clear_plmr(index->region);
  index->root = nullptr;
}

void set_direct_ddf(direct_loc_ddf *index, uint32_t bands, const uint32_t *labels,
                    uint32_t state) {
  void **cell = list_cell(index, bands, labels, true);
  if (cell == nullptr) return;
  auto *node = static_cast<direct_ddf_node *>(plmr_alloc(index->region, sizeof(direct_ddf_node)));
  node->state = state;
  node->next = static_cast<direct_ddf_node *>(*cell);
  *cell = node;
}

direct_ddf_node *direct_ddf(const direct_loc_ddf *index, uint32_t bands, const uint32_t *labels) {
  void **cell = list_cell(const_cast<direct_loc_ddf *>(index), bands, labels, false);
  return cell != nullptr ? static_cast<direct_ddf_node *>(*cell) : nullptr;
}

void set_direct_ddf_null(direct_loc_ddf *index, uint32_t bands, const uint32_t *labels) {
  if (void **cell = list_cell(index, bands, labels, false); cell != nullptr) *cell = nullptr;
}

int32_t choose_best_access_type_ddf(DYN_DET *ddf, int32_t **order) {
  auto is_char = [ddf](uint32_t band) {
    ALPH_O *alph = ddf->operand->getAlph(ddf->operand, band);
    return alph != nullptr && alph->kind == ALPH_KIND_CHAR;
  };
  int32_t first = -1;
  if (ddf->dim == 1 && is_char(0)) first = 0;
  if (ddf->dim == 2) first = is_char(0) ? 0 : is_char(1) ? 1 : -1;
  if (first < 0) return 0;
  *order = static_cast<int32_t *>(kx_alloc(ddf->dim * sizeof(int32_t)));
  (*order)[0] = first;
  if (ddf->dim == 2) (*order)[1] = 1 - first;
  return 1;
}

void set_direct_loc_access_dyn_det_fso(FSOBJECT *fso, int32_t value, const int32_t *band_order) {
  DYN_DET *ddf = dyn_det_internal::ddf_of(fso);
  free_direct_ddf(ddf->direct);
  ddf->direct = nullptr;
  kx_free(ddf->band_order);
  ddf->band_order = nullptr;
  if (value == 0) {
    fso->firstTransX = firstTransX_dyn_det_fso;
    ddf->access_type = 0;
    return;
  }
  ddf->band_order = static_cast<int32_t *>(kx_alloc0(ddf->dim * sizeof(int32_t)));
  if (band_order != nullptr) memcpy(ddf->band_order, band_order, ddf->dim * sizeof(int32_t));
  ddf->direct = init_direct_loc_ddf(ddf->dim, ddf->band_order);
  ddf->access_type = value;
  fso->firstTransX = firstTransX_dyn_det_fso_dla;
}

// Every non-epsilon transition of the subset is filed once; then, in the
// order the plain expansion meets them, each vector's list gives its
// arrivals, and the vector is marked handled.
void *firstTransX_dyn_det_fso_dla(FSOBJECT *fso, void *cursor, uint32_t state) {
  using namespace dyn_det_internal;
  DYN_DET *ddf = ddf_of(fso);
  if (needs_expansion(ddf, state)) {
    direct_loc_ddf *index = ddf->direct;
    clear_direct_ddf(index);
    load_subset(ddf, state);
    trace_expansion(ddf, state);
    FSOBJECT *op = ddf->operand;
    const uint32_t dim = ddf->dim;
    // Tables indexed by label numbers far beyond a byte's would take memory
    // by the label's size: such a subset is expanded plainly (same result).
    bool wide = false;
    each_member_transition(ddf, [&](const int32_t *, void *c) {
      for (uint32_t b = 0; b < dim && !wide; ++b) wide = ddf->labels[b] >= kMaxDirectLabel;
      if (!wide) set_direct_ddf(index, dim, ddf->labels, op->arrStateX(op, c));
    });
    if (wide) {
      clear_direct_ddf(index);
      expand_plain(ddf, state);
      return cache_first(ddf, cursor, state);
    }
    each_member_transition(ddf, [&](const int32_t *, void *) {
      direct_ddf_node *list = direct_ddf(index, dim, ddf->labels);
      if (list == nullptr) return;  // handled
      for (; list != nullptr; list = list->next) gather(ddf, list->state);
      set_direct_ddf_null(index, dim, ddf->labels);
      const uint32_t to = target_state(ddf);
      ddf->cache->addTrans(ddf->cache, state, ddf->labels, to);
    });
  }
  return cache_first(ddf, cursor, state);
}
