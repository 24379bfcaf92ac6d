#include "foundation/at_val.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/str_list_set.h"
#include "foundation/tables.h"

namespace {

void copy_out(d_string *out, const char *text) {
  if (out != nullptr) strcpy_d_string(out, text != nullptr ? text : "");
}

// A list built in a region keeps its tables there too.
bool in_region(const at_val *list) { return list->map != nullptr && list->map->home_region; }

}  // namespace

// ---------------------------------------------------------------- at_val

at_val *init_at_val() {
  auto *list = static_cast<at_val *>(kx_alloc0(sizeof(at_val)));
  if (list == nullptr) return nullptr;
  list->names = init_d_strings(19);
  list->values = init_d_strings(19);
  list->map = init_hash_string(19, 0);
  if (list->names == nullptr || list->values == nullptr || list->map == nullptr) {
    rm_at_val(list, 0);
    return nullptr;
  }
  return list;
}

at_val *plmr_init_at_val(plmr *region) {
  if (region == nullptr) return init_at_val();
  auto *list = static_cast<at_val *>(plmr_alloc(region, sizeof(at_val)));
  if (list == nullptr) return nullptr;
  memset(list, 0, sizeof *list);
  list->names = plmr_init_d_strings(19, region);
  list->values = plmr_init_d_strings(19, region);
  list->map = plmr_init_hash_string(19, 0, region);
  if (list->names == nullptr || list->values == nullptr || list->map == nullptr) return nullptr;
  return list;
}

int set_info_at_val(at_val *list, const char *name, const char *value) {
  if (list == nullptr || name == nullptr) return 0;
  uint32_t i = get_info_hash_string(name, list->map);
  if (i == HS_ABSENT) {
    i = list->nb_attributes;
    if (!set_at_d_strings(list->names, i, name)) return 0;
    add_elt_hash_string(list->map, name, i);
    ++list->nb_attributes;
  }
  return set_at_d_strings(list->values, i, value != nullptr ? value : "") ? 1 : 0;
}

int get_info_at_val(d_string *out, const char *name, const at_val *list) {
  char *value = get_info_value_at_val(name, list);
  if (value == nullptr) return 0;
  copy_out(out, value);
  return 1;
}

char *get_info_value_at_val(const char *name, const at_val *list) {
  if (list == nullptr || name == nullptr) return nullptr;
  uint32_t i = get_info_hash_string(name, list->map);
  if (i == HS_ABSENT) return nullptr;
  return get_at_d_strings(nullptr, list->values, i);
}

int remove_attribute_at_val(at_val *list, const char *name) {
  if (list == nullptr || name == nullptr) return 0;
  if (get_info_hash_string(name, list->map) == HS_ABSENT) return 0;
  rm_key_hash_string(list->map, name);
  return 1;
}

uint32_t nb_attributes_at_val(const at_val *list) { return list ? list->nb_attributes : 0; }

int get_at_at_val(d_string *name, d_string *value, const at_val *list, uint32_t i) {
  if (list == nullptr || i >= list->nb_attributes) return 0;
  copy_out(name, get_at_d_strings(nullptr, list->names, i));
  copy_out(value, get_at_d_strings(nullptr, list->values, i));
  return 1;
}

void copy_at_val(const at_val *source, at_val *destination) {
  if (source == nullptr || destination == nullptr || source == destination) return;
  clear_hash_string(destination->map);
  destination->nb_attributes = 0;
  for (uint32_t i = 0; i < source->nb_attributes; ++i)
    set_info_at_val(destination, get_at_d_strings(nullptr, source->names, i),
                    get_at_d_strings(nullptr, source->values, i));
}

void clear_at_val(at_val *list) {
  if (list == nullptr) return;
  clear_hash_string(list->map);
  list->nb_attributes = 0;
}

void rm_at_val(at_val *list, int32_t tag) {
  if (list == nullptr || tag != list->owner) return;
  if (list->ref_count >= 2) {
    --list->ref_count;
    return;
  }
  if (in_region(list)) return;  // goes with its region
  // The tables were made here and carry their own tag; releasing them with
  // it frees them whatever tag the list itself was given.
  if (list->names != nullptr) rm_d_strings(list->names, list->names->owner);
  if (list->values != nullptr) rm_d_strings(list->values, list->values->owner);
  if (list->map != nullptr) free_hash_string(list->map);
  kx_free(list);
}

// ---------------------------------------------------------------- at_val_set

namespace {

// The owner key as stored in the owner map: its 4 bytes, little-endian.
struct owner_bytes {
  unsigned char b[4];
  explicit owner_bytes(uint32_t key) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(key >> (8 * i));
  }
};

uint32_t owner_list(uint32_t key, const at_val_set *set) {
  owner_bytes k(key);
  return get_info_ws_hash_string(k.b, 4, set->owner_map);
}

bool make_num_tables(at_val_set *set) {
  if (set->num_pairs != nullptr) return true;
  set->num_pairs = init_slp(2777);
  set->num_numbers = init_dl_tab(100);
  set->num_values = init_dl_tab(100);
  if (set->num_pairs && set->num_numbers && set->num_values) return true;
  free_slp(set->num_pairs);
  free_dl_tab(set->num_numbers);
  free_dl_tab(set->num_values);
  set->num_pairs = nullptr;
  set->num_numbers = set->num_values = nullptr;
  return false;
}

bool make_num_string_tables(at_val_set *set) {
  if (set->num_string_pairs != nullptr) return true;
  set->num_string_pairs = init_slp(2777);
  set->num_string_numbers = init_dl_tab(100);
  set->num_string_values = init_d_strings(100);
  if (set->num_string_pairs && set->num_string_numbers && set->num_string_values) return true;
  free_slp(set->num_string_pairs);
  free_dl_tab(set->num_string_numbers);
  if (set->num_string_values != nullptr) rm_d_strings(set->num_string_values, 0);
  set->num_string_pairs = nullptr;
  set->num_string_numbers = nullptr;
  set->num_string_values = nullptr;
  return false;
}

}  // namespace

at_val_set *init_at_val_set() {
  auto *set = static_cast<at_val_set *>(kx_alloc0(sizeof(at_val_set)));
  if (set == nullptr) return nullptr;
  set->names = init_d_strings(10);
  set->values = init_d_strings(10);
  set->name_map = init_hash_string(2777, 0);
  set->owner_map = init_hash_string(2777, 0);
  set->spare = init_dl_tab(10);
  set->name_lists = init_str_list_set(0);
  if (!set->names || !set->values || !set->name_map || !set->owner_map || !set->spare ||
      !set->name_lists) {
    rm_at_val_set(set, 0);
    return nullptr;
  }
  return set;
}

int set_info_at_val_set(at_val_set *set, uint32_t key, const char *name, const char *value) {
  if (set == nullptr || name == nullptr) return 0;
  uint32_t i = get_info_set_hash_string(key, name, set->name_map);
  if (i == HS_ABSENT) {
    i = set->nb_attributes;
    if (!set_at_d_strings(set->names, i, name)) return 0;
    add_elt_set_hash_string(set->name_map, key, name, i);
    ++set->nb_attributes;
    uint32_t list = owner_list(key, set);
    if (list == HS_ABSENT) {
      list = nb_elt_hash_string(set->owner_map);
      owner_bytes k(key);
      add_elt_ws_hash_string(set->owner_map, k.b, 4, list);
    }
    push_cell_str_list_set(set->name_lists, list, static_cast<uint32_t>(strlen(name) + 1), name);
  }
  return set_at_d_strings(set->values, i, value != nullptr ? value : "") ? 1 : 0;
}

int get_info_at_val_set(d_string *out, uint32_t key, const char *name, const at_val_set *set) {
  if (set == nullptr || name == nullptr) return 0;
  uint32_t i = get_info_set_hash_string(key, name, set->name_map);
  if (i == HS_ABSENT) return 0;
  copy_out(out, get_at_d_strings(nullptr, set->values, i));
  return 1;
}

int remove_attribute_at_val_set(at_val_set *set, uint32_t key, const char *name) {
  if (set == nullptr || name == nullptr) return 0;
  if (get_info_set_hash_string(key, name, set->name_map) == HS_ABSENT) return 0;
  rm_key_set_hash_string(set->name_map, key, name);
  return 1;
}

uint32_t nb_at_at_val_set(uint32_t key, const at_val_set *set) {
  if (set == nullptr) return 0;
  uint32_t list = owner_list(key, set);
  if (list == HS_ABSENT) return 0;
  return nb_cells_str_list_set(list, set->name_lists);
}

int get_at_at_val_set(d_string *out, uint32_t key, uint32_t i, const at_val_set *set) {
  if (out == nullptr || set == nullptr) return 0;
  clear_d_string(out);
  uint32_t list = owner_list(key, set);
  if (list == HS_ABSENT || i >= nb_cells_str_list_set(list, set->name_lists)) return 0;
  uint32_t length = get_cell_at_str_list_set(out, list, i, set->name_lists);
  if (length == 0) return 0;
  // The cell holds the name with its NUL; the length field is set here.
  out->buffer[length] = 0;
  out->length = strlen(out->buffer);
  return out->length > 0 ? 1 : 0;
}

int set_num_info_at_val_set(at_val_set *set, uint32_t key, uint32_t number, int32_t value) {
  if (set == nullptr || !make_num_tables(set)) return 0;
  uint32_t p = in_add_slp(set->num_pairs, key, number);
  if (p == AT_VAL_ABSENT) return 0;
  set_at_dl_tab(set->num_numbers, p, static_cast<int32_t>(number));
  return set_at_dl_tab(set->num_values, p, value) != nullptr ? 1 : 0;
}

int32_t get_num_info_at_val_set(uint32_t key, uint32_t number, const at_val_set *set) {
  if (set == nullptr || set->num_pairs == nullptr) return static_cast<int32_t>(AT_VAL_ABSENT);
  uint32_t p = if_exists_slp(set->num_pairs, key, number);
  if (p == AT_VAL_ABSENT) return static_cast<int32_t>(AT_VAL_ABSENT);
  return get_at_dl_tab(set->num_values, p);
}

int set_num_string_info_at_val_set(at_val_set *set, uint32_t key, uint32_t number,
                                   const char *string) {
  if (set == nullptr || !make_num_string_tables(set)) return 0;
  uint32_t p = in_add_slp(set->num_string_pairs, key, number);
  if (p == AT_VAL_ABSENT) return 0;
  set_at_dl_tab(set->num_string_numbers, p, static_cast<int32_t>(number));
  return set_at_d_strings(set->num_string_values, p, string != nullptr ? string : "") ? 1 : 0;
}

int get_num_string_info_at_val_set(d_string *out, uint32_t key, uint32_t number,
                                   const at_val_set *set) {
  if (set == nullptr || set->num_string_pairs == nullptr) return 0;
  uint32_t p = if_exists_slp(set->num_string_pairs, key, number);
  if (p == AT_VAL_ABSENT) return 0;
  copy_out(out, get_at_d_strings(nullptr, set->num_string_values, p));
  return 1;
}

void clear_at_val_set(at_val_set *set) {
  if (set == nullptr) return;
  set->nb_attributes = 0;
  clear_d_strings(set->names);
  clear_d_strings(set->values);
  clear_hash_string(set->name_map);
  clear_hash_string(set->owner_map);
  clear_dl_tab(set->spare);
  clear_str_list_set(set->name_lists);
  if (set->num_pairs != nullptr) {
    clear_slp(set->num_pairs);
    clear_dl_tab(set->num_numbers);
    clear_dl_tab(set->num_values);
  }
  if (set->num_string_pairs != nullptr) {
    clear_slp(set->num_string_pairs);
    clear_dl_tab(set->num_string_numbers);
    clear_d_strings(set->num_string_values);
  }
}

void rm_at_val_set(at_val_set *set, int32_t tag) {
  if (set == nullptr || tag != set->owner) return;
  if (set->ref_count >= 2) {
    --set->ref_count;
    return;
  }
  // As for at_val: the tables made here are released with their own tag.
  if (set->names != nullptr) rm_d_strings(set->names, set->names->owner);
  if (set->values != nullptr) rm_d_strings(set->values, set->values->owner);
  if (set->name_map != nullptr) free_hash_string(set->name_map);
  if (set->owner_map != nullptr) free_hash_string(set->owner_map);
  free_dl_tab(set->spare);
  rm_str_list_set(set->name_lists, 0);
  free_slp(set->num_pairs);
  free_dl_tab(set->num_numbers);
  free_dl_tab(set->num_values);
  free_slp(set->num_string_pairs);
  free_dl_tab(set->num_string_numbers);
  if (set->num_string_values != nullptr) rm_d_strings(set->num_string_values, 0);
  kx_free(set);
}
