// The semantic predicate database `ssem_db`: concepts (argument types) and
// predicates, each with ordered argument concepts, a priority and an active
// flag. Built from text or a call form in a dynamic form open to additions;
// writing leaves, and reading gives, the static form, which takes none.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct dl2_tab;
struct hash_string;
struct static_hash_string;
struct static_dl2_tab;

constexpr int32_t SSEM_DB_TYPE = 49382783;
constexpr uint32_t SSEM_NONE = 100000000;
constexpr uint32_t SSEM_END = 100000001;
constexpr uint32_t SSEM_HASH_BUCKETS = 1237;

struct ssem_db {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t is_static;
  uint32_t nb_concepts;
  static_hash_string *concept_index_static;
  d_strings *concept_names;
  hash_string *concept_index;
  uint32_t nb_predicates;
  static_hash_string *predicate_index_static;
  d_strings *predicate_names;
  uint32_t *nb_args_static;
  static_dl2_tab *args_static;
  uint32_t *priority_static;
  uint32_t *active_static;
  hash_string *predicate_index;
  dl_tab *nb_args;
  dl2_tab *args;
  dl_tab *priority;
  dl_tab *active;
};

ssem_db *init_ssem_db();
void rm_ssem_db(ssem_db *db, int32_t owner);
// A database from a text file, or null ("Unable to open %s.", "Unexisting
// concept: %s.", or silently for a predicate name without ':').
ssem_db *build_ssem_db(const char *path);
ssem_db *parse_predicate_to_ssem_db(d_string *name, const char *text);
ssem_db *load_ssem_db(const char *path);
// From the type field on; null after "Incorrect type", "Unknown version" or
// a count, length or id that the file does not bear out.
ssem_db *read_ssem_db(FILE *stream);
void save_ssem_db(const char *path, ssem_db *db);
int32_t write_ssem_db(FILE *stream, ssem_db *db);
void make_static_ssem_db(ssem_db *db);

uint32_t get_concept_ssem_db(const char *name, const ssem_db *db);
int32_t get_concept_name_ssem_db(d_string *out, uint32_t id, const ssem_db *db);
uint32_t get_predicate_id_ssem_db(const char *name, const ssem_db *db);
int32_t get_predicate_name_ssem_db(d_string *out, uint32_t id, const ssem_db *db);
uint32_t get_predicate_nb_args_ssem_db(uint32_t id, const ssem_db *db);
uint32_t get_predicate_concept_id_ssem_db(uint32_t id, uint32_t k, const ssem_db *db);
uint32_t get_predicate_priority_ssem_db(const ssem_db *db, uint32_t id);
uint32_t get_predicate_active_status_ssem_db(const ssem_db *db, uint32_t id);
uint32_t get_nb_predicates_ssem_db(const ssem_db *db);

// Dynamic form only: a static database refuses with the setters' message
// ("unrecognized predicate\n") and changes nothing; add_* then answer
// SSEM_NONE.
uint32_t add_concept_ssem_db(ssem_db *db, const char *name);
uint32_t add_predicate_ssem_db(ssem_db *db, const char *name, uint32_t count,
                               const uint32_t *concept_ids);
int32_t set_predicate_priority_ssem_db(ssem_db *db, const char *name, uint32_t value);
int32_t set_predicate_active_status_ssem_db(ssem_db *db, const char *name, uint32_t value);

void display_ssem_db(FILE *stream, const ssem_db *db);
void display_ssem_db_std(const ssem_db *db);
void display_concept_ssem_db(FILE *stream, const ssem_db *db, uint32_t id);
void display_concept_ssem_db_std(const ssem_db *db, uint32_t id);
void display_predicate_ssem_db(FILE *stream, const ssem_db *db, uint32_t id);
void display_predicate_ssem_db_std(const ssem_db *db, uint32_t id);
