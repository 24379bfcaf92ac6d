#include "kix/field_mapping.h"

#include "foundation/binio.h"
#include "foundation/g_hash.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "kix/kix_alph.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"

namespace {

uint32_t add_name(g_hash_string *hash, int32_t *count, const char *name) {
  if (hash == nullptr || name == nullptr || hash->dynamic == nullptr) return KIX_ABSENT;
  if (get_info_g_hash_string(name, hash) != KIX_ABSENT) return KIX_ABSENT;
  uint32_t id = static_cast<uint32_t>(*count);
  if (add_elt_g_hash_string(hash, name, id) == HS_NOT_STORED) return KIX_ABSENT;
  ++*count;
  return id;
}

struct id_limit {
  uint32_t n;
  bool ok;
};

int32_t below_limit(const char *, uint32_t, uint32_t value, void *user) {
  auto *l = static_cast<id_limit *>(user);
  if (value >= l->n) l->ok = false;
  return l->ok ? 1 : 0;
}

// The two markers of a generic string hash are checked here first, so
// that a damaged mapping gives the loader's message rather than the
// process-ending report of the hash reader.
g_hash_string *read_hash(FILE *stream, int32_t count) {
  long at = ftell(stream);
  kix_in in(stream);
  if (in.i32() != G_HASH_STRING_TYPE) return nullptr;
  int32_t marker = in.i32();
  if (in.bad || (marker != HASH_STRING_TYPE && marker != KX_ABSENT)) return nullptr;
  if (at < 0 || fseek(stream, at, SEEK_SET) != 0) return nullptr;
  g_hash_string *hash = read_g_hash_string(stream);
  if (hash == nullptr) return nullptr;
  id_limit limit{static_cast<uint32_t>(count), true};
  if (hash->dynamic != nullptr) enumerate_hash_string(hash->dynamic, below_limit, &limit);
  if (hash->frozen != nullptr) enumerate_static_hash_string(hash->frozen, below_limit, &limit);
  if (!limit.ok) {
    rm_g_hash_string(hash, hash->owner);
    return nullptr;
  }
  return hash;
}

}  // namespace

field_mapping *init_field_mapping() {
  auto *m = static_cast<field_mapping *>(kx_alloc0(sizeof(field_mapping)));
  if (m == nullptr) return nullptr;
  m->std_fields = init_g_hash_string(100, 0);
  m->int_fields = init_g_hash_string(100, 0);
  if (m->std_fields == nullptr || m->int_fields == nullptr) {
    rm_field_mapping(m, 0);
    return nullptr;
  }
  return m;
}

void rm_field_mapping(field_mapping *m, int32_t) {
  if (m == nullptr) return;
  if (m->ref_count > 0) {
    --m->ref_count;
    return;
  }
  if (m->relocated) return;  // lives with its index image
  if (m->std_fields != nullptr) rm_g_hash_string(m->std_fields, m->std_fields->owner);
  if (m->int_fields != nullptr) rm_g_hash_string(m->int_fields, m->int_fields->owner);
  kx_free(m);
}

uint32_t add_std_field_field_mapping(field_mapping *m, const char *name) {
  return m != nullptr ? add_name(m->std_fields, &m->nb_std_fields, name) : KIX_ABSENT;
}

uint32_t add_int_field_field_mapping(field_mapping *m, const char *name) {
  return m != nullptr ? add_name(m->int_fields, &m->nb_int_fields, name) : KIX_ABSENT;
}

int32_t write_field_mapping(FILE *stream, field_mapping *m) {
  if (stream == nullptr || m == nullptr) return 0;
  kx_write_int32_t(stream, m->nb_std_fields);
  if (!write_g_hash_string(stream, m->std_fields)) return 0;
  kx_write_int32_t(stream, m->nb_int_fields);
  if (!write_g_hash_string(stream, m->int_fields)) return 0;
  return ferror(stream) ? 0 : 1;
}

field_mapping *read_field_mapping(FILE *stream) {
  if (stream == nullptr) return nullptr;
  auto *m = static_cast<field_mapping *>(kx_alloc0(sizeof(field_mapping)));
  if (m == nullptr) return nullptr;
  kix_in in(stream);
  m->nb_std_fields = in.i32();
  if (!in.bad && m->nb_std_fields >= 0) m->std_fields = read_hash(stream, m->nb_std_fields);
  if (m->std_fields != nullptr) {
    kix_in rest(stream);
    m->nb_int_fields = rest.i32();
    if (!rest.bad && m->nb_int_fields >= 0) m->int_fields = read_hash(stream, m->nb_int_fields);
  }
  if (m->std_fields == nullptr || m->int_fields == nullptr) {
    write_to_error_log_kix("corrupted field mapping\n");
    rm_field_mapping(m, 0);
    return nullptr;
  }
  return m;
}

int32_t check_field_mapping(const field_mapping *m) {
  if (m == nullptr || m->nb_std_fields < 0 || m->nb_int_fields < 0) return 0;
  const g_hash_string *hashes[] = {m->std_fields, m->int_fields};
  const int32_t counts[] = {m->nb_std_fields, m->nb_int_fields};
  for (int k = 0; k < 2; ++k) {
    if (hashes[k] == nullptr) return 0;
    id_limit limit{static_cast<uint32_t>(counts[k]), true};
    if (hashes[k]->dynamic != nullptr) enumerate_hash_string(hashes[k]->dynamic, below_limit, &limit);
    if (hashes[k]->frozen != nullptr) enumerate_static_hash_string(hashes[k]->frozen, below_limit, &limit);
    if (!limit.ok) return 0;
  }
  return 1;
}

uint32_t get_std_field_id_field_mapping(const char *name, const field_mapping *m) {
  if (m == nullptr || name == nullptr) return KIX_ABSENT;
  return get_info_g_hash_string(name, m->std_fields);
}

uint32_t get_int_field_id_field_mapping(const char *name, const field_mapping *m) {
  if (m == nullptr || name == nullptr) return KIX_ABSENT;
  return get_info_g_hash_string(name, m->int_fields);
}
