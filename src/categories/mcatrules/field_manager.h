// The field manager: the ids of the document fields that rules name, the
// default field of terms written without a field, the macro field "tmac",
// the XML tags matching ignores and the per-field longest-match option.
// Named fields and the default field share one id space of n slots
// (named fields + 1 with a default field).
#pragma once

#include <cstdint>
#include <cstdio>

struct hash_string;
struct dl_tab;
struct d_strings;
struct static_d_strings;

constexpr int32_t MCAT_FIELD_MANAGER_TYPE = 39872;

struct mcat_field_manager {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t field_count;
  int32_t *name_offsets;            // per field id
  uint32_t name_buffer_length;
  char *name_buffer;                // names, each ended by NUL
  hash_string *names;               // name -> id
  int32_t *skip_flags;              // per field id
  int32_t longest_match_loaded;
  dl_tab *longest_match;            // per field id
  int32_t macro_field_id;           // 100000000: none
  int32_t default_name_count;
  int32_t default_field_id;
  d_strings *default_names;
  int32_t ignore_tag_count;
  static_d_strings *ignore_tags;
  int32_t anchor_individual_field_instances;
  // memory only: room of the per-id tables and of the name buffer
  uint32_t id_capacity;
  uint32_t name_capacity;
};

mcat_field_manager *init_field_manager();
void rm_mcat_field_manager(mcat_field_manager *fm, int32_t tag);
// n: the number of field slots.
uint32_t nb_slots_field_manager(const mcat_field_manager *fm);
int32_t in_add_field_name(mcat_field_manager *fm, const char *name);
int32_t in_add_default_field_name(mcat_field_manager *fm, const char *name, hash_string *seen);
// The id of a known name, 100000000 otherwise (nothing added).
int32_t get_field_id_mcat_field_manager(const char *name, const mcat_field_manager *fm);
void add_ignore_fields_field_manager(mcat_field_manager *fm, const char *list);
void set_anchor_individual_field_instances(mcat_field_manager *fm, int32_t value);
void load_use_longest_match_config_file_field_manager(mcat_field_manager *fm, const char *path);
// The name of a named field; "" for the default slot or an id out of range.
const char *get_field_name_mcat_field_manager(int32_t id, const mcat_field_manager *fm);
// Layouts 3 to 7 by the write date.
void write_mcat_field_manager(FILE *stream, const mcat_field_manager *fm);
// Layouts 1 to 7; null for another type or version, a cut stream, or a
// table that points outside the record.
mcat_field_manager *read_mcat_field_manager(FILE *stream);
