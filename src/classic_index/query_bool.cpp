// The prepared boolean query record.
#include "classic_index/query_bool.h"
#include "classic_index/query_fsearch.h"

#include <cstring>
#include <type_traits>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

internal_bool_query *init_internal_bool_query() {
  auto *q = static_cast<internal_bool_query *>(kx_alloc0(sizeof(internal_bool_query)));
  if (q == nullptr) return nullptr;
  q->text = init_d_string(1000);
  q->doc_sets = init_dl_tab(10);
  return q;
}

void set_text_internal_bool_query(internal_bool_query *q, const char *text) {
  strcpy_d_string(q->text, text != nullptr ? text : "");
  q->text_set = 1;
}

static void free_group_table(uint32_t **&t, uint32_t groups) {
  if (t == nullptr) return;
  for (uint32_t g = 0; g < groups; ++g) kx_free(t[g]);
  kx_free(t);
  t = nullptr;
}

static void free_groups(internal_bool_query *q) {
  // Groups exist for 0..nb_bool_groups once allocated.
  const uint32_t groups = q->group_sizes != nullptr ? q->nb_bool_groups + 1 : 0;
  if (q->group_terms != nullptr) {
    for (uint32_t g = 0; g < groups; ++g) kx_free(q->group_terms[g]);
    kx_free(q->group_terms);
    q->group_terms = nullptr;
  }
  free_group_table(q->read_counts, groups);
  free_group_table(q->file_positions, groups);
  free_group_table(q->last_docs, groups);
  free_group_table(q->patch_counts, groups);
  free_group_table(q->patch_positions, groups);
  free_group_table(q->extra, groups);
  kx_free(q->group_sizes);
  q->group_sizes = nullptr;
  kx_free(q->doc_types);
  q->doc_types = nullptr;
  q->nb_doc_types = 0;
}

int clear_internal_bool_query(internal_bool_query *q) {
  free_groups(q);
  clear_d_string(q->text);
  q->nb_bool_groups = 0;
  q->nb_doc_sets = 0;
  q->searchable_bool = 0;
  return 0;
}

void free_internal_bool_query(internal_bool_query *q) {
  if (q == nullptr) return;
  clear_internal_bool_query(q);
  free_d_string(q->text);
  free_dl_tab(q->doc_sets);
  kx_free(q);
}

void rm_internal_bool_query(internal_bool_query *q) {
  if (q == nullptr) return;
  rm_fsearch_query(q->fsearch);
  q->fsearch = nullptr;
  free_internal_bool_query(q);
}

void clear_pos_bool_query(internal_bool_query *, const kx_index *) {}

int alloc_groups_internal_bool_query(internal_bool_query *q, uint32_t n) {
  free_groups(q);
  q->nb_bool_groups = n;
  const uint64_t groups = static_cast<uint64_t>(n) + 1;
  q->group_sizes = static_cast<uint32_t *>(kx_alloc0(groups * sizeof(uint32_t)));
  q->group_terms = static_cast<int32_t **>(kx_alloc0(groups * sizeof(int32_t *)));
  uint32_t ***tables[] = {&q->read_counts, &q->file_positions, &q->last_docs,
                          &q->patch_counts, &q->patch_positions, &q->extra};
  for (uint32_t ***t : tables) *t = static_cast<uint32_t **>(kx_alloc0(groups * sizeof(uint32_t *)));
  return q->group_sizes != nullptr ? 1 : 0;
}

int add_term_internal_bool_query(internal_bool_query *q, uint32_t g, int32_t term) {
  if (q->group_sizes == nullptr || g > q->nb_bool_groups) return 0;
  const uint32_t k = q->group_sizes[g];
  auto grow = [k](auto *&array) {
    using T = std::remove_reference_t<decltype(*array)>;
    auto *bigger = static_cast<T *>(kx_alloc0((static_cast<uint64_t>(k) + 1) * sizeof(T)));
    if (bigger == nullptr) return false;
    if (array != nullptr) std::memcpy(bigger, array, static_cast<uint64_t>(k) * sizeof(T));
    kx_free(array);
    array = bigger;
    return true;
  };
  if (!grow(q->group_terms[g])) return 0;
  uint32_t **tables[] = {q->read_counts, q->file_positions, q->last_docs,
                         q->patch_counts, q->patch_positions, q->extra};
  for (uint32_t **t : tables)
    if (!grow(t[g])) return 0;
  q->group_terms[g][k] = term;
  q->group_sizes[g] = k + 1;
  return 1;
}
