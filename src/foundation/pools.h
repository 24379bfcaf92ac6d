// Object pools `<name>_engine`: each hands out scratch instances of one
// container kind and takes them back, so that an algorithm run once per
// word or sentence does not create and free its containers on every call.
//
// Every pool has the same record and the same four operations:
//   init_<name>_engine()            an empty pool;
//   get_<k>_<name>_engine(pool)     the first resting instance in creation
//                                   order, marked in use and handed out as
//                                   its last user left it (the ds, dds and
//                                   lset pools clear it first); a new
//                                   instance when all are in use;
//   release_<k>_<name>_engine(p, x) marks x resting and answers its
//                                   position; the number of instances (and
//                                   no change) when x is not handed out by
//                                   the pool (ds: whatever its mark);
//   rm_<name>_engine(pool, tag)     at a reference count below 2 frees every
//                                   instance, handed out or not, and the
//                                   pool, whatever the tag; otherwise the
//                                   owner's tag lowers the count.
// Instances stay in their pool until the pool is freed, so a pool holds as
// many instances as were ever in use at the same time.
//
// `f_engine` is a registry of engine objects kept under a slot number with
// the routine that releases them.
#pragma once

#include <cstdint>

struct dp_tab;        // tables.h
struct dl_tab;        // tables.h
struct df_tab;        // tables.h
struct d_string;      // d_string.h
struct d_strings;     // d_strings.h
struct d_ustring;     // d_ustring.h
struct dl2_tab;       // two_dim_tables.h
struct plmr;          // plmr.h
struct lset;          // lset.h
struct slp;           // slp.h
struct hash_long;     // hash_long.h
struct hash_string;   // hash_string.h
struct lstack;        // stacks.h
struct pstack;        // stacks.h
struct strstack;      // ordered_tree.h

// The record every pool shares.
struct kx_object_pool {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_instances;
  dp_tab *instances;  // instance i in creation order (capacity 20)
  d_string *in_use;   // byte i: 1 while instance i is handed out (capacity 20)
};

struct plmr_engine : kx_object_pool {};
struct dp_engine : kx_object_pool {};
struct dl_engine : kx_object_pool {};
struct df_engine : kx_object_pool {};
struct dl2_engine : kx_object_pool {};
struct ds_engine : kx_object_pool {};
struct us_engine : kx_object_pool {};
struct dds_engine : kx_object_pool {};
struct lset_engine : kx_object_pool {};
struct hash_long_engine : kx_object_pool {};
struct hash_string_engine : kx_object_pool {};
struct slp_engine : kx_object_pool {};
struct lstack_engine : kx_object_pool {};
struct pstack_engine : kx_object_pool {};
struct strstack_engine : kx_object_pool {};

plmr_engine *init_plmr_engine();
plmr *get_plmr_plmr_engine(plmr_engine *pool);
uint32_t release_plmr_plmr_engine(plmr_engine *pool, const plmr *instance);
void rm_plmr_engine(plmr_engine *pool, int32_t tag);

dp_engine *init_dp_engine();
dp_tab *get_dp_dp_engine(dp_engine *pool);
uint32_t release_dp_dp_engine(dp_engine *pool, const dp_tab *instance);
void rm_dp_engine(dp_engine *pool, int32_t tag);

dl_engine *init_dl_engine();
dl_tab *get_dl_dl_engine(dl_engine *pool);
uint32_t release_dl_dl_engine(dl_engine *pool, const dl_tab *instance);
void rm_dl_engine(dl_engine *pool, int32_t tag);

df_engine *init_df_engine();
df_tab *get_df_df_engine(df_engine *pool);
uint32_t release_df_df_engine(df_engine *pool, const df_tab *instance);
void rm_df_engine(df_engine *pool, int32_t tag);

dl2_engine *init_dl2_engine();
dl2_tab *get_dl2_dl2_engine(dl2_engine *pool);
uint32_t release_dl2_dl2_engine(dl2_engine *pool, const dl2_tab *instance);
void rm_dl2_engine(dl2_engine *pool, int32_t tag);

ds_engine *init_ds_engine();
d_string *get_ds_ds_engine(ds_engine *pool);
uint32_t release_ds_ds_engine(ds_engine *pool, const d_string *instance);
void rm_ds_engine(ds_engine *pool, int32_t tag);

us_engine *init_us_engine();
d_ustring *get_us_us_engine(us_engine *pool);
uint32_t release_us_us_engine(us_engine *pool, const d_ustring *instance);
void rm_us_engine(us_engine *pool, int32_t tag);

dds_engine *init_dds_engine();
d_strings *get_dds_dds_engine(dds_engine *pool);
uint32_t release_dds_dds_engine(dds_engine *pool, const d_strings *instance);
void rm_dds_engine(dds_engine *pool, int32_t tag);

lset_engine *init_lset_engine();
lset *get_lset_lset_engine(lset_engine *pool);
uint32_t release_lset_lset_engine(lset_engine *pool, const lset *instance);
void rm_lset_engine(lset_engine *pool, int32_t tag);

hash_long_engine *init_hash_long_engine();
hash_long *get_hl_hash_long_engine(hash_long_engine *pool);
uint32_t release_hl_hash_long_engine(hash_long_engine *pool, const hash_long *instance);
void rm_hash_long_engine(hash_long_engine *pool, int32_t tag);

hash_string_engine *init_hash_string_engine();
hash_string *get_hs_hash_string_engine(hash_string_engine *pool);
uint32_t release_hs_hash_string_engine(hash_string_engine *pool, const hash_string *instance);
void rm_hash_string_engine(hash_string_engine *pool, int32_t tag);

slp_engine *init_slp_engine();
slp *get_slp_slp_engine(slp_engine *pool);
uint32_t release_slp_slp_engine(slp_engine *pool, const slp *instance);
void rm_slp_engine(slp_engine *pool, int32_t tag);

lstack_engine *init_lstack_engine();
lstack *get_lstack_lstack_engine(lstack_engine *pool);
uint32_t release_lstack_lstack_engine(lstack_engine *pool, const lstack *instance);
void rm_lstack_engine(lstack_engine *pool, int32_t tag);

pstack_engine *init_pstack_engine();
pstack *get_pstack_pstack_engine(pstack_engine *pool);
uint32_t release_pstack_pstack_engine(pstack_engine *pool, const pstack *instance);
void rm_pstack_engine(pstack_engine *pool, int32_t tag);

strstack_engine *init_strstack_engine();
strstack *get_strstack_strstack_engine(strstack_engine *pool);
uint32_t release_strstack_strstack_engine(strstack_engine *pool, const strstack *instance);
void rm_strstack_engine(strstack_engine *pool, int32_t tag);
// ---------------------------------------------------------------- f_engine

// Called by rm_f_engine with the object and its entry position.
using f_engine_release = void (*)(void *object, int32_t position);

struct f_engine {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_entries;
  dl_tab *slots;     // slot number of each entry (capacity 100)
  dp_tab *objects;   // object of each slot (capacity 10000)
  dp_tab *releases;  // release routine of each entry (capacity 1000)
};

f_engine *init_f_engine();
// Registers object under slot unless the slot already holds one.
void set_lengine_f_engine(f_engine *registry, uint32_t slot, void *object,
                          f_engine_release release);
void *get_function_engine_f_engine(const f_engine *registry, uint32_t slot);
// Only for the owner: lowers a count above 1, else releases every entry's
// object in entry order and frees the registry.
void rm_f_engine(f_engine *registry, int32_t tag);
