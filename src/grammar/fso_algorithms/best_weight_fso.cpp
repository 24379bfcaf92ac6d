// Best weights by one pass over the states in topological order. The
// transitions are read once into flat per-thread tables; the result gets
// only the transitions of best accepting paths, which is what pruning it
// in place would leave (numbers kept, other states without transitions).
#include "grammar/fso_algorithms/best_weight_fso.h"

#include <algorithm>
#include <vector>

#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/props.h"
#include "fst/union_fso.h"

namespace {
constexpr int32_t ABSENT = 100000000;
constexpr uint32_t NONE = 0xffffffffu;

struct scratch {
  std::vector<uint32_t> first, to, labels, order, position, indegree, stack;
  std::vector<int32_t> type;
  std::vector<int64_t> weight;
  std::vector<uint8_t> reached, useful;
};
thread_local scratch work;
}  // namespace

int32_t best_signed_weight_acyclic_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, int32_t sign) {
  const uint32_t n = fso->nb_states, bands = fso->spaceDim(fso);
  scratch &w = work;
  // Transitions of state s: indexes first[s] .. first[s + 1] - 1.
  w.first.assign(n + 1, 0);
  w.type.resize(n);
  w.to.clear();
  w.labels.clear();
  uint32_t buffer[64];
  std::vector<uint32_t> wide;
  uint32_t *labels = bands + 1 <= 64 ? buffer : (wide.resize(bands + 1), wide.data());
  if (fso->type == FSO_TYPE_AT_L44) {
    // The editable lattice layout, read from its node lists directly.
    const AT_L44 *aut = static_cast<const AT_L44 *>(fso->fso_object);
    for (uint32_t s = 0; s < n; ++s) {
      w.first[s] = static_cast<uint32_t>(w.to.size());
      w.type[s] = aut->state[s].type;
      for (uint32_t k = aut->state[s].first; k; k = node_at_l44_of(aut, k)->next) {
        const node_at_l44 *node = node_at_l44_of(aut, k);
        w.to.push_back(node->arrival);
        w.labels.push_back(node->label);
      }
    }
  } else {
    void *c = fso->getTransX(fso);
    for (uint32_t s = 0; s < n; ++s) {
      w.first[s] = static_cast<uint32_t>(w.to.size());
      w.type[s] = fso->stateType(fso, s);
      for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
        fso->labelsX(fso, labels, c);
        w.to.push_back(fso->arrStateX(fso, c));
        w.labels.insert(w.labels.end(), labels, labels + bands);
      }
    }
    fso->freeTransX(fso, c);
  }
  w.first[n] = static_cast<uint32_t>(w.to.size());

  // Topological order of the states reached from the start (Kahn).
  w.order.clear();
  w.position.assign(n, NONE);
  w.reached.assign(n, 0);
  w.indegree.assign(n, 0);
  if (n > 0) {
    std::vector<uint32_t> &stack = w.stack;
    stack.assign(1, 0);
    w.reached[0] = 1;
    while (!stack.empty()) {
      uint32_t s = stack.back();
      stack.pop_back();
      for (uint32_t t = w.first[s]; t < w.first[s + 1]; ++t) {
        uint32_t d = w.to[t];
        ++w.indegree[d];
        if (!w.reached[d]) {
          w.reached[d] = 1;
          stack.push_back(d);
        }
      }
    }
    w.order.push_back(0);
    for (size_t i = 0; i < w.order.size(); ++i) {
      uint32_t s = w.order[i];
      w.position[s] = static_cast<uint32_t>(i);
      for (uint32_t t = w.first[s]; t < w.first[s + 1]; ++t)
        if (--w.indegree[w.to[t]] == 0) w.order.push_back(w.to[t]);
    }
  }

  w.weight.assign(n, 0);
  std::fill(w.reached.begin(), w.reached.end(), 0);
  if (n > 0) w.reached[0] = 1;
  bool any = false;
  int64_t best = 0;
  for (uint32_t s : w.order) {
    if (!w.reached[s]) continue;
    int64_t x0 = w.weight[s];
    if (w.type[s] != 0) {
      best = !any ? x0 : sign != 0 ? std::max(best, x0) : std::min(best, x0);
      any = true;
    }
    for (uint32_t t = w.first[s]; t < w.first[s + 1]; ++t) {
      uint32_t d = w.to[t];
      int64_t x = x0 + static_cast<int32_t>(w.labels[static_cast<size_t>(t) * bands + band]);
      if (!w.reached[d] || (sign == 1 ? x > w.weight[d] : x < w.weight[d])) {
        w.weight[d] = x;
        w.reached[d] = 1;
      }
    }
  }
  if (result != nullptr) {
    uint32_t common = std::min(result->spaceDim(result), bands);
    for (uint32_t b = 0; b < common; ++b) unify_alph_o_for_fso(result, fso->getAlph(fso, b), b);
    result->clear(result);
    for (uint32_t b = 0; b < common; ++b)
      if (result->setAlph != nullptr && result->getAlph(result, b) != fso->getAlph(fso, b))
        result->setAlph(result, b, fso->getAlph(fso, b));
    cp_props(result->props(result), fso->props(fso));
    // Useful: on a best accepting path (walked back from the best finals).
    w.useful.assign(n, 0);
    for (auto it = w.order.rbegin(); it != w.order.rend(); ++it) {
      uint32_t s = *it;
      if (!w.reached[s]) continue;
      bool u = any && w.type[s] != 0 && w.weight[s] == best;
      for (uint32_t t = w.first[s]; t < w.first[s + 1] && !u; ++t) {
        uint32_t d = w.to[t];
        u = w.useful[d] && w.weight[s] + static_cast<int32_t>(w.labels[static_cast<size_t>(t) * bands + band]) == w.weight[d];
      }
      w.useful[s] = u;
    }
    for (size_t i = 0; i < w.order.size(); ++i) result->addState(result);
    for (size_t i = 0; i < w.order.size(); ++i) {
      uint32_t s = w.order[i];
      if (!w.useful[s]) continue;
      if (w.type[s] != 0 && w.weight[s] == best) result->setStateType(result, static_cast<uint32_t>(i), w.type[s]);
      for (uint32_t t = w.first[s]; t < w.first[s + 1]; ++t) {
        uint32_t d = w.to[t];
        const uint32_t *l = &w.labels[static_cast<size_t>(t) * bands];
        if (w.useful[d] && w.weight[s] + static_cast<int32_t>(l[band]) == w.weight[d])
          result->addTrans(result, static_cast<uint32_t>(i), l, w.position[d]);
      }
    }
    result->props(result)->pruned = PROP_TRUE;
  }
  return any ? static_cast<int32_t>(best) : ABSENT;
}
