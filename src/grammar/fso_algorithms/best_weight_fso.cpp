// Best weights by one pass over the states in topological order.
#include "grammar/fso_algorithms/best_weight_fso.h"

#include <algorithm>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/topo_sort_fso.h"
#include "fst/union_fso.h"

namespace {
constexpr int32_t ABSENT = 100000000;

struct move {
  std::vector<uint32_t> labels;
  uint32_t to;
};

std::vector<std::vector<move>> moves_of(FSOBJECT *fso) {
  std::vector<std::vector<move>> all(fso->nb_states);
  uint32_t bands = fso->spaceDim(fso);
  std::vector<uint32_t> labels(bands + 1);
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
      fso->labelsX(fso, labels.data(), c);
      all[s].push_back({labels, fso->arrStateX(fso, c)});
    }
  fso->freeTransX(fso, c);
  return all;
}
}  // namespace

int32_t best_signed_weight_acyclic_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, int32_t sign) {
  uint32_t n = fso->nb_states;
  if (n == 0) {
    if (result != nullptr) result->clear(result);
    return ABSENT;
  }
  dl_tab *rank = init_dl_tab(n + 1), *order = init_dl_tab(n + 1);
  int32_t count = 0;
  topo_sort_fso(rank, order, fso, &count, 0);
  std::vector<uint32_t> sorted;
  for (uint32_t i = n - static_cast<uint32_t>(count); i < n; ++i) sorted.push_back(static_cast<uint32_t>(get_at_dl_tab(order, i)));
  std::vector<uint32_t> position(n, static_cast<uint32_t>(ABSENT));
  for (uint32_t i = 0; i < sorted.size(); ++i) position[sorted[i]] = i;
  free_dl_tab(rank);
  free_dl_tab(order);

  auto moves = moves_of(fso);
  std::vector<int64_t> weight(n, 0);
  std::vector<bool> reached(n, false);
  reached[0] = true;
  bool any = false;
  int64_t best = 0;
  auto better = [sign](int64_t a, int64_t b) { return sign == 1 ? a > b : a < b; };
  for (uint32_t s : sorted) {
    if (!reached[s]) continue;
    int64_t w = weight[s];
    if (fso->stateType(fso, s) != 0) {
      if (!any)
        best = w;
      else
        best = (sign != 0) ? std::max(best, w) : std::min(best, w);
      any = true;
    }
    for (const move &m : moves[s]) {
      int64_t x = w + static_cast<int32_t>(m.labels[band]);
      if (!reached[m.to] || better(x, weight[m.to])) {
        weight[m.to] = x;
        reached[m.to] = true;
      }
    }
  }
  if (result != nullptr) {
    uint32_t bands = std::min(result->spaceDim(result), fso->spaceDim(fso));
    for (uint32_t b = 0; b < bands; ++b) unify_alph_o_for_fso(result, fso->getAlph(fso, b), b);
    result->clear(result);
    for (uint32_t b = 0; b < bands; ++b)
      if (result->setAlph != nullptr && result->getAlph(result, b) != fso->getAlph(fso, b))
        result->setAlph(result, b, fso->getAlph(fso, b));
    cp_props(result->props(result), fso->props(fso));
    for (uint32_t i = 0; i < sorted.size(); ++i) result->addState(result);
    for (uint32_t i = 0; i < sorted.size(); ++i) {
      uint32_t s = sorted[i];
      if (any && fso->stateType(fso, s) != 0 && weight[s] == best) result->setStateType(result, i, fso->stateType(fso, s));
      for (const move &m : moves[s])
        if (reached[s] && weight[s] + static_cast<int32_t>(m.labels[band]) == weight[m.to])
          result->addTrans(result, i, m.labels.data(), position[m.to]);
    }
    dl_tab *map = init_dl_tab(result->nb_states + 1);
    prune_fso_buff(nullptr, result, map, 1);
    free_dl_tab(map);
  }
  return any ? static_cast<int32_t>(best) : ABSENT;
}
