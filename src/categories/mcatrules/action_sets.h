// Action sets: the lists of rule terms that one matched key stands for.
// A build numbers them across every field and matcher with one counter and
// stores them as a start table and a pool in which each set ends with
// 100000001.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct lset;

// Groups a sorted "key,value" file by key: one set per distinct key, its
// values in line order; writes "key,set" lines to out_path and, when a side
// file is given, "key,field,set" lines to it. The action-set count after
// the build.
uint32_t build_action_sets_mcat_matcher(const char *out_path, uint32_t *count, dl_tab *starts,
                                        uint32_t *pool_size, dl_tab *pool, const char *in_path,
                                        FILE *side, int32_t field_id);
// Vector sets of sorted "key,field,set" lines: per key one entry per field
// id 0..highest_field (100000000 where the key has no set), then 100000001.
uint32_t build_global_action_sets_mcat_matcher(const char *out_path, dl_tab *cpool,
                                               uint32_t *ccount, dl_tab *cstarts,
                                               uint32_t *cpool_size, int32_t highest_field,
                                               const char *in_path);
// One set of the term numbers of a field-test work file, ascending;
// 100000000 when the file cannot be opened or holds no number.
int32_t add_fieldexist_action_set_mcatrules(const char *path, uint32_t *count, dl_tab *starts,
                                            uint32_t *pool_size, dl_tab *pool);

// An in-memory store of sets, each distinct list kept once.
struct local_action_sets {
  int32_t base;
  lset *sets;
  dl_tab *scratch;
  dl_tab *scratch2;
};

local_action_sets *init_local_action_sets();
void free_local_action_sets(local_action_sets *store);
int32_t new_local_action_sets(local_action_sets *store, int32_t term);
int32_t create_set_local_action_sets(local_action_sets *store, const int32_t *list);
int32_t add_action_local_action_sets(local_action_sets *store, int32_t set, int32_t term);
// The list of index i (ended by 100000001), null beyond the store.
const int32_t *get_local_action_sets(const local_action_sets *store, uint32_t index);
uint32_t nb_local_action_sets(const local_action_sets *store);
// Appends a list ended by 100000001 as the next action set: its number.
int32_t append_action_set(uint32_t *count, dl_tab *starts, uint32_t *pool_size, dl_tab *pool,
                          const int32_t *members, uint32_t n);
