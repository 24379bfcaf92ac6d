#include "categories/mcatrules/action_sets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatrules/work_files.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/d_string.h"
#include "foundation/lset.h"
#include "foundation/tables.h"

int32_t append_action_set(uint32_t *count, dl_tab *starts, uint32_t *pool_size, dl_tab *pool,
                          const int32_t *members, uint32_t n) {
  const uint32_t number = (*count)++;
  set_at_dl_tab(starts, number, static_cast<int32_t>(*pool_size));
  for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(pool, (*pool_size)++, members[i]);
  set_at_dl_tab(pool, (*pool_size)++, KX_END_OF_LIST);
  return static_cast<int32_t>(number);
}

uint32_t build_action_sets_mcat_matcher(const char *out_path, uint32_t *count, dl_tab *starts,
                                        uint32_t *pool_size, dl_tab *pool, const char *in_path,
                                        FILE *side, int32_t field_id) {
  FILE *in = fopen(in_path, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", in_path);
    return *count;
  }
  FILE *out = fopen(out_path, "wb");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", out_path);
    return *count;
  }
  d_string *line = init_d_string(256);
  std::string key;
  std::vector<int32_t> group;
  bool open = false;
  auto close_group = [&] {
    const int32_t number = append_action_set(count, starts, pool_size, pool, group.data(),
                                             static_cast<uint32_t>(group.size()));
    fprintf(out, "%s,%d\n", key.c_str(), number);
    if (side) fprintf(side, "%s,%d,%d\n", key.c_str(), field_id, number);
  };
  while (d_string_fgets(line, in)) {
    const char *text = line->buffer;
    const char *comma = std::strchr(text, ',');
    if (line->length == 0 || !comma || comma == text) continue;
    std::string k(text, comma);
    const int32_t value = static_cast<int32_t>(std::atol(comma + 1));
    if (open && k == key) {
      group.push_back(value);
      continue;
    }
    if (open) close_group();
    key = std::move(k);
    group.assign(1, value);
    open = true;
  }
  if (open) close_group();
  free_d_string(line);
  fclose(in);
  close_work_file(out, out_path);
  return *count;
}

uint32_t build_global_action_sets_mcat_matcher(const char *out_path, dl_tab *cpool,
                                               uint32_t *ccount, dl_tab *cstarts,
                                               uint32_t *cpool_size, int32_t highest_field,
                                               const char *in_path) {
  FILE *in = fopen(in_path, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", in_path);
    return *ccount;
  }
  FILE *out = fopen(out_path, "wb");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file\n", out_path);
    return *ccount;
  }
  const uint32_t width = highest_field < 0 ? 0 : static_cast<uint32_t>(highest_field) + 1;
  d_string *line = init_d_string(256);
  std::string key;
  std::vector<int32_t> vec;
  bool open = false;
  auto close_vector = [&] {
    const int32_t number = append_action_set(ccount, cstarts, cpool_size, cpool, vec.data(),
                                             static_cast<uint32_t>(vec.size()));
    fprintf(out, "%s,%d\n", key.c_str(), number);
  };
  while (d_string_fgets(line, in)) {
    const char *text = line->buffer;
    const char *comma = std::strchr(text, ',');
    if (line->length == 0 || !comma || comma == text) continue;
    std::string k(text, comma);
    const long field = std::atol(comma + 1);
    const char *last = std::strrchr(text, ',');
    const int32_t set = static_cast<int32_t>(std::atol(last + 1));
    if (!open || k != key) {
      if (open) close_vector();
      key = std::move(k);
      vec.assign(width, KX_ABSENT);
      open = true;
    }
    if (field >= 0 && static_cast<uint64_t>(field) < width) vec[static_cast<size_t>(field)] = set;
  }
  if (open) close_vector();
  free_d_string(line);
  fclose(in);
  close_work_file(out, out_path);
  return *ccount;
}

int32_t add_fieldexist_action_set_mcatrules(const char *path, uint32_t *count, dl_tab *starts,
                                            uint32_t *pool_size, dl_tab *pool) {
  FILE *in = fopen(path, "rb");
  if (!in) return KX_ABSENT;
  d_string *line = init_d_string(128);
  std::vector<int32_t> terms;
  while (d_string_fgets(line, in)) {
    const char *comma = std::strchr(line->buffer, ',');
    if (comma) terms.push_back(static_cast<int32_t>(std::atol(comma + 1)));
  }
  free_d_string(line);
  fclose(in);
  if (terms.empty()) return KX_ABSENT;
  std::sort(terms.begin(), terms.end());
  return append_action_set(count, starts, pool_size, pool, terms.data(),
                           static_cast<uint32_t>(terms.size()));
}

// ---------------------------------------------------------------------------

local_action_sets *init_local_action_sets() {
  auto *store = static_cast<local_action_sets *>(kx_alloc0(sizeof(local_action_sets)));
  if (!store) return nullptr;
  store->sets = init_lset(10000, 20000);
  store->scratch = init_dl_tab(100);
  store->scratch2 = init_dl_tab(100);
  return store;
}

void free_local_action_sets(local_action_sets *store) {
  if (!store) return;
  free_lset(store->sets);
  free_dl_tab(store->scratch);
  free_dl_tab(store->scratch2);
  kx_free(store);
}

int32_t create_set_local_action_sets(local_action_sets *store, const int32_t *list) {
  const uint32_t index = in_add_lset(store->sets, list);
  if (index == static_cast<uint32_t>(KX_ABSENT)) return KX_ABSENT;
  return static_cast<int32_t>(index) + store->base + 1;
}

int32_t new_local_action_sets(local_action_sets *store, int32_t term) {
  const int32_t list[2] = {term, KX_END_OF_LIST};
  const uint32_t index = in_add_lset(store->sets, list);
  return index == static_cast<uint32_t>(KX_ABSENT) ? KX_ABSENT : static_cast<int32_t>(index) + 1;
}

int32_t add_action_local_action_sets(local_action_sets *store, int32_t set, int32_t term) {
  std::vector<int32_t> members{term};
  if (set >= 1 && static_cast<uint32_t>(set) <= store->sets->nb_seqs)
    for (const int32_t *p = elt_lset(store->sets, static_cast<uint32_t>(set - 1));
         p && *p != KX_END_OF_LIST; ++p)
      members.push_back(*p);
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  members.push_back(KX_END_OF_LIST);
  const uint32_t index = in_add_lset(store->sets, members.data());
  return index == static_cast<uint32_t>(KX_ABSENT) ? KX_ABSENT : static_cast<int32_t>(index) + 1;
}

const int32_t *get_local_action_sets(const local_action_sets *store, uint32_t index) {
  if (index >= store->sets->nb_seqs) return nullptr;
  return elt_lset(store->sets, index);
}

uint32_t nb_local_action_sets(const local_action_sets *store) { return store->sets->nb_seqs; }
