#include <cstring>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/npath_fso.h"
#include "fst/topo_sort_fso.h"

namespace {

void enter(dfs_fso *d, uint32_t s) {
  d->colours[s] = 1;
  int32_t number = ++d->counter;
  set_at_dl_tab(d->discovery, s, number);
  if (d->entering != nullptr) d->entering(s, number, d->data);
}

void finish(dfs_fso *d, uint32_t s) {
  d->colours[s] = 2;
  int32_t number = ++d->counter;
  set_at_dl_tab(d->finishing, s, number);
  if (d->finishing_hook != nullptr) d->finishing_hook(s, number, d->data);
  ++d->finished;
}

unsigned char *cursor_at(npath_fso *path, uint32_t level) {
  return path->cursors + uint64_t{level} * path->cursor_size;
}

// From the transition the cursor of the path's last level stands at (or
// from the state's first when `fresh`), looks for an arrival not entered:
// descends to it and answers true; finishes the state when none is left.
bool go_on(npath_fso *path, FSOBJECT *fso, dfs_fso *d, bool fresh) {
  uint32_t level = path->length;
  uint32_t s = path->states[level];
  unsigned char *saved = cursor_at(path, level);
  void *c;
  if (fresh) {
    c = fso->firstTransX(fso, d->work, s);
  } else {
    memcpy(d->work, saved, path->cursor_size);
    c = fso->nextTransX(fso, d->work);
  }
  for (; c != nullptr; c = fso->nextTransX(fso, c)) {
    uint32_t to = fso->arrStateX(fso, c);
    if (to >= fso->nb_states) continue;
    if (d->colours[to] == 1) d->acyclic = 0;
    if (d->colours[to] != 0) continue;
    adapt_size_npath_fso(path, level + 1);
    memcpy(cursor_at(path, level), c, path->cursor_size);
    path->length = level + 1;
    path->states[level + 1] = to;
    enter(d, to);
    return true;
  }
  finish(d, s);
  return false;
}

}  // namespace

uint32_t first_path_dfs_fso(npath_fso *path, FSOBJECT *fso, uint32_t start, dfs_fso *d) {
  path->length = 0;
  path->states[0] = start;
  enter(d, start);
  bool descended = false;
  while (go_on(path, fso, d, true)) descended = true;
  return descended ? 1 : FSO_ABSENT;
}

uint32_t next_path_dfs_fso(npath_fso *path, FSOBJECT *fso, dfs_fso *d) {
  while (path->length > 0) {
    --path->length;
    if (go_on(path, fso, d, false)) {
      while (go_on(path, fso, d, true)) {
      }
      return 1;
    }
  }
  return FSO_ABSENT;
}

int32_t depth_first_search_fso(dl_tab *discovery, dl_tab *finishing, FSOBJECT *fso,
                               dfs_hook_fso entering, dfs_hook_fso finishing_hook, void *data,
                               int32_t first_root_only, int32_t *finished) {
  const uint32_t n = fso->nb_states;
  if (finished != nullptr) *finished = 0;
  if (n == 0) return 1;
  dl_tab_adapt_size(discovery, 2 * n);
  dl_tab_adapt_size(finishing, 2 * n);
  std::vector<uint8_t> colours(n, 0);
  dfs_fso d{colours.data(), discovery, finishing, 0, 1, 0, entering, finishing_hook, data,
            fso->getTransX(fso)};
  npath_fso *path = init_npath_fso(16, fso);
  if (path == nullptr || d.work == nullptr) {
    if (path != nullptr) rm_npath_fso(path, 0);
    if (d.work != nullptr) fso->freeTransX(fso, d.work);
    return 1;
  }
  for (uint32_t root = 0; root < n; ++root) {
    if (colours[root] != 0) continue;
    first_path_dfs_fso(path, fso, root, &d);
    while (next_path_dfs_fso(path, fso, &d) != FSO_ABSENT) {
    }
    if (first_root_only) break;
  }
  rm_npath_fso(path, 0);
  fso->freeTransX(fso, d.work);
  if (finished != nullptr) *finished = d.finished;
  return d.acyclic;
}
