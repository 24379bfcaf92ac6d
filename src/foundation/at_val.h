// Named string attributes: `at_val`, one list of (name, value) pairs, and
// `at_val_set`, the attributes of many owners each known by a 32-bit key
// (string attributes by name, integer and string attributes by number).
//
// Indexes are given out in the order names are first set and never reused:
// removing a name only takes it out of the name map, so it still counts and
// still enumerates; setting it again gives it a new index.
#pragma once

#include <cstdint>

struct plmr;          // plmr.h
struct d_string;      // d_string.h
struct d_strings;     // d_strings.h
struct dl_tab;        // tables.h
struct hash_string;   // hash_string.h
struct slp;           // slp.h
struct str_list_set;  // str_list_set.h

constexpr uint32_t AT_VAL_ABSENT = 100000000;

struct at_val {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_attributes;
  d_strings *names;   // name of attribute i at index i
  d_strings *values;  // value of attribute i at index i
  hash_string *map;   // name -> index
};

at_val *init_at_val();
// Record and every part in the region; goes with the region.
at_val *plmr_init_at_val(plmr *region);
int set_info_at_val(at_val *list, const char *name, const char *value);
// 1 with the value copied into out (when given), 0 when the name is absent.
int get_info_at_val(d_string *out, const char *name, const at_val *list);
// The stored value (inside the table), or null.
char *get_info_value_at_val(const char *name, const at_val *list);
int remove_attribute_at_val(at_val *list, const char *name);
uint32_t nb_attributes_at_val(const at_val *list);
// 1 with name and value of attribute i copied, 0 when i is not below the count.
int get_at_at_val(d_string *name, d_string *value, const at_val *list, uint32_t i);
// Empties destination and sets every pair of source into it in index order.
void copy_at_val(const at_val *source, at_val *destination);
void clear_at_val(at_val *list);
void rm_at_val(at_val *list, int32_t tag);

struct at_val_set {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_attributes;     // named attributes, all owners
  d_strings *names;
  d_strings *values;
  hash_string *name_map;      // set keys: owner key + name -> index
  slp *num_pairs;             // (owner key, number) of integer attributes; made on first use
  slp *num_string_pairs;      // the same for numbered string attributes
  dl_tab *num_numbers;
  dl_tab *num_values;
  dl_tab *num_string_numbers;
  d_strings *num_string_values;
  hash_string *owner_map;     // 4 key bytes -> list number
  dl_tab *spare;
  str_list_set *name_lists;   // each owner's names, newest first
};

at_val_set *init_at_val_set();
int set_info_at_val_set(at_val_set *set, uint32_t key, const char *name, const char *value);
int get_info_at_val_set(d_string *out, uint32_t key, const char *name, const at_val_set *set);
int remove_attribute_at_val_set(at_val_set *set, uint32_t key, const char *name);
// Names on the owner's list (removed ones included); 0 for an unknown owner.
uint32_t nb_at_at_val_set(uint32_t key, const at_val_set *set);
// Copies the owner's i-th name, counting from the most recently added (0);
// 1 when the copied name is not empty. An index at or beyond the owner's
// count answers 0 with out emptied.
int get_at_at_val_set(d_string *out, uint32_t key, uint32_t i, const at_val_set *set);
int set_num_info_at_val_set(at_val_set *set, uint32_t key, uint32_t number, int32_t value);
// The value, or 100000000 when absent.
int32_t get_num_info_at_val_set(uint32_t key, uint32_t number, const at_val_set *set);
int set_num_string_info_at_val_set(at_val_set *set, uint32_t key, uint32_t number,
                                   const char *string);
int get_num_string_info_at_val_set(d_string *out, uint32_t key, uint32_t number,
                                   const at_val_set *set);
void clear_at_val_set(at_val_set *set);
void rm_at_val_set(at_val_set *set, int32_t tag);
