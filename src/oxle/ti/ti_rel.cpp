#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "oxle/ti/ti.h"

namespace {

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }

// The relation numbers of one row, then 100000001; their count.
uint32_t copy_relations(dl_tab *out, const dl_tab *counts, const dl2_tab *rows, uint32_t item) {
  const uint32_t n = cell(counts, item);
  for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(out, i, get_at_dl2_tab(rows, item, i));
  set_at_dl_tab(out, n, KX_END_OF_LIST);
  return n;
}

}  // namespace

ti_rel *init_ti_rel() {
  auto *r = static_cast<ti_rel *>(kx_alloc0(sizeof(ti_rel)));
  if (r == nullptr) return nullptr;
  for (dl_tab **t : {&r->rel_start, &r->rel_end, &r->rel_type, &r->start_counts, &r->end_counts})
    *t = init_dl_tab(1000);
  r->start_rels = init_dl2_tab(1000);
  r->end_rels = init_dl2_tab(1000);
  return r;
}

void rm_ti_rel(ti_rel *r, uint32_t owner) {
  if (r == nullptr || owner != r->owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  for (dl_tab *t : {r->rel_start, r->rel_end, r->rel_type, r->start_counts, r->end_counts})
    free_dl_tab(t);
  free_dl2_tab(r->start_rels);
  free_dl2_tab(r->end_rels);
  kx_free(r);
}

void clear_ti_rel(ti_rel *r) {
  // Only a relation raises a count (an item's counts are zeroed as it is
  // added): with none since the last clear every count is still 0.
  if (r->nb_relations == 0) return;
  r->nb_relations = 0;
  clear_dl_tab(r->start_counts);
  clear_dl_tab(r->end_counts);
}

void clear_item_ti_rel(ti_rel *r, uint32_t item) {
  put(r->start_counts, item, 0);
  put(r->end_counts, item, 0);
}

uint32_t add_rel_ti(ti *l, uint32_t type, uint32_t first, uint32_t second) {
  ti_rel *r = l->rel;
  const uint32_t n = r->nb_relations++;
  put(r->rel_start, n, first);
  put(r->rel_end, n, second);
  put(r->rel_type, n, type);
  const uint32_t s = cell(r->start_counts, first);
  set_at_dl2_tab(r->start_rels, first, s, static_cast<int32_t>(n));
  put(r->start_counts, first, s + 1);
  const uint32_t e = cell(r->end_counts, second);
  set_at_dl2_tab(r->end_rels, second, e, static_cast<int32_t>(n));
  put(r->end_counts, second, e + 1);
  return n;
}

int32_t get_rel_info_ti(uint32_t *first, uint32_t *second, uint32_t *type, uint32_t relation,
                        const ti *l) {
  const ti_rel *r = l->rel;
  const bool known = relation < r->nb_relations;
  if (first) *first = known ? cell(r->rel_start, relation) : 0;
  if (second) *second = known ? cell(r->rel_end, relation) : 0;
  if (type) *type = known ? cell(r->rel_type, relation) : 0;
  return 1;
}

uint32_t get_rel_start_at_ti(dl_tab *out, uint32_t item, const ti *l) {
  return copy_relations(out, l->rel->start_counts, l->rel->start_rels, item);
}

uint32_t get_rel_end_at_ti(dl_tab *out, uint32_t item, const ti *l) {
  return copy_relations(out, l->rel->end_counts, l->rel->end_rels, item);
}

const char *id_to_std_ti_tel_tp(d_string *out, uint32_t type) {
  d_string_adjust_size(out, 100);
  strcpy_d_string(out, type == TI_REL_PREDICATE_ARG ? "TI_REL_PREDICATE_ARG" : "UNKNOWN TYPE");
  return out->buffer;
}
