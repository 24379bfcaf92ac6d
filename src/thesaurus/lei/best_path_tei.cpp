// Heaviest path in topological order, then pruning by relations.
#include "thesaurus/lei/best_path_tei.h"

#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/topo_sort_fso.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

// Marks of the items named by a path; entries of no item are skipped.
std::vector<char> marks_of(const tei *graph, uint32_t count, const uint32_t *items) {
  std::vector<char> marks(graph->nb_items, 0);
  for (uint32_t k = 0; k < count; ++k)
    if (items[k] < graph->nb_items) marks[items[k]] = 1;
  return marks;
}

}  // namespace

uint32_t find_best_path_tei(dl_tab *path, tei *graph, lei_engine *) {
  FSOBJECT *view = graph->view;
  uint32_t n = view->nb_states;
  if (n == 0) return 0;
  dl_tab *rank = init_dl_tab(n + 1);
  dl_tab *order = init_dl_tab(n + 1);
  int32_t count = 0;
  topo_sort_fso(rank, order, view, &count, 0);
  std::vector<char> reached(n, 0);
  std::vector<uint32_t> best(n, 0), pred(n, 0), length(n, 0), incoming(n, 0);
  const tei_fso *store = graph->store;
  uint32_t k = static_cast<uint32_t>(count);
  for (uint32_t pos = n - k; pos < n; ++pos) {
    uint32_t s = static_cast<uint32_t>(get_at_dl_tab(order, pos));
    if (s >= n) continue;
    uint32_t w = best[s];
    for (uint32_t t = first_trans_tei_fso(store, s); t != TEI_FSO_NONE; t = next_trans_tei_fso(store, t)) {
      uint32_t target = target_tei_fso(store, t);
      uint32_t x = label_tei_fso(store, t, 1);
      if (target >= n) continue;
      uint32_t v = w;
      if (x != TEI_NONE) {
        const tei_item *item = get_item_tei(graph, x);
        if (item != nullptr) v += static_cast<uint32_t>(item->weight);
      }
      if (reached[target] == 0 || best[target] < v) {
        reached[target] = 1;
        best[target] = v;
        pred[target] = s;
        length[target] = length[s] + 1;
        incoming[target] = x;
      }
    }
  }
  uint32_t e = k == 0 ? 0 : static_cast<uint32_t>(get_at_dl_tab(order, n - 1));
  uint32_t total = e < n ? length[e] : 0;
  // Walking back cannot take more steps than the path is long: a cycle in
  // a bad graph must not loop.
  for (uint32_t s = e, steps = 0; s != 0 && s < n && steps < total; s = pred[s], ++steps)
    set_at_dl_tab(path, length[s] - 1, static_cast<int32_t>(incoming[s]));
  free_dl_tab(rank);
  free_dl_tab(order);
  return total;
}

int32_t remove_mutually_exclusive_pos_tei(tei *graph, uint32_t count, const uint32_t *path_items,
                                          lei_engine *) {
  std::vector<char> marked = marks_of(graph, count, path_items);
  for (uint32_t r = 0; r < graph->rel->nb_rels; ++r) {
    uint32_t a = 0, b = 0;
    int32_t type = 0;
    if (get_rel_info_tei(&a, &b, &type, r, graph) == 0 || type != POS_EXCL) continue;
    if (a >= graph->nb_items || b >= graph->nb_items) continue;
    if (marked[a] && !marked[b]) disable_item_tei(graph, b);
    else if (marked[b] && !marked[a]) disable_item_tei(graph, a);
  }
  return 1;
}

int32_t remove_non_connected_items_tei(tei *graph, uint32_t count, const uint32_t *path_items,
                                       lei_engine *) {
  std::vector<char> leads = marks_of(graph, count, path_items);
  std::vector<char> derived = leads;
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t r = 0; r < graph->rel->nb_rels; ++r) {
      uint32_t a = 0, b = 0;
      int32_t type = 0;
      if (get_rel_info_tei(&a, &b, &type, r, graph) == 0 || type == POS_EXCL) continue;
      if (a >= graph->nb_items || b >= graph->nb_items) continue;
      if (leads[b] && !leads[a]) leads[a] = 1, changed = true;
      if (derived[a] && !derived[b]) derived[b] = 1, changed = true;
    }
  }
  for (uint32_t i = 0; i < graph->nb_items; ++i)
    if (!leads[i] && !derived[i]) disable_item_tei(graph, i);
  return 1;
}

int32_t best_path_tei(tei *graph, lei_engine *engine) {
  dl_tab *table = init_dl_tab(graph->view->nb_states + 1);
  uint32_t p = find_best_path_tei(table, graph, engine);
  std::vector<uint32_t> items(p);
  for (uint32_t k = 0; k < p; ++k) items[k] = static_cast<uint32_t>(get_at_dl_tab(table, k));
  free_dl_tab(table);
  remove_mutually_exclusive_pos_tei(graph, p, items.data(), engine);
  remove_non_connected_items_tei(graph, p, items.data(), engine);
  return 1;
}
