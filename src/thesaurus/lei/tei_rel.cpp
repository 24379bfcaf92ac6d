// Typed relations between the items of a graph.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "thesaurus/lei/tei.h"

namespace {

uint32_t ids_at(dl_tab *out, const dl_tab *counts, const dl2_tab *ids, uint32_t item,
                const tei *graph) {
  uint32_t n = item < graph->nb_items ? static_cast<uint32_t>(get_at_dl_tab(counts, item)) : 0;
  for (uint32_t k = 0; k < n; ++k) set_at_dl_tab(out, k, get_at_dl2_tab(ids, item, k));
  set_at_dl_tab(out, n, static_cast<int32_t>(TEI_END_OF_LIST));
  return n;
}

}  // namespace

tei_rel *init_tei_rel() {
  auto *r = static_cast<tei_rel *>(kx_alloc0(sizeof(tei_rel)));
  if (r == nullptr) return nullptr;
  r->source = init_dl_tab(100);
  r->target = init_dl_tab(100);
  r->type = init_dl_tab(100);
  r->nb_start = init_dl_tab(100);
  r->start_ids = init_dl2_tab(100);
  r->nb_end = init_dl_tab(100);
  r->end_ids = init_dl2_tab(100);
  return r;
}

void rm_tei_rel(tei_rel *rel, int32_t owner) {
  if (rel == nullptr || rel->owner_tag != owner) return;
  if (rel->ref_count > 1) {
    --rel->ref_count;
    return;
  }
  free_dl_tab(rel->source);
  free_dl_tab(rel->target);
  free_dl_tab(rel->type);
  free_dl_tab(rel->nb_start);
  free_dl2_tab(rel->start_ids);
  free_dl_tab(rel->nb_end);
  free_dl2_tab(rel->end_ids);
  kx_free(rel);
}

void clear_tei_rel(tei_rel *rel) { rel->nb_rels = 0; }

void clear_item_tei_rel(tei_rel *rel, uint32_t item) {
  set_at_dl_tab(rel->nb_start, item, 0);
  set_at_dl_tab(rel->nb_end, item, 0);
}

int32_t add_rel_tei(tei *graph, int32_t type, uint32_t source, uint32_t target) {
  if (source >= graph->nb_items || target >= graph->nb_items) return 0;
  tei_rel *rel = graph->rel;
  uint32_t r = rel->nb_rels;
  set_at_dl_tab(rel->source, r, static_cast<int32_t>(source));
  set_at_dl_tab(rel->target, r, static_cast<int32_t>(target));
  set_at_dl_tab(rel->type, r, type);
  uint32_t s = static_cast<uint32_t>(get_at_dl_tab(rel->nb_start, source));
  set_at_dl2_tab(rel->start_ids, source, s, static_cast<int32_t>(r));
  set_at_dl_tab(rel->nb_start, source, static_cast<int32_t>(s + 1));
  uint32_t e = static_cast<uint32_t>(get_at_dl_tab(rel->nb_end, target));
  set_at_dl2_tab(rel->end_ids, target, e, static_cast<int32_t>(r));
  set_at_dl_tab(rel->nb_end, target, static_cast<int32_t>(e + 1));
  rel->nb_rels = r + 1;
  return 1;
}

int32_t add_rels_tei(tei *graph, int32_t type, uint32_t count, const uint32_t *sources,
                     uint32_t target) {
  if (target >= graph->nb_items) return 0;
  for (uint32_t k = 0; k < count; ++k)
    if (sources[k] >= graph->nb_items) return 0;
  for (uint32_t k = 0; k < count; ++k) add_rel_tei(graph, type, sources[k], target);
  return 1;
}

int32_t get_rel_info_tei(uint32_t *source, uint32_t *target, int32_t *type, uint32_t r,
                         const tei *graph) {
  const tei_rel *rel = graph->rel;
  if (r >= rel->nb_rels) return 0;
  *source = static_cast<uint32_t>(get_at_dl_tab(rel->source, r));
  *target = static_cast<uint32_t>(get_at_dl_tab(rel->target, r));
  *type = get_at_dl_tab(rel->type, r);
  return 1;
}

uint32_t get_rel_start_at_tei(dl_tab *out, uint32_t item, const tei *graph) {
  return ids_at(out, graph->rel->nb_start, graph->rel->start_ids, item, graph);
}

uint32_t get_rel_end_at_tei(dl_tab *out, uint32_t item, const tei *graph) {
  return ids_at(out, graph->rel->nb_end, graph->rel->end_ids, item, graph);
}

const char *id_to_std_tei_tel_tp(d_string *out, int32_t type) {
  const char *text = "UNKNOWN TYPE";
  switch (type) {
    case TREL_DEP: text = "TREL_DEP(default dependance)"; break;
    case ROOT: text = "ROOT(word-root)"; break;
    case POS: text = "POS(word-pos)"; break;
    case ROOT_POS: text = "ROOT_POS(root-pos)"; break;
    case FACT_DEP: text = "FACT_DEP"; break;
    default: break;
  }
  return strcpy_d_string(out, text);
}
