// Reduction of an acyclic lattice by merging states of equal height whose
// futures are equal, without bounds on the transitions of a state.
#include <algorithm>
#include <cstdint>
#include <map>
#include <queue>
#include <tuple>
#include <vector>

#include "concepts/tx/tx_build.h"
#include "fst/fsobject.h"

namespace {

constexpr uint32_t kUnknown = 100000000;

struct arc {
  uint32_t label;
  uint32_t target;
  bool operator<(const arc &o) const { return std::tie(label, target) < std::tie(o.label, o.target); }
  bool operator==(const arc &o) const { return label == o.label && target == o.target; }
};

}  // namespace

int32_t pseudo_acyclic_minimize_fso(FSOBJECT *output, FSOBJECT *input, void * /*engine*/) {
  if (output == nullptr || input == nullptr || input->spaceDim(input) != 1) return 0;
  const uint32_t n = input->nb_states;
  std::vector<std::vector<arc>> out(n);
  std::vector<std::vector<uint32_t>> sources(n);
  void *cursor = input->getTransX(input);
  for (uint32_t s = 0; s < n; ++s)
    for (void *c = input->firstTransX(input, cursor, s); c; c = input->nextTransX(input, cursor)) {
      const arc a{input->labelX(input, cursor, 0), input->arrStateX(input, cursor)};
      if (a.target >= n) continue;
      out[s].push_back(a);
      sources[a.target].push_back(s);
    }
  input->freeTransX(input, cursor);
  // Heights from the sinks up: a state is taken once all its targets are.
  std::vector<uint32_t> height(n, kUnknown), waiting(n);
  using entry = std::pair<uint32_t, uint32_t>;  // height, state
  std::priority_queue<entry, std::vector<entry>, std::greater<entry>> heap;
  for (uint32_t s = 0; s < n; ++s) {
    waiting[s] = static_cast<uint32_t>(out[s].size());
    if (waiting[s] == 0) {
      height[s] = 0;
      heap.push({0, s});
    }
  }
  std::vector<uint32_t> order;
  order.reserve(n);
  while (!heap.empty()) {
    const uint32_t s = heap.top().second;
    heap.pop();
    order.push_back(s);
    for (uint32_t from : sources[s]) {
      height[from] = height[from] == kUnknown ? height[s] + 1 : std::max(height[from], height[s] + 1);
      if (--waiting[from] == 0) heap.push({height[from], from});
    }
  }
  // Lower states first, so that the targets a state's future is compared
  // on are already their representatives.
  std::vector<uint32_t> representative(n);
  for (uint32_t s = 0; s < n; ++s) representative[s] = s;
  std::map<std::tuple<uint32_t, int32_t, std::vector<arc>>, uint32_t> seen;
  for (uint32_t s : order) {
    std::vector<arc> future = out[s];
    for (arc &a : future) a.target = representative[a.target];
    std::sort(future.begin(), future.end());
    future.erase(std::unique(future.begin(), future.end()), future.end());
    auto key = std::make_tuple(height[s], input->stateType(input, s), future);
    auto [it, fresh] = seen.emplace(std::move(key), s);
    if (!fresh) representative[s] = it->second;
  }
  output->clear(output);
  for (uint32_t s = 0; s < n; ++s) output->addState(output);
  for (uint32_t s = 0; s < n; ++s) {
    const int32_t type = input->stateType(input, s);
    if (type != 0) output->setStateType(output, s, type);
    // A state merged into another keeps no transition of its own; states
    // on a cycle (never taken) keep theirs.
    if (representative[s] != s) continue;
    for (const arc &a : out[s]) {
      uint32_t label = a.label;
      output->addTrans(output, s, &label, representative[a.target]);
    }
  }
  return 1;
}
