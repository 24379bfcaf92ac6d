#include "foundation/pools.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/ordered_tree.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace {

constexpr uint32_t kPoolCapacity = 20;

template <typename Pool>
Pool *new_pool() {
  auto *pool = static_cast<Pool *>(kx_alloc0(sizeof(Pool)));
  if (pool == nullptr) return nullptr;
  pool->instances = init_dp_tab(kPoolCapacity);
  pool->in_use = init_d_string(kPoolCapacity);
  if (pool->instances == nullptr || pool->in_use == nullptr) {
    free_dp_tab(pool->instances);
    free_d_string(pool->in_use);
    kx_free(pool);
    return nullptr;
  }
  return pool;
}

template <typename T, typename Make, typename Reuse>
T *pool_get(kx_object_pool *pool, Make make, Reuse reuse) {
  if (pool == nullptr) return nullptr;
  for (uint32_t i = 0; i < pool->nb_instances; ++i) {
    if (get_at_d_string(pool->in_use, i) != 0) continue;
    set_at_d_string(pool->in_use, i, 1);
    auto *x = static_cast<T *>(get_at_dp_tab(pool->instances, i));
    if constexpr (!std::is_same_v<Reuse, std::nullptr_t>) reuse(x);
    return x;
  }
  T *x = make();
  if (x == nullptr) return nullptr;
  const uint32_t i = pool->nb_instances;
  // The instance only joins the pool once both of its cells are stored.
  if (set_at_dp_tab(pool->instances, i, x) == nullptr ||
      set_at_d_string(pool->in_use, i, 1) == nullptr) {
    set_at_dp_tab(pool->instances, i, nullptr);
    return x;  // still usable; releasing it later changes nothing
  }
  ++pool->nb_instances;
  return x;
}

uint32_t pool_release(kx_object_pool *pool, const void *instance, bool whatever_mark) {
  if (pool == nullptr) return 0;
  for (uint32_t i = 0; i < pool->nb_instances; ++i) {
    if (get_at_dp_tab(pool->instances, i) != instance) continue;
    if (!whatever_mark && get_at_d_string(pool->in_use, i) == 0) continue;
    set_at_d_string(pool->in_use, i, 0);
    return i;
  }
  return pool->nb_instances;
}

template <typename T, typename Free>
void pool_rm(kx_object_pool *pool, int32_t tag, Free free_instance) {
  if (pool == nullptr) return;
  if (pool->ref_count >= 2) {
    if (tag == pool->owner) --pool->ref_count;
    return;
  }
  for (uint32_t i = 0; i < pool->nb_instances; ++i) {
    auto *x = static_cast<T *>(get_at_dp_tab(pool->instances, i));
    if (x != nullptr) free_instance(x);
  }
  free_dp_tab(pool->instances);
  free_d_string(pool->in_use);
  kx_free(pool);
}

// A UCS-2 string with room for 100 units, all zero.
d_ustring *new_us_instance() {
  auto *u = static_cast<d_ustring *>(kx_alloc0(sizeof(d_ustring)));
  if (u == nullptr) return nullptr;
  u->units = static_cast<uint16_t *>(kx_alloc0(100 * sizeof(uint16_t)));
  if (u->units == nullptr) {
    kx_free(u);
    return nullptr;
  }
  u->growable = 1;
  u->capacity = 100;
  return u;
}

void free_us_instance(d_ustring *u) {
  kx_free(u->units);
  kx_free(u);
}

}  // namespace

// plmr_engine
plmr_engine *init_plmr_engine() { return new_pool<plmr_engine>(); }
plmr *get_plmr_plmr_engine(plmr_engine *pool) {
  return pool_get<plmr>(pool, [] { return init_plmr(100); }, nullptr);
}
uint32_t release_plmr_plmr_engine(plmr_engine *pool, const plmr *instance) {
  return pool_release(pool, instance, false);
}
void rm_plmr_engine(plmr_engine *pool, int32_t tag) {
  pool_rm<plmr>(pool, tag, [](plmr *x) { free_plmr(x); });
}

// dp_engine
dp_engine *init_dp_engine() { return new_pool<dp_engine>(); }
dp_tab *get_dp_dp_engine(dp_engine *pool) {
  return pool_get<dp_tab>(pool, [] { return init_dp_tab(100); }, nullptr);
}
uint32_t release_dp_dp_engine(dp_engine *pool, const dp_tab *instance) {
  return pool_release(pool, instance, false);
}
void rm_dp_engine(dp_engine *pool, int32_t tag) {
  pool_rm<dp_tab>(pool, tag, [](dp_tab *x) { free_dp_tab(x); });
}

// dl_engine
dl_engine *init_dl_engine() { return new_pool<dl_engine>(); }
dl_tab *get_dl_dl_engine(dl_engine *pool) {
  return pool_get<dl_tab>(pool, [] { return init_dl_tab(100); }, nullptr);
}
uint32_t release_dl_dl_engine(dl_engine *pool, const dl_tab *instance) {
  return pool_release(pool, instance, false);
}
void rm_dl_engine(dl_engine *pool, int32_t tag) {
  pool_rm<dl_tab>(pool, tag, [](dl_tab *x) { free_dl_tab(x); });
}

// df_engine
df_engine *init_df_engine() { return new_pool<df_engine>(); }
df_tab *get_df_df_engine(df_engine *pool) {
  return pool_get<df_tab>(pool, [] { return init_df_tab(100); }, nullptr);
}
uint32_t release_df_df_engine(df_engine *pool, const df_tab *instance) {
  return pool_release(pool, instance, false);
}
void rm_df_engine(df_engine *pool, int32_t tag) {
  pool_rm<df_tab>(pool, tag, [](df_tab *x) { free_df_tab(x); });
}

// dl2_engine
dl2_engine *init_dl2_engine() { return new_pool<dl2_engine>(); }
dl2_tab *get_dl2_dl2_engine(dl2_engine *pool) {
  return pool_get<dl2_tab>(pool, [] { return init_dl2_tab(100); }, nullptr);
}
uint32_t release_dl2_dl2_engine(dl2_engine *pool, const dl2_tab *instance) {
  return pool_release(pool, instance, false);
}
void rm_dl2_engine(dl2_engine *pool, int32_t tag) {
  pool_rm<dl2_tab>(pool, tag, [](dl2_tab *x) { free_dl2_tab(x); });
}

// ds_engine
ds_engine *init_ds_engine() { return new_pool<ds_engine>(); }
d_string *get_ds_ds_engine(ds_engine *pool) {
  return pool_get<d_string>(pool, [] { return init_d_string(100); }, [](d_string *x) { clear_d_string(x); });
}
uint32_t release_ds_ds_engine(ds_engine *pool, const d_string *instance) {
  return pool_release(pool, instance, true);
}
void rm_ds_engine(ds_engine *pool, int32_t tag) {
  pool_rm<d_string>(pool, tag, [](d_string *x) { free_d_string(x); });
}

// us_engine
us_engine *init_us_engine() { return new_pool<us_engine>(); }
d_ustring *get_us_us_engine(us_engine *pool) {
  return pool_get<d_ustring>(pool, [] { return new_us_instance(); }, nullptr);
}
uint32_t release_us_us_engine(us_engine *pool, const d_ustring *instance) {
  return pool_release(pool, instance, false);
}
void rm_us_engine(us_engine *pool, int32_t tag) {
  pool_rm<d_ustring>(pool, tag, [](d_ustring *x) { free_us_instance(x); });
}

// dds_engine
dds_engine *init_dds_engine() { return new_pool<dds_engine>(); }
d_strings *get_dds_dds_engine(dds_engine *pool) {
  return pool_get<d_strings>(pool, [] { return init_d_strings(100); }, [](d_strings *x) { clear_d_strings(x); });
}
uint32_t release_dds_dds_engine(dds_engine *pool, const d_strings *instance) {
  return pool_release(pool, instance, false);
}
void rm_dds_engine(dds_engine *pool, int32_t tag) {
  pool_rm<d_strings>(pool, tag, [](d_strings *x) { rm_d_strings(x, x->owner); });
}

// lset_engine
lset_engine *init_lset_engine() { return new_pool<lset_engine>(); }
lset *get_lset_lset_engine(lset_engine *pool) {
  return pool_get<lset>(pool, [] { return init_lset(100, 100); }, [](lset *x) { clear_lset(x); });
}
uint32_t release_lset_lset_engine(lset_engine *pool, const lset *instance) {
  return pool_release(pool, instance, false);
}
void rm_lset_engine(lset_engine *pool, int32_t tag) {
  pool_rm<lset>(pool, tag, [](lset *x) { free_lset(x); });
}

// hash_long_engine
hash_long_engine *init_hash_long_engine() { return new_pool<hash_long_engine>(); }
hash_long *get_hl_hash_long_engine(hash_long_engine *pool) {
  return pool_get<hash_long>(pool, [] { return init_hash_long(100); }, nullptr);
}
uint32_t release_hl_hash_long_engine(hash_long_engine *pool, const hash_long *instance) {
  return pool_release(pool, instance, false);
}
void rm_hash_long_engine(hash_long_engine *pool, int32_t tag) {
  pool_rm<hash_long>(pool, tag, [](hash_long *x) { free_hash_long(x); });
}

// hash_string_engine
hash_string_engine *init_hash_string_engine() { return new_pool<hash_string_engine>(); }
hash_string *get_hs_hash_string_engine(hash_string_engine *pool) {
  return pool_get<hash_string>(pool, [] { return init_hash_string(2777, 1); }, nullptr);
}
uint32_t release_hs_hash_string_engine(hash_string_engine *pool, const hash_string *instance) {
  return pool_release(pool, instance, false);
}
void rm_hash_string_engine(hash_string_engine *pool, int32_t tag) {
  pool_rm<hash_string>(pool, tag, [](hash_string *x) { free_hash_string(x); });
}

// slp_engine
slp_engine *init_slp_engine() { return new_pool<slp_engine>(); }
slp *get_slp_slp_engine(slp_engine *pool) {
  return pool_get<slp>(pool, [] { return init_slp(100); }, nullptr);
}
uint32_t release_slp_slp_engine(slp_engine *pool, const slp *instance) {
  return pool_release(pool, instance, false);
}
void rm_slp_engine(slp_engine *pool, int32_t tag) {
  pool_rm<slp>(pool, tag, [](slp *x) { free_slp(x); });
}

// lstack_engine
lstack_engine *init_lstack_engine() { return new_pool<lstack_engine>(); }
lstack *get_lstack_lstack_engine(lstack_engine *pool) {
  return pool_get<lstack>(pool, [] { return init_lstack(100); }, nullptr);
}
uint32_t release_lstack_lstack_engine(lstack_engine *pool, const lstack *instance) {
  return pool_release(pool, instance, false);
}
void rm_lstack_engine(lstack_engine *pool, int32_t tag) {
  pool_rm<lstack>(pool, tag, [](lstack *x) { free_lstack(x); });
}

// pstack_engine
pstack_engine *init_pstack_engine() { return new_pool<pstack_engine>(); }
pstack *get_pstack_pstack_engine(pstack_engine *pool) {
  return pool_get<pstack>(pool, [] { return init_pstack(100); }, nullptr);
}
uint32_t release_pstack_pstack_engine(pstack_engine *pool, const pstack *instance) {
  return pool_release(pool, instance, false);
}
void rm_pstack_engine(pstack_engine *pool, int32_t tag) {
  pool_rm<pstack>(pool, tag, [](pstack *x) { free_pstack(x); });
}

// strstack_engine
strstack_engine *init_strstack_engine() { return new_pool<strstack_engine>(); }
strstack *get_strstack_strstack_engine(strstack_engine *pool) {
  return pool_get<strstack>(pool, [] { return init_strstack(100); }, nullptr);
}
uint32_t release_strstack_strstack_engine(strstack_engine *pool, const strstack *instance) {
  return pool_release(pool, instance, false);
}
void rm_strstack_engine(strstack_engine *pool, int32_t tag) {
  pool_rm<strstack>(pool, tag, [](strstack *x) { free_strstack(x); });
}
// ---------------------------------------------------------------- f_engine

f_engine *init_f_engine() {
  auto *registry = static_cast<f_engine *>(kx_alloc0(sizeof(f_engine)));
  if (registry == nullptr) return nullptr;
  registry->slots = init_dl_tab(100);
  registry->objects = init_dp_tab(10000);
  registry->releases = init_dp_tab(1000);
  if (!registry->slots || !registry->objects || !registry->releases) {
    free_dl_tab(registry->slots);
    free_dp_tab(registry->objects);
    free_dp_tab(registry->releases);
    kx_free(registry);
    return nullptr;
  }
  return registry;
}

void set_lengine_f_engine(f_engine *registry, uint32_t slot, void *object,
                          f_engine_release release) {
  if (registry == nullptr || get_at_dp_tab(registry->objects, slot) != nullptr) return;
  const uint32_t entry = registry->nb_entries;
  if (set_at_dl_tab(registry->slots, entry, static_cast<int32_t>(slot)) == nullptr) return;
  if (registry->releases->size <= entry && !dp_tab_adapt_size(registry->releases, entry + 1))
    return;
  registry->releases->cells[entry] = reinterpret_cast<void *>(release);
  if (registry->objects->size <= slot && !dp_tab_adapt_size(registry->objects, slot + 1)) return;
  registry->objects->cells[slot] = object;
  registry->nb_entries = entry + 1;
}

void *get_function_engine_f_engine(const f_engine *registry, uint32_t slot) {
  return registry != nullptr ? get_at_dp_tab(registry->objects, slot) : nullptr;
}

void rm_f_engine(f_engine *registry, int32_t tag) {
  if (registry == nullptr || tag != registry->owner) return;
  if (registry->ref_count > 1) {
    --registry->ref_count;
    return;
  }
  for (uint32_t i = 0; i < registry->nb_entries; ++i) {
    auto release = reinterpret_cast<f_engine_release>(get_at_dp_tab(registry->releases, i));
    void *object =
        get_at_dp_tab(registry->objects, static_cast<uint32_t>(get_at_dl_tab(registry->slots, i)));
    if (release != nullptr) release(object, static_cast<int32_t>(i));
  }
  free_dl_tab(registry->slots);
  free_dp_tab(registry->objects);
  free_dp_tab(registry->releases);
  kx_free(registry);
}
