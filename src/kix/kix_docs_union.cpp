// Document table: unions and the url inclusion check.
#include <cstring>

#include "foundation/hash_string.h"
#include "foundation/heaps.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"

namespace {

template <class T>
T *concat(const T *a, uint64_t na, const T *b, uint64_t nb) {
  auto *out = static_cast<T *>(kx_alloc0((na + nb) == 0 ? 1 : (na + nb) * sizeof(T)));
  if (out == nullptr) return nullptr;
  if (na != 0) memcpy(out, a, na * sizeof(T));
  if (nb != 0) memcpy(out + na, b, nb * sizeof(T));
  return out;
}

bool same_configuration(const kix_docs *a, const kix_docs *b) {
  auto on = [](int32_t flag) { return flag != 0; };
  return on(a->has_to_dates) == on(b->has_to_dates) && on(a->has_int_sorter) == on(b->has_int_sorter) &&
         on(a->has_term_counts) == on(b->has_term_counts) && on(a->has_x) == on(b->has_x) &&
         on(a->has_y) == on(b->has_y) && on(a->has_z) == on(b->has_z);
}

kix_docs *unite(const kix_docs *a, const kix_docs *b, const dl_tab *id_map) {
  if (a == nullptr || b == nullptr) return nullptr;
  // b's part of a column a keeps and b does not would be read from
  // nothing: tables of other configurations do not merge.
  if (!same_configuration(a, b)) {
    end_process_kix("can't merge two index with different configruation\n");
    return nullptr;
  }
  if (a->nb_int_fields != b->nb_int_fields) {
    kx_exception(KX_LEVEL_ERROR, "int fields does not match\n");
    return nullptr;
  }
  if (uint64_t{a->nb_docs} + b->nb_docs >= KIX_ABSENT || uint64_t{a->nb_vdocs} + b->nb_vdocs >= KIX_ABSENT ||
      uint64_t{a->urls_length} + b->urls_length > UINT32_MAX ||
      uint64_t{a->nb_bool_ids} + b->nb_bool_ids > UINT32_MAX)
    return nullptr;
  kix_docs *u = init_kix_docs();
  if (u == nullptr) return nullptr;
  const uint32_t na = a->nb_docs, nb = b->nb_docs, va = a->nb_vdocs, vb = b->nb_vdocs;
  u->nb_docs = na + nb;
  u->nb_vdocs = va + vb;
  bool ok = (u->info_id = concat(a->info_id, na, b->info_id, nb)) &&
            (u->type = concat(a->type, na, b->type, nb)) &&
            (u->first_doc_id = concat(a->first_doc_id, va, b->first_doc_id, vb)) &&
            (u->url_offsets = concat(a->url_offsets, va, b->url_offsets, vb)) &&
            (u->urls = concat(a->urls, a->urls_length, b->urls, b->urls_length)) &&
            (u->info_offsets = concat(a->info_offsets, va, b->info_offsets, vb)) &&
            (u->infos = concat(a->infos, a->infos_length, b->infos, b->infos_length)) &&
            (u->dates = concat(a->dates, va, b->dates, vb)) &&
            (u->bool_offsets = concat(a->bool_offsets, va, b->bool_offsets, vb)) &&
            (u->bool_ids = concat(a->bool_ids, a->nb_bool_ids, b->bool_ids, b->nb_bool_ids));
  if (ok && a->has_to_dates) ok = (u->to_dates = concat(a->to_dates, va, b->to_dates, vb));
  if (ok && a->has_int_sorter) ok = (u->int_sorter = concat(a->int_sorter, va, b->int_sorter, vb));
  if (ok && a->has_term_counts) ok = (u->term_counts = concat(a->term_counts, va, b->term_counts, vb));
  if (ok && a->has_x) ok = (u->x = concat(a->x, va, b->x, vb));
  if (ok && a->has_y) ok = (u->y = concat(a->y, va, b->y, vb));
  if (ok && a->has_z) ok = (u->z = concat(a->z, va, b->z, vb));
  const uint64_t c = a->nb_int_fields;
  if (ok && c != 0) ok = (u->int_fields = concat(a->int_fields, c * va, b->int_fields, c * vb));
  if (!ok) {
    rm_kix_docs(u, 0);
    return nullptr;
  }
  u->has_to_dates = a->has_to_dates != 0;
  u->has_int_sorter = a->has_int_sorter != 0;
  u->has_term_counts = a->has_term_counts != 0;
  u->has_x = a->has_x != 0;
  u->has_y = a->has_y != 0;
  u->has_z = a->has_z != 0;
  u->nb_int_fields = a->nb_int_fields;
  u->urls_length = a->urls_length + b->urls_length;
  u->infos_length = a->infos_length + b->infos_length;
  u->nb_bool_ids = a->nb_bool_ids + b->nb_bool_ids;
  for (uint32_t i = 0; i < nb; ++i) u->info_id[na + i] += static_cast<int32_t>(va);
  for (uint32_t i = 0; i < vb; ++i) {
    u->first_doc_id[va + i] += static_cast<int32_t>(na);
    u->url_offsets[va + i] += static_cast<int32_t>(a->urls_length);
    u->info_offsets[va + i] += static_cast<int64_t>(a->infos_length);
    u->bool_offsets[va + i] += static_cast<int32_t>(a->nb_bool_ids);
  }
  if (id_map != nullptr) {
    for (uint32_t i = a->nb_bool_ids; i < u->nb_bool_ids; ++i) {
      uint32_t old = static_cast<uint32_t>(u->bool_ids[i]);
      if (old >= id_map->size) {
        end_process_kix("the index corrupt\n");
        rm_kix_docs(u, 0);
        return nullptr;
      }
      u->bool_ids[i] = id_map->cells[old];
    }
    for (uint32_t v = va; v < u->nb_vdocs; ++v) {
      const int32_t *ids = nullptr;
      uint32_t count = get_bool_terms_kix_docs(&ids, u, v);
      if (count > 1)
        _kix_sort(const_cast<int32_t *>(ids), count, sizeof(int32_t), compare_kix_docs);
    }
  }
  u->doc_capacity = u->nb_docs;
  u->vdoc_capacity = u->nb_vdocs;
  u->urls_capacity = u->urls_length;
  u->infos_capacity = u->infos_length;
  u->bool_capacity = u->nb_bool_ids;
  // The caller computes the global count, the garbage break and the dates.
  return u;
}

}  // namespace

kix_docs *union_kix_docs(const kix_docs *a, const kix_docs *b) { return unite(a, b, nullptr); }

kix_docs *union_kix_docs_with_alph_merge(const kix_docs *a, const kix_docs *b, const dl_tab *id_map) {
  if (id_map == nullptr) return nullptr;
  return unite(a, b, id_map);
}

int32_t inclusive_check_kix_docs(const kix_docs *a, const kix_docs *b) {
  if (a == nullptr || b == nullptr) return 0;
  hash_string *urls = init_hash_string(1215497, 0);
  if (urls == nullptr) return 0;
  for (uint32_t v = 0; v < a->nb_vdocs; ++v) add_elt_hash_string(urls, get_url_kix_docs(a, v), 1);
  int32_t answer = 1;
  for (uint32_t v = 0; v < b->nb_vdocs && answer; ++v)
    if (get_info_hash_string(get_url_kix_docs(b, v), urls) == HS_ABSENT) answer = 0;
  free_hash_string(urls);
  return answer;
}
