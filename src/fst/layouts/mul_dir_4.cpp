// MUL_DIR_4: creation, release, compilation of any FSOBJECT, and the cell
// reads of a walk.
#include "fst/layouts/mul_dir_4.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/layouts/mul_dir_4_internal.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

namespace {

int32_t g_trace = 0;

int32_t width_of(uint32_t largest) { return largest < 256 ? 1 : largest < 65536 ? 2 : 4; }

void put_cell(uint8_t *table, int32_t width, uint32_t i, uint32_t v) {
  for (int32_t k = 0; k < width; ++k) table[uint64_t{i} * width + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

void set_trace_fso_to_mul_dir_4(int32_t flag) { g_trace = flag; }

MUL_DIR_4 *init_mul_dir_4(uint32_t bands) {
  auto *mul = static_cast<MUL_DIR_4 *>(kx_alloc0(sizeof(MUL_DIR_4)));
  if (mul == nullptr) return nullptr;
  mul->nb_bands = static_cast<int32_t>(bands);
  mul->band = FSO_ABSENT;
  mul->prop = init_props(bands);
  mul->alphs = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * (bands > 0 ? bands : 1)));
  mul->tables = static_cast<uint8_t **>(kx_alloc0(sizeof(uint8_t *) * (bands > 0 ? bands : 1)));
  mul->widths = static_cast<int32_t *>(kx_alloc0(4ull * (bands > 0 ? bands : 1)));
  mul->max_labels = static_cast<int32_t *>(kx_alloc0(4ull * (bands > 0 ? bands : 1)));
  if (mul->prop == nullptr || mul->alphs == nullptr || mul->tables == nullptr ||
      mul->widths == nullptr || mul->max_labels == nullptr) {
    rm_mul_dir_4(mul, 0);
    return nullptr;
  }
  return mul;
}

void free_tables_mul_dir_4(MUL_DIR_4 *mul) {
  if (mul->tables != nullptr)
    for (int32_t b = 0; b < mul->nb_bands; ++b) kx_free(mul->tables[b]);
  kx_free(mul->tables);
  kx_free(mul->widths);
  kx_free(mul->max_labels);
  kx_free(mul->dest);
  kx_free(mul->alphs);
  mul->tables = nullptr;
  mul->widths = mul->max_labels = nullptr;
  mul->dest = nullptr;
  mul->alphs = nullptr;
}

void rm_mul_dir_4(MUL_DIR_4 *mul, int32_t tag) {
  if (mul == nullptr || tag != mul->owner_tag) return;
  if (mul->ref_count > 1) {
    --mul->ref_count;
    return;
  }
  if (mul->alphs != nullptr)
    for (int32_t b = 0; b < mul->nb_bands; ++b) {
      ALPH_O *a = mul->alphs[b];
      if (a == nullptr) continue;
      if (mul->owner_tag == -1)
        fso_slots::release_relocated_alph(a);
      else
        rm_alph_o(a, a->owner_tag);
    }
  if (mul->owner_tag == -1) {
    // Relocated: the tables lie in the image; the records are our own.
    if (mul->prop != nullptr) rm_client_shmem_props(mul->prop);
    if (mul->region == nullptr) {
      kx_free(mul->alphs);
      kx_free(mul->tables);
      kx_free(mul);
    }
    return;
  }
  if (mul->prop != nullptr) free_props(mul->prop);
  free_tables_mul_dir_4(mul);
  kx_free(mul);
}

uint32_t state_type_mul_dir_4(const MUL_DIR_4 *mul, uint32_t base) {
  uint32_t r = mul->band, t = mul->terminal_label;
  if (mul_dir_4_cell(mul->tables[r], mul->widths[r], base + t) != t) return 0;
  return mul_dir_4_cell(mul->dest, mul->dest_width, base + t);
}

uint32_t step_mul_dir_4(const MUL_DIR_4 *mul, uint32_t base, uint32_t label) {
  uint32_t r = mul->band;
  if (label == mul->empty_label || label == mul->terminal_label ||
      label > static_cast<uint32_t>(mul->max_labels[r]) ||
      mul_dir_4_cell(mul->tables[r], mul->widths[r], base + label) != label)
    return FSO_ABSENT;
  return mul_dir_4_cell(mul->dest, mul->dest_width, base + label);
}

MUL_DIR_4 *fso_to_mul_dir_4(FSOBJECT *source, uint32_t band) {
  return fso_to_mul_dir_4_ext(source, band, nullptr);
}

MUL_DIR_4 *fso_to_mul_dir_4_ext(FSOBJECT *source, uint32_t r, dl_tab *bases) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  const uint32_t n = source->spaceDim(source);
  if (PUP_FAILED(r < n)) return nullptr;
  props *sp = source->props(source);
  if (sp->det == 1 && n == 1) sp->subsequential[0] = 1;
  FSOBJECT *pruned = nullptr;
  FSOBJECT *s = source;
  if (!(sp->pruned == 1 && sp->accessible == 1)) {
    pruned = prune_fso(source, 0);
    if (pruned == nullptr) return nullptr;
    s = pruned;
  }
  MUL_DIR_4 *mul = init_mul_dir_4(n);
  if (mul == nullptr) {
    if (pruned != nullptr) pruned->rmO(pruned, 0);
    return nullptr;
  }
  cp_props(mul->prop, s->props(s));
  mul->band = r;
  for (uint32_t b = 0; b < n; ++b) {
    ALPH_O *a = source->getAlph(source, b);
    mul->alphs[b] = a;
    if (a != nullptr && a->owner_tag == 0) ++a->ref_count;
  }
  const uint32_t states = s->nb_states;
  // The band-r labels in use and every band's largest label.
  std::vector<uint32_t> used;
  std::vector<uint32_t> largest(n, 0);
  std::vector<uint32_t> labels(n + 1);
  void *c = s->getTransX(s);
  for (uint32_t q = 0; q < states; ++q)
    for (void *p = s->firstTransX(s, c, q); p != nullptr; p = s->nextTransX(s, p)) {
      s->labelsX(s, labels.data(), p);
      used.push_back(labels[r]);
      for (uint32_t b = 0; b < n; ++b) largest[b] = std::max(largest[b], labels[b]);
    }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  // E and T.
  uint32_t L = largest[r];
  ALPH_O *ra = mul->alphs[r];
  if (ra != nullptr && ra->kind == ALPH_KIND_STRING) {
    mul->empty_label = ra->nbStrings(ra);
    mul->terminal_label = mul->empty_label + 1;
    L = std::max(L + 2, mul->terminal_label);
  } else {
    std::vector<uint32_t> free_values;
    size_t k = 0;
    for (uint32_t v = 0; v < L && free_values.size() < 2; ++v) {
      while (k < used.size() && used[k] < v) ++k;
      if (k >= used.size() || used[k] != v) free_values.push_back(v);
    }
    if (free_values.size() == 2) {
      mul->empty_label = free_values[0];
      mul->terminal_label = free_values[1];
    } else if (free_values.size() == 1) {
      mul->empty_label = free_values[0];
      mul->terminal_label = L + 1;
      L = L + 1;
    } else {
      mul->empty_label = L + 1;
      mul->terminal_label = L + 2;
      L = L + 2;
    }
  }
  largest[r] = L;
  for (uint32_t b = 0; b < n; ++b) {
    mul->max_labels[b] = static_cast<int32_t>(largest[b]);
    mul->widths[b] = width_of(largest[b]);
  }
  // Placement.
  const uint32_t T = mul->terminal_label;
  dir_wide_states placed;
  placed.letters.reserve(s->nb_transitions);
  placed.start.reserve(uint64_t{states} + 1);
  placed.terminal.reserve(states);
  uint32_t max_type = 0;
  for (uint32_t q = 0; q < states; ++q) {
    for (void *p = s->firstTransX(s, c, q); p != nullptr; p = s->nextTransX(s, p))
      placed.letters.push_back(s->labelX(s, p, r));
    placed.start.push_back(static_cast<uint32_t>(placed.letters.size()));
    int32_t type = s->stateType(s, q);
    placed.terminal.push_back(type != 0 ? 1 : 0);
    if (type != 0) max_type = std::max(max_type, static_cast<uint32_t>(type));
  }
  uint32_t max_base = 0;
  const std::vector<uint32_t> base = dir_place_wide(placed, T, g_trace != 0, &max_base);
  placed = dir_wide_states{};
  // Tables.
  const uint64_t S = uint64_t{L} + max_base + 1;
  mul->size = static_cast<uint32_t>(S);
  mul->dest_width = (max_base > 65535 || max_type > 65535) ? 4 : 2;
  bool ok = S < 0xFFFFFFFFull;
  for (uint32_t b = 0; ok && b < n; ++b) {
    mul->tables[b] = static_cast<uint8_t *>(kx_alloc0(S * mul->widths[b]));
    ok = mul->tables[b] != nullptr;
  }
  if (ok) mul->dest = static_cast<uint8_t *>(kx_alloc0(S * mul->dest_width));
  ok = ok && mul->dest != nullptr;
  if (ok) {
    for (uint64_t k = 0; k < S; ++k) put_cell(mul->tables[r], mul->widths[r], static_cast<uint32_t>(k), mul->empty_label);
    for (uint32_t q = 0; q < states; ++q) {
      int32_t type = s->stateType(s, q);
      if (type != 0) {
        put_cell(mul->tables[r], mul->widths[r], base[q] + T, T);
        put_cell(mul->dest, mul->dest_width, base[q] + T, static_cast<uint32_t>(type));
      }
      for (void *p = s->firstTransX(s, c, q); p != nullptr; p = s->nextTransX(s, p)) {
        s->labelsX(s, labels.data(), p);
        uint32_t cell = base[q] + labels[r];
        for (uint32_t b = 0; b < n; ++b) put_cell(mul->tables[b], mul->widths[b], cell, labels[b]);
        put_cell(mul->dest, mul->dest_width, cell, base[s->arrStateX(s, p)]);
      }
    }
    mul->nb_states = s->nb_states;
    mul->nb_trans = s->nb_transitions;
    if (bases != nullptr)
      for (uint32_t q = 0; q < states; ++q) set_at_dl_tab(bases, q, static_cast<int32_t>(base[q]));
  }
  s->freeTransX(s, c);
  if (pruned != nullptr) pruned->rmO(pruned, 0);
  if (!ok) {
    rm_mul_dir_4(mul, 0);
    return nullptr;
  }
  return mul;
}

bool mul_dir_4_sound(const MUL_DIR_4 *mul) {
  const int32_t n = mul->nb_bands;
  if (n <= 0 || mul->band >= static_cast<uint32_t>(n)) return false;
  if (mul->dest_width != 2 && mul->dest_width != 4) return false;
  for (int32_t b = 0; b < n; ++b) {
    int32_t w = mul->widths[b];
    if ((w != 1 && w != 2 && w != 4) || mul->tables[b] == nullptr) return false;
  }
  if (mul->dest == nullptr) return false;
  const uint32_t r = mul->band;
  const uint32_t L = static_cast<uint32_t>(mul->max_labels[r]);
  const uint32_t E = mul->empty_label, T = mul->terminal_label;
  if (E == T || E > L || T > L || L >= mul->size) return false;
  // Walks start at base 0 and read cells base + c for c up to L.
  for (uint32_t k = 0; k < mul->size; ++k) {
    uint32_t c = mul_dir_4_cell(mul->tables[r], mul->widths[r], k);
    if (c == E || c == T || c > L || c > k) continue;
    uint64_t d = mul_dir_4_cell(mul->dest, mul->dest_width, k);
    if (d + L >= mul->size) return false;
  }
  return true;
}

int32_t assert_specific_mul_dir_4(const MUL_DIR_4 *mul) {
  assert_struct_props(mul->prop);
  return 1;
}
