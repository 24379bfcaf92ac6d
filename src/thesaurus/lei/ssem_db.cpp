// The semantic predicate database: both forms, text, call form and file.
#include "thesaurus/lei/ssem_db.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace {

constexpr uint32_t DATE_V2 = 20050614;
constexpr uint32_t DATE_V3 = 20070225;

void report(const std::string &text) { kx_exception(0, text.c_str()); }

uint32_t index_of(const char *name, const ssem_db *db, const static_hash_string *st,
                  const hash_string *dyn) {
  if (name == nullptr) return SSEM_NONE;
  if (db->is_static) return st == nullptr ? SSEM_NONE : get_info_static_hash_string(name, st);
  return dyn == nullptr ? SSEM_NONE : get_info_hash_string(name, dyn);
}

bool name_at(d_string *out, const d_strings *names, uint32_t id, uint32_t count) {
  if (id >= count) return false;
  get_at_d_strings(out, names, id);
  return true;
}

std::string text_at(const d_strings *names, uint32_t id) {
  d_string *s = init_d_string(32);
  get_at_d_strings(s, names, id);
  std::string out(s->buffer == nullptr ? "" : s->buffer);
  free_d_string(s);
  return out;
}

uint32_t *read_array(FILE *stream, uint32_t n) {
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && static_cast<uint64_t>(left) / 4 < n) return nullptr;
  auto *a = static_cast<uint32_t *>(kx_alloc0(4ull * (n == 0 ? 1 : n)));
  if (a == nullptr) return nullptr;
  if (kx_read_int32_array(stream, reinterpret_cast<int32_t *>(a), n) != n) {
    kx_free(a);
    return nullptr;
  }
  return a;
}

}  // namespace

ssem_db *init_ssem_db() {
  auto *db = static_cast<ssem_db *>(kx_alloc0(sizeof(ssem_db)));
  if (db == nullptr) return nullptr;
  db->concept_names = init_d_strings(16);
  db->concept_index = init_hash_string(SSEM_HASH_BUCKETS, 0);
  db->predicate_names = init_d_strings(16);
  db->predicate_index = init_hash_string(SSEM_HASH_BUCKETS, 0);
  db->nb_args = init_dl_tab(16);
  db->args = init_dl2_tab(16);
  db->priority = init_dl_tab(16);
  db->active = init_dl_tab(16);
  return db;
}

void rm_ssem_db(ssem_db *db, int32_t owner) {
  if (db == nullptr || db->owner_tag != owner) return;
  if (db->ref_count > 1) {
    --db->ref_count;
    return;
  }
  rm_static_hash_string(db->concept_index_static, 0);
  rm_static_hash_string(db->predicate_index_static, 0);
  rm_d_strings(db->concept_names, 0);
  rm_d_strings(db->predicate_names, 0);
  if (db->concept_index != nullptr) free_hash_string(db->concept_index);
  if (db->predicate_index != nullptr) free_hash_string(db->predicate_index);
  kx_free(db->nb_args_static);
  rm_static_dl2_tab(db->args_static, 0);
  kx_free(db->priority_static);
  kx_free(db->active_static);
  free_dl_tab(db->nb_args);
  free_dl2_tab(db->args);
  free_dl_tab(db->priority);
  free_dl_tab(db->active);
  kx_free(db);
}

uint32_t get_concept_ssem_db(const char *name, const ssem_db *db) {
  return index_of(name, db, db->concept_index_static, db->concept_index);
}
int32_t get_concept_name_ssem_db(d_string *out, uint32_t id, const ssem_db *db) {
  return name_at(out, db->concept_names, id, db->nb_concepts) ? 1 : 0;
}
uint32_t get_predicate_id_ssem_db(const char *name, const ssem_db *db) {
  return index_of(name, db, db->predicate_index_static, db->predicate_index);
}
int32_t get_predicate_name_ssem_db(d_string *out, uint32_t id, const ssem_db *db) {
  return name_at(out, db->predicate_names, id, db->nb_predicates) ? 1 : 0;
}
uint32_t get_predicate_nb_args_ssem_db(uint32_t id, const ssem_db *db) {
  if (id >= db->nb_predicates) return 0;
  return db->is_static ? db->nb_args_static[id] : static_cast<uint32_t>(get_at_dl_tab(db->nb_args, id));
}
uint32_t get_predicate_concept_id_ssem_db(uint32_t id, uint32_t k, const ssem_db *db) {
  if (id >= db->nb_predicates) return SSEM_NONE;
  uint32_t n = get_predicate_nb_args_ssem_db(id, db);
  if (k == n) return SSEM_END;
  if (k > n) return SSEM_NONE;
  return db->is_static ? get_at_static_dl2_tab(db->args_static, id, k)
                       : static_cast<uint32_t>(get_at_dl2_tab(db->args, id, k));
}
uint32_t get_predicate_priority_ssem_db(const ssem_db *db, uint32_t id) {
  if (id >= db->nb_predicates) return 0;
  return db->is_static ? db->priority_static[id] : static_cast<uint32_t>(get_at_dl_tab(db->priority, id));
}
uint32_t get_predicate_active_status_ssem_db(const ssem_db *db, uint32_t id) {
  if (id >= db->nb_predicates) return 0;
  return db->is_static ? db->active_static[id] : static_cast<uint32_t>(get_at_dl_tab(db->active, id));
}
uint32_t get_nb_predicates_ssem_db(const ssem_db *db) { return db->nb_predicates; }

uint32_t add_concept_ssem_db(ssem_db *db, const char *name) {
  uint32_t id = get_concept_ssem_db(name, db);
  if (id != SSEM_NONE) return id;
  if (db->is_static) {
    report("unrecognized predicate\n");
    return SSEM_NONE;
  }
  id = db->nb_concepts;
  add_elt_hash_string(db->concept_index, name, id);
  d_strings_add_str(db->concept_names, name);
  db->nb_concepts = id + 1;
  return id;
}

uint32_t add_predicate_ssem_db(ssem_db *db, const char *name, uint32_t count,
                               const uint32_t *concept_ids) {
  uint32_t id = get_predicate_id_ssem_db(name, db);
  if (id != SSEM_NONE) {
    report(std::string("Relation ") + name + " already exists.");
    return id;
  }
  if (db->is_static) {
    report("unrecognized predicate\n");
    return SSEM_NONE;
  }
  for (uint32_t k = 0; k < count; ++k)
    if (concept_ids[k] >= db->nb_concepts) return SSEM_NONE;  // no such concept
  id = db->nb_predicates;
  add_elt_hash_string(db->predicate_index, name, id);
  d_strings_add_str(db->predicate_names, name);
  set_at_dl_tab(db->nb_args, id, static_cast<int32_t>(count));
  for (uint32_t k = 0; k < count; ++k) set_at_dl2_tab(db->args, id, k, static_cast<int32_t>(concept_ids[k]));
  set_at_dl2_tab(db->args, id, count, static_cast<int32_t>(SSEM_END));
  set_at_dl_tab(db->priority, id, 0);
  set_at_dl_tab(db->active, id, 1);
  db->nb_predicates = id + 1;
  return id;
}

static int32_t set_by_name(ssem_db *db, const char *name, uint32_t value, bool priority) {
  uint32_t id = get_predicate_id_ssem_db(name, db);
  if (id == SSEM_NONE || db->is_static) {
    report("unrecognized predicate\n");
    return 0;
  }
  set_at_dl_tab(priority ? db->priority : db->active, id, static_cast<int32_t>(value));
  return 1;
}
int32_t set_predicate_priority_ssem_db(ssem_db *db, const char *name, uint32_t value) {
  return set_by_name(db, name, value, true);
}
int32_t set_predicate_active_status_ssem_db(ssem_db *db, const char *name, uint32_t value) {
  return set_by_name(db, name, value, false);
}

ssem_db *build_ssem_db(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    report(std::string("Unable to open ") + path + ".");
    return nullptr;
  }
  ssem_db *db = init_ssem_db();
  std::string priority, line;
  bool failed = false;
  for (int c = 0; !failed && c != EOF;) {
    line.clear();
    while ((c = fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("CONCEPT:", 0) == 0) {
      add_concept_ssem_db(db, line.c_str() + 8);
    } else if (line.rfind("RELPRIORITY:", 0) == 0) {
      priority = line.substr(12);
    } else if (line.rfind("RELTYPE:", 0) == 0) {
      std::string rest = line.substr(8);
      size_t colon = rest.find(':');
      if (colon == std::string::npos) {
        failed = true;  // silently, as a name without its colon
        break;
      }
      std::string name = rest.substr(0, colon);
      std::string args = rest.substr(colon + 1);
      if (args.empty()) continue;
      std::vector<uint32_t> ids;
      for (size_t start = 0;;) {
        size_t next = args.find(':', start);
        std::string a = args.substr(start, next == std::string::npos ? std::string::npos : next - start);
        uint32_t id = get_concept_ssem_db(a.c_str(), db);
        if (id == SSEM_NONE) {
          report("Unexisting concept: " + a + ".");
          failed = true;
          break;
        }
        ids.push_back(id);
        if (next == std::string::npos) break;
        start = next + 1;
      }
      if (failed || ids.empty()) continue;
      add_predicate_ssem_db(db, name.c_str(), static_cast<uint32_t>(ids.size()), ids.data());
      set_predicate_priority_ssem_db(db, name.c_str(),
                                     static_cast<uint32_t>(atol(priority.c_str())));
    }
  }
  fclose(f);
  if (failed) {
    if (db->owner_tag == 0 && db->ref_count <= 1) rm_ssem_db(db, 0);
    return nullptr;
  }
  return db;
}

ssem_db *parse_predicate_to_ssem_db(d_string *name, const char *text) {
  std::string t = text == nullptr ? "" : text;
  size_t open = t.find('(');
  strcpy_d_string(name, t.substr(0, open).c_str());
  if (open == std::string::npos) return nullptr;
  size_t close = t.find(')', open + 1);
  std::string inner = t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  ssem_db *db = init_ssem_db();
  std::vector<uint32_t> ids;
  if (!inner.empty())
    for (size_t start = 0;;) {
      size_t comma = inner.find(',', start);
      ids.push_back(add_concept_ssem_db(
          db, inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str()));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  add_predicate_ssem_db(db, name->buffer, static_cast<uint32_t>(ids.size()), ids.data());
  return db;
}

void make_static_ssem_db(ssem_db *db) {
  if (db->is_static) return;
  uint32_t p = db->nb_predicates;
  db->concept_index_static = hash_string_to_static_hash_string(db->concept_index);
  db->predicate_index_static = hash_string_to_static_hash_string(db->predicate_index);
  db->nb_args_static = static_cast<uint32_t *>(kx_alloc0(4ull * (p + 1)));
  db->priority_static = static_cast<uint32_t *>(kx_alloc0(4ull * (p + 1)));
  db->active_static = static_cast<uint32_t *>(kx_alloc0(4ull * (p + 1)));
  for (uint32_t i = 0; i < p; ++i) {
    db->nb_args_static[i] = static_cast<uint32_t>(get_at_dl_tab(db->nb_args, i));
    db->priority_static[i] = static_cast<uint32_t>(get_at_dl_tab(db->priority, i));
    db->active_static[i] = static_cast<uint32_t>(get_at_dl_tab(db->active, i));
  }
  db->args_static = p == 0 ? init_static_dl2_tab() : dl2_tab_to_static_dl2_tab(db->args, p);
  free_hash_string(db->concept_index);
  free_hash_string(db->predicate_index);
  free_dl_tab(db->nb_args);
  free_dl2_tab(db->args);
  free_dl_tab(db->priority);
  free_dl_tab(db->active);
  db->concept_index = db->predicate_index = nullptr;
  db->nb_args = db->priority = db->active = nullptr;
  db->args = nullptr;
  db->is_static = 1;
}

int32_t write_ssem_db(FILE *stream, ssem_db *db) {
  make_static_ssem_db(db);
  int32_t version = kx_write_older_than(DATE_V2) ? 1 : kx_write_older_than(DATE_V3) ? 2 : 3;
  kx_write_int32_t(stream, SSEM_DB_TYPE);
  kx_write_int32_t(stream, version);
  kx_write_int32_t(stream, static_cast<int32_t>(db->nb_concepts));
  write_static_hash_string(stream, db->concept_index_static);
  write_d_strings(stream, db->concept_names);
  uint32_t p = db->nb_predicates;
  kx_write_int32_t(stream, static_cast<int32_t>(p));
  write_static_hash_string(stream, db->predicate_index_static);
  write_d_strings(stream, db->predicate_names);
  kx_write_int32_array(stream, reinterpret_cast<const int32_t *>(db->nb_args_static), p);
  write_static_dl2_tab(stream, db->args_static);
  if (version >= 2) kx_write_int32_array(stream, reinterpret_cast<const int32_t *>(db->priority_static), p);
  if (version >= 3) kx_write_int32_array(stream, reinterpret_cast<const int32_t *>(db->active_static), p);
  return 1;
}

void save_ssem_db(const char *path, ssem_db *db) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) return;
  write_file_type(f, 1, SSEM_DB_TYPE);
  write_ssem_db(f, db);
  fclose(f);
}

ssem_db *read_ssem_db(FILE *stream) {
  if (kx_read_int32_t(stream) != SSEM_DB_TYPE) {
    report("Incorrect type");
    return nullptr;
  }
  int32_t version = kx_read_int32_t(stream);
  if (version < 1 || version > 3) {
    report("Unknown version");
    return nullptr;
  }
  auto *db = static_cast<ssem_db *>(kx_alloc0(sizeof(ssem_db)));
  if (db == nullptr) return nullptr;
  db->is_static = 1;
  bool ok = true;
  auto fail = [&]() {
    rm_ssem_db(db, 0);
    return static_cast<ssem_db *>(nullptr);
  };
  int32_t nc = kx_read_int32_t(stream);
  if (nc < 0 || feof(stream)) return fail();
  db->nb_concepts = static_cast<uint32_t>(nc);
  db->concept_index_static = read_static_hash_string(stream);
  db->concept_names = db->concept_index_static == nullptr ? nullptr : fread_d_strings(stream);
  if (db->concept_names == nullptr || db->concept_index_static->nb_keys != db->nb_concepts ||
      get_nb_strings_d_strings(db->concept_names) != db->nb_concepts)
    return fail();
  int32_t np = kx_read_int32_t(stream);
  if (np < 0 || feof(stream)) return fail();
  uint32_t p = static_cast<uint32_t>(np);
  db->nb_predicates = p;
  db->predicate_index_static = read_static_hash_string(stream);
  db->predicate_names = db->predicate_index_static == nullptr ? nullptr : fread_d_strings(stream);
  if (db->predicate_names == nullptr || db->predicate_index_static->nb_keys != p ||
      get_nb_strings_d_strings(db->predicate_names) != p)
    return fail();
  db->nb_args_static = read_array(stream, p);
  if (db->nb_args_static == nullptr) return fail();
  db->args_static = read_static_dl2_tab(stream);
  if (db->args_static == nullptr || (p > 0 && db->args_static->nb_rows != p)) return fail();
  for (uint32_t i = 0; ok && i < p; ++i) {
    uint32_t n = db->nb_args_static[i];
    // A row holds its arguments, then the end mark just after them.
    const static_dl2_tab *t = db->args_static;
    if (get_row_size_static_dl2_tab(t, i) != n ||
        static_cast<uint64_t>(t->row_starts[i]) + n >= t->nb_values ||
        t->values[t->row_starts[i] + n] != SSEM_END)
      ok = false;
    for (uint32_t k = 0; ok && k < n; ++k)
      if (get_at_static_dl2_tab(db->args_static, i, k) >= db->nb_concepts) ok = false;
  }
  if (!ok) return fail();
  if (version >= 2) {
    db->priority_static = read_array(stream, p);
    if (db->priority_static == nullptr) return fail();
  } else {
    db->priority_static = static_cast<uint32_t *>(kx_alloc0(4ull * (p + 1)));
  }
  if (version >= 3) {
    db->active_static = read_array(stream, p);
    if (db->active_static == nullptr) return fail();
  } else {
    // Older files carry no flags: every predicate they name is in use.
    db->active_static = static_cast<uint32_t *>(kx_alloc0(4ull * (p + 1)));
    for (uint32_t i = 0; i < p; ++i) db->active_static[i] = 1;
  }
  // Every name must find its own id again.
  for (uint32_t i = 0; i < db->nb_concepts; ++i)
    if (get_concept_ssem_db(text_at(db->concept_names, i).c_str(), db) != i) return fail();
  for (uint32_t i = 0; i < p; ++i)
    if (get_predicate_id_ssem_db(text_at(db->predicate_names, i).c_str(), db) != i) return fail();
  return db;
}

ssem_db *load_ssem_db(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return nullptr;
  int32_t family = 0;
  if (read_file_type(f, &family) != SSEM_DB_TYPE) {
    fclose(f);
    return nullptr;
  }
  ssem_db *db = read_ssem_db(f);
  fclose(f);
  return db;
}

void display_concept_ssem_db(FILE *f, const ssem_db *db, uint32_t id) {
  if (!db->is_static || id >= db->nb_concepts) return;
  fprintf(f, "CONCEPT %d: %s\n", id, text_at(db->concept_names, id).c_str());
}
void display_concept_ssem_db_std(const ssem_db *db, uint32_t id) { display_concept_ssem_db(stdout, db, id); }

void display_predicate_ssem_db(FILE *f, const ssem_db *db, uint32_t id) {
  if (!db->is_static || id >= db->nb_predicates) return;
  uint32_t n = db->nb_args_static[id];
  fprintf(f, "PREDICATE %d (%s):%d args:", id, text_at(db->predicate_names, id).c_str(), n);
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t c = get_at_static_dl2_tab(db->args_static, id, k);
    fprintf(f, "  %s  ", c < db->nb_concepts ? text_at(db->concept_names, c).c_str() : "");
  }
  fprintf(f, "\n");
}
void display_predicate_ssem_db_std(const ssem_db *db, uint32_t id) { display_predicate_ssem_db(stdout, db, id); }

void display_ssem_db(FILE *f, const ssem_db *db) {
  fprintf(f, "SSEM_DB: %d concepts, %d predicates\n", db->nb_concepts, db->nb_predicates);
  if (!db->is_static) return;
  for (uint32_t i = 0; i < db->nb_concepts; ++i) display_concept_ssem_db(f, db, i);
  for (uint32_t i = 0; i < db->nb_predicates; ++i) display_predicate_ssem_db(f, db, i);
}
void display_ssem_db_std(const ssem_db *db) { display_ssem_db(stdout, db); }
