#include "kix/concept_types.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "kix/kix_alph.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"

namespace {

constexpr int32_t kNoType = 100000000;
// Highest type count a hash value can carry.
constexpr int32_t kMaxTypes = 99999999;

void release_members(kix_concept_types *t) {
  if (t->term_types != nullptr) free_dl_tab(t->term_types);
  if (t->name_index != nullptr) free_hash_string(t->name_index);
  if (t->names != nullptr) rm_d_strings(t->names, t->names->owner);
  if (t->path_index != nullptr) free_hash_string(t->path_index);
  if (t->paths != nullptr) rm_d_strings(t->paths, t->paths->owner);
  if (t->nb_parents != nullptr) free_dl_tab(t->nb_parents);
  if (t->parents != nullptr) free_dl2_tab(t->parents);
  if (t->nb_children != nullptr) free_dl_tab(t->nb_children);
  if (t->children != nullptr) free_dl2_tab(t->children);
}

kix_concept_types *new_record() {
  return static_cast<kix_concept_types *>(kx_alloc0(sizeof(kix_concept_types)));
}

// The id of a name, given at its first appearance; -1 when no more ids fit.
int32_t id_of_name(kix_concept_types *t, const std::string &name) {
  const uint32_t known = get_info_hash_string(name.c_str(), t->name_index);
  if (known != static_cast<uint32_t>(kNoType)) return static_cast<int32_t>(known);
  if (t->nb_types >= kMaxTypes) return -1;
  const int32_t id = t->nb_types++;
  add_elt_hash_string(t->name_index, name.c_str(), static_cast<uint32_t>(id));
  set_at_d_strings(t->names, static_cast<uint32_t>(id), name.c_str());
  return id;
}

void add_relation(kix_concept_types *t, int32_t parent, int32_t child) {
  const auto p = static_cast<uint32_t>(parent), c = static_cast<uint32_t>(child);
  const int32_t nc = get_at_dl_tab(t->nb_children, p);
  set_at_dl2_tab(t->children, p, static_cast<uint32_t>(nc), child);
  set_at_dl_tab(t->nb_children, p, nc + 1);
  const int32_t np = get_at_dl_tab(t->nb_parents, c);
  set_at_dl2_tab(t->parents, c, static_cast<uint32_t>(np), parent);
  set_at_dl_tab(t->nb_parents, c, np + 1);
}

void read_hierarchy(kix_concept_types *t, FILE *stream) {
  d_string *line = init_d_string(128);
  if (line == nullptr) return;
  while (d_string_fgets(line, stream) != 0) {
    std::string l(line->buffer, line->length);
    while (!l.empty() && (l.back() == ' ' || (l.back() >= '\t' && l.back() <= '\r')))
      l.pop_back();
    const size_t colon = l.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= l.size()) continue;
    // A name is a C string in the tables: an inner NUL ends it.
    const std::string parent_name = l.substr(0, colon).c_str();
    const std::string child_name = l.substr(colon + 1).c_str();
    if (parent_name.empty() || child_name.empty()) continue;
    const int32_t parent = id_of_name(t, parent_name);
    const int32_t child = id_of_name(t, child_name);
    if (parent < 0 || child < 0) break;
    add_relation(t, parent, child);
  }
  free_d_string(line);
}

void type_terms(kix_concept_types *t, const char *alph_path) {
  if (alph_path == nullptr) return;
  kix_alph *alph = load_kix_alph(alph_path);
  if (alph == nullptr) return;
  d_string *readable = init_d_string(64);
  const uint32_t n = id_space_kix_alph(alph);
  for (uint32_t id = 0; readable != nullptr && id < n && id < static_cast<uint32_t>(kMaxTypes);
       ++id) {
    const char *term = get_string_kix_alph(alph, id);
    if (term == nullptr || get_boolean_string_ig_doc(readable, term) == 0) continue;
    // field ":" type ":" rest
    const char *form = readable->buffer;
    const char *first = strchr(form, ':');
    if (first == nullptr) continue;
    const char *second = strchr(first + 1, ':');
    if (second == nullptr) continue;
    const std::string type_name(first + 1, static_cast<size_t>(second - first - 1));
    const uint32_t type = get_info_hash_string(type_name.c_str(), t->name_index);
    if (type == static_cast<uint32_t>(kNoType)) continue;
    set_at_dl_tab(t->term_types, id, static_cast<int32_t>(type));
    if (static_cast<int64_t>(id) + 1 > t->nb_terms) t->nb_terms = static_cast<int32_t>(id + 1);
  }
  if (readable != nullptr) free_d_string(readable);
  rm_kix_alph(alph, alph->owner_tag);
}

// Full paths up the single-parent chain; false when a type has two parents
// or the chain comes back to a type already on it.
bool make_paths(kix_concept_types *t) {
  for (int32_t id = 1; id < t->nb_types; ++id)
    if (get_at_dl_tab(t->nb_parents, static_cast<uint32_t>(id)) > 1) return false;
  for (int32_t id = 1; id < t->nb_types; ++id) {
    std::string path = get_at_d_strings(nullptr, t->names, static_cast<uint32_t>(id));
    int32_t current = id;
    int32_t steps = 0;
    while (get_at_dl_tab(t->nb_parents, static_cast<uint32_t>(current)) == 1) {
      current = get_at_dl2_tab(t->parents, static_cast<uint32_t>(current), 0);
      if (++steps >= t->nb_types || current <= 0 || current >= t->nb_types) return false;
      path = std::string(get_at_d_strings(nullptr, t->names, static_cast<uint32_t>(current))) +
             "/" + path;
    }
    set_at_d_strings(t->paths, static_cast<uint32_t>(id), path.c_str());
    add_elt_hash_string(t->path_index, path.c_str(), static_cast<uint32_t>(id));
  }
  return true;
}

// ---- checked reading

bool read_i32(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

// n cells, each in [low, high), into a table that grows as cells arrive.
bool read_cells(FILE *stream, int32_t n, int32_t low, int32_t high, dl_tab *into) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = 0;
    if (!read_i32(stream, &v) || v < low || v >= high) return false;
    if (v != 0 || i < 100) set_at_dl_tab(into, static_cast<uint32_t>(i), v);
  }
  return true;
}

struct value_check {
  int32_t nb_types;
  bool ok;
};

int32_t check_value(const char *, uint32_t, uint32_t value, void *user) {
  auto *check = static_cast<value_check *>(user);
  if (value < 1 || value >= static_cast<uint32_t>(check->nb_types)) check->ok = false;
  return 0;
}

bool values_are_types(const hash_string *index, int32_t nb_types) {
  value_check check{nb_types, true};
  enumerate_hash_string(index, check_value, &check);
  return check.ok;
}

bool write_cells(FILE *stream, const dl_tab *t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) kx_write_int32_t(stream, get_at_dl_tab(t, static_cast<uint32_t>(i)));
  return ferror(stream) == 0;
}

}  // namespace

kix_concept_types *init_kix_concept_types() {
  kix_concept_types *t = new_record();
  if (t == nullptr) return nullptr;
  t->nb_types = 1;
  t->nb_terms = 0;
  t->term_types = init_dl_tab(100);
  t->name_index = init_hash_string(100, 0);
  t->names = init_d_strings(100);
  t->path_index = init_hash_string(100, 0);
  t->paths = init_d_strings(100);
  t->nb_parents = init_dl_tab(100);
  t->parents = init_dl2_tab(100);
  t->nb_children = init_dl_tab(100);
  t->children = init_dl2_tab(100);
  if (t->term_types == nullptr || t->name_index == nullptr || t->names == nullptr ||
      t->path_index == nullptr || t->paths == nullptr || t->nb_parents == nullptr ||
      t->parents == nullptr || t->nb_children == nullptr || t->children == nullptr) {
    rm_kix_concept_types(t, 0);
    return nullptr;
  }
  return t;
}

void rm_kix_concept_types(kix_concept_types *types, int32_t) {
  if (types == nullptr) return;
  release_members(types);
  kx_free(types);
}

kix_concept_types *build_kix_concept_types(const char *hierarchy_path, const char *alph_path) {
  kix_concept_types *t = init_kix_concept_types();
  if (t == nullptr) return nullptr;
  FILE *stream = hierarchy_path != nullptr ? fopen(hierarchy_path, "rb") : nullptr;
  if (stream == nullptr) {
    kx_exception(KX_LEVEL_ERROR, "can't open concept file\n");
  } else {
    read_hierarchy(t, stream);
    fclose(stream);
  }
  if (!make_paths(t)) {
    kx_exception(KX_LEVEL_ERROR, "not a tree structure for concept\n");
    rm_kix_concept_types(t, 0);
    return nullptr;
  }
  type_terms(t, alph_path);
  return t;
}

int32_t write_kix_concept_types(FILE *stream, const kix_concept_types *t) {
  if (stream == nullptr || t == nullptr) return 0;
  kx_write_int32_t(stream, t->nb_types);
  kx_write_int32_t(stream, t->nb_terms);
  if (!write_cells(stream, t->term_types, t->nb_terms)) return 0;
  if (write_hash_string(stream, t->name_index) == 0) return 0;
  if (write_hash_string(stream, t->path_index) == 0) return 0;
  if (!write_cells(stream, t->nb_children, t->nb_types)) return 0;
  if (write_dl2_tab(stream, t->children) == 0) return 0;
  if (!write_cells(stream, t->nb_parents, t->nb_types)) return 0;
  if (write_dl2_tab(stream, t->parents) == 0) return 0;
  if (write_d_strings(stream, t->names) == 0) return 0;
  if (write_d_strings(stream, t->paths) == 0) return 0;
  return ferror(stream) == 0 ? 1 : 0;
}

kix_concept_types *read_kix_concept_types(FILE *stream) {
  if (stream == nullptr) return nullptr;
  kix_concept_types *t = new_record();
  if (t == nullptr) return nullptr;
  bool ok = read_i32(stream, &t->nb_types) && read_i32(stream, &t->nb_terms) &&
            t->nb_types >= 1 && t->nb_types <= kMaxTypes + 1 && t->nb_terms >= 0;
  if (ok) ok = (t->term_types = init_dl_tab(100)) != nullptr &&
               read_cells(stream, t->nb_terms, 0, t->nb_types, t->term_types);
  if (ok) ok = (t->name_index = read_hash_string(stream)) != nullptr &&
               values_are_types(t->name_index, t->nb_types);
  if (ok) ok = (t->path_index = read_hash_string(stream)) != nullptr &&
               values_are_types(t->path_index, t->nb_types);
  if (ok) ok = (t->nb_children = init_dl_tab(100)) != nullptr &&
               read_cells(stream, t->nb_types, 0, INT32_MAX, t->nb_children);
  if (ok) ok = (t->children = read_dl2_tab(stream)) != nullptr;
  if (ok) ok = (t->nb_parents = init_dl_tab(100)) != nullptr &&
               read_cells(stream, t->nb_types, 0, INT32_MAX, t->nb_parents);
  if (ok) ok = (t->parents = read_dl2_tab(stream)) != nullptr;
  if (ok) ok = (t->names = read_d_strings(nullptr, stream)) != nullptr;
  if (ok) ok = (t->paths = read_d_strings(nullptr, stream)) != nullptr;
  if (!ok) {
    write_to_error_log_kix("corrupted concept types\n");
    rm_kix_concept_types(t, 0);
    return nullptr;
  }
  return t;
}

kix_concept_types *load_kix_concept_types(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "rb") : nullptr;
  if (stream == nullptr) return nullptr;
  kix_concept_types *t = read_kix_concept_types(stream);
  fclose(stream);
  return t;
}

int32_t get_concept_type_id_kix_concept_types(const kix_concept_types *t, const char *name) {
  if (t == nullptr || name == nullptr || t->name_index == nullptr) return kNoType;
  return static_cast<int32_t>(get_info_hash_string(name, t->name_index));
}

int32_t get_full_concept_type_id_kix_concept_types(const kix_concept_types *t, const char *path) {
  if (t == nullptr || path == nullptr || t->path_index == nullptr) return kNoType;
  return static_cast<int32_t>(get_info_hash_string(path, t->path_index));
}

const char *get_concept_type_kix_concept_types(const kix_concept_types *t, int32_t id) {
  if (t == nullptr || t->names == nullptr || id < 1 || id >= t->nb_types) return nullptr;
  return get_at_d_strings(nullptr, t->names, static_cast<uint32_t>(id));
}

const char *get_full_concept_type_kix_concept_types(const kix_concept_types *t, int32_t id) {
  if (t == nullptr || t->paths == nullptr || id < 1 || id >= t->nb_types) return nullptr;
  return get_at_d_strings(nullptr, t->paths, static_cast<uint32_t>(id));
}

int32_t get_term_type_kix_concept_types(const kix_concept_types *t, uint32_t term_id) {
  if (t == nullptr || t->term_types == nullptr) return 0;
  if (term_id >= static_cast<uint32_t>(t->nb_terms)) return 0;
  return get_at_dl_tab(t->term_types, term_id);
}
