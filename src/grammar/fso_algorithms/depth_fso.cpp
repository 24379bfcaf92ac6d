// Breadth-first search over the extended cursor, with the foundation's queue.
#include "grammar/fso_algorithms/depth_fso.h"

#include <algorithm>
#include <vector>

#include "foundation/int_queue.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"

namespace {
void grow(dl_tab *t, uint32_t n) {
  uint32_t old = t->size;
  if (old >= n) return;
  dl_tab_adapt_size(t, n);
  for (uint32_t i = old; i < t->size; ++i) t->cells[i] = 0;
}
}  // namespace

int32_t breath_first_search_fso(dl_tab *depths, FSOBJECT *fso, bfs_callback discovered, bfs_callback expanded) {
  uint32_t n = fso->nb_states;
  dl_tab *table = depths != nullptr ? depths : init_dl_tab(n + 1);
  grow(table, n);
  if (n == 0) {
    if (depths == nullptr) free_dl_tab(table);
    return 0;
  }
  std::vector<bool> seen(n, false);
  int_queue *queue = init_growable_int_queue(64, 1, 0);
  seen[0] = true;
  table->cells[0] = 0;
  int32_t counter = 1, deepest = 0;
  if (discovered) discovered(0, 0);
  en_int_queue(queue, 0);
  void *c = fso->getTransX(fso);
  int32_t s;
  while (nb_elements_int_queue(queue) > 0 && de_int_queue(queue, &s)) {
    for (void *p = fso->firstTransX(fso, c, static_cast<uint32_t>(s)); p; p = fso->nextTransX(fso, c)) {
      uint32_t t = fso->arrStateX(fso, c);
      if (t >= n || seen[t]) continue;
      seen[t] = true;
      if (discovered) discovered(static_cast<uint32_t>(s), counter++);
      table->cells[t] = table->cells[s] + 1;
      deepest = std::max(deepest, table->cells[t]);
      en_int_queue(queue, static_cast<int32_t>(t));
    }
    if (expanded) expanded(static_cast<uint32_t>(s), counter++);
  }
  fso->freeTransX(fso, c);
  rm_int_queue(queue, 0);
  if (depths == nullptr) free_dl_tab(table);
  return deepest;
}

int32_t depth_fso(dl_tab *depths, FSOBJECT *fso) { return breath_first_search_fso(depths, fso, nullptr, nullptr); }

int32_t depth_histo_fso(dl_tab *table, FSOBJECT *fso) {
  int32_t d = breath_first_search_fso(table, fso, nullptr, nullptr);
  uint32_t n = fso->nb_states;
  grow(table, n + static_cast<uint32_t>(d) + 1);
  for (uint32_t i = 0; i <= static_cast<uint32_t>(d); ++i) table->cells[n + i] = 0;
  for (uint32_t s = 0; s < n; ++s) {
    int32_t depth = table->cells[s];
    if (depth >= 0 && depth <= d) ++table->cells[n + static_cast<uint32_t>(depth)];
  }
  for (uint32_t i = 0; i <= static_cast<uint32_t>(d); ++i) table->cells[i] = table->cells[n + i];
  return d;
}
