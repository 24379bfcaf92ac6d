#include "fst/fso_engine.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"

namespace {

constexpr uint32_t kRoom = 20;

bool same_alphabet(ALPH_O *pooled, ALPH_O *wanted) {
  if (pooled == wanted) return true;
  // Integer alphabets carry nothing that tells two records apart.
  return pooled != nullptr && wanted != nullptr && pooled->kind == ALPH_KIND_INT &&
         wanted->kind == ALPH_KIND_INT;
}

bool fits(FSOBJECT *fso, uint32_t n, ALPH_O *const *alphabets) {
  if (fso->spaceDim(fso) != n) return false;
  for (uint32_t j = 0; j < n; ++j)
    if (!same_alphabet(fso->getAlph(fso, j), alphabets != nullptr ? alphabets[j] : nullptr))
      return false;
  return true;
}

// The first entry below `count` holding `x` with its flag at 1. Entries
// below the count always exist, so the scans read the cells directly.
uint32_t find_in_use(const dp_tab *table, const d_string *flags, uint32_t count, const void *x) {
  for (uint32_t i = 0; i < count; ++i)
    if (table->cells[i] == x && flags->buffer[i] == 1) return i;
  return count;
}

}  // namespace

fso_engine *init_fso_engine(...) {
  auto *pool = static_cast<fso_engine *>(kx_alloc0(sizeof(fso_engine)));
  if (pool == nullptr) return nullptr;
  pool->objects = init_dp_tab(kRoom);
  pool->object_flags = init_d_string(kRoom);
  pool->cursor_flags = init_d_string(kRoom);
  pool->cursors = init_dp_tab(kRoom);
  pool->cursor_owners = init_dp_tab(kRoom);
  if (pool->objects == nullptr || pool->object_flags == nullptr || pool->cursor_flags == nullptr ||
      pool->cursors == nullptr || pool->cursor_owners == nullptr) {
    rm_fso_engine(pool, 0);
    return nullptr;
  }
  return pool;
}

FSOBJECT *get_fso_fso_engine(fso_engine *pool, uint32_t n, ALPH_O *const *alphabets) {
  for (uint32_t i = 0; i < pool->nb_objects; ++i) {
    if (pool->object_flags->buffer[i] != 0) continue;
    auto *fso = static_cast<FSOBJECT *>(pool->objects->cells[i]);
    if (!fits(fso, n, alphabets)) continue;
    pool->object_flags->buffer[i] = 1;
    return fso;
  }
  FSOBJECT *fso = init_fso_from_model(n, alphabets, 1);
  if (fso == nullptr) return nullptr;
  if (fso->owner_tag == 0) ++fso->ref_count;
  const uint32_t i = pool->nb_objects;
  // The object joins the pool only once both of its cells are stored; else
  // it is still usable, and giving it back changes nothing.
  if (set_at_dp_tab(pool->objects, i, fso) == nullptr ||
      set_at_d_string(pool->object_flags, i, 1) == nullptr) {
    set_at_dp_tab(pool->objects, i, nullptr);
    return fso;
  }
  ++pool->nb_objects;
  return fso;
}

uint32_t release_fso_fso_engine(fso_engine *pool, FSOBJECT *fso) {
  uint32_t i = find_in_use(pool->objects, pool->object_flags, pool->nb_objects, fso);
  if (i == pool->nb_objects) return i;  // not ours to empty
  if (fso->clear != nullptr) fso->clear(fso);
  pool->object_flags->buffer[i] = 0;
  return i;
}

void *get_transX_fso_engine(fso_engine *pool, FSOBJECT *fso) {
  for (uint32_t i = 0; i < pool->nb_cursors; ++i) {
    if (pool->cursor_flags->buffer[i] != 0 || pool->cursor_owners->cells[i] != fso)
      continue;
    pool->cursor_flags->buffer[i] = 1;
    return get_at_dp_tab(pool->cursors, i);
  }
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return nullptr;
  const uint32_t i = pool->nb_cursors;
  if (set_at_dp_tab(pool->cursors, i, cursor) == nullptr ||
      set_at_dp_tab(pool->cursor_owners, i, fso) == nullptr ||
      set_at_d_string(pool->cursor_flags, i, 1) == nullptr) {
    set_at_dp_tab(pool->cursors, i, nullptr);
    return cursor;
  }
  ++pool->nb_cursors;
  return cursor;
}

uint32_t release_transX_fso_engine(fso_engine *pool, const void *cursor) {
  uint32_t i = find_in_use(pool->cursors, pool->cursor_flags, pool->nb_cursors, cursor);
  if (i < pool->nb_cursors) pool->cursor_flags->buffer[i] = 0;
  return i;
}

void rm_fso_engine(fso_engine *pool, int32_t tag) {
  if (pool == nullptr) return;
  if (pool->ref_count > 1) {
    if (tag == pool->owner_tag) --pool->ref_count;
    return;
  }
  for (uint32_t i = 0; i < pool->nb_objects; ++i) {
    auto *fso = static_cast<FSOBJECT *>(get_at_dp_tab(pool->objects, i));
    if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
  }
  for (uint32_t i = 0; i < pool->nb_cursors; ++i) kx_free(get_at_dp_tab(pool->cursors, i));
  free_dp_tab(pool->objects);
  free_d_string(pool->object_flags);
  free_d_string(pool->cursor_flags);
  free_dp_tab(pool->cursors);
  free_dp_tab(pool->cursor_owners);
  kx_free(pool);
}
